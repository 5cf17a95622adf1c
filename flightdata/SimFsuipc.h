#pragma once
// The simulated FSUIPC: a 65,536-byte offset space (byte k is FSUIPC offset
// k) behind the client interface, filled by a simulator source at every
// exchange. Stands in for the simulator where there is none.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flightdata/FsuipcClient.h"

constexpr uint32_t FsOffsetSpaceSize = 65536;
using TOffsetSpace = std::array<uint8_t, FsOffsetSpaceSize>;

// The simulator version the stand-in reports (FSX); a required version of 0
// accepts it, any other than this one fails with code 8.
constexpr uint32_t SimFsVersion = 8;

// What fills the offset space.
class ISimSource {
 public:
  virtual ~ISimSource() = default;
  // Whether a simulator is there to connect to.
  virtual bool Present() = 0;
  // Brings the space up to date for one exchange; false when the simulator
  // does not answer, and then the space may hold anything.
  virtual bool Fill(TOffsetSpace& space) = 0;
};

// Result codes: 1 open twice, 2 no simulator, 8 wrong required version,
// 9 read or process while closed, 10 process with nothing queued, 11 the
// source failed to answer, 13 a read reaching past the offset space (refused
// when queued), 15 the batch is full.
class TSimFsuipc : public IFsuipcClient {
 public:
  explicit TSimFsuipc(std::unique_ptr<ISimSource> source);
  TSimFsuipc(const TSimFsuipc&) = delete;
  TSimFsuipc& operator=(const TSimFsuipc&) = delete;

  bool Open(uint32_t requiredVersion, uint32_t& result) override;
  bool Read(uint32_t offset, uint32_t size, void* dest, uint32_t& result) override;
  bool Process(uint32_t& result) override;
  void Close() override;

 private:
  struct TRequest {
    uint32_t Offset;
    uint32_t Size;
    void* Dest;
  };
  std::unique_ptr<ISimSource> source_;
  std::unique_ptr<TOffsetSpace> space_;
  std::vector<TRequest> batch_;
  uint32_t batchBytes_ = 0;
  bool open_ = false;
};

using TLogFn = std::function<void(const std::string&)>;
using TClockFn = std::function<double()>;  // seconds since the flight began

// The source named by the Setup/Simulator value: "demo" (or empty), "none",
// "image:PATH"; any other value is logged once through `log` and taken as
// "none". `clock` drives the demo flight; empty means real time since creation.
std::unique_ptr<ISimSource> MakeSimSource(const std::string& simulator, const TLogFn& log,
                                          TClockFn clock = {});
std::unique_ptr<IFsuipcClient> MakeSimulatedFsuipc(const std::string& simulator,
                                                   const TLogFn& log, TClockFn clock = {});
