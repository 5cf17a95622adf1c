#pragma once
// An FSUIPC client driven by the test: its offset space, its result codes and
// its failures are set by hand; every call is counted.

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "flightdata/FsuipcClient.h"

struct TScript {
  std::vector<uint8_t> Space = std::vector<uint8_t>(65536);
  uint32_t OpenCode = 0;     // non-zero: open fails with it
  uint32_t ProcessCode = 0;  // non-zero: process fails with it
  bool ThrowOnOpen = false, ThrowOnProcess = false, ThrowOnClose = false;
  int ThrowOnReadNumber = 0;  // 1-based read that throws; 0 none

  int Opens = 0, Processes = 0, Closes = 0, Reads = 0;
  std::vector<std::pair<uint32_t, uint32_t>> LastBatch;  // (offset, size) of the last process

  template <typename T>
  void Put(uint32_t offset, T value) {
    std::memcpy(Space.data() + offset, &value, sizeof value);
  }
};

class TScriptedClient : public IFsuipcClient {
 public:
  explicit TScriptedClient(std::shared_ptr<TScript> s) : s_(std::move(s)) {}

  bool Open(uint32_t, uint32_t& result) override {
    ++s_->Opens;
    if (s_->ThrowOnOpen) throw std::runtime_error("no window");
    result = s_->OpenCode;
    return result == 0;
  }
  bool Read(uint32_t offset, uint32_t size, void* dest, uint32_t& result) override {
    ++s_->Reads;
    if (s_->ThrowOnReadNumber == static_cast<int>(batch_.size()) + 1)
      throw std::runtime_error("read broke");
    batch_.push_back({offset, size, dest});
    result = 0;
    return true;
  }
  bool Process(uint32_t& result) override {
    ++s_->Processes;
    std::vector<Request> batch;
    batch.swap(batch_);
    s_->LastBatch.clear();
    for (const Request& r : batch) s_->LastBatch.emplace_back(r.Offset, r.Size);
    if (s_->ThrowOnProcess) throw std::runtime_error("process broke");
    result = s_->ProcessCode;
    if (result != 0) return false;
    for (const Request& r : batch) std::memcpy(r.Dest, s_->Space.data() + r.Offset, r.Size);
    return true;
  }
  void Close() override {
    ++s_->Closes;
    if (s_->ThrowOnClose) throw std::runtime_error("close broke");
  }

 private:
  struct Request {
    uint32_t Offset, Size;
    void* Dest;
  };
  std::shared_ptr<TScript> s_;
  std::vector<Request> batch_;
};
