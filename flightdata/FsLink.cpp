// The simulator link members of TGlobal.

#include <exception>
#include <string>

#include "flightdata/SimFsuipc.h"
#include "settings/uGlobal.h"

std::atomic<bool> FsOpenFailed{false};

namespace {

std::unique_ptr<IFsuipcClient> CreateClient(TGlobal& global) {
  if (global.Options.ClientFactory) return global.Options.ClientFactory();
  return MakeSimulatedFsuipc(global.Simulator,
                             [&global](const std::string& line) { global.WriteLog(line); });
}

}  // namespace

void TGlobal::InitFs() {
  FsConnected = false;
  if (FsOpenFailed) return;
  // An error creating the link is left to GetFsData, which logs it.
  if (!Uipc) Uipc = std::make_unique<TFsUipc>(CreateClient(*this));
  try {
    if (!Uipc->Open()) {
      FsOpenFailed = true;
      ShowWarning("[InitFs2] Error opening FSUIPC connection: " + std::to_string(Uipc->LastError()));
      return;
    }
    FsConnected = true;
    LastReadTick = -999999;  // the first GetFsData after connecting refreshes at once
    FsInitialized = true;
  } catch (const std::exception& e) {
    FsOpenFailed = true;
    FsConnected = false;
    ShowWarning(std::string("[InitFs3] Error connecting to FS: ") + e.what());
  }
}

bool TGlobal::IsFsConnected() {
  if (!FsInitialized) InitFs();
  return FsConnected;
}

void TGlobal::CloseFs() {
  if (!FsConnected) return;
  FsConnected = false;
  FsInitialized = false;
  if (Uipc) Uipc->Close();
}
