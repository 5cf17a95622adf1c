/*
 * Checks ReadAiTraffic, which turns a fixed-size table into a list of named positions, and
 * AiNameToKml, which makes raw identifier bytes fit for the document. The helpers build tables in
 * the layout the reader expects. A little-endian slot size sits at byte 0 and a slot count at byte
 * 4, with slots from byte 128, each holding latitude, longitude and altitude floats at +4, +8 and
 * +12 and a 15-byte identifier at +22. The cases show that a slot is listed only while all 37 of
 * its bytes, up to the identifier's end, lie inside the table, and that an empty identifier
 * becomes "AI" plus the slot's index.
 */
#include "kml/AiTraffic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using TTable = std::array<uint8_t, AiTableSize>;

// Low byte first, so the table reads the same on any host.
void PutWord(TTable& t, std::size_t at, uint16_t v) {
  t[at] = static_cast<uint8_t>(v & 0xFF);
  t[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutFloat(TTable& t, std::size_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) t[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Writes no terminator: a shorter identifier ends at the zero bytes that Header's
// value-initialised table left in place.
void PutSlot(TTable& t, std::size_t s, float lat, float lon, float alt, const std::string& id) {
  PutFloat(t, s + 4, lat);
  PutFloat(t, s + 8, lon);
  PutFloat(t, s + 12, alt);
  std::memcpy(&t[s + 22], id.data(), id.size());
}

TTable Header(uint16_t slotSize, uint16_t slotCount) {
  TTable t{};
  PutWord(t, 0, slotSize);
  PutWord(t, 4, slotCount);
  return t;
}

TEST(ReadAiTraffic, AllZeroTableIsEmpty) {
  EXPECT_TRUE(ReadAiTraffic(TTable{}).empty());
}

TEST(ReadAiTraffic, ThreeSlotsOfForty) {
  TTable t = Header(40, 3);
  PutSlot(t, 128, 47.5f, 8.25f, 10000, "DLH123");
  PutSlot(t, 168, -33.5f, 151.0f, 500, "");
  PutSlot(t, 208, 1, 2, 3, "N12");
  PutSlot(t, 248, 9, 9, 9, "FOURTH");  // beyond SlotCount
  const auto list = ReadAiTraffic(t);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "DLH123");
  EXPECT_EQ(list[0].Latitude, 47.5);
  EXPECT_EQ(list[0].Longitude, 8.25);
  EXPECT_EQ(list[0].Altitude, 10000);
  EXPECT_EQ(list[1].Name, "AI1");
  EXPECT_EQ(list[1].Latitude, -33.5);
  EXPECT_EQ(list[1].Longitude, 151.0);
  EXPECT_EQ(list[2].Name, "N12");
  EXPECT_EQ(list[2].Altitude, 3);
}

TEST(ReadAiTraffic, WidensFloatsWithoutChange) {
  TTable t = Header(40, 1);
  PutSlot(t, 128, 47.123456f, 0, 0, "X");
  // The expected value is the stored float widened to double, not the literal 47.123456, which a
  // float cannot hold exactly.
  EXPECT_EQ(ReadAiTraffic(t)[0].Latitude, static_cast<double>(47.123456f));
}

// Slot 98 starts at 128 + 98 × 40 = 4048 and its identifier ends at 4084. Slot 99 would start at
// 4088 and end at 4124, past the last byte 4095, so only 99 of the 200 counted slots are listed.
TEST(ReadAiTraffic, StopsBeforeSlotPastTheEnd) {
  TTable t = Header(40, 200);
  PutSlot(t, 128 + 98 * 40, 1, 2, 3, "LAST");
  const auto list = ReadAiTraffic(t);
  ASSERT_EQ(list.size(), 99u);
  EXPECT_EQ(list[0].Name, "AI0");
  EXPECT_EQ(list[98].Name, "LAST");
}

TEST(ReadAiTraffic, SlotEndingExactlyAtTableEndIsRead) {
  // Slot 1 starts at 4059, its 37th byte is 4095.
  TTable t = Header(3931, 3);
  PutSlot(t, 4059, 5, 6, 7, "EDGE-OF-TABLE-Z");  // its last byte is 4095
  const auto list = ReadAiTraffic(t);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Name, "EDGE-OF-TABLE-Z");
  EXPECT_EQ(list[1].Altitude, 7);
}

TEST(ReadAiTraffic, HugeSlotSizeAndCountReadOnlyTheFirst) {
  TTable t = Header(0xFFFF, 0xFFFF);
  EXPECT_EQ(ReadAiTraffic(t).size(), 1u);
}

// Each slot starts at 128 + index × 0, so both entries read the same bytes and differ only in
// their default names.
TEST(ReadAiTraffic, SlotSizeZeroRepeatsTheFirstSlot) {
  TTable t = Header(0, 2);
  PutSlot(t, 128, 10, 20, 30, "");
  const auto list = ReadAiTraffic(t);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "AI0");
  EXPECT_EQ(list[1].Name, "AI1");
  EXPECT_EQ(list[1].Latitude, 10);
  EXPECT_EQ(list[1].Longitude, 20);
  EXPECT_EQ(list[1].Altitude, 30);
}

TEST(ReadAiTraffic, IdentifierLength) {
  TTable t = Header(40, 2);
  PutSlot(t, 128, 0, 0, 0, "ABCDEFGHIJKLMNOP");  // 16 bytes: the 16th is outside the field
  PutSlot(t, 168, 0, 0, 0, std::string("ABC\0EF", 6));
  const auto list = ReadAiTraffic(t);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(list[1].Name, "ABC");
}

struct TNameCase {
  const char* raw;
  const char* written;
};

// Raw identifier bytes and their expected written form: markup characters become entities, quotes
// pass unchanged, and control bytes and bytes unassigned in Windows-1252 each become '?'.
const TNameCase NameCases[] = {
    {"DLH123",            "DLH123"},
    {"A&B",               "A&amp;B"},
    {"<N1>",              "&lt;N1&gt;"},
    {"\"q' ~",            "\"q' ~"},
    {"\x01\x1F\x7F" "A",  "???A"},              // control characters
    {"\xE9",              "\xC3\xA9"},          // é
    {"\xA0\xFF",          "\xC2\xA0\xC3\xBF"},  // no-break space, ÿ
    {"\x80",              "\xE2\x82\xAC"},      // euro sign
    {"\x99",              "\xE2\x84\xA2"},      // trade mark sign
    {"\x83\x9F",          "\xC6\x92\xC5\xB8"},  // ƒ, Ÿ
    {"\x81\x8D\x8F\x90\x9D", "?????"},          // unassigned in Windows-1252
};

// Raw identifier bytes made the document ill-formed; they are now mended.
TEST(AiNameToKml, WrittenForm) {
  for (const TNameCase& c : NameCases) {
    EXPECT_EQ(AiNameToKml(c.raw), c.written) << c.raw;
  }
}

}  // namespace
