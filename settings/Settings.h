#pragma once
// The ten process-wide settings, named after their keys in "Skyvista.ini".

#include <cstdint>
#include <string>

struct TSettings {
  std::string ServerIp = "0.0.0.0";  // address the HTTP service binds to; empty = all
  int32_t ServerPort = 30080;        // TCP port of the HTTP service
  bool Autostart = false;            // start the service when the program starts
  int32_t Mode = 0;                  // 1: camera over/under the aircraft; else look at it
  int32_t Alt = 0;                   // camera height from 0: AltAct, 2: AltAgl, else AltAsl
  int32_t AltAct = 200;              // percent of the aircraft's altitude
  int32_t AltAsl = 10;               // thousands of feet above sea level
  int32_t AltAgl = 1;                // thousands of feet above ground
  int32_t MinAlt = 1000;             // smallest range, feet
  int32_t Tilt = 60;                 // degrees from the vertical

  bool operator==(const TSettings&) const = default;
};

// Holds its defaults from process start and outlives Global. Written on the
// main thread while the service is stopped, and by the request handler under
// RequestLock while it runs.
extern TSettings Settings;
