#pragma once
// The simulator's AI traffic table turned into placemarks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TAiPlacemark {
  std::string Name;      // ATC identifier as raw bytes, or "AI" + slot index when empty
  double Longitude = 0;  // degrees east, a widened 32-bit float
  double Latitude = 0;   // degrees north, a widened 32-bit float
  double Altitude = 0;   // feet above sea level, a widened 32-bit float
};

constexpr std::size_t AiTableSize = 4096;

// Table layout (little-endian): SlotSize (u16) at 0, SlotCount (u16) at 4,
// slot i at 128 + i * SlotSize with latitude, longitude, altitude (floats) at
// 4, 8, 12 and a 15-byte identifier (zero-ended or full) at 22. Lists slots
// 0 .. SlotCount-1 in order, stopping at the first slot whose 37 bytes would
// pass the end of the table; a SlotSize of 0 lists the slot at 128 repeatedly.
// Any table content is accepted; nothing outside the table is read.
std::vector<TAiPlacemark> ReadAiTraffic(const std::array<uint8_t, AiTableSize>& table);

// Name as written into a UTF-8 KML document: "&", "<", ">" as entity
// references; bytes 0x80-0xFF read as Windows-1252 and written as UTF-8, its
// five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) as "?"; control bytes
// (below 0x20, and 0x7F) as "?"; every other byte unchanged. Raw identifier
// bytes would otherwise make the whole document ill-formed.
std::string AiNameToKml(const std::string& name);
// Appends the written form of `name` to `out`.
void AppendAiNameToKml(std::string& out, const std::string& name);
