/*
 * Computes the camera view and the one-minute estimate from a single TFsData snapshot. Positions
 * are moved with PointAtDistance, which shifts the longitude and latitude variables passed to it
 * in place.
 */
#include "kml/FollowView.h"

#include <cmath>
#include <numbers>

#include "flightdata/uTools.h"

namespace {

constexpr double Percent = 100;
constexpr double FeetPerUnit = 1000;  // AltAsl and AltAgl count thousands of feet
constexpr double MaxTilt = 89.9;      // keeps cos() away from zero
constexpr double MinutesPerHour = 60;
constexpr double DegToRad = std::numbers::pi / 180;

// Settings are widened before multiplying: a large value read from the INI
// file must not overflow 32 bits.
double CameraHeight(const TFsData& snapshot, const TSettings& settings) {
  switch (settings.Alt) {
    case 0:
      // AltAct is a percentage of the altitude above sea level, and subtracting the ground
      // altitude turns it into a height above the ground. AltAct 150, altitude 2000 and ground 500
      // give 3000 - 500 = 2500 feet.
      return static_cast<double>(settings.AltAct) * snapshot.Altitude / Percent -
             snapshot.GroundAltitude;
    case 2:
      return static_cast<double>(settings.AltAgl) * FeetPerUnit;
    default:
      return static_cast<double>(settings.AltAsl) * FeetPerUnit - snapshot.GroundAltitude;
  }
}

}  // namespace

TFollowView ComputeFollowView(const TFsData& snapshot, const TSettings& settings) {
  TFollowView view;
  view.Longitude = snapshot.Longitude;
  view.Latitude = snapshot.Latitude;
  view.Tilt = settings.Tilt;
  view.Range = CameraHeight(snapshot, settings);
  view.Heading = snapshot.HeadingTrue;
  // Tilt 60 and height 1000 give a range of 2000, since cos 60 is 0.5. With Mode 1, the point then
  // moves sin 60 × 2000 ≈ 1732 feet ahead, converted to metres.
  if (view.Tilt > 0) {
    if (view.Tilt >= MaxTilt) view.Tilt = MaxTilt;
    view.Range = view.Range / std::cos(view.Tilt * DegToRad);
    if (settings.Mode == 1) {
      PointAtDistance(view.Longitude, view.Latitude, snapshot.HeadingTrue,
                      FeetToMeters(std::sin(view.Tilt * DegToRad) * view.Range));
    }
  }
  // The explicit NaN test is needed because every comparison with NaN is false.
  if (view.Range < settings.MinAlt || std::isnan(view.Range)) view.Range = settings.MinAlt;
  return view;
}

TOneMinuteEstimate EstimateOneMinute(const TFsData& snapshot) {
  TOneMinuteEstimate estimate;
  estimate.Longitude = snapshot.Longitude;
  estimate.Latitude = snapshot.Latitude;
  PointAtDistance(estimate.Longitude, estimate.Latitude, snapshot.HeadingTrue,
                  NauticalMilesToMeters(snapshot.GroundSpeed / MinutesPerHour));
  estimate.Altitude = snapshot.Altitude + snapshot.VerticalSpeed;
  if (estimate.Altitude < snapshot.GroundAltitude) estimate.Altitude = snapshot.GroundAltitude;
  return estimate;
}
