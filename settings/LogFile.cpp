/*
 * Formats and appends the lines of the diagnostic log. LogLine builds a line from a broken-down
 * local time, using either the locale's %x/%X formats or a fixed numeric form. AppendLogLine then
 * writes the line in one locked write.
 */
#include "settings/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace {

// C.UTF-8 and friends carry the same US formats as "C": no regional choice.
bool HasRegionalTimeFormats() {
  // Reads the current LC_TIME name. "C", "POSIX" and any name starting with "C." count as having
  // no regional formats.
  const char* name = std::setlocale(LC_TIME, nullptr);
  if (!name) return false;
  return std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0 &&
         std::strncmp(name, "C.", 2) != 0;
}

std::string Strftime(const char* format, const std::tm& local) {
  char buffer[128];
  // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty string here.
  const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

bool IsMidnight(const std::tm& t) { return t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0; }

}  // namespace

std::string FixedLogDateTime(const std::tm& local, bool withTime) {
  return Strftime(withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", local);
}

std::string LogDateTime(const std::tm& local) {
  const bool withTime = !IsMidnight(local);
  if (!HasRegionalTimeFormats()) return FixedLogDateTime(local, withTime);
  std::string text = Strftime("%x", local);
  if (withTime) text += " " + Strftime("%X", local);
  return text;
}

std::string LogLine(const std::tm& local, std::string_view text) {
  std::string line = LogDateTime(local);
  line += ": ";
  line += text;
  line += "\r\n";
  return line;
}

bool AppendLogLine(const std::string& path, std::string_view line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Another writer holding the file makes us drop the line rather than wait.
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // A short write counts as failure; O_APPEND places the line at the current end even when other
  // processes append too.
  if (ok) ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}
