#pragma once
// The flight-data snapshot, copied whole to every caller of GetFsData.

#include <array>
#include <chrono>
#include <cstdint>

using TDateTime = std::chrono::system_clock::time_point;

struct TFsData {
  int64_t ReadCount = 0;       // successful refreshes since the program started
  TDateTime ReadTime{};        // local time of the last successful refresh
  bool OnGround = false;
  bool Paused = false;
  bool Slewing = false;
  bool Replay = false;
  bool Flying = false;         // not OnGround, not Paused, not Slewing
  bool Running = false;        // not Paused, not Slewing, not Replay
  double Latitude = 0;         // degrees, north positive
  double Longitude = 0;        // degrees, east positive
  double Altitude = 0;         // feet above sea level
  double GroundAltitude = 0;   // feet, ground below the aircraft
  double HeadingTrue = 0;      // degrees in [0, 360)
  double MagVar = 0;           // degrees, west negative, not normalised
  double HeadingMag = 0;       // degrees in [0, 360)
  double GroundSpeed = 0;      // knots
  double Airspeed = 0;         // indicated, knots
  double VerticalSpeed = 0;    // feet per minute, climbing positive
  double WindSpeed = 0;        // knots
  double WindDirection = 0;    // degrees in [0, 360)
  std::array<uint8_t, 4096> TcasData{};  // the AI traffic table as delivered
};

// FSUIPC offsets and sizes of the refresh batch, in queue order.
namespace FsOffsets {
constexpr uint32_t OnGround = 0x0366, Paused = 0x0264, Slewing = 0x05DC, Replay = 0x0628;
constexpr uint32_t Latitude = 0x0560, Longitude = 0x0568, Altitude = 0x0570;
constexpr uint32_t GroundAltitude = 0x0020, HeadingTrue = 0x0580, MagVar = 0x02A0;
constexpr uint32_t GroundSpeed = 0x02B4, Airspeed = 0x02BC, VerticalSpeed = 0x02C8;
constexpr uint32_t WindSpeed = 0x0E90, WindDirection = 0x0E92, Tcas = 0xF000;
constexpr uint32_t TcasSize = 4096;
}  // namespace FsOffsets

// Raw values of the last exchange, one slot per read, each as wide as its read.
struct TFsRaw {
  int16_t OnGround = 0;
  int16_t Paused = 0;
  int16_t Slewing = 0;
  uint32_t Replay = 0;
  int64_t Latitude = 0;
  int64_t Longitude = 0;
  int64_t Altitude = 0;
  int32_t GroundAltitude = 0;
  int32_t HeadingTrue = 0;
  int16_t MagVar = 0;
  int32_t GroundSpeed = 0;
  int32_t Airspeed = 0;
  int32_t VerticalSpeed = 0;
  uint16_t WindSpeed = 0;
  uint16_t WindDirection = 0;
  std::array<uint8_t, 4096> Tcas{};
};
