#pragma once
// The program's global object: the settings file, the diagnostic log, the
// simulator link and the flight-data cache.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "flightdata/FsData.h"
#include "flightdata/FsUipc.h"
#include "settings/IniFile.h"

// What the platform gives TGlobal; tests replace any of it.
struct TGlobalOptions {
  // Directory of "Skyvista.ini"; empty means the executable's directory.
  std::string IniDirectory;
  // Millisecond tick counter, wrapping at 2^32; empty means the monotonic clock.
  std::function<uint32_t()> TickCount;
  // Local date-time; empty means the system clock.
  std::function<TDateTime()> Now;
  // Creates the FSUIPC client on the first InitFs; empty means the simulated
  // FSUIPC with the source named by Setup/Simulator.
  std::function<std::unique_ptr<IFsuipcClient>()> ClientFactory;
  // Shows a warning box and returns once it is dismissed; may be called from
  // any thread. Empty means the warning is only logged.
  std::function<void(const std::string&)> PresentWarning;
};

class TGlobal {
 public:
  explicit TGlobal(TGlobalOptions options = {});
  ~TGlobal();
  TGlobal(const TGlobal&) = delete;
  TGlobal& operator=(const TGlobal&) = delete;

  // Settings and diagnostics (main thread, except WriteLog and ShowWarning).
  void LoadSettings();
  void SaveSettings();  // throws when the file cannot be written
  void WriteLog(const std::string& text);
  void ShowWarning(const std::string& text);
  void AppException(const std::exception& error);

  // Flight data and simulator link (connection thread, under RequestLock).
  void GetFsData(TFsData& data);
  double TrueToMagnetic(double heading);
  void InitFs();
  bool IsFsConnected();
  void CloseFs();

  std::unique_ptr<TIniFile> IniFile;  // absent if opening the file failed
  std::string IniPath;                // full path of "Skyvista.ini"
  std::string LogPath;                // Setup/Debug; empty means no log
  std::string Simulator = "demo";     // Setup/Simulator, read at start, never written
  std::string HelpUrl;                // Setup/HelpUrl, read at start, never written

  std::unique_ptr<TFsUipc> Uipc;
  bool FsConnected = false;
  bool FsInitialized = false;
  int64_t LastReadTick = 0;
  TFsRaw FsRaw;
  TFsData FsData;

  TGlobalOptions Options;

 private:
  void QueueRefreshReads();
  void ConvertRaw();
  uint32_t Tick() const;
  TDateTime Now() const;
};

// Set by the first failed connection attempt; nothing clears it.
extern std::atomic<bool> FsOpenFailed;

// The single instance, created by the application at start-up.
extern TGlobal* Global;

// The online help page linked from the index page when no local help exists.
extern const char* const DefaultHelpUrl;
