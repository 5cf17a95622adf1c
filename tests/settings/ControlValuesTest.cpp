/*
 * Checks ControlsToSettings against a table of cases. Each case edits a default TControlValues,
 * converts it onto a copy of Previous(), and compares the result with Previous() passed through
 * the case's expect function. Every expect first resets to TSettings{}, so a case states the whole
 * result: default controls give default settings. Only the fields that a rule left alone carry
 * Previous()'s values.
 */
#include "settings/ControlValues.h"

#include <gtest/gtest.h>

namespace {

// Settings unlike the controls' defaults, so every "unchanged" shows.
TSettings Previous() {
  // Each value differs from what default controls produce, so a field that the conversion did not
  // overwrite shows up as a Previous() value rather than a default.
  TSettings s;
  s.ServerIp = "10.0.0.1";
  s.ServerPort = 8080;
  s.Autostart = true;
  s.Mode = 1;
  s.Alt = 2;
  s.AltAct = 150;
  s.AltAsl = 20;
  s.AltAgl = 3;
  s.MinAlt = 500;
  s.Tilt = 45;
  return s;
}

// A named case: editControls changes controls that start at their defaults, and expect turns a
// copy of Previous() into the settings the conversion must produce.
struct Case {
  const char* name;
  void (*editControls)(TControlValues&);
  void (*expect)(TSettings&);  // edits Previous() into the expected result
};

TEST(ControlsToSettings, CopiesEachControlByItsRule) {
  // Worked values from the rows: 40000 wraps to 40000 - 65536 = -25536, and 65537 wraps to 1.
  // "$100" is read as hex 0x100 = 256. " 0x50" with a leading blank gives 80, while "81 " with a
  // trailing blank is refused and keeps 8080. "-1" is accepted although it is no valid port.
  const Case cases[] = {
      {"defaults", [](TControlValues&) {},
       [](TSettings& s) { s = TSettings{}; }},
      {"empty address keeps it", [](TControlValues& c) { c.IpText = ""; },
       [](TSettings& s) { s = TSettings{}; s.ServerIp = "10.0.0.1"; }},
      {"address untrimmed", [](TControlValues& c) { c.IpText = " 1.2.3.4 "; },
       [](TSettings& s) { s = TSettings{}; s.ServerIp = " 1.2.3.4 "; }},
      {"port letters keep it", [](TControlValues& c) { c.PortText = "abc"; },
       [](TSettings& s) { s = TSettings{}; s.ServerPort = 8080; }},
      {"port empty keeps it", [](TControlValues& c) { c.PortText = ""; },
       [](TSettings& s) { s = TSettings{}; s.ServerPort = 8080; }},
      {"port trailing blank keeps it", [](TControlValues& c) { c.PortText = "81 "; },
       [](TSettings& s) { s = TSettings{}; s.ServerPort = 8080; }},
      {"port hex", [](TControlValues& c) { c.PortText = " 0x50"; },
       [](TSettings& s) { s = TSettings{}; s.ServerPort = 80; }},
      {"port out of range is still a number", [](TControlValues& c) { c.PortText = "-1"; },
       [](TSettings& s) { s = TSettings{}; s.ServerPort = -1; }},
      {"no mode selected", [](TControlValues& c) { c.VpMode = -1; c.AltMode = -1; },
       [](TSettings& s) { s = TSettings{}; s.Mode = 1; s.Alt = 2; }},
      {"second mode, fix above ground", [](TControlValues& c) { c.VpMode = 1; c.AltMode = 2; },
       [](TSettings& s) { s = TSettings{}; s.Mode = 1; s.Alt = 2; }},
      {"fix above sea level", [](TControlValues& c) { c.AltMode = 1; },
       [](TSettings& s) { s = TSettings{}; s.Alt = 1; }},
      {"spins are 16-bit signed",
       [](TControlValues& c) { c.AltAct = 40000; c.AltAsl = -32768; c.AltAgl = 65537; },
       [](TSettings& s) { s = TSettings{}; s.AltAct = -25536; s.AltAsl = -32768; s.AltAgl = 1; }},
      {"min alt empty keeps it", [](TControlValues& c) { c.MinAltText = ""; },
       [](TSettings& s) { s = TSettings{}; s.MinAlt = 500; }},
      {"min alt number", [](TControlValues& c) { c.MinAltText = "$100"; },
       [](TSettings& s) { s = TSettings{}; s.MinAlt = 256; }},
      {"tilt as is", [](TControlValues& c) { c.Tilt = 120; c.Autostart = true; },
       [](TSettings& s) { s = TSettings{}; s.Tilt = 120; s.Autostart = true; }},
  };
  // Each case gets fresh controls and a fresh Previous(), so no case's edits reach the next, and
  // the case name in the failure message picks out the row that differs.
  for (const Case& c : cases) {
    TControlValues controls;
    c.editControls(controls);
    TSettings actual = Previous();
    ControlsToSettings(controls, actual);
    TSettings expected = Previous();
    c.expect(expected);
    EXPECT_EQ(actual, expected) << c.name;
  }
}

}  // namespace
