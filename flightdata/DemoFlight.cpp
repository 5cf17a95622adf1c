#include "flightdata/DemoFlight.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "flightdata/FsData.h"
#include "flightdata/uTools.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegToRad = Pi / 180;
constexpr double KnotsToMs = 1852.0 / 3600;

// The circuit: centred near Zurich airport, legs parallel to runway 14/32.
constexpr double CentreLat = 47.4647, CentreLon = 8.5492;
constexpr double LegCourse = 137;                      // degrees true, first leg
constexpr double Speed = 61.7;                         // ground speed, m/s (120 kt)
constexpr double TurnRate = 3 * DegToRad;              // standard rate, rad/s
constexpr double Radius = Speed / TurnRate;            // metres
constexpr double LegTime = 240, TurnTime = 60;         // seconds
constexpr double LegLength = Speed * LegTime;          // metres
constexpr double ClimbTime = 120;                      // seconds of climb, then of descent
constexpr double ClimbRate = 1300.0 / 256;             // m/s, exact in the raw format
constexpr double LowAltitude = 3500 * MetersPerFoot;   // metres
constexpr double FieldElevation = 432;                 // metres
constexpr double WindFrom = 250, WindKt = 12;
constexpr double MagVar = 3;                           // east, about right for Zurich

struct TPlane {
  double East, North;  // metres from the centre
  double Course;       // degrees
};

// Position and track of one racetrack lap at t seconds into it.
TPlane Racetrack(double t) {
  const double c = LegCourse * DegToRad;
  const double ue = std::sin(c), un = std::cos(c);   // along the first leg
  const double re = std::cos(c), rn = -std::sin(c);  // right of the first leg
  const double half = LegLength / 2;
  // A right turn keeps its centre on the right: the aircraft sits Radius to
  // the left of the centre, across its track.
  auto turn = [](double ce, double cn, double course) {
    const double k = course * DegToRad;
    return TPlane{ce - Radius * std::cos(k), cn + Radius * std::sin(k), course};
  };
  if (t < LegTime) {
    const double s = -half + Speed * t;
    return {s * ue - Radius * re, s * un - Radius * rn, LegCourse};
  }
  t -= LegTime;
  if (t < TurnTime) return turn(half * ue, half * un, LegCourse + t * 3);
  t -= TurnTime;
  if (t < LegTime) {
    const double s = half - Speed * t;
    return {s * ue + Radius * re, s * un + Radius * rn, LegCourse + 180};
  }
  t -= LegTime;
  return turn(-half * ue, -half * un, LegCourse + 180 + t * 3);
}

// Climb at the start of the first leg, descend at the end of the second.
void AltitudeAt(double t, double& altitude, double& rate) {
  const double descentStart = 2 * LegTime + TurnTime - ClimbTime;
  if (t < ClimbTime) {
    altitude = LowAltitude + ClimbRate * t;
    rate = ClimbRate;
  } else if (t >= descentStart && t < descentStart + ClimbTime) {
    altitude = LowAltitude + ClimbRate * (ClimbTime - (t - descentStart));
    rate = -ClimbRate;
  } else {
    altitude = LowAltitude + (t >= ClimbTime && t < descentStart ? ClimbRate * ClimbTime : 0);
    rate = 0;
  }
}

// Rolling hills a little above the field.
double GroundAt(double east, double north) {
  return FieldElevation +
         60 * (1 + std::sin(east / 2500 + 0.7)) * (0.5 + 0.5 * std::cos(north / 3100));
}

void ToLatLon(double east, double north, double& lat, double& lon) {
  lat = CentreLat + north / EarthRadius / DegToRad;
  lon = CentreLon + east / (EarthRadius * std::cos(lat * DegToRad)) / DegToRad;
}

template <typename T>
void Put(TOffsetSpace& space, uint32_t offset, T value) {
  // The simulator's byte order is little-endian, as is every host we build on.
  std::memcpy(space.data() + offset, &value, sizeof value);
}

int64_t Fixed(double value) { return static_cast<int64_t>(std::llround(value * FsFixedScale)); }

int32_t Turns32(double degrees) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(std::llround(NormalizeDeg(degrees) / 360 * FsFixedScale)));
}

uint16_t Turns16(double degrees) {
  return static_cast<uint16_t>(std::lround(NormalizeDeg(degrees) / 360 * 65536) & 0xFFFF);
}

struct TTraffic {
  const char* Id;
  double East, North;  // centre of its circle, metres from the circuit's centre
  double Radius;       // metres
  double SpeedKt;
  double Altitude;     // feet
  double Swing;        // feet up and down over its lap
  double Phase;        // radians
  bool Clockwise;
};

constexpr TTraffic Traffic[DemoTrafficCount] = {
    {"SWR1234", 8000, -5000, 9000, 250, 9000, 1500, 0.0, true},
    {"EZY15HK", -12000, 6000, 14000, 280, 15000, 0, 1.1, false},
    {"DLH5AC", 3000, 12000, 6000, 220, 7000, 2000, 2.3, true},
    {"HB-JVE", -4000, -3000, 3500, 140, 4500, 500, 3.0, false},
    {"D-EKRT", 15000, 9000, 5000, 110, 3500, 300, 4.2, true},
    {"UAE87", -20000, -15000, 25000, 460, 35000, 0, 5.0, false},
    {"", 2000, 2000, 2500, 90, 2500, 200, 0.6, true},
    {"N172SP", -9000, 14000, 4000, 105, 5500, 400, 1.9, false},
};

