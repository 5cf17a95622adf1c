/*
 * Tests the free helpers in uTools: angle normalisation, unit conversions, fixed-point position
 * decoding, moves along a course, and little-endian field readers. Expected values are worked by
 * hand from the constants the tests expose, such as the 6378388 m radius behind MetersToRadians.
 */
#include "flightdata/uTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Two32 = 4294967296.0;
// 6378388 * pi / 180 = 111323.87 m, using the same radius as MetersToRadians.
constexpr double OneDegree = 111323.87156969607;  // metres of one degree at the earth radius

TEST(NormalizeDeg, BringsAnglesIntoOneTurn) {
  struct Case { double in, out; };
  // Worked cases: 1e9 = 2777777*360 + 280, so 1e9+30 gives 310; -1e15 leaves -280, and adding 360
  // gives 80; -1e-20 + 360 rounds to exactly 360 and must be folded to 0.
  const Case cases[] = {
      {0, 0},       {-30, 330},      {360, 0},     {720, 0},    {-360, 0},
      {359.5, 359.5}, {540, 180},    {-1e-20, 0},  {1e-300, 1e-300},
      {-0.0, 0},    {3610, 10},  {1e9 + 30, 310},  {-1e15, 80},
  };
  for (const Case& c : cases) {
    const double r = NormalizeDeg(c.in);
    EXPECT_DOUBLE_EQ(r, c.out) << c.in;
    EXPECT_FALSE(std::signbit(r)) << c.in;  // never -0
    // The result must stay below 360 even when adding a turn rounds up to 360.
    EXPECT_LT(r, 360) << c.in;
  }
}

// NaN, +inf and -inf each give NaN rather than a number in range.
TEST(NormalizeDeg, NonFiniteGivesNaN) {
  for (double a : {NaN, Inf, -Inf}) EXPECT_TRUE(std::isnan(NormalizeDeg(a))) << a;
}

TEST(NormalizeDeg, HugeInputsReturnInRange) {
  // -4.9e-324, the smallest negative subnormal, plus 360 rounds to 360 and needs the same fold as
  // -1e-20.
  for (double a : {1e300, -1e300, 1.7e308, -4.9e-324}) {
    const double r = NormalizeDeg(a);
    EXPECT_GE(r, 0) << a;
    EXPECT_LT(r, 360) << a;
  }
}

TEST(NormalizeRad, BringsAnglesIntoOneTurn) {
  EXPECT_DOUBLE_EQ(NormalizeRad(-Pi / 2), 3 * Pi / 2);
  EXPECT_DOUBLE_EQ(NormalizeRad(7), 7 - 2 * Pi);
  // A full turn gives exactly 0.
  EXPECT_EQ(NormalizeRad(2 * Pi), 0);
  // Same rounding case as in degrees: the sum rounds to 2*pi and must become 0.
  EXPECT_EQ(NormalizeRad(-1e-20), 0);
  EXPECT_TRUE(std::isnan(NormalizeRad(Inf)));
  EXPECT_TRUE(std::isnan(NormalizeRad(NaN)));
  const double r = NormalizeRad(-1e200);
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 2 * Pi);
}

TEST(UnitConversions, UseTheirConstants) {
  EXPECT_DOUBLE_EQ(MetersToFeet(1000), 3280.839895013123);
  // Exact constants: a foot is 0.3048 m and a nautical mile 1852 m, so 1000 m is 1000 / 0.3048 =
  // 3280.8398... ft.
  EXPECT_EQ(FeetToMeters(1), 0.3048);
  EXPECT_EQ(NauticalMilesToMeters(1), 1852);
  // MetersToRadians divides by a 6378388 m radius.
  EXPECT_EQ(MetersToRadians(6378388), 1);
}

