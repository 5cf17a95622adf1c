// One GetFsData refresh (16 reads, one exchange with the simulated FSUIPC)
// and one call served from the cache.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flightdata/SimFsuipc.h"
#include "settings/uGlobal.h"

namespace {

// Builds a TGlobal in a fresh temporary directory, with a tick value the benchmark advances by
// hand and a simulated FSUIPC client whose source is "demo" or an offset-image file. The directory
// is removed on destruction.
class TBenchGlobal {
 public:
  explicit TBenchGlobal(const std::string& simulator) {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvista-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    image_ = dir_ + "/offsets.bin";
    // The image file is FsOffsetSpaceSize bytes, each 1, and is used only as the "image" source.
    std::vector<char> bytes(FsOffsetSpaceSize, 1);
    std::ofstream(image_, std::ios::binary).write(bytes.data(), bytes.size());
    const std::string source = simulator == "image" ? "image:" + image_ : simulator;

    FsOpenFailed = false;
    TGlobalOptions o;
    o.IniDirectory = dir_;
    o.TickCount = [this] { return tick; };
    o.ClientFactory = [source] { return MakeSimulatedFsuipc(source, {}, [] { return 42.0; }); };
    global_ = std::make_unique<TGlobal>(std::move(o));
  }
  // The TGlobal is destroyed before its directory is removed.
  ~TBenchGlobal() {
    global_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TGlobal& Global() { return *global_; }
  uint32_t tick = 1000000;

 private:
  std::string dir_, image_;
  std::unique_ptr<TGlobal> global_;
};

void Refresh(benchmark::State& state, const char* simulator) {
  TBenchGlobal b(simulator);
  TFsData data;
  // This first, untimed call gives the ReadCount base for the check after the loop.
  b.Global().GetFsData(data);
  const int64_t before = data.ReadCount;
  for (auto _ : state) {
    b.tick += 500;  // every call is due for a refresh
    b.Global().GetFsData(data);
    benchmark::DoNotOptimize(data);
  }
  // Each timed iteration must add exactly one read; for example, a base of 1 and 1000 iterations
  // must end at 1001.
  if (data.ReadCount - before != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("a call did not refresh");
}

// tick never moves here, so every timed call must be served from the cache and leave ReadCount
// unchanged.
void Cached(benchmark::State& state) {
  TBenchGlobal b("demo");
  TFsData data;
  b.Global().GetFsData(data);
  const int64_t count = data.ReadCount;
  for (auto _ : state) {
    b.Global().GetFsData(data);
    benchmark::DoNotOptimize(data);
  }
  if (data.ReadCount != count) state.SkipWithError("a call refreshed");
}

BENCHMARK_CAPTURE(Refresh, demo, "demo");
BENCHMARK_CAPTURE(Refresh, image, "image");
BENCHMARK(Cached);

}  // namespace

BENCHMARK_MAIN();
