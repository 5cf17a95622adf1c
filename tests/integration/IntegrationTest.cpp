// End to end over a loopback socket: an offset image on disk, read through the
// simulated FSUIPC into the flight-data snapshot, turned into documents by
// ServeKml behind the request handler and the HTTP server. The expected
// documents under tests/data/integration were computed apart from this code
// (make_golden.py) from the raw values written below.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OffsetImageFile.h"
#include "ServedProgram.h"
#include "TestSupport.h"
#include "flightdata/FsData.h"

namespace {

const std::string GoldenDir = SKYVISTA_INTEGRATION_DATA;

struct TAiSlot {
  float Latitude, Longitude, Altitude;
  std::string Id;  // raw bytes, at most 15
};

// The raw values that make_golden.py assumes; `second` moves the aircraft
// 1000 latitude units north and turns it to heading 90.
TOffsetImageFile FlightImage(bool second = false) {
  namespace O = FsOffsets;
  TOffsetImageFile image;
  image.Put<int16_t>(O::OnGround, 0);
  image.Put<int16_t>(O::Paused, 0);
  image.Put<int16_t>(O::Slewing, 0);
  image.Put<uint32_t>(O::Replay, 0);
  const int64_t latUnits = 5250918 + (second ? 1000 : 0);
  image.Put<int64_t>(O::Latitude, latUnits * (int64_t{1} << 32) + 3 * (int64_t{1} << 30));  // + 0.75
  image.Put<int64_t>(O::Longitude, -33 * (int64_t{1} << 54));
  image.Put<int64_t>(O::Altitude, 1524 * (int64_t{1} << 32));
  image.Put<int32_t>(O::GroundAltitude, 100 * 256);
  image.Put<int32_t>(O::HeadingTrue, second ? 0x40000000 : 0x30000000);
  image.Put<int16_t>(O::MagVar, -1820);
  image.Put<int32_t>(O::GroundSpeed, 100 * 65536);
  image.Put<int32_t>(O::Airspeed, 32000);
  image.Put<int32_t>(O::VerticalSpeed, 1280);
  image.Put<uint16_t>(O::WindSpeed, 15);
  image.Put<uint16_t>(O::WindDirection, 49152);

  const std::vector<TAiSlot> slots = {
      {47.5f, 8.25f, 10000.0f, "SWR123"},
      {47.123456f, -122.25f, 3500.5f, "A&B<C>D\xE9"},
      {-33.75f, 151.125f, 0.0f, ""},
      {0.5f, -0.5f, 37000.0f, "ABCDEFGHIJKLMNO"},
  };
  constexpr uint32_t SlotSize = 40;
  image.Put<uint16_t>(O::Tcas + 0, SlotSize);
  image.Put<uint16_t>(O::Tcas + 4, static_cast<uint16_t>(slots.size()));
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const uint32_t s = O::Tcas + 128 + i * SlotSize;
    image.Put<uint32_t>(s + 0, 0xDEADBEEF);  // bytes the reader skips
    image.Put<float>(s + 4, slots[i].Latitude);
    image.Put<float>(s + 8, slots[i].Longitude);
    image.Put<float>(s + 12, slots[i].Altitude);
    image.PutText(s + 16, "zzzzzz");
    image.PutText(s + 22, slots[i].Id);
  }
  // Past the 15-byte identifier of the last slot: never part of its name.
  image.PutText(O::Tcas + 128 + 3 * SlotSize + 37, "XYZ");
  return image;
}

class IntegrationTest : public ::testing::Test {
 protected:
  IntegrationTest()
      : imagePath_(std::filesystem::temp_directory_path() / ("skyvista-e2e-image-" + std::to_string(::getpid()))) {}

  void SetUp() override {
    FlightImage().Save(imagePath_);
    program_ = std::make_unique<TServedProgram>("[Setup]\r\nSimulator=image:" + imagePath_.string() + "\r\n");
    program_->Start();
  }
  void TearDown() override {
    program_.reset();
    std::remove(imagePath_.c_str());
  }

  std::string Get(const std::string& path) {
    const auto answer = HttpGet(program_->Port(), path);
    EXPECT_TRUE(answer.has_value()) << path;
    return answer.value_or("");
  }
  static std::string Expected(const std::string& golden) {
    return TServedProgram::KmlAnswer(ReadFileBytes(GoldenDir + "/" + golden));
  }