TEST(FsFixedPoint, DecodesPositionFormats) {
  // 10001750 * 2^32 is 90 degrees, and the scale is linear through zero, so minus half of it is
  // -45.
  EXPECT_DOUBLE_EQ(FsLatitude(static_cast<int64_t>(10001750 * Two32)), 90);
  EXPECT_DOUBLE_EQ(FsLatitude(static_cast<int64_t>(-5000875 * Two32)), -45);
  // Longitude spreads 360 degrees over the whole int64 range: 2^62 is a quarter turn and the
  // minimum, -2^63, is -180.
  EXPECT_DOUBLE_EQ(FsLongitude(int64_t{1} << 62), 90);
  EXPECT_DOUBLE_EQ(FsLongitude(std::numeric_limits<int64_t>::min()), -180);
  // Whole metres sit in the high 32 bits, so 1000 << 32 reads as 1000.
  EXPECT_DOUBLE_EQ(FsAltitude(int64_t{1000} << 32), 1000);
  // FsFixedToFloat scales by 2^-32.
  EXPECT_EQ(FsFixedToFloat(1), 1 / Two32);
}

TEST(PointAtDistance, MovesAlongCourse) {
  struct Case { double lon, lat, course, dist, outLon, outLat; };
  const Case cases[] = {
      {0, 0, 90, OneDegree, 1, 0},
      {0, 0, 0, OneDegree, 0, 1},
      {0, 0, 180, OneDegree, 0, -1},
      {0, 0, 270, OneDegree, -1, 0},
      {179.9, 0, 90, OneDegree, -179.1, 0},  // crosses the 180th meridian
      {-179.9, 0, 270, OneDegree, 179.1, 0},
      {190, 10, 45, 0, -170, 10},            // distance 0 only wraps the longitude
  };
  // From 179.9, one degree east gives 180.9, which wraps to -179.1; with distance 0 only the
  // longitude is wrapped, so 190 becomes -170.
  for (const Case& c : cases) {
    double lon = c.lon, lat = c.lat;
    PointAtDistance(lon, lat, c.course, c.dist);
    EXPECT_NEAR(lon, c.outLon, 1e-12) << c.lon << " " << c.course;
    EXPECT_NEAR(lat, c.outLat, 1e-12) << c.lon << " " << c.course;
  }
}

TEST(PointAtDistance, PoleKeepsLongitude) {
  double lon = 25, lat = 89;
  // One degree north from 89 lands on the pole, and the longitude must come back unchanged there.
  PointAtDistance(lon, lat, 0, OneDegree);
  EXPECT_NEAR(lat, 90, 1e-9);
  EXPECT_NEAR(lon, 25, 1e-6);
}

// The longitude step's arcsine leaves [-1, 1] on long moves far from the
// equator; unclamped this gave a NaN longitude.
TEST(PointAtDistance, LongMoveNearPoleStaysFinite) {
  double lon = 10, lat = 80;
  PointAtDistance(lon, lat, 90, 5000000);
  EXPECT_TRUE(std::isfinite(lon));
  EXPECT_TRUE(std::isfinite(lat));
  EXPECT_GE(lon, -180);
  EXPECT_LE(lon, 180);
  EXPECT_GE(lat, -90);
  EXPECT_LE(lat, 90);
}

TEST(RawFields, LittleEndianWithoutAlignment) {
  const uint8_t word[] = {0xFF, 0x34, 0x12};
  // The bytes 0x34, 0x12 are read low byte first to give 0x1234 = 4660, starting from an odd
  // address.
  EXPECT_EQ(GetWord(word + 1), 4660);
  const uint8_t single[] = {0xAA, 0x00, 0x00, 0x80, 0x3F};
  // The bytes 00 00 80 3F form the IEEE single 0x3F800000, which is 1.0.
  EXPECT_EQ(GetSingle(single + 1), 1.0);
  const uint8_t negative[] = {0x00, 0x00, 0x20, 0xC1};
  EXPECT_EQ(GetSingle(negative), -10.0);
}

TEST(FixedCharsToString, StopsAtZeroOrLength) {
  const char ab[] = {'A', 'B', 0, 'C', 'D'};
  EXPECT_EQ(FixedCharsToString(ab, 5), "AB");
  const char full[] = "0123456789ABCDEF";  // 16 non-zero bytes
  EXPECT_EQ(FixedCharsToString(full, 15), "0123456789ABCDE");
  EXPECT_EQ(FixedCharsToString(full, 0), "");
  // A negative length is treated like zero.
  EXPECT_EQ(FixedCharsToString(full, -3), "");
  const unsigned char high[] = {0xE9, 0x41};
  // Bytes above 0x7F are copied unchanged.
  EXPECT_EQ(FixedCharsToString(high, 2), "\xE9" "A");
}

}  // namespace
