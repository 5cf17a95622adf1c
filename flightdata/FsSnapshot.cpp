// The cached flight-data snapshot members of TGlobal.

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>

#include "flightdata/uTools.h"
#include "settings/uGlobal.h"

namespace {

// Minimum milliseconds between two exchanges with the simulator; every call inside that gap gets
// the cached snapshot unchanged.
constexpr int64_t RefreshIntervalMs = 500;

}  // namespace

// Connects on first use, refreshes FsData at most once per RefreshIntervalMs, then copies the
// whole snapshot into data; an exception that escapes is only logged, and data is then left as the
// caller passed it.
void TGlobal::GetFsData(TFsData& data) {
  try {
    if (!FsInitialized) InitFs();
    if (IsFsConnected()) {
      // Widened without sign extension: 0 to 2^32 - 1.
      const int64_t tick = static_cast<int64_t>(Tick());
      // The absolute difference also lets a wrapped tick through: with LastReadTick 4294967000 and
      // tick 200 the gap is 4294966800, so the refresh runs at once instead of stalling.
      if (std::llabs(tick - LastReadTick) >= RefreshIntervalMs) {
        try {
          // Set before the exchange so that a failed one also waits its turn.
          LastReadTick = tick;
          QueueRefreshReads();
          // A failed exchange writes no destination, so FsRaw and the other FsData fields keep
          // their last good values; only Flying and Running are cleared, and ReadCount stays put.
          if (!Uipc->Process()) {
            FsData.Flying = false;
            FsData.Running = false;
          } else {
            ++FsData.ReadCount;
            FsData.ReadTime = Now();
            ConvertRaw();
          }
        } catch (...) {
          // A refresh that breaks off keeps what it has filled; the caller
          // still gets the snapshot.
        }
      }
    }
    data = FsData;
  } catch (const std::exception& e) {
    try {
      WriteLog(std::string("ERROR in GetFsData: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      WriteLog("ERROR in GetFsData: unknown error");
    } catch (...) {
    }
  }
}

// MagVar is applied only while connected, for example heading 10 with MagVar 15 gives 355;
// IsFsConnected may open the link first.
double TGlobal::TrueToMagnetic(double heading) {
  if (IsFsConnected()) return NormalizeDeg(heading - FsData.MagVar);
  return NormalizeDeg(heading);
}

// Queues the sixteen reads of one refresh, each sized by its own FsRaw slot, which stays valid
// past Process; the batch totals 4156 bytes plus 256 of overhead, well under the capacity.
void TGlobal::QueueRefreshReads() {
  namespace O = FsOffsets;
  TFsUipc& u = *Uipc;
  u.Read(O::OnGround, sizeof FsRaw.OnGround, &FsRaw.OnGround);
  u.Read(O::Paused, sizeof FsRaw.Paused, &FsRaw.Paused);
  u.Read(O::Slewing, sizeof FsRaw.Slewing, &FsRaw.Slewing);
  u.Read(O::Replay, sizeof FsRaw.Replay, &FsRaw.Replay);
  u.Read(O::Latitude, sizeof FsRaw.Latitude, &FsRaw.Latitude);
  u.Read(O::Longitude, sizeof FsRaw.Longitude, &FsRaw.Longitude);
  u.Read(O::Altitude, sizeof FsRaw.Altitude, &FsRaw.Altitude);
  u.Read(O::GroundAltitude, sizeof FsRaw.GroundAltitude, &FsRaw.GroundAltitude);
  u.Read(O::HeadingTrue, sizeof FsRaw.HeadingTrue, &FsRaw.HeadingTrue);
  u.Read(O::MagVar, sizeof FsRaw.MagVar, &FsRaw.MagVar);
  u.Read(O::GroundSpeed, sizeof FsRaw.GroundSpeed, &FsRaw.GroundSpeed);
  u.Read(O::Airspeed, sizeof FsRaw.Airspeed, &FsRaw.Airspeed);
  u.Read(O::VerticalSpeed, sizeof FsRaw.VerticalSpeed, &FsRaw.VerticalSpeed);
  u.Read(O::WindSpeed, sizeof FsRaw.WindSpeed, &FsRaw.WindSpeed);
  u.Read(O::WindDirection, sizeof FsRaw.WindDirection, &FsRaw.WindDirection);
  u.Read(O::Tcas, O::TcasSize, FsRaw.Tcas.data());
}

// Scales the raw slots into FsData's units: a heading of 2^30 gives 90 degrees, a ground speed of
// 65536 (1 m/s) about 1.944 knots, an airspeed of 128 one knot. MagVar must be set before
// HeadingMag, which reads it back.
void TGlobal::ConvertRaw() {
  const TFsRaw& r = FsRaw;
  TFsData& d = FsData;
  d.OnGround = r.OnGround != 0;
  d.Paused = r.Paused != 0;
  d.Slewing = r.Slewing != 0;
  d.Replay = (r.Replay & 1) != 0;
  d.Flying = !d.OnGround && !d.Paused && !d.Slewing;
  d.Running = !d.Paused && !d.Slewing && !d.Replay;
  d.Latitude = FsLatitude(r.Latitude);
  d.Longitude = FsLongitude(r.Longitude);
  d.Altitude = MetersToFeet(FsAltitude(r.Altitude));
  d.GroundAltitude = MetersToFeet(r.GroundAltitude / 256.0);
  d.HeadingTrue = NormalizeDeg(r.HeadingTrue * 360.0 / FsFixedScale);
  d.MagVar = r.MagVar * 360.0 / 65536;
  d.HeadingMag = NormalizeDeg(TrueToMagnetic(d.HeadingTrue));
  d.GroundSpeed = r.GroundSpeed / 65536.0 * 3600 / 1852;
  d.Airspeed = r.Airspeed / 128.0;
  // 3.28084, not 1 / 0.3048: the vertical speed keeps its own factor.
  d.VerticalSpeed = r.VerticalSpeed * 60 * 3.28084 / 256;
  d.WindSpeed = r.WindSpeed;
  d.WindDirection = NormalizeDeg(r.WindDirection * 360.0 / 65536);
  d.TcasData = r.Tcas;
}

// A set TickCount option replaces the steady clock, as the Now option does for Now.
uint32_t TGlobal::Tick() const {
  if (Options.TickCount) return Options.TickCount();
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms);  // wraps like the system's tick counter
}

TDateTime TGlobal::Now() const {
  if (Options.Now) return Options.Now();
  return std::chrono::system_clock::now();
}
