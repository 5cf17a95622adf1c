/*
 * Drives ServeKml through a TGlobal whose simulator connection is a fake backed by a 65,536-byte
 * image. It checks how often the simulator is opened and exchanged with per request, and what is
 * served when it cannot be opened. TImageClient queues each Read and fills the destinations only
 * on Process, as one exchange. The shared TImageSim holds the image and the counters, so the test
 * can still read them after TGlobal owns the client. The fixture injects a tick counter and the
 * client factory into TGlobalOptions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flightdata/FsuipcClient.h"
#include "kml/KmlDocuments.h"
#include "settings/uGlobal.h"
#include "tests/support/TempDir.h"

namespace {

// A simulator seen as a 65,536-byte offset space; counts opens and exchanges.
struct TImageSim {
  bool opens = true;
  int openCalls = 0;
  int exchanges = 0;
  std::vector<uint8_t> image = std::vector<uint8_t>(65536);
};

class TImageClient : public IFsuipcClient {
 public:
  explicit TImageClient(std::shared_ptr<TImageSim> sim) : sim_(std::move(sim)) {}
  bool Open(uint32_t, uint32_t& result) override {
    ++sim_->openCalls;
    // Failure is reported both through the result code and the return value.
    result = sim_->opens ? FSUIPC_ERR_OK : FSUIPC_ERR_NOFS;
    return sim_->opens;
  }
  bool Read(uint32_t offset, uint32_t size, void* dest, uint32_t& result) override {
    reads_.push_back({offset, size, dest});
    result = FSUIPC_ERR_OK;
    return true;
  }
  bool Process(uint32_t& result) override {
    ++sim_->exchanges;
    for (const TRead& r : reads_) {
      // A read reaching past the image leaves its destination untouched.
      if (r.offset + r.size <= sim_->image.size()) std::memcpy(r.dest, &sim_->image[r.offset], r.size);
    }
    // Cleared so the next exchange copies only the reads queued after this one.
    reads_.clear();
    result = FSUIPC_ERR_OK;
    return true;
  }
  void Close() override {}

 private:
  struct TRead {
    uint32_t offset, size;
    void* dest;
  };
  std::shared_ptr<TImageSim> sim_;
  std::vector<TRead> reads_;
};

class ServeKmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FsOpenFailed is a global flag, so it is cleared around each test to keep one test's failed
    // open from carrying into the next.
    FsOpenFailed = false;
  }
  void TearDown() override {
    // Destroys the TGlobal, and the client with it, while the temporary directory still exists.
    global_.reset();
    FsOpenFailed = false;
  }

  TGlobal& MakeGlobal() {
    TGlobalOptions options;
    options.IniDirectory = dir_.Path();
    options.TickCount = [this] { return tick_; };
    // The factory copies the shared pointer, so every client it makes shares this test's image and
    // counters.
    options.ClientFactory = [sim = sim_] { return std::make_unique<TImageClient>(sim); };
    global_ = std::make_unique<TGlobal>(std::move(options));
    return *global_;
  }

  // Each request a second after the last, so every snapshot is refreshed.
  THttpResponse Serve(const std::string& path) {
    tick_ += 1000;
    THttpResponse response;
    // Preset to another type, so the test sees ServeKml replace it.
    response.ContentType = "text/html";
    ServeKml(*global_, settings_, path, response);
    return response;
  }

  std::shared_ptr<TImageSim> sim_ = std::make_shared<TImageSim>();
  TSettings settings_;
  uint32_t tick_ = 50000;

 private:
  TTempDir dir_;
  std::unique_ptr<TGlobal> global_;
};

TEST_F(ServeKmlTest, EveryKindTakesOneSnapshotFromTheSimulator) {
  // Latitude 45 degrees (offset 0x0560) and one AI slot named TEST1.
  const int64_t latitude = int64_t{5000875} << 32;
  std::memcpy(&sim_->image[0x0560], &latitude, 8);
  // The traffic table starts at 0xF000: slot size 40 at its byte 0, count 1 at byte 4.
  sim_->image[0xF000] = 40;
  sim_->image[0xF004] = 1;
  std::memcpy(&sim_->image[0xF000 + 128 + 22], "TEST1", 5);
  MakeGlobal();

  const char* const paths[] = {"/about.kml", "/ma.kml", "/fa.kml", "/mai.kml", "/ma.kmz"};
  int requests = 0;
  for (const char* path : paths) {
    const THttpResponse r = Serve(path);
    ++requests;
    EXPECT_EQ(r.ResponseNo, 200) << path;
    EXPECT_EQ(r.ResponseText, "OK") << path;
    EXPECT_EQ(r.ContentType, "application/vnd.google-earth.kml+xml") << path;
    EXPECT_TRUE(r.ContentText.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(r.ContentText.ends_with("</kml>\r\n"));
    // One exchange per request, since each Serve comes a second after the last.
    EXPECT_EQ(sim_->exchanges, requests) << path;
  }
  // The connection opened for the first request is kept for all the others.
  EXPECT_EQ(sim_->openCalls, 1);
  EXPECT_NE(Serve("/ma.kml").ContentText.find(",45.00000000,"), std::string::npos);
  EXPECT_NE(Serve("/mai.kml").ContentText.find("<name>TEST1</name>"), std::string::npos);
  EXPECT_NE(Serve("/ma.kmz").ContentText.find("Skyvista: About"), std::string::npos);
}

TEST_F(ServeKmlTest, NoSimulatorGivesDocumentsFromZeros) {
  sim_->opens = false;
  MakeGlobal();
  const std::pair<const char*, TKmlDocument> cases[] = {
      {"/fa.kml", TKmlDocument::FollowAircraft},
      {"/mark-aircraft.kml", TKmlDocument::MarkAircraft},
      {"/mai.kml", TKmlDocument::MarkAiTraffic},
      {"/x.kml", TKmlDocument::About},
  };
  for (const auto& [path, kind] : cases) {
    const THttpResponse r = Serve(path);
    EXPECT_EQ(r.ResponseNo, 200) << path;
    EXPECT_EQ(r.ContentType, "application/vnd.google-earth.kml+xml") << path;
    // Each document must equal one built from a zeroed snapshot.
    EXPECT_EQ(r.ContentText, BuildKmlDocument(kind, TFsData{}, settings_)) << path;
  }
  // No open succeeded, so nothing was exchanged.
  EXPECT_EQ(sim_->exchanges, 0);
}

}  // namespace
