/*
 * Drives TGlobal through whole program runs against a Skyvista.ini in a temporary directory, with
 * the clock fixed so that log lines are predictable. Constructing a TGlobal loads the ini's
 * [Setup] keys into the global Settings and opens the Debug log. SaveSettings writes [Setup] and
 * [Last], and the destructor flushes IniFile without throwing. Because Settings is shared state,
 * every test starts it from TSettings{}.
 */
#include "settings/uGlobal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "settings/Settings.h"

namespace {

// The first line that each TGlobal start writes to the log, followed by an "Ini=" line.
const std::string Separator(49, '-');

// 2024-03-04 15:09:26 local time.
TDateTime FixedNow() {
  // tm_year counts from 1900 and tm_mon from 0. tm_isdst = -1 lets mktime choose daylight saving,
  // so the formatted time matches LogLine's prefix in any local zone.
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 15;
  t.tm_min = 9;
  t.tm_sec = 26;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class GlobalTest : public ::testing::Test {
 protected:
  // Settings is a process-wide global, so a value left over from an earlier test would otherwise
  // look like a loaded one.
  void SetUp() override { Settings = TSettings{}; }

  // Points the ini at the temporary directory and swaps the clock for FixedNow.
  TGlobalOptions Options() const {
    TGlobalOptions o;
    o.IniDirectory = dir.Path();
    o.Now = FixedNow;
    return o;
  }
  // One program run: start, optionally change settings, close as the window does.
  void Run(void (*whileRunning)(TGlobal&) = nullptr) {
    // Resets Settings as a fresh process would have it, so that the constructor alone decides what
    // is loaded.
    Settings = TSettings{};
    TGlobal global(Options());
    if (whileRunning) whileRunning(global);
    global.SaveSettings();
  }
  std::string Ini() const { return ReadWhole(IniPath()); }
  std::string IniPath() const { return dir / "Skyvista.ini"; }
  std::string LogLine(const std::string& text) const { return "2024-03-04 15:09:26: " + text + "\r\n"; }

  TTempDir dir;
};

// Every line ends in CRLF and each section ends with an empty line; keys appear in the order
// shown.
TEST_F(GlobalTest, FirstRunWritesBothSectionsByteForByte) {
  Run();
  EXPECT_EQ(Ini(),
            "[Setup]\r\nServerIp=0.0.0.0\r\nServerPort=30080\r\nAutostart=0\r\n\r\n"
            "[Last]\r\nMode=0\r\nAlt=0\r\nAltAct=200\r\nAltAsl=10\r\nAltAgl=1\r\nMinAlt=1000\r\nTilt=60\r\n\r\n");
}

// With no change the flush leaves an empty file. A raw WriteInteger on IniFile reaches the disk
// through the destructor without SaveSettings.
TEST_F(GlobalTest, DestructorAloneFlushesToo) {
  { TGlobal global(Options()); }
  EXPECT_EQ(Ini(), "");
  { TGlobal global(Options()); global.IniFile->WriteInteger("Setup", "Tilt", 5); }
  EXPECT_EQ(Ini(), "[Setup]\r\nTilt=5\r\n\r\n");
}

// Tilt is saved under [Last] but loaded from [Setup]. So after saving 30 the next run still sees
// the default 60, and once [Setup] says 45, that value returns every run whatever was saved.
TEST_F(GlobalTest, ViewSettingsAreSavedUnderLastButReadFromSetup) {
  Run([](TGlobal&) { Settings.Tilt = 30; });
  EXPECT_NE(Ini().find("[Last]\r\nMode=0\r\nAlt=0\r\nAltAct=200\r\nAltAsl=10\r\nAltAgl=1\r\nMinAlt=1000\r\nTilt=30\r\n"),
            std::string::npos);
  Run([](TGlobal&) { EXPECT_EQ(Settings.Tilt, 60); });

  WriteWhole(IniPath(), "[Setup]\r\nTilt=45\r\n");
  Run([](TGlobal&) { EXPECT_EQ(Settings.Tilt, 45); Settings.Tilt = 10; });
  Run([](TGlobal&) { EXPECT_EQ(Settings.Tilt, 45); });
}

// Section and key names match in any case. 0x1F90 and $20 read as hex (8080 and 32), a leading
// blank is accepted, 2 counts as true, and an empty ServerIp loads as "".
TEST_F(GlobalTest, LoadsEverySetupKey) {
  WriteWhole(IniPath(),
             "[SETUP]\nserverip=\nSERVERPORT=0x1F90\nAutostart=2\nMode=5\nAlt=7\n"
             "AltAct=-1\nAltAsl=$20\nAltAgl= 3\nMinAlt=250\nTilt=120\n");
  Settings = TSettings{};
  TGlobal global(Options());
  TSettings expected{"", 8080, true, 5, 7, -1, 32, 3, 250, 120};
  EXPECT_EQ(Settings, expected);
}

// "ServerPort = 1" has a blank before '=' and is not the ServerPort key. "yes" and "500 " are not
// readable values. On save, Autostart is rewritten in place, the other lines stay as they were,
// and the missing keys are appended at the section's end.
TEST_F(GlobalTest, UnreadableValuesKeepTheDefaults) {
  WriteWhole(IniPath(), "[Setup]\nServerPort = 1\nAutostart=yes\nMinAlt=500 \n");
  Run([](TGlobal&) {
    EXPECT_EQ(Settings.ServerPort, 30080);
    EXPECT_FALSE(Settings.Autostart);
    EXPECT_EQ(Settings.MinAlt, 1000);
  });
  EXPECT_EQ(Ini().substr(0, Ini().find("\r\n\r\n") + 4),
            "[Setup]\r\nServerPort = 1\r\nAutostart=0\r\nMinAlt=500 \r\n"
            "ServerIp=0.0.0.0\r\nServerPort=30080\r\n\r\n");
}

// A key found in lower case is rewritten in place under its own spelling, and the loaded true is
// written back as 1.
TEST_F(GlobalTest, BooleanTwoIsWrittenBackAsOneAndLowerCaseKeyInPlace) {
  const std::string debug = "Debug=" + (dir / "x.log") + "\r\n";
  WriteWhole(IniPath(), "[Setup]\r\nautostart=2\r\nserverport=8080\r\n" + debug + "; comment\r\n");
  Run([](TGlobal&) {
    EXPECT_TRUE(Settings.Autostart);
    EXPECT_EQ(Settings.ServerPort, 8080);
  });
  EXPECT_EQ(Ini().substr(0, Ini().find("\r\n\r\n") + 4),
            "[Setup]\r\nAutostart=1\r\nServerPort=8080\r\n" + debug + "ServerIp=0.0.0.0\r\n\r\n");
}

// Without an ini, Simulator is "demo" and HelpUrl is DefaultHelpUrl. Values given in [Setup] are
// loaded, and saving leaves their lines unchanged without adding copies.
TEST_F(GlobalTest, SetupKeysOfThePlatformAreReadButNeverWritten) {
  {
    TGlobal global(Options());
    EXPECT_EQ(global.Simulator, "demo");
    EXPECT_EQ(global.HelpUrl, DefaultHelpUrl);
  }
  WriteWhole(IniPath(), "[Setup]\nSimulator=none\nHelpUrl=http://h/\n");
  Run([](TGlobal& g) {
    EXPECT_EQ(g.Simulator, "none");
    EXPECT_EQ(g.HelpUrl, "http://h/");
  });
  EXPECT_EQ(Ini().substr(0, Ini().find("\r\n\r\n") + 4),
            "[Setup]\r\nSimulator=none\r\nHelpUrl=http://h/\r\n"
            "ServerIp=0.0.0.0\r\nServerPort=30080\r\nAutostart=0\r\n\r\n");
}

// tm_year 100 and tm_yday 0, with zero seconds into the day, fix the local start of the year in
// the test name.
TEST_F(GlobalTest, StartsTheSnapshotAtMidnight2000) {
  TGlobal global(Options());
  const std::time_t t = std::chrono::system_clock::to_time_t(global.FsData.ReadTime);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year, 100);
  EXPECT_EQ(local.tm_yday, 0);
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  EXPECT_EQ(global.FsData.ReadCount, 0);
  EXPECT_EQ(global.Uipc, nullptr);
  EXPECT_FALSE(global.FsInitialized);
  EXPECT_EQ(global.IniPath, dir.Path() + "/Skyvista.ini");
}

TEST_F(GlobalTest, UnreadableFileGivesNoIniFileAndNothingIsSaved) {
  // A directory at the ini path cannot be read as a file, and the file inside keeps it non-empty
  // so that it cannot be replaced.
  std::filesystem::create_directory(IniPath());
  WriteWhole(dir / "Skyvista.ini/inside", "x");
  Settings.Tilt = 7;
  {
    TGlobal global(Options());
    EXPECT_EQ(global.IniFile, nullptr);
    // Settings is not reset to defaults when no ini is loaded.
    EXPECT_EQ(Settings.Tilt, 7);
    EXPECT_NO_THROW(global.SaveSettings());
  }
  EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
}

TEST_F(GlobalTest, UnwritableFileThrowsAtSaveButNotInDestructor) {
  const std::string sub = dir / "sub";
  std::filesystem::create_directory(sub);
  auto options = Options();
  // The trailing slash is not doubled in IniPath. Removing the directory afterwards makes the
  // write fail at save time.
  options.IniDirectory = sub + "/";
  auto global = std::make_unique<TGlobal>(options);
  EXPECT_EQ(global->IniPath, sub + "/Skyvista.ini");
  std::filesystem::remove(sub);
  EXPECT_THROW(global->SaveSettings(), std::runtime_error);
  EXPECT_NO_THROW(global.reset());
}

TEST_F(GlobalTest, LogGetsSeparatorAndIniPathAtEveryStartAfterOldContent) {
  WriteWhole(dir / "log.txt", "old line\r\n");
  WriteWhole(IniPath(), "[Setup]\r\nDebug=" + (dir / "log.txt") + "\r\n");
  // The log is appended to, and each start adds its separator and "Ini=" line after the old
  // content. ShowWarning logs the text and also passes it to PresentWarning, and AppException logs
  // what().
  Run([](TGlobal& g) { g.ShowWarning("careful"); });
  bool presented = false;
  {
    auto options = Options();
    options.PresentWarning = [&](const std::string& text) { presented = text == "shown"; };
    TGlobal global(options);
    global.ShowWarning("shown");
    global.AppException(std::runtime_error("escaped"));
  }
  EXPECT_TRUE(presented);
  const std::string start = LogLine(Separator) + LogLine("Ini=" + IniPath());
  EXPECT_EQ(ReadWhole(dir / "log.txt"), "old line\r\n" + start + LogLine("careful") + start +
                                            LogLine("shown") + LogLine("escaped"));
  EXPECT_NE(Ini().find("Debug=" + (dir / "log.txt") + "\r\n"), std::string::npos);
}

TEST_F(GlobalTest, LogInMissingDirectoryIsSilentlyLost) {
  // The missing directory is not created, and the ini is still saved.
  WriteWhole(IniPath(), "[Setup]\r\nDebug=" + (dir / "nodir/log.txt") + "\r\nTilt=45\r\n");
  Run([](TGlobal& g) {
    g.WriteLog("x");
    EXPECT_EQ(Settings.Tilt, 45);
  });
  EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
  EXPECT_NE(Ini().find("[Last]"), std::string::npos);
}

TEST_F(GlobalTest, LogLineIsLostWhileAnotherHolderHasTheFile) {
  const std::string log = dir / "log.txt";
  WriteWhole(IniPath(), "[Setup]\r\nDebug=" + log + "\r\n");
  TGlobal global(Options());
  const int holder = open(log.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  // An exclusive flock held through another descriptor makes WriteLog drop its line without
  // blocking; after the holder closes, lines are written again.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  global.WriteLog("lost");
  close(holder);
  global.WriteLog("kept");
  EXPECT_EQ(ReadWhole(log), LogLine(Separator) + LogLine("Ini=" + IniPath()) + LogLine("kept"));
}

TEST_F(GlobalTest, RelativeLogPathFollowsTheCurrentDirectory) {
  WriteWhole(IniPath(), "[Setup]\r\nDebug=rel.log\r\n");
  const auto cwd = std::filesystem::current_path();
  // The relative Debug path is opened against the current directory at construction; the old
  // directory is restored before asserting so that later tests are unaffected.
  std::filesystem::current_path(dir.Path());
  { TGlobal global(Options()); }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadWhole(dir / "rel.log"), LogLine(Separator) + LogLine("Ini=" + IniPath()));
}

TEST(GlobalDefaults, IniBesideTheExecutable) {
  // The default constructor loads into the global Settings, which is restored at the end.
  TSettings saved = Settings;
  TGlobal global;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(global.IniPath, exe.substr(0, exe.rfind('/') + 1) + "Skyvista.ini");
  global.IniFile.reset();  // keep the build directory clean
  Settings = saved;
}

}  // namespace
