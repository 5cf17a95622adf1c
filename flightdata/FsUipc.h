#pragma once
// One FSUIPC client connection, with its open state and last result code.

#include <cstdint>
#include <memory>

#include "flightdata/FsuipcClient.h"

class TFsUipc {
 public:
  explicit TFsUipc(std::unique_ptr<IFsuipcClient> client);
  virtual ~TFsUipc();  // closes an open connection
  TFsUipc(const TFsUipc&) = delete;
  TFsUipc& operator=(const TFsUipc&) = delete;

  bool IsOpen() const { return isOpen_; }
  uint32_t LastError() const { return lastError_; }

  bool Open(uint32_t requiredVersion = 0);
  void Close();
  bool Read(uint32_t offset, uint32_t size, void* destination);
  bool Process();

 private:
  std::unique_ptr<IFsuipcClient> client_;
  bool isOpen_ = false;
  uint32_t lastError_ = FSUIPC_ERR_OK;
};
