/*
 * Checks ComputeFollowView, which turns a position snapshot and view settings into a camera tilt,
 * range and look-at point, and EstimateOneMinute, which projects the aircraft one minute ahead.
 * Every view case starts at the same point with heading 0, so any forward move shows up only in
 * latitude, which LatitudeAhead turns from feet into degrees. Table rows carry the settings, the
 * snapshot's altitudes and the expected tilt, range and feet moved. The last tests pass results
 * through FeetToMeters and FloatToKml, as a document would write them.
 */
#include "kml/FollowView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "flightdata/uTools.h"
#include "kml/FloatToKml.h"

namespace {

constexpr double StartLon = 11.5;
constexpr double StartLat = 48.2;
// Degrees to radians.
constexpr double Rad = std::numbers::pi / 180;

// Heading 0 moves the point along its meridian, so the look-at latitude is the
// start latitude plus the distance's central angle.
double LatitudeAhead(double feet) { return StartLat + feet * 0.3048 / 6378388 / Rad; }

// Ranges and moves are in feet. With tilt 0 the range is the plain height (5000 in the tilt-0
// row), and a tilt divides it by the cosine: 5000 / cos 60° = 10000. In mode 1 the point moves
// ahead by that slanted distance times the sine, taken before MinAlt raises the range, so the
// below-ground row moves back by 2000 × sin 60° while its range shows 1000.
struct TViewCase {
  const char* name;
  int alt, altAct, altAsl, altAgl, mode, tilt, minAlt;
  double altitude, ground;
  double expTilt, expRange, expAheadFeet;
};

const double Nan = std::numeric_limits<double>::quiet_NaN();

// alt act asl agl mode tilt min | altitude ground | tilt range ahead
const TViewCase ViewCases[] = {
    {"percent of altitude",       0, 200, 0, 0, 0, 60, 1000,   3000, 1000,   60, 10000, 0},
    {"same, camera over aircraft",0, 200, 0, 0, 1, 60, 1000,   3000, 1000,   60, 10000, 10000 * std::sin(60 * Rad)},
    {"tilt 90 limited",           0, 200, 0, 0, 0, 90, 1000,   3000, 1000,   89.9, 5000 / std::cos(89.9 * Rad), 0},
    {"tilt 0 never moves",        0, 200, 0, 0, 1, 0,  1000,   3000, 1000,   0,  5000, 0},
    {"negative tilt never moves", 0, 200, 0, 0, 1, -10, 1000,  3000, 1000,   -10, 5000, 0},
    {"tilt 0 floored at MinAlt",  2, 0,   0, 0, 1, 0,  1000,   3000, 1000,   0,  1000, 0},
    {"agl 0 raised, no move",     2, 0,   0, 0, 1, 60, 1000,   3000, 1000,   60, 1000, 0},
    {"asl over high ground",      1, 0,  10, 0, 0, 0,  1000,  10000, 9500,   0,  1000, 0},
    {"asl below ground moves back",1, 0,  5, 0, 1, 60, 1000,   7000, 6000,   60, 1000, -2000 * std::sin(60 * Rad)},
    {"unknown Alt computes as 1", 7, 0,  10, 0, 0, 0,  1000,   3000, 2000,   0,  8000, 0},
    {"NaN range takes MinAlt",    0, 200, 0, 0, 0, 0,  1000,   Nan,  1000,   0,  1000, 0},
};

TEST(ComputeFollowView, Table) {
  for (const TViewCase& c : ViewCases) {
    SCOPED_TRACE(c.name);
    TFsData data;
    data.Longitude = StartLon;
    data.Latitude = StartLat;
    data.Altitude = c.altitude;
    data.GroundAltitude = c.ground;
    data.HeadingTrue = 0;
    TSettings settings;
    settings.Alt = c.alt;
    settings.AltAct = c.altAct;
    settings.AltAsl = c.altAsl;
    settings.AltAgl = c.altAgl;
    settings.Mode = c.mode;
    settings.Tilt = c.tilt;
    settings.MinAlt = c.minAlt;
    const TFollowView view = ComputeFollowView(data, settings);
    EXPECT_EQ(view.Tilt, c.expTilt);
    // Relative tolerance, because the expected ranges come through cos and may differ in the last
    // bits.
    EXPECT_NEAR(view.Range, c.expRange, std::fabs(c.expRange) * 1e-12);
    EXPECT_EQ(view.Heading, 0);
    // Heading 0 must leave the longitude where it started.
    EXPECT_NEAR(view.Longitude, StartLon, 1e-12);
    EXPECT_NEAR(view.Latitude, LatitudeAhead(c.expAheadFeet), 1e-12);
  }
}

TEST(ComputeFollowView, WorkedExampleAsWritten) {
  TFsData data;
  data.Altitude = 3000;
  data.GroundAltitude = 1000;
  data.HeadingTrue = 90;
  TSettings settings;
  settings.Alt = 0;
  settings.AltAct = 200;
  settings.Tilt = 60;
  settings.MinAlt = 1000;
  settings.Mode = 1;
  const TFollowView view = ComputeFollowView(data, settings);
  // The range is 10000 ft (5000 / cos 60°), which is exactly 3048 m.
  EXPECT_EQ(FloatToKml(FeetToMeters(view.Range)), "3048.00000000");
  EXPECT_EQ(FloatToKml(view.Tilt), "60.00000000");
  EXPECT_EQ(FloatToKml(view.Heading), "90.00000000");
  // 8660.25 ft = 2639.65 m east along the equator.
  EXPECT_NEAR(view.Longitude * Rad * 6378388, 2639.65, 0.01);
  EXPECT_NEAR(view.Latitude, 0, 1e-12);
}

// Expected position and altitude after one minute: 120 kt for a minute is 2 NM, 3704 m, and the
// vertical speed is added once.
struct TEstimateCase {
  const char* name;
  double lon, lat, heading, speed, altitude, vspeed, ground;
  double expLon, expLat, expAltitude;
};

// 3704 m as a central angle in degrees, divided the same way as in LatitudeAhead.
const double North3704 = 3704 / 6378388.0 / Rad;

// lon lat heading speed altitude vspeed ground | lon lat altitude
const TEstimateCase EstimateCases[] = {
    {"120 kt north",           0, 0, 0, 120, 5000, 500, 100,       0, North3704, 5500},
    {"descent floored",        8.5, 47.3, 45, 0, 1500, -2000, 1000, 8.5, 47.3, 1000},
    {"standing still",         -122.4, 37.6, 270, 0, 20, 0, 13,    -122.4, 37.6, 20},
    {"all zero",               0, 0, 0, 0, 0, 0, 0,                0, 0, 0},
    {"longitude normalised",   190, 10, 0, 0, 0, 0, 0,             -170, 10, 0},
};

TEST(EstimateOneMinute, Table) {
  for (const TEstimateCase& c : EstimateCases) {
    SCOPED_TRACE(c.name);
    TFsData data;
    data.Longitude = c.lon;
    data.Latitude = c.lat;
    data.HeadingTrue = c.heading;
    data.GroundSpeed = c.speed;
    data.Altitude = c.altitude;
    data.VerticalSpeed = c.vspeed;
    data.GroundAltitude = c.ground;
    const TOneMinuteEstimate e = EstimateOneMinute(data);
    EXPECT_NEAR(e.Longitude, c.expLon, 1e-9);
    EXPECT_NEAR(e.Latitude, c.expLat, 1e-9);
    // Compared exactly: 5000 + 500 = 5500, and 1500 − 2000 = −500 is raised to the ground's 1000.
    EXPECT_EQ(e.Altitude, c.expAltitude);
  }
}

TEST(EstimateOneMinute, DescentWrittenAsGround) {
  TFsData data;
  data.Altitude = 1500;
  data.VerticalSpeed = -2000;
  data.GroundAltitude = 1000;
  // The floored 1000 ft is written as 304.8 m.
  EXPECT_EQ(FloatToKml(FeetToMeters(EstimateOneMinute(data).Altitude)), "304.80000000");
}

}  // namespace
