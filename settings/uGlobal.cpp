/*
 * Builds and tears down the global object. The constructor locates Skyvista.ini, reads the Setup
 * values and loads the ten settings into Settings. The destructor closes the simulator link and
 * flushes the file. LoadSettings reads every setting from Setup, while SaveSettings writes the
 * view settings to Last. WriteLog timestamps and appends log lines, and ShowWarning logs text
 * before presenting it.
 */
#include "settings/uGlobal.h"

#include <ctime>
#include <utility>

#include "settings/ExePath.h"
#include "settings/LogFile.h"
#include "settings/Settings.h"

TGlobal* Global = nullptr;

const char* const DefaultHelpUrl = "https://www.skyvista.org/help/";

namespace {

const char* const IniName = "Skyvista.ini";
const char* const LogSeparator = "-------------------------------------------------";

TDateTime LocalMidnight2000() {
  std::tm t{};
  t.tm_year = 2000 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 1;
  // A tm_isdst of -1 lets mktime decide whether daylight saving applies.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

}  // namespace

TGlobal::TGlobal(TGlobalOptions options) : HelpUrl(DefaultHelpUrl), Options(std::move(options)) {
  // An exception leaves later members at their defaults and possibly IniFile absent. The error can
  // be logged only when it happens after LogPath has been read, because WriteLog does nothing
  // while LogPath is empty.
  try {
    std::string dir = Options.IniDirectory.empty() ? ExeDirectory() : Options.IniDirectory;
    if (!dir.ends_with('/')) dir += '/';
    IniPath = dir + IniName;
    IniFile = std::make_unique<TIniFile>(IniPath);
    LogPath = IniFile->ReadString("Setup", "Debug", "");
    Simulator = IniFile->ReadString("Setup", "Simulator", Simulator);
    HelpUrl = IniFile->ReadString("Setup", "HelpUrl", HelpUrl);
    WriteLog(LogSeparator);
    WriteLog("Ini=" + IniPath);
    FsData.ReadCount = 0;
    FsData.ReadTime = LocalMidnight2000();
    LoadSettings();
    Uipc.reset();
    FsInitialized = false;
  } catch (const std::exception& e) {
    WriteLog(std::string(".Create-ERROR: ") + e.what());
  }
}

// Errors from closing the link or flushing the file are swallowed, so the destructor never throws.
TGlobal::~TGlobal() {
  try {
    CloseFs();
  } catch (...) {
  }
  Uipc.reset();
  if (IniFile) {
    try {
      IniFile->UpdateFile();
    } catch (...) {
    }
    IniFile.reset();
  }
}

void TGlobal::LoadSettings() {
  if (!IniFile) return;
  const TIniFile& ini = *IniFile;
  // Each current value serves as the default, so a missing or unparsable key keeps the built-in
  // value. Nothing is range-checked here, so Tilt=120 is stored as 120.
  Settings.ServerIp = ini.ReadString("Setup", "ServerIp", Settings.ServerIp);
  Settings.ServerPort = ini.ReadInteger("Setup", "ServerPort", Settings.ServerPort);
  Settings.Autostart = ini.ReadBool("Setup", "Autostart", Settings.Autostart);
  Settings.Mode = ini.ReadInteger("Setup", "Mode", Settings.Mode);
  Settings.Alt = ini.ReadInteger("Setup", "Alt", Settings.Alt);
  Settings.AltAct = ini.ReadInteger("Setup", "AltAct", Settings.AltAct);
  Settings.AltAsl = ini.ReadInteger("Setup", "AltAsl", Settings.AltAsl);
  Settings.AltAgl = ini.ReadInteger("Setup", "AltAgl", Settings.AltAgl);
  Settings.MinAlt = ini.ReadInteger("Setup", "MinAlt", Settings.MinAlt);
  Settings.Tilt = ini.ReadInteger("Setup", "Tilt", Settings.Tilt);
}

// The view settings go to Last and are never read back from there.
void TGlobal::SaveSettings() {
  if (!IniFile) return;
  TIniFile& ini = *IniFile;
  ini.WriteString("Setup", "ServerIp", Settings.ServerIp);
  ini.WriteInteger("Setup", "ServerPort", Settings.ServerPort);
  ini.WriteBool("Setup", "Autostart", Settings.Autostart);
  ini.WriteInteger("Last", "Mode", Settings.Mode);
  ini.WriteInteger("Last", "Alt", Settings.Alt);
  ini.WriteInteger("Last", "AltAct", Settings.AltAct);
  ini.WriteInteger("Last", "AltAsl", Settings.AltAsl);
  ini.WriteInteger("Last", "AltAgl", Settings.AltAgl);
  ini.WriteInteger("Last", "MinAlt", Settings.MinAlt);
  ini.WriteInteger("Last", "Tilt", Settings.Tilt);
  // UpdateFile may throw, and SaveSettings passes that on to its caller.
  ini.UpdateFile();
}

// Called from connection threads too: it keeps no state of its own, and the
// flock makes a concurrent writer lose its line instead of mixing lines.
void TGlobal::WriteLog(const std::string& text) {
  if (LogPath.empty()) return;
  // Any exception while formatting or appending is swallowed, so logging never disturbs its
  // caller.
  try {
    // Options.Now lets tests fix the clock; if localtime_r fails, the line is dropped.
    const TDateTime now = Options.Now ? Options.Now() : std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return;
    AppendLogLine(LogPath, LogLine(local, text));
  } catch (...) {
  }
}

void TGlobal::ShowWarning(const std::string& text) {
  WriteLog(text);
  // The text is logged first, so it is recorded even when there is no presenter or the presenter
  // throws.
  if (!Options.PresentWarning) return;
  try {
    Options.PresentWarning(text);
  } catch (...) {
  }
}

void TGlobal::AppException(const std::exception& error) { WriteLog(error.what()); }
