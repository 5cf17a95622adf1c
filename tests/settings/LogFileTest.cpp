/*
 * Tests log output. LogLine builds a fixed-format line under the C locale, and LogDateTime follows
 * the locale's short date and long time. In both, an exact midnight drops the time. AppendLogLine
 * adds to a file or creates it, and returns false when it cannot open the file or finds it locked.
 */
#include "settings/LogFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>

#include "tests/support/TempDir.h"

namespace {

// tm_mon counts months from zero, so 2 is the third month, matching "-03-" in the expected text.
std::tm At(int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(LogLine, FixedFormatWithoutRegionalSettings) {
  // The fixed format is only expected while LC_TIME is still the C locale.
  ASSERT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
  EXPECT_EQ(LogLine(At(15, 9, 26), "Ini=/x/Skyvista.ini"), "2024-03-04 15:09:26: Ini=/x/Skyvista.ini\r\n");
  // Only exactly 00:00:00 drops the time; one second, minute or hour past midnight keeps it.
  EXPECT_EQ(LogLine(At(0, 0, 0), "text"), "2024-03-04: text\r\n");
  EXPECT_EQ(LogLine(At(0, 0, 1), "t"), "2024-03-04 00:00:01: t\r\n");
  EXPECT_EQ(LogLine(At(0, 1, 0), "t"), "2024-03-04 00:01:00: t\r\n");
  EXPECT_EQ(LogLine(At(1, 0, 0), "t"), "2024-03-04 01:00:00: t\r\n");
}

TEST(LogLine, RegionalShortDateAndLongTime) {
  if (!std::setlocale(LC_TIME, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  const std::string withTime = LogDateTime(At(15, 9, 26));
  const std::string midnight = LogDateTime(At(0, 0, 0));
  // LC_TIME goes back to "C" before the checks, so a failure cannot leave later tests in the
  // German locale.
  std::setlocale(LC_TIME, "C");
  EXPECT_EQ(withTime, "04.03.2024 15:09:26");
  EXPECT_EQ(midnight, "04.03.2024");
}

TEST(AppendLogLine, AppendsAndCreates) {
  TTempDir dir;
  const std::string path = dir / "log.txt";
  EXPECT_TRUE(AppendLogLine(path, "a\r\n"));
  // WriteWhole truncates, so the earlier "a" line is gone and the append must keep "old\n"
  // untouched.
  WriteWhole(path, "old\n");
  EXPECT_TRUE(AppendLogLine(path, "b\r\n"));
  EXPECT_EQ(ReadWhole(path), "old\nb\r\n");
}

TEST(AppendLogLine, LineIsLostWhenFileIsHeldOrDirectoryMissing) {
  TTempDir dir;
  const std::string path = dir / "log.txt";
  EXPECT_FALSE(AppendLogLine(dir / "missing/log.txt", "x\r\n"));

  const int holder = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(holder, 0);
  // While another descriptor holds an exclusive flock, AppendLogLine returns false and the line is
  // dropped, not queued, as the final "kept\r\n"-only content shows.
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(AppendLogLine(path, "lost\r\n"));
  close(holder);
  EXPECT_TRUE(AppendLogLine(path, "kept\r\n"));
  EXPECT_EQ(ReadWhole(path), "kept\r\n");
}

}  // namespace
