/*
 * Tests the settings-file code at two levels. ParseWholeNumber gets a table of accepted and
 * rejected texts. TIniFile is first exercised in memory: LoadText feeds it text, the Read calls
 * look values up, the Write calls change them, and ToText shows what would be saved. A fixture
 * with a fresh temp directory then drives the constructor's load and UpdateFile against real
 * files, including paths that cannot be read or written.
 */
#include "settings/IniFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

// One table row: the input text and the expected result, where nullopt means ParseWholeNumber must
// reject the text.
struct NumberCase {
  const char* text;
  std::optional<int32_t> value;
};

// The rows show the rule. Decimal allows leading spaces and one sign. Hex takes a 0x, 0X or $
// prefix and no sign, and is read as a 32-bit pattern. Trailing characters, tabs and anything
// wider than 32 bits are rejected.
TEST(ParseWholeNumber, FollowsTheSettingsFileRule) {
  const NumberCase cases[] = {
      {"0", 0},
      {"8080", 8080},
      {"0x1F90", 8080},
      {"0X1f90", 8080},
      {"$ff", 255},
      {"$FF", 255},
      {" 123", 123},
      {"   -7", -7},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0x7FFFFFFF", INT32_MAX},
      {"0xFFFFFFFF", -1},       // hex is the 32-bit pattern
      {"$80000000", INT32_MIN},
      {"0x00000000FF", 255},    // leading zeros do not count against the width
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"123 ", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"-0x10", std::nullopt},  // no sign before hex
      {"+$10", std::nullopt},
      {"0xG", std::nullopt},
      {"yes", std::nullopt},
      {"1.5", std::nullopt},
      {"\t1", std::nullopt},
      {"- 1", std::nullopt},
      {"1e3", std::nullopt},
  };
  // The input is printed in quotes so a failing row shows any leading or trailing spaces.
  for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// Section and key names match without regard to case. Nothing is trimmed, and a value runs from
// the first '=' to the end of the line, so Url keeps its "?a=b".
TEST(IniFileRead, MatchesNamesWithoutCaseAndTrimsNothing) {
  TIniFile ini("unused");
  ini.LoadText(
      "Debug=before any section\r\n"
      "[setup]\r\n"
      "serverport=8080\r\n"
      "ServerIp = 10.0.0.1\r\n"
      "Empty=\r\n"
      "Url=http://x/?a=b\r\n"
      " Lead=1\r\n"
      "NoEquals\r\n"
      "; Tilt=5\r\n");
  EXPECT_EQ(ini.ReadInteger("SETUP", "ServerPort", 1), 8080);
  EXPECT_EQ(ini.ReadString("Setup", "ServerIp", "def"), "def");
  EXPECT_EQ(ini.ReadString("Setup", "ServerIp ", "def"), " 10.0.0.1");
  EXPECT_EQ(ini.ReadString("Setup", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("Setup", "Url", ""), "http://x/?a=b");
  EXPECT_EQ(ini.ReadString("Setup", "Lead", "def"), "def");
  EXPECT_EQ(ini.ReadString("Setup", "NoEquals", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("Setup", "Tilt", 60), 60);
  // A key above the first section header belongs to no section, so no section name finds it.
  EXPECT_EQ(ini.ReadString("Setup", "Debug", "def"), "def");
  EXPECT_EQ(ini.ReadString("Other", "ServerPort", "def"), "def");
}

// ReadBool is true for any nonzero integer and false for zero. Text that will not parse gives the
// default, which is why "yes" follows whichever default is passed.
TEST(IniFileRead, NumbersAndBooleansFallBackToTheDefault) {
  TIniFile ini("unused");
  ini.LoadText("[S]\nTwo=2\nZero=0\nYes=yes\nHex=$10\nTrail=1 \nNeg=-1\n");
  EXPECT_TRUE(ini.ReadBool("S", "Two", false));
  EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
  EXPECT_FALSE(ini.ReadBool("S", "Yes", false));
  EXPECT_TRUE(ini.ReadBool("S", "Yes", true));
  EXPECT_TRUE(ini.ReadBool("S", "Neg", false));
  EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
  EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 16);
  EXPECT_EQ(ini.ReadInteger("S", "Trail", 42), 42);
  EXPECT_EQ(ini.ReadInteger("S", "Yes", 42), 42);
}

// Only a line feed ends a line, and a single carriage return before it is removed, so "x\r\r\n"
// leaves "x\r". A last line with no line feed is still read.
TEST(IniFileRead, LineFeedAloneEndsALineAndOnlyOneCarriageReturnIsDropped) {
  TIniFile ini("unused");
  ini.LoadText("[A]\nK=v\nCr=x\r\r\n[B]\r\nLast=end");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "v");
  EXPECT_EQ(ini.ReadString("A", "Cr", ""), "x\r");
  EXPECT_EQ(ini.ReadString("B", "Last", ""), "end");
}

