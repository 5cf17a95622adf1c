/*
 * Tests how TGlobal turns raw reads from the scripted offset space into the TFsData snapshot that
 * GetFsData hands out. Each test plants raw values with script->Put or a file image, builds the
 * global, and moves the fixture's tick to control when a refresh happens. Refreshes come at least
 * 500 ms apart, and a failed one still counts as an attempt. A parameterised table pins each unit
 * conversion, and another table pins the flag bits and the Flying and Running states derived from
 * them. The remaining tests cover failures: failed or throwing exchanges keep the old values,
 * while errors outside the refresh leave the caller's struct untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "GlobalFixture.h"
#include "flightdata/FsData.h"
#include "flightdata/SimFsuipc.h"

namespace {

namespace O = FsOffsets;
// 2^32, the fixed-point scale of several raw values below.
constexpr double Two32 = 4294967296.0;

TDateTime LocalMidnight2000() {
  std::tm t{};
  t.tm_year = 100;
  t.tm_mday = 1;
  // tm_isdst of -1 lets mktime work out daylight saving itself, so the result is local midnight in
  // any season.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class FsSnapshotTest : public GlobalFixture {
 protected:
  // A recognisable aircraft in the scripted offset space.
  void PutAircraft() {
    // -5000875·2^32 is the raw value for -45° latitude, half of the 10001750·2^32 that the table
    // maps to 90°.
    script->Put<int64_t>(O::Latitude, static_cast<int64_t>(-5000875 * Two32));
    // 2^62 is a quarter of 2^64, which gives 90° east, since INT64_MIN gives -180.
    script->Put<int64_t>(O::Longitude, int64_t{1} << 62);
    // 1000 m in the upper 32 bits, which reads back as 3280.84 ft.
    script->Put<int64_t>(O::Altitude, int64_t{1000} << 32);
    script->Put<uint16_t>(O::WindSpeed, 17);
    // Marking the last traffic byte shows that the whole 4096-byte block is copied.
    script->Space[O::Tcas + 4095] = 0x5A;
  }
};

TEST_F(FsSnapshotTest, InitialSnapshotBeforeAnyRefresh) {
  script->OpenCode = 2;
  MakeGlobal();
  TFsData d;
  d.ReadCount = 99;
  d.Latitude = 5;
  d.TcasData.fill(1);
  // GetFsData copies the stored snapshot over every field of the caller's struct even with no
  // link, so the 99, the 5 and the filled bytes must all be replaced.
  global->GetFsData(d);
  EXPECT_EQ(d.ReadCount, 0);
  // Before any refresh, ReadTime holds this fixed local midnight rather than the current time.
  EXPECT_EQ(d.ReadTime, LocalMidnight2000());
  EXPECT_FALSE(d.OnGround || d.Paused || d.Slewing || d.Replay || d.Flying || d.Running);
  for (double v : {d.Latitude, d.Longitude, d.Altitude, d.GroundAltitude, d.HeadingTrue,
                   d.MagVar, d.HeadingMag, d.GroundSpeed, d.Airspeed, d.VerticalSpeed,
                   d.WindSpeed, d.WindDirection})
    EXPECT_EQ(v, 0);
  for (uint8_t b : d.TcasData) ASSERT_EQ(b, 0);
}

TEST_F(FsSnapshotTest, OneBatchOfSixteenReadsInTableOrder) {
  MakeGlobal();
  // One snapshot issues every read in a single Process call; the order and sizes must match this
  // list exactly, ending with the 4096-byte traffic block at 0xF000.
  Snapshot();
  ASSERT_EQ(script->Processes, 1);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x0366, 2}, {0x0264, 2}, {0x05DC, 2}, {0x0628, 4}, {0x0560, 8}, {0x0568, 8},
      {0x0570, 8}, {0x0020, 4}, {0x0580, 4}, {0x02A0, 2}, {0x02B4, 4}, {0x02BC, 4},
      {0x02C8, 4}, {0x0E90, 2}, {0x0E92, 2}, {0xF000, 4096}};
  EXPECT_EQ(script->LastBatch, expected);
}

TEST_F(FsSnapshotTest, SuccessfulRefreshFillsTheSnapshot) {
  PutAircraft();
  MakeGlobal();
  tick = 0;  // whatever the tick, the first call after connecting refreshes
  const TFsData d = Snapshot();
  EXPECT_EQ(d.ReadCount, 1);
  EXPECT_EQ(d.ReadTime, now);
  EXPECT_DOUBLE_EQ(d.Latitude, -45);
  EXPECT_DOUBLE_EQ(d.Longitude, 90);
  // 1000 m divided by 0.3048 m per foot.
  EXPECT_DOUBLE_EQ(d.Altitude, 3280.839895013123);
  EXPECT_EQ(d.WindSpeed, 17);
  EXPECT_EQ(d.TcasData[4095], 0x5A);
  EXPECT_TRUE(d.Flying);
  EXPECT_TRUE(d.Running);
}

TEST_F(FsSnapshotTest, RefreshesAtMostEvery500Ms) {
  MakeGlobal();
  // A refresh happens when |tick - LastReadTick| is at least 500: 10499 is 499 after 10000 and
  // reads nothing, 10500 reads, and going back to 10000 is again 500 away.
  tick = 10000;
  EXPECT_EQ(Snapshot().ReadCount, 1);
  tick = 10499;
  EXPECT_EQ(Snapshot().ReadCount, 1);
  tick = 10500;
  EXPECT_EQ(Snapshot().ReadCount, 2);
  tick = 10000;  // the difference is taken as absolute
  EXPECT_EQ(Snapshot().ReadCount, 3);
  EXPECT_EQ(script->Processes, 3);
}

TEST_F(FsSnapshotTest, TickWrapRefreshesAtOnce) {
  MakeGlobal();
  tick = 0xFFFFFF00;
  EXPECT_EQ(Snapshot().ReadCount, 1);
  // LastReadTick holds 4294967040; at tick 10 the absolute difference is about 4.29e9, far above
  // 500, so the refresh is immediate.
  EXPECT_EQ(global->LastReadTick, int64_t{0xFFFFFF00});  // widened without sign extension
  tick = 10;  // 266 ms later, past the wrap
  EXPECT_EQ(Snapshot().ReadCount, 2);
}

// One raw value at its offset and the field it must give.
struct TConversionCase {
  const char* Name;
  uint32_t Offset;
  int Size;
  int64_t Raw;
  // A pointer to member that picks which TFsData field the case checks.
  double TFsData::*Field;
  double Expected;
};

// Each expected value follows a scale: heading is raw/2^32·360 normalised (-2^31 gives -180, then
// 180); magvar is raw·360/65536 (1820 gives 9.9976); ground speed is raw/65536 m/s in knots;
// vertical speed is raw/256 m/s in ft/min; airspeed is raw/128; ground altitude is raw/256 m in
// feet; wind direction is raw·360/65536; latitude is raw/2^32·90/10001750; longitude is
// raw/2^64·360. Wind speed 65535 stays unsigned rather than becoming -1.
const TConversionCase ConversionCases[] = {
    {"heading -2^31", O::HeadingTrue, 4, INT32_MIN, &TFsData::HeadingTrue, 180},
    {"heading -2^30", O::HeadingTrue, 4, -(1 << 30), &TFsData::HeadingTrue, 270},
    {"heading 2^30", O::HeadingTrue, 4, 1 << 30, &TFsData::HeadingTrue, 90},
    {"magvar -1820", O::MagVar, 2, -1820, &TFsData::MagVar, -9.99755859375},
    {"magvar 1820", O::MagVar, 2, 1820, &TFsData::MagVar, 9.99755859375},
    {"ground speed 1 m/s", O::GroundSpeed, 4, 65536, &TFsData::GroundSpeed, 1.9438444924406047},
    {"vertical speed up", O::VerticalSpeed, 4, 256, &TFsData::VerticalSpeed, 196.8504},
    {"vertical speed down", O::VerticalSpeed, 4, -256, &TFsData::VerticalSpeed, -196.8504},
    {"airspeed", O::Airspeed, 4, 32000, &TFsData::Airspeed, 250},
    {"ground altitude", O::GroundAltitude, 4, 256000, &TFsData::GroundAltitude, 3280.839895013123},
    {"ground below sea", O::GroundAltitude, 4, -2560, &TFsData::GroundAltitude, -32.80839895013123},
    {"wind direction", O::WindDirection, 2, 49152, &TFsData::WindDirection, 270},
    {"wind speed", O::WindSpeed, 2, 65535, &TFsData::WindSpeed, 65535},
    {"latitude north pole", O::Latitude, 8, static_cast<int64_t>(10001750 * Two32), &TFsData::Latitude, 90},
    {"longitude -180", O::Longitude, 8, INT64_MIN, &TFsData::Longitude, -180},
    {"altitude", O::Altitude, 8, int64_t{1000} << 32, &TFsData::Altitude, 3280.839895013123},
};

// gtest calls this to print a failing case by its name.
void PrintTo(const TConversionCase& c, std::ostream* os) { *os << c.Name; }

class ConversionTest : public FsSnapshotTest,
                       public ::testing::WithParamInterface<TConversionCase> {};

TEST_P(ConversionTest, RawValueGivesField) {
  const TConversionCase& c = GetParam();
  // Only the low Size bytes of Raw land at the offset, so a 2-byte case writes just the 16-bit
  // value.
  std::memcpy(script->Space.data() + c.Offset, &c.Raw, c.Size);  // little-endian host
  MakeGlobal();
  const TFsData d = Snapshot();
  EXPECT_DOUBLE_EQ(d.*c.Field, c.Expected);
}

// gtest allows only letters, digits and underscores in names, so "heading -2^31" becomes
// "heading__2_31".
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, ::testing::ValuesIn(ConversionCases),
                         [](const auto& info) {
                           std::string n = info.param.Name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(FsSnapshotTest, MagneticHeadingUsesTheVariation) {
  script->Put<int32_t>(O::HeadingTrue, static_cast<int32_t>(std::llround(5 / 360.0 * Two32)));
  script->Put<int16_t>(O::MagVar, -1820);
  MakeGlobal();
  TFsData d = Snapshot();
  // The magnetic heading is true heading minus variation: 5 - (-9.99756) = 14.99756.
  // TrueToMagnetic applies the same stored variation.
  EXPECT_NEAR(d.HeadingMag, 14.99755859375, 1e-7);
  EXPECT_EQ(global->TrueToMagnetic(5), 14.99755859375);

  script->Put<int16_t>(O::MagVar, 1820);
  // Moving 500 ms forward forces a fresh read of the new variation: 5 - 9.99756 = -4.99756, which
  // normalises to 355.00244.
  tick += 500;
  d = Snapshot();
  EXPECT_NEAR(d.HeadingMag, 355.00244140625, 1e-7);
  EXPECT_EQ(global->TrueToMagnetic(5), 355.00244140625);
}

TEST_F(FsSnapshotTest, TrueToMagneticWithoutLinkOnlyNormalises) {
  script->OpenCode = 2;
  MakeGlobal();
  global->FsData.MagVar = 10;
  // With no link the stored MagVar is ignored: -10 only normalises to 350, not 340.
  EXPECT_EQ(global->TrueToMagnetic(-10), 350);
}

struct TFlagCase {
  int16_t OnGround, Paused, Slewing;
  uint32_t Replay;
  bool ExpOnGround, ExpPaused, ExpSlewing, ExpReplay, Flying, Running;
};

TEST_F(FsSnapshotTest, FlagsAndTheStatesDerivedFromThem) {
  // Flying means not on ground, paused or slewing; Running means not paused, replaying or slewing.
  // Any nonzero 16-bit flag counts as set, for example -1, 0x4000 or 0x100.
  const TFlagCase cases[] = {
      // ground pause slew replay  ->  ground pause slew replay flying running
      {0, 0, 0, 0, false, false, false, false, true, true},
      {0, 1, 0, 0, false, true, false, false, false, false},
      {1, 0, 0, 0, true, false, false, false, false, true},
      {0, 0, 0, 1, false, false, false, true, true, false},
      {0, 0, 0, 2, false, false, false, false, true, true},  // only bit 0 counts
      {0, 0, 0, 3, false, false, false, true, true, false},
      {0, 0, 0x100, 0, false, false, true, false, false, false},
      {-1, 0x4000, 0, 0, true, true, false, false, false, false},
  };
  MakeGlobal();
  for (const TFlagCase& c : cases) {
    script->Put(O::OnGround, c.OnGround);
    script->Put(O::Paused, c.Paused);
    script->Put(O::Slewing, c.Slewing);
    script->Put(O::Replay, c.Replay);
    // Each case steps past the 500 ms window, so the snapshot reflects this case's flags.
    tick += 500;
    const TFsData d = Snapshot();
    SCOPED_TRACE(testing::Message() << c.OnGround << " " << c.Paused << " " << c.Slewing << " "
                                    << c.Replay);
    EXPECT_EQ(d.OnGround, c.ExpOnGround);
    EXPECT_EQ(d.Paused, c.ExpPaused);
    EXPECT_EQ(d.Slewing, c.ExpSlewing);
    EXPECT_EQ(d.Replay, c.ExpReplay);
    EXPECT_EQ(d.Flying, c.Flying);
    EXPECT_EQ(d.Running, c.Running);
  }
}

TEST_F(FsSnapshotTest, FailedExchangeClearsFlyingAndRunningOnly) {
  PutAircraft();
  MakeGlobal();
  tick = 1000;
  const TFsData good = Snapshot();
  ASSERT_TRUE(good.Flying);
  // A nonzero ProcessCode fails the exchange; zeroing latitude proves that no new values are
  // copied in.
  script->ProcessCode = 11;
  script->Put<int64_t>(O::Latitude, 0);
  tick = 1500;
  now += std::chrono::seconds(5);
  const TFsData bad = Snapshot();
  EXPECT_EQ(script->Processes, 2);
  EXPECT_FALSE(bad.Flying);
  EXPECT_FALSE(bad.Running);
  EXPECT_EQ(bad.ReadCount, good.ReadCount);
  // ReadTime stays at the good read even though now moved on 5 s.
  EXPECT_EQ(bad.ReadTime, good.ReadTime);
  EXPECT_EQ(bad.Latitude, good.Latitude);
  EXPECT_EQ(bad.Altitude, good.Altitude);
  EXPECT_EQ(bad.TcasData, good.TcasData);
  // The failed attempt counts for the window too.
  tick = 1999;
  Snapshot();
  EXPECT_EQ(script->Processes, 2);
  tick = 2000;
  Snapshot();
  EXPECT_EQ(script->Processes, 3);
  EXPECT_EQ(Log().find("ERROR"), std::string::npos);
}

TEST_F(FsSnapshotTest, ErrorInsideRefreshIsSwallowed) {
  MakeGlobal();
  tick = 1000;
  Snapshot();
  script->ThrowOnProcess = true;
  tick = 2000;
  TFsData d;
  d.ReadCount = 42;
  global->GetFsData(d);
  // A throw from Process is caught inside the refresh. LastReadTick still moves to 2000, and the
  // caller gets the last good snapshot.
  EXPECT_EQ(d.ReadCount, 1);  // the caller still gets the snapshot
  EXPECT_EQ(global->LastReadTick, 2000);
  script->ThrowOnProcess = false;
  // A throw while reading values back is caught the same way and logs no ERROR.
  script->ThrowOnReadNumber = 5;
  tick = 3000;
  d.ReadCount = 42;
  global->GetFsData(d);
  EXPECT_EQ(d.ReadCount, 1);
  EXPECT_EQ(Log().find("ERROR"), std::string::npos);
}

TEST_F(FsSnapshotTest, ErrorOutsideRefreshIsLoggedAndCallerUntouched) {
  // A throwing factory escapes the refresh. GetFsData catches it at its outer level, logs it as
  // ERROR, raises no warning and leaves the caller's data untouched.
  MakeGlobal([]() -> std::unique_ptr<IFsuipcClient> { throw std::runtime_error("factory broke"); });
  TFsData d;
  d.ReadCount = 42;
  global->GetFsData(d);
  EXPECT_EQ(d.ReadCount, 42);
  EXPECT_NE(Log().find("ERROR in GetFsData: factory broke"), std::string::npos);
  EXPECT_TRUE(warnings.empty());
}

// The simulated simulator vanishing after a good connection: its image file
// is deleted.
TEST_F(FsSnapshotTest, ImageDeletedAfterConnectingKeepsLastValues) {
  const std::string image = dir / "offsets.bin";
  {
    // The image covers the whole 65536-byte offset space; only the latitude is set, to the -45°
    // raw value.
    std::vector<char> bytes(65536);
    const int64_t lat = static_cast<int64_t>(-5000875 * Two32);
    std::memcpy(bytes.data() + O::Latitude, &lat, 8);
    std::ofstream(image, std::ios::binary).write(bytes.data(), bytes.size());
  }
  MakeGlobal({}, "Simulator=image:" + image + "\r\n", false);
  tick = 1000;
  const TFsData good = Snapshot();
  ASSERT_EQ(good.ReadCount, 1);
  ASSERT_DOUBLE_EQ(good.Latitude, -45);
  ASSERT_TRUE(good.Flying && good.Running);

  std::filesystem::remove(image);
  // Each tick is at least 500 ms after the previous attempt, so each one reads the missing file
  // and fails, clearing the flags but keeping the values.
  for (uint32_t t : {1500u, 2000u, 2600u}) {
    tick = t;
    const TFsData d = Snapshot();
    EXPECT_EQ(global->LastReadTick, t);  // each was an attempt
    EXPECT_EQ(d.ReadCount, 1);
    EXPECT_DOUBLE_EQ(d.Latitude, -45);
    EXPECT_FALSE(d.Flying);
    EXPECT_FALSE(d.Running);
  }
  // 3099 is 499 ms after 2600, so there is no attempt.
  tick = 3099;
  Snapshot();
  EXPECT_EQ(global->LastReadTick, 2600);
  EXPECT_TRUE(global->FsConnected);  // the link stays up; there is no reconnection
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FsSnapshotTest, ImageOfWrongSizeMeansNoSimulator) {
  const std::string image = dir / "short.bin";
  // At 1000 bytes instead of 65536, the image is treated as no simulator, and opening fails with
  // code 2.
  std::ofstream(image, std::ios::binary) << std::string(1000, 'x');
  MakeGlobal({}, "Simulator=image:" + image + "\r\n", false);
  EXPECT_EQ(Snapshot().ReadCount, 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[InitFs2] Error opening FSUIPC connection: 2");
}

}  // namespace