void WriteTraffic(double t, TOffsetSpace& space) {
  constexpr uint16_t SlotSize = 40;
  constexpr uint32_t Table = FsOffsets::Tcas, FirstSlot = Table + 128;
  Put<uint16_t>(space, Table, SlotSize);
  Put<uint16_t>(space, Table + 4, DemoTrafficCount);
  for (int i = 0; i < DemoTrafficCount; ++i) {
    const TTraffic& a = Traffic[i];
    const uint32_t s = FirstSlot + i * SlotSize;
    const double omega = a.SpeedKt * KnotsToMs / a.Radius * (a.Clockwise ? -1 : 1);
    const double angle = a.Phase + omega * t;  // counter-clockwise from east
    double lat, lon;
    ToLatLon(a.East + a.Radius * std::cos(angle), a.North + a.Radius * std::sin(angle), lat, lon);
    const double course = a.Clockwise ? 180 - angle / DegToRad : -angle / DegToRad;
    const double lapTime = 2 * Pi * a.Radius / (a.SpeedKt * KnotsToMs);
    const double altitude = a.Altitude + a.Swing * std::sin(2 * Pi * t / lapTime);
    std::memset(space.data() + s, 0, SlotSize);
    Put<uint32_t>(space, s, 0x100 + i);
    Put<float>(space, s + 4, static_cast<float>(lat));
    Put<float>(space, s + 8, static_cast<float>(lon));
    Put<float>(space, s + 12, static_cast<float>(altitude));
    Put<uint16_t>(space, s + 16, Turns16(course));
    Put<uint16_t>(space, s + 18, static_cast<uint16_t>(a.SpeedKt));
    std::memcpy(space.data() + s + 22, a.Id, std::min<size_t>(std::strlen(a.Id), 15));
  }
}

}  // namespace

TDemoState DemoStateAt(double seconds) {
  const double t = std::fmod(std::max(seconds, 0.0), DemoCircuitSeconds);
  const TPlane p = Racetrack(t);
  TDemoState s;
  ToLatLon(p.East, p.North, s.Latitude, s.Longitude);
  AltitudeAt(t, s.AltitudeM, s.VerticalSpeedMs);
  s.GroundElevationM = GroundAt(p.East, p.North);
  s.HeadingTrue = NormalizeDeg(p.Course);
  s.GroundSpeedMs = Speed;
  s.WindFrom = WindFrom;
  s.WindKt = WindKt;
  s.MagVar = MagVar;
  // Air vector = ground vector minus wind vector (the wind blows toward
  // WindFrom + 180); indicated speed falls about 2 % per 1000 ft.
  const double k = s.HeadingTrue * DegToRad, w = (WindFrom + 180) * DegToRad;
  const double ae = Speed * std::sin(k) - WindKt * KnotsToMs * std::sin(w);
  const double an = Speed * std::cos(k) - WindKt * KnotsToMs * std::cos(w);
  const double tasKt = std::hypot(ae, an) / KnotsToMs;
  s.IasKt = tasKt / (1 + 0.02 * s.AltitudeM / MetersPerFoot / 1000);
  return s;
}

void WriteDemoFlight(double seconds, TOffsetSpace& space) {
  namespace O = FsOffsets;
  const TDemoState s = DemoStateAt(seconds);
  Put<int16_t>(space, O::OnGround, 0);
  Put<int16_t>(space, O::Paused, 0);
  Put<int16_t>(space, O::Slewing, 0);
  Put<uint32_t>(space, O::Replay, 0);
  Put<int64_t>(space, O::Latitude, Fixed(s.Latitude / 90 * FsLatitudeUnits));
  Put<int64_t>(space, O::Longitude, Fixed(s.Longitude / 360 * FsFixedScale));
  Put<int64_t>(space, O::Altitude, Fixed(s.AltitudeM));
  Put<int32_t>(space, O::GroundAltitude, static_cast<int32_t>(std::lround(s.GroundElevationM * 256)));
  Put<int32_t>(space, O::HeadingTrue, Turns32(s.HeadingTrue));
  Put<int16_t>(space, O::MagVar, static_cast<int16_t>(std::lround(s.MagVar / 360 * 65536)));
  Put<int32_t>(space, O::GroundSpeed, static_cast<int32_t>(std::lround(s.GroundSpeedMs * 65536)));
  Put<int32_t>(space, O::Airspeed, static_cast<int32_t>(std::lround(s.IasKt * 128)));
  Put<int32_t>(space, O::VerticalSpeed, static_cast<int32_t>(std::lround(s.VerticalSpeedMs * 256)));
  Put<uint16_t>(space, O::WindSpeed, static_cast<uint16_t>(std::lround(s.WindKt)));
  Put<uint16_t>(space, O::WindDirection, Turns16(s.WindFrom));
  WriteTraffic(std::max(seconds, 0.0), space);
}

TDemoSource::TDemoSource(TClockFn clock) : clock_(std::move(clock)) {
  if (!clock_) {
    const auto start = std::chrono::steady_clock::now();
    clock_ = [start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
  }
}

bool TDemoSource::Fill(TOffsetSpace& space) {
  WriteDemoFlight(clock_(), space);
  return true;
}
