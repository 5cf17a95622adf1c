/*
 * Emulates an FSUIPC client over a 64 KiB offset space that a simulator source refreshes on each
 * exchange. Open checks that the source is present and the version fits, Read queues requests
 * while counting their bytes against the batch capacity, Process has the source fill the space and
 * then copies each request out, and Close drops the pending batch. MakeSimSource picks the source
 * from the simulator setting.
 */
#include "flightdata/SimFsuipc.h"

#include <cstring>

#include "flightdata/DemoFlight.h"
#include "flightdata/OffsetImage.h"

namespace {

class TNoSimulator : public ISimSource {
 public:
  bool Present() override { return false; }
  bool Fill(TOffsetSpace&) override { return false; }
};

bool Fail(uint32_t& result, uint32_t code) {
  result = code;
  return false;
}

}  // namespace

// Zeroed once, so bytes a source never writes read as zero; each later fill overwrites only what
// that source writes.
TSimFsuipc::TSimFsuipc(std::unique_ptr<ISimSource> source)
    : source_(std::move(source)), space_(std::make_unique<TOffsetSpace>()) {
  space_->fill(0);
}

bool TSimFsuipc::Open(uint32_t requiredVersion, uint32_t& result) {
  if (open_) return Fail(result, FSUIPC_ERR_OPEN);
  if (!source_ || !source_->Present()) return Fail(result, FSUIPC_ERR_NOFS);
  if (requiredVersion != 0 && requiredVersion != SimFsVersion)
    return Fail(result, FSUIPC_ERR_WRONGFS);
  open_ = true;
  result = FSUIPC_ERR_OK;
  return true;
}

bool TSimFsuipc::Read(uint32_t offset, uint32_t size, void* dest, uint32_t& result) {
  if (!open_) return Fail(result, FSUIPC_ERR_NOTOPEN);
  // 64-bit sums: neither test can wrap.
  if (uint64_t{offset} + size > FsOffsetSpaceSize) return Fail(result, FSUIPC_ERR_DATA);
  // Each read costs its size plus 16: a 4096-byte read costs 4112, so seven fit in 32512 bytes and
  // an eighth is refused with code 15.
  if (uint64_t{batchBytes_} + size + FsuipcReadOverhead > FsuipcBatchCapacity)
    return Fail(result, FSUIPC_ERR_SIZE);
  batch_.push_back({offset, size, dest});
  batchBytes_ += size + FsuipcReadOverhead;
  result = FSUIPC_ERR_OK;
  return true;
}

bool TSimFsuipc::Process(uint32_t& result) {
  if (!open_) return Fail(result, FSUIPC_ERR_NOTOPEN);
  if (batch_.empty()) return Fail(result, FSUIPC_ERR_NODATA);
  std::vector<TRequest> batch;
  batch.swap(batch_);  // the batch is gone whatever the outcome
  batchBytes_ = 0;
  // The space is the staging area: destinations are written only once the
  // whole exchange has succeeded.
  if (!source_->Fill(*space_)) return Fail(result, FSUIPC_ERR_TIMEOUT);
  // Zero-size requests are skipped, so memcpy is never handed a destination that may be null.
  for (const TRequest& r : batch)
    if (r.Size != 0) std::memcpy(r.Dest, space_->data() + r.Offset, r.Size);
  result = FSUIPC_ERR_OK;
  return true;
}

void TSimFsuipc::Close() {
  open_ = false;
  batch_.clear();
  batchBytes_ = 0;
}

std::unique_ptr<ISimSource> MakeSimSource(const std::string& simulator, const TLogFn& log,
                                          TClockFn clock) {
  static const std::string ImagePrefix = "image:";
  // Empty and "demo" both select the demo flight; the names are matched exactly, so case counts.
  if (simulator.empty() || simulator == "demo")
    return std::make_unique<TDemoSource>(std::move(clock));
  if (simulator == "none") return std::make_unique<TNoSimulator>();
  if (simulator.compare(0, ImagePrefix.size(), ImagePrefix) == 0)
    return std::make_unique<TOffsetImage>(simulator.substr(ImagePrefix.size()));
  if (log) log("Unknown Simulator setting \"" + simulator + "\": no simulator");
  return std::make_unique<TNoSimulator>();
}

std::unique_ptr<IFsuipcClient> MakeSimulatedFsuipc(const std::string& simulator,
                                                   const TLogFn& log, TClockFn clock) {
  return std::make_unique<TSimFsuipc>(MakeSimSource(simulator, log, std::move(clock)));
}
