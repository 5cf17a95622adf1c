#pragma once
// The offset image the load tests serve: an aircraft in flight and a full AI
// table (99 slots), so that /mai.kml is a large answer.

#include <cstdint>
#include <string>

#include "OffsetImageFile.h"
#include "flightdata/FsData.h"

inline TOffsetImageFile LoadImage(int32_t headingRaw = 0x30000000) {
  namespace O = FsOffsets;
  TOffsetImageFile image;
  image.Put<int64_t>(O::Latitude, int64_t{5250918} << 32);
  image.Put<int64_t>(O::Longitude, -33 * (int64_t{1} << 54));
  image.Put<int64_t>(O::Altitude, 3000 * (int64_t{1} << 32));
  image.Put<int32_t>(O::GroundAltitude, 400 * 256);
  image.Put<int32_t>(O::HeadingTrue, headingRaw);
  image.Put<int32_t>(O::GroundSpeed, 120 * 65536);
  image.Put<int32_t>(O::VerticalSpeed, -512);
  constexpr uint32_t SlotSize = 40;
  image.Put<uint16_t>(O::Tcas + 0, SlotSize);
  image.Put<uint16_t>(O::Tcas + 4, 200);  // more than fit: 99 are listed
  for (uint32_t i = 0; i < 99; ++i) {
    const uint32_t s = O::Tcas + 128 + i * SlotSize;
    image.Put<float>(s + 4, 47.0f + 0.01f * static_cast<float>(i));
    image.Put<float>(s + 8, 8.0f - 0.02f * static_cast<float>(i));
    image.Put<float>(s + 12, 1000.0f * static_cast<float>(i));
    image.PutText(s + 22, i % 3 ? "HB-" + std::to_string(100 + i) : "");
  }
  return image;
}

inline std::string LoadIni(const std::string& imagePath) {
  return "[Setup]\r\nSimulator=image:" + imagePath + "\r\n";
}