// "[A]" and "[a]" stay as two sections, but lookups stop at the first. That is why Only reads as
// the default 0 and the write appends a new Only to the first section. ToText ends every line with
// CRLF and follows each section with a blank line.
TEST(IniFileRead, FirstOfDuplicateSectionsIsReadAndBothAreKept) {
  TIniFile ini("unused");
  ini.LoadText("[A]\nK=1\n[a]\nK=2\nOnly=3\n");
  EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);
  EXPECT_EQ(ini.ReadInteger("A", "Only", 0), 0);
  ini.WriteInteger("A", "Only", 4);
  EXPECT_EQ(ini.ToText(), "[A]\r\nK=1\r\nOnly=4\r\n\r\n[a]\r\nK=2\r\nOnly=3\r\n\r\n");
}

// A write replaces the first matching key in place and uses the written spelling, so serverport
// becomes ServerPort. "ServerPort = 2" is a different key, so it stays. New keys go to the end of
// their section and new sections go to the end of the file.
TEST(IniFileWrite, ReplacesInPlaceAppendsToSectionAndAddsSectionsAtTheEnd) {
  TIniFile ini("unused");
  ini.LoadText("[Setup]\r\nserverport=1\r\nServerPort = 2\r\nDebug=log.txt\r\n[Other]\r\nX=1\r\n");
  ini.WriteInteger("Setup", "ServerPort", 8080);
  ini.WriteBool("setup", "Autostart", true);
  ini.WriteBool("Setup", "Autostart", false);
  ini.WriteString("Last", "Mode", "0");
  ini.WriteInteger("Last", "Alt", -3);
  EXPECT_EQ(ini.ToText(),
            "[Setup]\r\nServerPort=8080\r\nServerPort = 2\r\nDebug=log.txt\r\nAutostart=0\r\n\r\n"
            "[Other]\r\nX=1\r\n\r\n"
            "[Last]\r\nMode=0\r\nAlt=-3\r\n\r\n");
}

// WriteString keeps a value only up to its first line feed, dropping a CR right before it, so no
// extra key or section line can appear. A lone CR survives, and reloading then saving gives the
// same text.
TEST(IniFileWrite, ValueWithLineBreakKeepsItsFirstLineSoNoKeyOrSectionSlipsIn) {
  TIniFile ini("unused");
  ini.WriteString("Setup", "ServerIp", "1.2.3.4\r\n[Last]\r\nTilt=5");
  ini.WriteString("Setup", "Debug", "log\nServerPort=1");
  ini.WriteString("Setup", "HelpUrl", "cr\ralone");
  TIniFile again("unused");
  again.LoadText(ini.ToText());
  EXPECT_EQ(again.ReadString("Setup", "ServerIp", ""), "1.2.3.4");
  EXPECT_EQ(again.ReadString("Setup", "Debug", ""), "log");
  EXPECT_EQ(again.ReadString("Setup", "HelpUrl", ""), "cr\ralone");
  EXPECT_EQ(again.ReadInteger("Setup", "ServerPort", 7), 7);
  EXPECT_EQ(again.ReadInteger("Last", "Tilt", 7), 7);
  EXPECT_EQ(again.ToText(), ini.ToText());
}

