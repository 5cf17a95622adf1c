#pragma once
// Lines of the diagnostic log: their date-time text and how they are appended.

#include <ctime>
#include <string>
#include <string_view>

// Local date and time of a log line: the LC_TIME locale's short date (%x), a
// blank and its long time (%X). Under the C/POSIX locale, which has no regional
// formats, "yyyy-mm-dd hh:mm:ss". At exactly 00:00:00 the blank and the time
// are left out.
std::string LogDateTime(const std::tm& local);

// The fixed form used without regional formats; `withTime` false gives the date alone.
std::string FixedLogDateTime(const std::tm& local, bool withTime);

// "<date time>: <text>" CR LF.
std::string LogLine(const std::tm& local, std::string_view text);

// Appends `line` to the file at `path` in one write, creating the file when
// missing, while holding an exclusive non-blocking flock. Returns false (and
// the line is lost) when the file cannot be opened, locked or written.
bool AppendLogLine(const std::string& path, std::string_view line);
