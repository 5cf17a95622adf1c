/*
 * Reads placemarks out of the fixed-size AI table through GetWord and GetSingle, and escapes their
 * identifiers for KML. ReadAiTraffic leaves each Name as undecoded bytes, so AppendAiNameToKml
 * must run on a name before it goes into a document.
 */
#include "kml/AiTraffic.h"

#include "flightdata/uTools.h"

namespace {

constexpr std::size_t HeaderSize = 128;
constexpr std::size_t SlotSizeAt = 0;
constexpr std::size_t SlotCountAt = 4;
// From here on, offsets are relative to a slot's start, unlike SlotSizeAt and SlotCountAt, which
// are table offsets.
constexpr std::size_t LatitudeAt = 4;
constexpr std::size_t LongitudeAt = 8;
constexpr std::size_t AltitudeAt = 12;
constexpr std::size_t IdentAt = 22;
constexpr int IdentLength = 15;
constexpr std::size_t SlotBytesRead = IdentAt + IdentLength;  // 37

// Windows-1252 0x80-0x9F as Unicode code points; 0 marks the unassigned bytes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  // Only values from 0x80 up to 0xFFFF arrive here, so the two- and three-byte forms are enough.
  // 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::vector<TAiPlacemark> ReadAiTraffic(const std::array<uint8_t, AiTableSize>& table) {
  const std::size_t slotSize = GetWord(&table[SlotSizeAt]);
  const std::size_t slotCount = GetWord(&table[SlotCountAt]);
  std::vector<TAiPlacemark> list;
  for (std::size_t i = 0; i < slotCount; ++i) {
    const std::size_t s = HeaderSize + i * slotSize;
    // With SlotSize 64, slot 61 starts at 4032 and its read ends at 4069. Slot 62 would start at
    // 4096, so the loop stops after 62 slots.
    if (s + SlotBytesRead > AiTableSize) break;
    TAiPlacemark entry;
    entry.Latitude = GetSingle(&table[s + LatitudeAt]);
    entry.Longitude = GetSingle(&table[s + LongitudeAt]);
    entry.Altitude = GetSingle(&table[s + AltitudeAt]);
    entry.Name = FixedCharsToString(&table[s + IdentAt], IdentLength);
    // The fallback uses the slot index: an empty identifier in slot 3 becomes "AI3".
    if (entry.Name.empty()) entry.Name = "AI" + std::to_string(i);
    list.push_back(std::move(entry));
  }
  return list;
}

void AppendAiNameToKml(std::string& out, const std::string& name) {
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    // Only &, < and > are replaced; quotes pass unchanged, which is enough inside element text.
    if (byte == '&') {
      out += "&amp;";
    } else if (byte == '<') {
      out += "&lt;";
    } else if (byte == '>') {
      out += "&gt;";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else if (byte < 0x80) {
      out += ch;
    } else if (byte >= 0xA0) {
      AppendUtf8(out, byte);  // Windows-1252 equals Latin-1 here
    } else if (const char16_t c = Cp1252High[byte - 0x80]; c != 0) {
      AppendUtf8(out, c);
    } else {
      out += '?';
    }
  }
}

std::string AiNameToKml(const std::string& name) {
  std::string out;
  AppendAiNameToKml(out, name);
  return out;
}
