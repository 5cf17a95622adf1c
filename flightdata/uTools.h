#pragma once
// Geodesy, unit conversions and raw-field readers. All pure; none throws.
// Angles in degrees unless named Rad; distances in metres unless named.

#include <cstdint>
#include <string>

constexpr double MetersPerFoot = 0.3048;
constexpr double MetersPerNauticalMile = 1.852 * 1000;
constexpr double EarthRadius = 6378388;         // metres
constexpr double FsFixedScale = 4294967296.0;   // 2^32
constexpr double FsLatitudeUnits = 10001750;    // units from equator to pole

// Angle brought into [0, 360); never returns 360. NaN and infinities give NaN.
double NormalizeDeg(double angle);
// Angle brought into [0, 2*pi). NaN and infinities give NaN.
double NormalizeRad(double angle);

double MetersToFeet(double meters);
double FeetToMeters(double feet);
double NauticalMilesToMeters(double nauticalMiles);
// Central angle (radians) of a distance (metres) along the earth's surface.
double MetersToRadians(double meters);

// Moves (lon, lat) in place along `course` (degrees true) over `distance`
// metres on a sphere. Result: lat in [-90, 90], lon in [-180, 180]; at a pole
// the longitude keeps its input value.
void PointAtDistance(double& lon, double& lat, double course, double distance);

double FsFixedToFloat(int64_t raw);  // raw / 2^32
double FsLatitude(int64_t raw);      // degrees north
double FsLongitude(int64_t raw);     // degrees east
double FsAltitude(int64_t raw);      // metres

// Little-endian readers, no alignment assumed.
uint16_t GetWord(const void* p);
double GetSingle(const void* p);

// At most n bytes, stopping before the first zero byte; n <= 0 gives "".
std::string FixedCharsToString(const void* p, int n);
