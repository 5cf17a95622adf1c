#pragma once
// The FSUIPC client interface: what the program needs of FSUIPC's client
// library. Every call leaves its result code in `result`.

#include <cstdint>
#include <memory>

enum TFsuipcResult : uint32_t {
  FSUIPC_ERR_OK = 0,
  FSUIPC_ERR_OPEN = 1,        // a connection is already open
  FSUIPC_ERR_NOFS = 2,        // no simulator found
  FSUIPC_ERR_REGMSG = 3,
  FSUIPC_ERR_ATOM = 4,
  FSUIPC_ERR_MAP = 5,
  FSUIPC_ERR_VIEW = 6,
  FSUIPC_ERR_VERSION = 7,     // interface module too old / simulator not recognised
  FSUIPC_ERR_WRONGFS = 8,     // not the required simulator version
  FSUIPC_ERR_NOTOPEN = 9,     // no connection is open
  FSUIPC_ERR_NODATA = 10,     // nothing is queued
  FSUIPC_ERR_TIMEOUT = 11,    // the simulator did not answer in time
  FSUIPC_ERR_SENDMSG = 12,
  FSUIPC_ERR_DATA = 13,       // the simulator answered with a failure
  FSUIPC_ERR_RUNNING = 14,
  FSUIPC_ERR_SIZE = 15,       // the batch is full
};

// Bytes one batch may hold; each read counts its size plus this overhead.
constexpr uint32_t FsuipcBatchCapacity = 32512;
constexpr uint32_t FsuipcReadOverhead = 16;

class IFsuipcClient {
 public:
  virtual ~IFsuipcClient() = default;
  // requiredVersion 0 accepts any simulator version.
  virtual bool Open(uint32_t requiredVersion, uint32_t& result) = 0;
  // Queues a read; `dest` must stay valid until Process returns.
  virtual bool Read(uint32_t offset, uint32_t size, void* dest, uint32_t& result) = 0;
  // Performs the whole batch in one exchange and empties it, success or not.
  // On failure no destination has been written.
  virtual bool Process(uint32_t& result) = 0;
  // Closing when nothing is open does nothing.
  virtual void Close() = 0;
};