TEST(IniFileWrite, EmptyDocumentWritesNothing) {
  TIniFile ini("unused");
  EXPECT_EQ(ini.ToText(), "");
}

// Each test gets its own empty temp directory and a settings path inside it that does not exist
// yet.
class IniFileOnDisk : public ::testing::Test {
 protected:
  TTempDir dir;
  std::string path = dir / "Skyvista.ini";
};

// The data directory comes from the SKYVISTA_SETTINGS_DATA macro, and the saved file must match
// the expected file byte for byte.
TEST_F(IniFileOnDisk, GoldenFileRoundTripDropsSkippedLines) {
  const std::string data = SKYVISTA_SETTINGS_DATA;
  std::filesystem::copy_file(data + "/comments_and_duplicates.ini", path);
  TIniFile ini(path);
  ini.WriteInteger("Setup", "ServerPort", 8080);
  ini.WriteInteger("Last", "Tilt", 30);
  ini.UpdateFile();
  EXPECT_EQ(ReadWhole(path), ReadWhole(data + "/comments_and_duplicates.expected.ini"));
  // Nothing but the settings file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A missing file loads as empty rather than throwing, and UpdateFile creates it. An empty value is
// still written as "ServerIp=".
TEST_F(IniFileOnDisk, MissingFileIsEmptyAndCreatedOnFlush) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ToText(), "");
  ini.WriteString("Setup", "ServerIp", "");
  ini.UpdateFile();
  EXPECT_EQ(ReadWhole(path), "[Setup]\r\nServerIp=\r\n\r\n");
}

// A directory at the path cannot be read as a file, so the constructor throws instead of treating
// the file as missing.
TEST_F(IniFileOnDisk, PathThatCannotBeReadThrows) {
  std::filesystem::create_directory(path);
  EXPECT_THROW(TIniFile{path}, std::runtime_error);
}

TEST_F(IniFileOnDisk, FileWithoutReadPermissionThrows) {
  // Root ignores permission bits, so the test could not fail to read and is skipped.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteWhole(path, "[Setup]\r\n");
  chmod(path.c_str(), 0);
  EXPECT_THROW(TIniFile{path}, std::runtime_error);
}

// UpdateFile must throw and leave the read-only file's bytes unchanged.
TEST_F(IniFileOnDisk, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  WriteWhole(path, "[Setup]\r\nTilt=45\r\n");
  chmod(path.c_str(), 0444);
  TIniFile ini(path);
  ini.WriteInteger("Setup", "Tilt", 1);
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  EXPECT_EQ(ReadWhole(path), "[Setup]\r\nTilt=45\r\n");
}

// Loading succeeds because the file is simply absent; only the save fails, once the directory
// turns out to be missing.
TEST_F(IniFileOnDisk, MissingDirectoryAtFlushThrows) {
  TIniFile ini(dir / "gone/Skyvista.ini");
  ini.WriteInteger("Setup", "Tilt", 1);
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
}

// A write that fails halfway used to truncate the old file and lose the settings.
TEST_F(IniFileOnDisk, WriteFailingHalfwayKeepsTheOldFile) {
  const std::string old = "[Setup]\r\nServerPort=8080\r\n\r\n";
  WriteWhole(path, old);
  TIniFile ini(path);
  // The 4096-byte value makes the new text far larger than the 100-byte limit set below.
  ini.WriteString("Setup", "Debug", std::string(4096, 'x'));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // RLIMIT_FSIZE caps how large this process may make a file, so the save stops partway.
  small.rlim_cur = 100;
  // With SIGXFSZ ignored, writing past the limit returns an error instead of killing the test
  // process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    ini.UpdateFile();
  } catch (const std::runtime_error&) {
    threw = true;
  }
  // The limit and the signal handler are restored before the checks, so later file writes in this
  // process are not capped.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadWhole(path), old);
  // A count of one entry means no partly written file was left beside the settings file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
