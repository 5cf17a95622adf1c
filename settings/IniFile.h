#pragma once
// An INI document held wholly in memory, bound to one file.
// Section names and keys match without regard to ASCII letter case; nothing is
// trimmed (the key is all text before the first "=", the value all after it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole-number rule of the settings file and the window's number boxes:
// leading blanks (spaces), then an optional sign and decimal digits, or hex
// digits after "0x", "0X" or "$"; nothing after the digits; must fit in 32 bits.
// Decimal must lie in [-2^31, 2^31-1]; hex is the 32-bit pattern, up to
// 0xFFFFFFFF (which reads as -1). Anything else gives nullopt.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

class TIniFile {
 public:
  // Reads the file once; a missing file gives an empty document. A line ends
  // at LF, one CR before it dropped. Of duplicate sections the first is read
  // and written; all are kept on flush. Throws
  // std::runtime_error when the file exists but cannot be read.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // A value keeps only its first line, cut as a load cuts lines (at LF, one
  // CR before it dropped): the file holds one line per key.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Rewrites the whole file from memory, sections in document order, CR LF.
  // The text goes to a new file in the same directory that is then renamed
  // over the old one, so a failure halfway keeps the old file. Throws
  // std::runtime_error when the file cannot be written (a read-only file
  // included; it is left as it is).
  void UpdateFile() const;

  // The text UpdateFile writes.
  std::string ToText() const;
  // Replaces the document with `text` as if read from the file.
  void LoadText(std::string_view text);

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;  // "key=value" and any other kept line
  };
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  std::string fileName_;
  std::vector<Section> sections_;
};
