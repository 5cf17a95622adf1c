/*
 * Copies the window's control values into a TSettings. Each value is checked against the format or
 * range its member accepts, and an unusable entry leaves the member's previous value in place.
 */
#include "settings/ControlValues.h"

#include "settings/IniFile.h"

void ControlsToSettings(const TControlValues& controls, TSettings& settings) {
  if (!controls.IpText.empty()) settings.ServerIp = controls.IpText;
  if (const auto port = ParseWholeNumber(controls.PortText)) settings.ServerPort = *port;
  settings.Autostart = controls.Autostart;
  // Both -1 (no radio button selected) and any out-of-range number leave Mode or Alt unchanged.
  if (controls.VpMode == 0 || controls.VpMode == 1) settings.Mode = controls.VpMode;
  if (controls.AltMode >= 0 && controls.AltMode <= 2) settings.Alt = controls.AltMode;
  // Spin positions are 16-bit signed, as the window's spin controls hold them.
  settings.AltAct = static_cast<int16_t>(controls.AltAct);
  settings.AltAsl = static_cast<int16_t>(controls.AltAsl);
  settings.AltAgl = static_cast<int16_t>(controls.AltAgl);
  if (const auto minAlt = ParseWholeNumber(controls.MinAltText)) settings.MinAlt = *minAlt;
  settings.Tilt = controls.Tilt;
}
