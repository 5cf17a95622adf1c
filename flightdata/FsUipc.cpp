#include "flightdata/FsUipc.h"

#include <stdexcept>

namespace {

IFsuipcClient& Checked(const std::unique_ptr<IFsuipcClient>& client) {
  if (!client) throw std::logic_error("no FSUIPC client");
  return *client;
}

}  // namespace

TFsUipc::TFsUipc(std::unique_ptr<IFsuipcClient> client) : client_(std::move(client)) {}

TFsUipc::~TFsUipc() {
  try {
    Close();
  } catch (...) {
    // Nothing more can be done for a connection that fails to close at exit.
  }
}

bool TFsUipc::Open(uint32_t requiredVersion) {
  uint32_t result = FSUIPC_ERR_OK;
  const bool ok = Checked(client_).Open(requiredVersion, result);
  lastError_ = result;
  isOpen_ = ok;
  return ok;
}

void TFsUipc::Close() {
  if (!isOpen_) return;
  // Cleared first so a close that throws still leaves the link closed.
  isOpen_ = false;
  Checked(client_).Close();
}

bool TFsUipc::Read(uint32_t offset, uint32_t size, void* destination) {
  uint32_t result = FSUIPC_ERR_OK;
  const bool ok = Checked(client_).Read(offset, size, destination, result);
  lastError_ = result;
  return ok;
}

bool TFsUipc::Process() {
  uint32_t result = FSUIPC_ERR_OK;
  const bool ok = Checked(client_).Process(result);
  lastError_ = result;
  return ok;
}
