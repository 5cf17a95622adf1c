/*
 * Keeps an INI file in memory as an ordered list of sections, each holding a name and its raw
 * lines. The constructor reads the whole file and hands the text to LoadText. The Read functions
 * find the first case-insensitive match of section and key, and parse numbers with
 * ParseWholeNumber. The Write functions edit lines in memory only. Nothing reaches the disk until
 * UpdateFile writes ToText into a sibling file and renames it over the original.
 */
#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds case for ASCII letters only; bytes of any other encoding must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The key of a "key=value" line; lines without "=" have none.
std::optional<std::string_view> KeyOf(std::string_view line) {
  // The first "=" splits, so in "a=b=c" the key is "a" and the value is "b=c"; a line that starts
  // with "=" has the empty key.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return line.substr(0, eq);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char l = AsciiLower(c);
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

// Accumulates in 64 bits and stops as soon as the value passes 0xFFFFFFFF. Leading zeros are
// therefore harmless, but a ninth significant digit fails.
std::optional<int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // Hex gives the 32-bit pattern, so 0xFFFFFFFF reads as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// One sign is allowed, and only before the digits. Negatives get a limit of 2^31, so "-2147483648"
// parses, while "2147483648" exceeds the positive limit of 2^31-1 and gives nullopt.
std::optional<int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::runtime_error FileError(const std::string& what, const std::string& fileName, int err) {
  return std::runtime_error(what + " \"" + fileName + "\": " + std::strerror(err));
}

// Loops because write may take only part of the data. EINTR retries, and a zero-byte write is
// reported as EIO so the caller always finds errno set.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a new file beside `fileName` for the replacement copy.
int CreateSibling(const std::string& fileName, std::string& tempName) {
  // With O_EXCL an existing name fails with EEXIST, so the attempt number changes, e.g.
  // "Skyvista.ini.tmp1234_0" then "_1", for up to 100 tries. Any other open error returns at once
  // with errno kept.
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = fileName + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// Only spaces, and only leading ones, are skipped, so a trailing blank fails the digit check. "$"
// and "0x" are tested before any sign, so "-0x10" goes to ParseDecimal and fails at the "x".
std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text.starts_with('$')) return ParseHex(text.substr(1));
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseHex(text.substr(2));
  return ParseDecimal(text);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file leaves sections_ empty, so every read returns its default and the first
    // UpdateFile creates the file.
    if (errno == ENOENT) return;
    throw FileError("Cannot open", fileName_, errno);
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw FileError("Cannot read", fileName_, err);
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  LoadText(text);
}

// A CR is dropped only when an LF follows it, so a final line without LF keeps a trailing CR.
void TIniFile::LoadText(std::string_view text) {
  sections_.clear();
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    // Empty lines and ";" lines are discarded, so a rewrite drops them. Lines before the first
    // header are dropped too, because there is no section to hold them.
    if (line.empty() || line.starts_with(';')) continue;
    // The name is taken verbatim between the brackets, so "[ Setup ]" names " Setup " and does not
    // match "Setup".
    if (line.size() >= 2 && line.starts_with('[') && line.ends_with(']')) {
      sections_.push_back({std::string(line.substr(1, line.size() - 2)), {}});
    } else if (!sections_.empty()) {
      sections_.back().lines.emplace_back(line);
    }
  }
}

std::string TIniFile::ToText() const {
  std::string text;
  for (const Section& s : sections_) {
    text += "[" + s.name + "]\r\n";
    for (const std::string& line : s.lines) text += line + "\r\n";
    text += "\r\n";
  }
  return text;
}

// A duplicate section header keeps its lines, but only the first one with a
// name is read and written through.
const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const std::string& line : s->lines) {
    const auto k = KeyOf(line);
    // The value is everything after the first "=", blanks included; "Port= 80" gives " 80", which
    // ParseWholeNumber still accepts.
    if (k && SameName(*k, key)) return line.substr(k->size() + 1);
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& def) const {
  return Value(section, key).value_or(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  return ParseWholeNumber(*v).value_or(def);
}

// Any nonzero whole number is true, e.g. "2" or "$FF"; text such as "yes" falls back to def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  const auto n = ParseWholeNumber(*v);
  return n ? *n != 0 : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A key holds one line: a line break in the value would make the rest of it
  // a line of its own (another key, even a section) at the next load.
  if (const size_t lf = value.find('\n'); lf != std::string_view::npos) {
    value = value.substr(0, lf);
    if (value.ends_with('\r')) value.remove_suffix(1);
  }
  std::string line = std::string(key) + "=" + std::string(value);
  // A missing section is appended at the end with this single line. A matched line is replaced
  // whole, so the key takes the caller's letter case. An unknown key is appended to its section.
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({std::string(section), {std::move(line)}});
    return;
  }
  for (std::string& existing : s->lines) {
    const auto k = KeyOf(existing);
    if (k && SameName(*k, key)) {
      existing = std::move(line);
      return;
    }
  }
  s->lines.push_back(std::move(line));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Writes a sibling file and renames it over the old one, so a failure or a
// crash halfway leaves the previous settings intact.
void TIniFile::UpdateFile() const {
  struct stat old {};
  const bool exists = ::stat(fileName_.c_str(), &old) == 0;
  if (exists) {
    // A file the user made read-only stays as it is.
    const int probe = ::open(fileName_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) throw FileError("Cannot write", fileName_, errno);
    ::close(probe);
  }

  std::string tempName;
  const int fd = CreateSibling(fileName_, tempName);
  if (fd < 0) throw FileError("Cannot create", fileName_, errno);
  // Copies the old file's mode bits, so the renamed file keeps them; a new file gets 0666 less the
  // umask.
  if (exists) ::fchmod(fd, old.st_mode & 07777);

  int err = 0;
  // Only the first error is kept: a failed write or fsync takes precedence over a failed close,
  // and rename is tried only when all three succeeded.
  if (!WriteAll(fd, ToText()) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tempName.c_str(), fileName_.c_str()) != 0) err = errno;
  // Whichever step failed, the temporary file is unlinked, and the message names the target file
  // rather than the temporary one.
  if (err != 0) {
    ::unlink(tempName.c_str());
    throw FileError("Cannot write", fileName_, err);
  }
}
