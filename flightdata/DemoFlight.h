#pragma once
// The built-in demo flight: an aircraft flying a racetrack circuit over
// Zurich airport (climb, cruise, turns, descent) and eight AI aircraft on
// their own circles, every value a function of the seconds since the flight
// began, written in FSUIPC's raw formats at FSUIPC's offsets.

#include "flightdata/SimFsuipc.h"

// The demo aircraft at one moment, in SI units.
struct TDemoState {
  double Latitude = 0;          // degrees north
  double Longitude = 0;         // degrees east
  double AltitudeM = 0;         // metres above sea level
  double GroundElevationM = 0;  // metres, ground under the aircraft
  double HeadingTrue = 0;       // degrees in [0, 360), along the track
  double GroundSpeedMs = 0;     // metres per second
  double VerticalSpeedMs = 0;   // metres per second, climbing positive
  double IasKt = 0;             // indicated airspeed, knots
  double WindFrom = 0;          // degrees true the wind blows from
  double WindKt = 0;            // knots
  double MagVar = 0;            // degrees, east positive
};

// Seconds of one lap; the flight repeats after it. Negative seconds count as 0.
constexpr double DemoCircuitSeconds = 600;
constexpr int DemoTrafficCount = 8;

TDemoState DemoStateAt(double seconds);

// Writes the aircraft, its flags and the traffic table into the space; every
// other byte is left as it is.
void WriteDemoFlight(double seconds, TOffsetSpace& space);

class TDemoSource : public ISimSource {
 public:
  // Empty clock: real time since construction.
  explicit TDemoSource(TClockFn clock = {});
  bool Present() override { return true; }
  bool Fill(TOffsetSpace& space) override;

 private:
  TClockFn clock_;
};
