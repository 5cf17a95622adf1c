#pragma once
// What the main window's controls show, as plain values, and the one rule by
// which they are copied into TSettings (used by the window on the main thread
// and by the request handler under RequestLock).

#include <cstdint>
#include <string>

#include "settings/Settings.h"

struct TControlValues {
  std::string IpText = "0.0.0.0";  // cbIP text, untrimmed
  std::string PortText = "30080";  // emPort text, untrimmed
  bool Autostart = false;          // ckAutostart
  int VpMode = 0;                  // 0: rbVpMode1, 1: rbVpMode2, -1: neither selected
  int AltMode = 0;                 // 0: rbAltAct, 1: rbAltAsl, 2: rbAltAgl, -1: none
  int AltAct = 200;                // udAltAct position
  int AltAsl = 10;                 // udAltAsl position
  int AltAgl = 1;                  // udAltAgl position
  std::string MinAltText = "1000"; // emMinAgl text
  int Tilt = 60;                   // trackTilt position

  bool operator==(const TControlValues&) const = default;
};

// Writes `settings` from `controls`; texts that are empty or not whole numbers
// leave their member unchanged, spin values are taken as 16-bit signed.
void ControlsToSettings(const TControlValues& controls, TSettings& settings);
