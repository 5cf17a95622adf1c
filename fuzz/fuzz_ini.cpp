// Arbitrary bytes as a settings file: loaded, every key the program uses
// read, every key written with values taken from the input, flushed to text
// and loaded again. The second load must read exactly what was written.
//
// Input: [2-byte length n][n bytes of file text][value bytes...]. The value
// bytes supply the written numbers, booleans and texts; texts may hold any
// byte, line breaks included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/IniFile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A file name that never exists, so the constructor gives an empty document
// and nothing touches the disk.
constexpr const char* NoFile = "/nonexistent-skyvista-fuzz/Skyvista.ini";

constexpr const char* NumberKeys[] = {"ServerPort", "Mode", "Alt", "AltAct", "AltAsl",
                                      "AltAgl", "MinAlt", "Tilt"};
constexpr const char* ViewKeys[] = {"Mode", "Alt", "AltAct", "AltAsl", "AltAgl", "MinAlt", "Tilt"};
constexpr const char* SetupTextKeys[] = {"ServerIp", "Debug", "Simulator", "HelpUrl"};

class TInput {
 public:
  TInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Text() {
    const std::size_t n = std::min<std::size_t>(Byte() % 48, size_ - pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_ + pos_), size_ - pos_};
  }
  void Skip(std::size_t n) { pos_ += std::min(n, size_ - pos_); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// What a text value reads back as: the file holds one line per key, so a
// value keeps its first line, cut as a load cuts lines.
std::string Stored(const std::string& value) {
  const auto lf = value.find('\n');
  if (lf == std::string::npos) return value;
  return value.substr(0, lf > 0 && value[lf - 1] == '\r' ? lf - 1 : lf);
}

// Every key the program reads or writes, as text, so no value hides behind a
// default.
struct TAllKeys {
  std::string Setup[4 + 8 + 1];
  std::string Last[7];
  bool operator==(const TAllKeys&) const = default;
};

TAllKeys ReadAll(const TIniFile& ini) {
  constexpr const char* Missing = "\x01missing";
  TAllKeys all;
  int i = 0;
  for (const char* key : SetupTextKeys) all.Setup[i++] = ini.ReadString("Setup", key, Missing);
  for (const char* key : NumberKeys) all.Setup[i++] = ini.ReadString("Setup", key, Missing);
  all.Setup[i] = ini.ReadString("Setup", "Autostart", Missing);
  i = 0;
  for (const char* key : ViewKeys) all.Last[i++] = ini.ReadString("Last", key, Missing);
  // The typed readers on the same keys must not fail on any text.
  for (const char* key : NumberKeys) (void)ini.ReadInteger("Setup", key, 7);
  (void)ini.ReadBool("Setup", "Autostart", false);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TInput input(data, size);
  const std::size_t textSize = input.Byte() | std::size_t{input.Byte()} << 8;
  const std::string_view rest = input.Rest();
  const std::string fileText(rest.substr(0, std::min(textSize, rest.size())));
  input.Skip(fileText.size());

  TIniFile ini(NoFile);
  ini.LoadText(fileText);
  const TAllKeys before = ReadAll(ini);

  // Loading is stable: what a flush writes loads as the same document.
  {
    TIniFile again(NoFile);
    again.LoadText(ini.ToText());
    Check(ReadAll(again) == before);
    Check(again.ToText() == ini.ToText());
  }

  // Write every key the program writes or could write, as SaveSettings does,
  // plus the keys it only reads.
  std::string texts[4];
  for (auto& t : texts) t = input.Text();
  int32_t setupNumbers[8];
  for (auto& n : setupNumbers) n = input.Int();
  const bool autostart = input.Byte() & 1;
  int32_t lastNumbers[7];
  for (auto& n : lastNumbers) n = input.Int();

  for (int i = 0; i < 4; ++i) ini.WriteString("Setup", SetupTextKeys[i], texts[i]);
  for (int i = 0; i < 8; ++i) ini.WriteInteger("Setup", NumberKeys[i], setupNumbers[i]);
  ini.WriteBool("Setup", "Autostart", autostart);
  for (int i = 0; i < 7; ++i) ini.WriteInteger("Last", ViewKeys[i], lastNumbers[i]);

  TIniFile reloaded(NoFile);
  reloaded.LoadText(ini.ToText());
  for (const TIniFile* f : {&ini, &reloaded}) {
    for (int i = 0; i < 4; ++i)
      Check(f->ReadString("Setup", SetupTextKeys[i], "\x01") == Stored(texts[i]));
    for (int i = 0; i < 8; ++i) Check(f->ReadInteger("Setup", NumberKeys[i], 0) == setupNumbers[i]);
    Check(f->ReadBool("Setup", "Autostart", !autostart) == autostart);
    Check(f->ReadString("Setup", "Autostart", "") == (autostart ? "1" : "0"));
    for (int i = 0; i < 7; ++i) Check(f->ReadInteger("Last", ViewKeys[i], 0) == lastNumbers[i]);
  }
  Check(reloaded.ToText() == ini.ToText());
  return 0;
}
