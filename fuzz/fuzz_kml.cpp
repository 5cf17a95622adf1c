// Arbitrary snapshot fields, view settings and AI traffic table through
// ReadAiTraffic and every document builder. The table and the snapshot live on
// the heap with nothing after them, so a read past the table's end lands in
// AddressSanitizer's red zone. Every document must be well-formed XML.
//
// Input: 7 doubles (Latitude, Longitude, Altitude, GroundAltitude,
// HeadingTrue, GroundSpeed, VerticalSpeed, little-endian bit patterns, so NaN
// and infinities come too), 7 int32 settings (Mode, Alt, AltAct, AltAsl,
// AltAgl, MinAlt, Tilt), then the table's bytes; a short table is padded with
// zeros.

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "kml/AiTraffic.h"
#include "kml/KmlDocuments.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class TInput {
 public:
  TInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof value, size_ - pos_);
    std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }
  std::size_t CopyRest(uint8_t* out, std::size_t room) {
    const std::size_t n = std::min(room, size_ - pos_);
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

uint16_t Word(const std::array<uint8_t, AiTableSize>& t, std::size_t at) {
  return static_cast<uint16_t>(t[at] | t[at + 1] << 8);
}

// How many slots the table lists: those whose 37 bytes lie inside it.
std::size_t ExpectedSlots(const std::array<uint8_t, AiTableSize>& t) {
  const std::size_t slotSize = Word(t, 0), slotCount = Word(t, 4);
  if (slotSize == 0) return slotCount;
  return std::min(slotCount, (AiTableSize - 128 - 37) / slotSize + 1);
}

bool WellFormedXml(const std::string& doc) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  Check(parser != nullptr);
  const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// CR LF after every line, the last one too, and no other CR or LF.
bool CrLfLines(std::string_view doc) {
  if (!doc.ends_with("\r\n")) return false;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\r' && (i + 1 == doc.size() || doc[i + 1] != '\n')) return false;
    if (doc[i] == '\n' && (i == 0 || doc[i - 1] != '\r')) return false;
  }
  return true;
}

void CheckDocument(const std::string& doc, std::size_t placemarks) {
  if (!WellFormedXml(doc)) std::abort();
  Check(doc.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  Check(doc.ends_with("</kml>\r\n"));
  Check(CrLfLines(doc));
  Check(Count(doc, "<Placemark>") == placemarks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TInput input(data, size);
  auto snapshot = std::make_unique<TFsData>();
  snapshot->Latitude = input.Take<double>();
  snapshot->Longitude = input.Take<double>();
  snapshot->Altitude = input.Take<double>();
  snapshot->GroundAltitude = input.Take<double>();
  snapshot->HeadingTrue = input.Take<double>();
  snapshot->GroundSpeed = input.Take<double>();
  snapshot->VerticalSpeed = input.Take<double>();
  TSettings settings;
  settings.Mode = input.Take<int32_t>();
  settings.Alt = input.Take<int32_t>();
  settings.AltAct = input.Take<int32_t>();
  settings.AltAsl = input.Take<int32_t>();
  settings.AltAgl = input.Take<int32_t>();
  settings.MinAlt = input.Take<int32_t>();
  settings.Tilt = input.Take<int32_t>();
  input.CopyRest(snapshot->TcasData.data(), AiTableSize);
  // A SlotSize of 0 lists the slot at 128 SlotCount times: up to 65535
  // placemarks, 45 MB of text, that only slow the search down.
  auto& t = snapshot->TcasData;
  if (t[0] == 0 && t[1] == 0) t[5] &= 0x03;

  // The table alone, with its end at the end of its allocation.
  auto table = std::make_unique<std::array<uint8_t, AiTableSize>>(snapshot->TcasData);
  const auto list = ReadAiTraffic(*table);
  Check(list.size() == ExpectedSlots(*table));
  for (const TAiPlacemark& entry : list) {
    Check(!entry.Name.empty() && entry.Name.size() <= 15);
    Check(entry.Name.find('\0') == std::string::npos);
  }

  CheckDocument(BuildKmlDocument(TKmlDocument::About, *snapshot, settings), 1);
  CheckDocument(BuildKmlDocument(TKmlDocument::MarkAircraft, *snapshot, settings), 2);
  CheckDocument(BuildKmlDocument(TKmlDocument::FollowAircraft, *snapshot, settings), 1);
  CheckDocument(BuildKmlDocument(TKmlDocument::MarkAiTraffic, *snapshot, settings), list.size());
  return 0;
}
