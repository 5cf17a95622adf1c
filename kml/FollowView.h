#pragma once
// The follow-aircraft viewpoint and the one-minute position estimate. Both are
// pure functions of one snapshot (and the view settings); neither throws.

#include "flightdata/FsData.h"
#include "settings/Settings.h"

struct TFollowView {
  double Longitude = 0;  // look-at point, degrees east
  double Latitude = 0;   // look-at point, degrees north
  double Tilt = 0;       // degrees from the vertical, at most 89.9 when positive
  double Range = 0;      // feet from the look-at point to the camera
  double Heading = 0;    // degrees true
};

struct TOneMinuteEstimate {
  double Longitude = 0;  // degrees east
  double Latitude = 0;   // degrees north
  double Altitude = 0;   // feet above sea level, never below the ground now
};

// Camera height H above the ground: Alt 0: AltAct percent of the aircraft's
// altitude, Alt 2: AltAgl thousand feet, any other Alt: AltAsl thousand feet
// above sea level. A positive tilt is capped at 89.9 and stretches the range
// to H / cos(tilt); with Mode 1 the look-at point then moves along the heading
// so that the camera stands on the aircraft's vertical (against the heading
// when H < 0). A tilt of 0 or below moves nothing. Last, a range below MinAlt
// (or NaN) becomes MinAlt. Negative heights and MinAlt are computed through.
TFollowView ComputeFollowView(const TFsData& snapshot, const TSettings& settings);

// Where the aircraft will be in one minute: GroundSpeed knots along HeadingTrue
// (wind and track ignored), altitude plus VerticalSpeed, floored at the ground
// below the present position.
TOneMinuteEstimate EstimateOneMinute(const TFsData& snapshot);
