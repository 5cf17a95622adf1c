/*
 * Exercises the built-in demo flight, both through the full read pipeline and directly through
 * DemoStateAt. The fixture installs a simulated client whose clock is the fixture's seconds field.
 * At sets that clock and the millisecond tick together, then takes a snapshot, so each test walks
 * the flight by choosing times. The checks tie position, altitude and heading to the reported
 * speeds, keep the circuit near Zurich, require continuity at every one-second step of a lap, and
 * read the traffic table's raw byte layout.
 */
#include "flightdata/DemoFlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "GlobalFixture.h"
#include "flightdata/uTools.h"

namespace {

// A nautical mile is 1852 m and an hour is 3600 s, so 120 kt comes to about 61.7 m/s.
constexpr double KnotsToMs = 1852.0 / 3600;

// Metres between two nearby points (local flat earth at the sphere's radius).
double Distance(double lat1, double lon1, double lat2, double lon2) {
  const double k = std::numbers::pi / 180;
  const double dn = (lat2 - lat1) * k * EarthRadius;
  // East-west metres shrink with the cosine of the mean latitude; near 47.5° a degree of longitude
  // covers about 0.68 of the distance a degree of latitude does.
  const double de = (lon2 - lon1) * k * EarthRadius * std::cos((lat1 + lat2) / 2 * k);
  return std::hypot(dn, de);
}

// The demo flight driven through the whole pipeline with a fake clock.
class DemoFlightTest : public GlobalFixture {
 protected:
  void SetUp() override {
    GlobalFixture::SetUp();
    // The simulated demo client reads time only from seconds, so At alone decides where the
    // aircraft is.
    MakeGlobal([this] { return MakeSimulatedFsuipc("demo", {}, [this] { return seconds; }); });
  }
  TFsData At(double s) {
    seconds = s;
    tick = static_cast<uint32_t>(s * 1000) + 100000;
    return Snapshot();
  }
  double seconds = 0;
};

TEST_F(DemoFlightTest, PositionFollowsGroundSpeedAlongHeading) {
  // Straight stretches of both legs: climbing, level and descending.
  for (double t0 : {10.0, 150.0, 310.0, 450.0, 610.0}) {
    const double dt = 8;
    const TFsData a = At(t0), b = At(t0 + dt);
    ASSERT_EQ(b.ReadCount, a.ReadCount + 1) << t0;
    double lon = a.Longitude, lat = a.Latitude;
    // PointAtDistance moves lon and lat in place; at 120 kt over 8 s the predicted point lies
    // about 494 m ahead.
    PointAtDistance(lon, lat, a.HeadingTrue, a.GroundSpeed * KnotsToMs * dt);
    EXPECT_LT(Distance(lat, lon, b.Latitude, b.Longitude), 2.0) << t0;
    // VerticalSpeed is per minute, so dt/60 scales it; for example, 600 per minute over 8 s gives
    // 80.
    EXPECT_NEAR(b.Altitude - a.Altitude, a.VerticalSpeed * dt / 60, 0.5) << t0;
  }
}

TEST_F(DemoFlightTest, ClimbsCruisesTurnsAndDescends) {
  double minVs = 0, maxVs = 0, minAlt = 1e9, maxAlt = 0;
  std::set<int> headings;
  for (double t = 0; t < DemoCircuitSeconds; t += 5) {
    const TFsData d = At(t);
    EXPECT_TRUE(d.Flying && d.Running) << t;
    EXPECT_FALSE(d.OnGround || d.Paused || d.Slewing || d.Replay) << t;
    EXPECT_GT(d.Altitude - d.GroundAltitude, 1000) << t;
    EXPECT_GT(d.GroundAltitude, 1000) << t;  // Zurich lies well above the sea
    EXPECT_NEAR(d.Latitude, 47.46, 0.15) << t;
    EXPECT_NEAR(d.Longitude, 8.55, 0.2) << t;
    EXPECT_NEAR(d.GroundSpeed, 120, 0.5) << t;
    EXPECT_GT(d.Airspeed, 90) << t;
    EXPECT_LT(d.Airspeed, 140) << t;
    EXPECT_NEAR(NormalizeDeg(d.HeadingTrue - d.HeadingMag), d.MagVar, 1e-9) << t;
    EXPECT_GT(d.WindSpeed, 0);
    minVs = std::min(minVs, d.VerticalSpeed);
    maxVs = std::max(maxVs, d.VerticalSpeed);
    minAlt = std::min(minAlt, d.Altitude);
    maxAlt = std::max(maxAlt, d.Altitude);
    // Dividing by 30 sorts headings into twelve 30° sectors numbered 0 to 11; twelve distinct
    // entries mean every sector was flown.
    headings.insert(static_cast<int>(d.HeadingTrue / 30));
  }
  EXPECT_GT(maxVs, 500);
  EXPECT_LT(minVs, -500);
  EXPECT_GT(maxAlt - minAlt, 1000);
  EXPECT_EQ(headings.size(), 12u);  // turns sweep the whole compass
}

// Seams between legs and turns: a one-second step never jumps.
TEST(DemoFlightPath, ContinuousThroughTheWholeLap) {
  TDemoState prev = DemoStateAt(0);
  // Running one second past the circuit's length also checks the seam where the lap starts over.
  for (double t = 1; t <= DemoCircuitSeconds + 1; t += 1) {
    const TDemoState s = DemoStateAt(t);
    const double step = Distance(prev.Latitude, prev.Longitude, s.Latitude, s.Longitude);
    // With one-second steps, the distance covered should equal the speed in metres per second.
    EXPECT_NEAR(step, s.GroundSpeedMs, 0.5) << t;
    EXPECT_LE(std::fabs(s.AltitudeM - prev.AltitudeM), 5.1) << t;
    // The difference is mapped into [-180, 180) before its size is taken, so crossing north counts
    // as a small turn: going from 359 to 1 gives 1-359+180 = -178, which normalises to 182, and
    // 182-180 = 2.
    const double turn = std::fabs(NormalizeDeg(s.HeadingTrue - prev.HeadingTrue + 180) - 180);
    EXPECT_LE(turn, 3.0 + 1e-9) << t;
    prev = s;
  }
}

TEST_F(DemoFlightTest, TrafficTableHoldsMovingAircraft) {
  const TFsData a = At(20), b = At(30);
  const uint8_t* ta = a.TcasData.data();
  const uint8_t* tb = b.TcasData.data();
  // The header word at offset 0 equals the 40-byte stride used for the entries below; the entry
  // count sits at offset 4 and the entries begin at byte 128.
  EXPECT_EQ(GetWord(ta), 40);
  const int count = GetWord(ta + 4);
  EXPECT_GE(count, 5);
  EXPECT_LE(count, 10);
  int empty = 0;
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    // In each entry the latitude is a single at +4, the longitude at +8, another single at +12,
    // and a 15-character identifier at +22.
    const uint8_t* sa = ta + 128 + i * 40;
    const uint8_t* sb = tb + 128 + i * 40;
    const std::string id = FixedCharsToString(sa + 22, 15);
    if (id.empty()) ++empty;
    names.insert(id);
    const double moved = Distance(GetSingle(sa + 4), GetSingle(sa + 8), GetSingle(sb + 4),
                                  GetSingle(sb + 8));
    EXPECT_GT(moved, 300) << id;   // at least ~60 kt over 10 s
    EXPECT_LT(moved, 3000) << id;  // and no jumps
    EXPECT_NEAR(GetSingle(sa + 4), 47.46, 0.5) << id;
    EXPECT_GT(GetSingle(sa + 12), 1500) << id;
  }
  // Exactly one aircraft has a blank identifier. The set stores that blank once, so a set size
  // equal to count means all identifiers are distinct.
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(static_cast<int>(names.size()), count);
  EXPECT_TRUE(names.count("HB-JVE"));  // registrations as well as call signs
}

}  // namespace
