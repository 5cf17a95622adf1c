#include "flightdata/uTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

// Beyond this many turns the stepping loops would run long; fmod is exact, so
// reducing first changes nothing for the values the loops handle quickly.
constexpr double LoopTurns = 64;

double Normalize(double a, double turn) {
  if (!std::isfinite(a)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(a) > LoopTurns * turn) a = std::fmod(a, turn);
  while (a < 0) a += turn;
  // A tiny negative angle rounds up to a whole turn above; this takes it to 0.
  while (a >= turn) a -= turn;
  return a + 0.0;  // -0 becomes +0

}

}  // namespace

double NormalizeDeg(double angle) { return Normalize(angle, 360.0); }

double NormalizeRad(double angle) { return Normalize(angle, TwoPi); }

double MetersToFeet(double meters) { return meters / MetersPerFoot; }

double FeetToMeters(double feet) { return feet * MetersPerFoot; }

double NauticalMilesToMeters(double nauticalMiles) {
  return nauticalMiles * MetersPerNauticalMile;
}

double MetersToRadians(double meters) { return meters / EarthRadius; }

void PointAtDistance(double& lon, double& lat, double course, double distance) {
  constexpr double DegToRad = std::numbers::pi / 180;
  constexpr double RadToDeg = 180 / std::numbers::pi;
  // West-positive longitude inside, as the destination formulas expect.
  const double lat1 = lat * DegToRad;
  const double lon1 = -lon * DegToRad;
  const double d = MetersToRadians(distance);
  const double tc = course * DegToRad;

  const double phi = std::asin(std::clamp(
      std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(tc), -1.0, 1.0));
  double lambda = lon1;
  if (std::cos(phi) != 0) {
    // Long moves far from the equator leave asin's domain; clamping keeps the
    // longitude at the nearest valid answer instead of NaN.
    const double s = std::clamp(std::sin(tc) * std::sin(d) / std::cos(phi), -1.0, 1.0);
    lambda = NormalizeRad(lon1 - std::asin(s) + std::numbers::pi) - std::numbers::pi;
  }
  lat = phi * RadToDeg;
  lon = -(lambda * RadToDeg);
}

double FsFixedToFloat(int64_t raw) { return static_cast<double>(raw) / FsFixedScale; }

double FsLatitude(int64_t raw) { return FsFixedToFloat(raw) * 90 / FsLatitudeUnits; }

double FsLongitude(int64_t raw) { return FsFixedToFloat(raw) * 360 / FsFixedScale; }

double FsAltitude(int64_t raw) { return FsFixedToFloat(raw); }

uint16_t GetWord(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

double GetSingle(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  const uint32_t bits = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string FixedCharsToString(const void* p, int n) {
  std::string s;
  if (n <= 0) return s;
  const auto* b = static_cast<const char*>(p);
  for (int i = 0; i < n && b[i] != 0; ++i) s += b[i];
  return s;
}