  std::filesystem::path imagePath_;
  std::unique_ptr<TServedProgram> program_;
};

TEST_F(IntegrationTest, EveryDocumentMatchesItsExpectedBytes) {
  const struct {
    const char* path;
    const char* golden;
  } cases[] = {
      {"/fa.kml", "fa.kml"},
      {"/ma.kml", "ma.kml"},
      {"/mai.kml", "mai.kml"},
      {"/about.kml", "about.kml"},
      {"/FOLLOW-Aircraft.kml", "fa.kml"},       // lower-cased by the handler
      {"/mark-aircraft.kml?t=1", "ma.kml"},      // the query plays no part
      {"/mark-ai-traffic.kmz", "about.kml"},     // only the six .kml names route
      {"http://127.0.0.1/mai%2Ekml", "mai.kml"}, // absolute form, escape decoded
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.path), Expected(c.golden)) << c.path;
  EXPECT_EQ(program_->handler->RequestCount(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(IntegrationTest, HeadAndPostGetTheSameAnswerAsGet) {
  for (const std::string method : {"HEAD", "POST"}) {
    const int fd = ConnectLoopback(program_->Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, method + " /fa.kml HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc"));
    EXPECT_EQ(ReadToEnd(fd).value_or(""), Expected("fa.kml")) << method;
    ::close(fd);
  }
}

// A simulator that stops answering keeps the link up: every document still
// comes with the last values; once the image is back, refreshes succeed again.
TEST_F(IntegrationTest, ImageDeletedAndRestoredKeepsServing) {
  ASSERT_EQ(Get("/fa.kml"), Expected("fa.kml"));
  const int64_t readsBefore = program_->global->FsData.ReadCount;

  ASSERT_EQ(std::remove(imagePath_.c_str()), 0);
  program_->AdvanceTicks(1000);
  EXPECT_EQ(Get("/fa.kml"), Expected("fa.kml"));
  program_->AdvanceTicks(1000);
  EXPECT_EQ(Get("/ma.kml"), Expected("ma.kml"));
  program_->AdvanceTicks(1000);
  EXPECT_EQ(Get("/mai.kml"), Expected("mai.kml"));
  EXPECT_EQ(Get("/about.kml"), Expected("about.kml"));
  EXPECT_EQ(program_->global->FsData.ReadCount, readsBefore);  // those refreshes failed
  EXPECT_FALSE(program_->global->FsData.Flying);

  FlightImage(true).Save(imagePath_);
  EXPECT_EQ(Get("/fa.kml"), Expected("fa.kml"));  // inside the 500 ms window: cached
  program_->AdvanceTicks(500);
  EXPECT_EQ(Get("/fa.kml"), Expected("fa-second.kml"));
  EXPECT_EQ(program_->global->FsData.ReadCount, readsBefore + 1);
  EXPECT_TRUE(program_->global->FsData.Flying);
}

// An image that is missing when the first document is asked for fails the one
// connection attempt: zeros from then on, even after the file appears.
TEST(IntegrationNoImage, MissingAtFirstRequestStaysDisconnected) {
  const std::string imagePath =
      (std::filesystem::temp_directory_path() / ("skyvista-e2e-absent-" + std::to_string(::getpid()))).string();
  std::remove(imagePath.c_str());
  TServedProgram program("[Setup]\r\nSimulator=image:" + imagePath + "\r\nDebug=@DIR@/skyvista.log\r\n");
  program.Start();
  const auto first = HttpGet(program.Port(), "/ma.kml");
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->find("<coordinates>0.00000000,0.00000000,0.00000000</coordinates>"), std::string::npos);

  FlightImage().Save(imagePath);
  program.AdvanceTicks(1000);
  EXPECT_EQ(HttpGet(program.Port(), "/ma.kml"), first);
  const std::string log = ReadFileBytes(program.dir / "skyvista.log");
  EXPECT_NE(log.find("[InitFs2] Error opening FSUIPC connection: 2"), std::string::npos) << log;
  std::remove(imagePath.c_str());
}

}  // namespace
