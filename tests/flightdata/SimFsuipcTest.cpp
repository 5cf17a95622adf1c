/*
 * Tests TSimFsuipc, an IFsuipcClient that queues reads and, on Process, asks an ISimSource to fill
 * a whole offset space before copying each queued range into its destination. The fake source
 * writes a known byte pattern, so every copied byte can be checked against Pattern. Result codes
 * are checked as the numbers each case expects: wrong version, already open, not open, empty
 * batch, failed exchange, out-of-range read and full batch. MakeSimulatedFsuipc picks a source by
 * name: none, an unknown name acting as none, the demo source, or an image file that is read again
 * on every exchange.
 */
#include "flightdata/SimFsuipc.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GlobalFixture.h"

namespace {

// A source whose answer the test decides; the space holds a byte pattern.
class TFakeSource : public ISimSource {
 public:
  explicit TFakeSource(bool* answers) : answers_(answers) {}
  bool Present() override { return true; }
  // Writes the pattern into every byte on each call, even when it then reports failure, so a test
  // can see that nothing is copied out after a failed exchange.
  bool Fill(TOffsetSpace& space) override {
    for (size_t i = 0; i < space.size(); ++i) space[i] = static_cast<uint8_t>(i * 7 + 1);
    return *answers_;
  }

 private:
  bool* answers_;
};

// Must stay the same formula as Fill; e.g. offset 0x0580 = 1408 gives 1408*7+1 = 9857, and 9857
// mod 256 = 129.
uint8_t Pattern(size_t i) { return static_cast<uint8_t>(i * 7 + 1); }

class SimFsuipcTest : public ::testing::Test {
 protected:
  bool answers = true;
  // The source keeps a pointer to answers, so setting answers in a test changes what the next
  // Process sees.
  TSimFsuipc sim{std::make_unique<TFakeSource>(&answers)};
  uint32_t code = 0;
};

TEST_F(SimFsuipcTest, OpenCodes) {
  // Version 7 is refused with 8, while version 0 is accepted just like SimFsVersion.
  EXPECT_FALSE(sim.Open(7, code));
  EXPECT_EQ(code, 8u);
  EXPECT_TRUE(sim.Open(SimFsVersion, code));
  EXPECT_EQ(code, 0u);
  // A second Open while already open fails with 1; after Close the same object opens again.
  EXPECT_FALSE(sim.Open(0, code));
  EXPECT_EQ(code, 1u);
  sim.Close();
  sim.Close();  // closing twice does nothing
  EXPECT_TRUE(sim.Open(0, code));
}

TEST_F(SimFsuipcTest, NotOpenAndNothingQueued) {
  uint8_t b = 0;
  EXPECT_FALSE(sim.Read(0, 1, &b, code));
  EXPECT_EQ(code, 9u);
  // Process while not open gives the same code as Read while not open.
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 9u);
  ASSERT_TRUE(sim.Open(0, code));
  // Opened but with no queued read, Process fails with 10 rather than succeeding with nothing to
  // do.
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 10u);
}

TEST_F(SimFsuipcTest, ProcessCopiesEachReadAndEmptiesTheBatch) {
  ASSERT_TRUE(sim.Open(0, code));
  std::array<uint8_t, 4> a{}, b{};
  ASSERT_TRUE(sim.Read(0x0580, 4, a.data(), code));
  // 0xFFFC + 4 = 0x10000 is exactly the end of the 65536-byte space, so this is the highest range
  // accepted.
  ASSERT_TRUE(sim.Read(0xFFFC, 4, b.data(), code));  // the last four bytes
  ASSERT_TRUE(sim.Process(code));
  EXPECT_EQ(code, 0u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a[i], Pattern(0x0580 + i));
    EXPECT_EQ(b[i], Pattern(0xFFFC + i));
  }
  // A successful Process empties the batch, so the next one has nothing queued.
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 10u);
}

TEST_F(SimFsuipcTest, FailedExchangeWritesNothingAndEmptiesTheBatch) {
  ASSERT_TRUE(sim.Open(0, code));
  std::array<uint8_t, 8> dest;
  dest.fill(0xEE);
  ASSERT_TRUE(sim.Read(0x0560, 8, dest.data(), code));
  answers = false;
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 11u);
  for (uint8_t v : dest) EXPECT_EQ(v, 0xEE);
  // The failed exchange also dropped its reads, so they are not retried by the next Process.
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 10u);
}

TEST_F(SimFsuipcTest, ReadPastTheOffsetSpaceIsRefused) {
  ASSERT_TRUE(sim.Open(0, code));
  std::array<uint8_t, 16> dest;
  dest.fill(0xEE);
  // 0xFFFF + 2 = 0x10001 runs one byte past the end.
  EXPECT_FALSE(sim.Read(0xFFFF, 2, dest.data(), code));
  EXPECT_EQ(code, 13u);
  // The 32-bit sum 0xFFFFFFFF + 2 is 1, yet the read must still be refused.
  EXPECT_FALSE(sim.Read(0xFFFFFFFF, 2, dest.data(), code));  // would wrap in 32 bits
  EXPECT_EQ(code, 13u);
  // Here the size alone exceeds the space.
  EXPECT_FALSE(sim.Read(0, 0xFFFFFFFF, dest.data(), code));
  EXPECT_EQ(code, 13u);
  // Nothing was queued, so nothing is written.
  EXPECT_FALSE(sim.Process(code));
  EXPECT_EQ(code, 10u);
  for (uint8_t v : dest) EXPECT_EQ(v, 0xEE);
}

TEST_F(SimFsuipcTest, BatchHoldsAtMost32512Bytes) {
  ASSERT_TRUE(sim.Open(0, code));
  // Sized so that this read, its overhead, one 4-byte read and its overhead add up to exactly
  // FsuipcBatchCapacity: big + overhead + 4 + overhead = capacity.
  std::vector<uint8_t> big(FsuipcBatchCapacity - 2 * FsuipcReadOverhead - 4);
  std::array<uint8_t, 8> small;
  small.fill(0xEE);
  ASSERT_TRUE(sim.Read(0, static_cast<uint32_t>(big.size()), big.data(), code));
  ASSERT_TRUE(sim.Read(0x100, 4, small.data(), code));  // exactly full now
  // Even a zero-byte read is refused once the batch is full, since its overhead alone no longer
  // fits.
  EXPECT_FALSE(sim.Read(0x200, 0, small.data() + 4, code));
  EXPECT_EQ(code, 15u);
  EXPECT_FALSE(sim.Read(0x200, 1, small.data() + 4, code));
  EXPECT_EQ(code, 15u);
  // The reads queued before the refusals still run.
  ASSERT_TRUE(sim.Process(code));
  EXPECT_EQ(small[0], Pattern(0x100));
  EXPECT_EQ(small[4], 0xEE);  // the refused read was never performed
  // The batch is empty again and takes a full load.
  EXPECT_TRUE(sim.Read(0, static_cast<uint32_t>(big.size()), big.data(), code));
}

TEST(SimSources, NoneHasNoSimulator) {
  // "none" has no simulator, so Open fails with 2.
  auto sim = MakeSimulatedFsuipc("none", {});
  uint32_t code = 0;
  EXPECT_FALSE(sim->Open(0, code));
  EXPECT_EQ(code, 2u);
}

TEST(SimSources, UnknownValueIsLoggedOnceAndActsAsNone) {
  std::vector<std::string> lines;
  auto sim = MakeSimulatedFsuipc("fs2020", [&](const std::string& l) { lines.push_back(l); });
  uint32_t code = 0;
  EXPECT_FALSE(sim->Open(0, code));
  EXPECT_EQ(code, 2u);
  ASSERT_EQ(lines.size(), 1u);
  // The single logged line names the rejected value.
  EXPECT_NE(lines[0].find("fs2020"), std::string::npos);
}

TEST(SimSources, DemoIsTheDefault) {
  // An empty name selects the demo source too.
  for (const char* name : {"demo", ""}) {
    std::vector<std::string> lines;
    auto sim = MakeSimulatedFsuipc(name, [&](const std::string& l) { lines.push_back(l); },
                                   [] { return 30.0; });
    uint32_t code = 0;
    ASSERT_TRUE(sim->Open(0, code)) << name;
    uint16_t slotSize = 0;
    ASSERT_TRUE(sim->Read(0xF000, 2, &slotSize, code));
    ASSERT_TRUE(sim->Process(code));
    // The test checks only that the demo source gives 40 as a 16-bit value at 0xF000 and that
    // nothing was logged.
    EXPECT_EQ(slotSize, 40);
    EXPECT_TRUE(lines.empty());
  }
}

class OffsetImageTest : public ::testing::Test {
 protected:
  void WriteImage(size_t size, uint8_t fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, static_cast<char>(fill));
  }
  // "image:" followed by a path selects a source that reads the offset space from that file.
  std::unique_ptr<IFsuipcClient> Sim() { return MakeSimulatedFsuipc("image:" + path, {}); }

  TTempDir dir;
  // dir is declared above path, so the temporary directory exists before path is built from it.
  std::string path = dir / "offsets.bin";
  uint32_t code = 0;
};

TEST_F(OffsetImageTest, OpenNeedsAFileOfExactly65536Bytes) {
  // No file exists yet.
  EXPECT_FALSE(Sim()->Open(0, code));  // missing
  EXPECT_EQ(code, 2u);
  for (size_t size : {size_t{0}, size_t{65535}, size_t{65537}}) {
    WriteImage(size, 1);
    EXPECT_FALSE(Sim()->Open(0, code)) << size;
    EXPECT_EQ(code, 2u) << size;
  }
  std::filesystem::create_directory(dir / "adir");
  // A directory at the path is refused in the same way as a missing file.
  EXPECT_FALSE(MakeSimulatedFsuipc("image:" + (dir / "adir"), {})->Open(0, code));
  EXPECT_EQ(code, 2u);
  WriteImage(65536, 1);
  EXPECT_TRUE(Sim()->Open(0, code));
}

TEST_F(OffsetImageTest, EveryExchangeReadsTheFileAnew) {
  WriteImage(65536, 0x11);
  auto sim = Sim();
  ASSERT_TRUE(sim->Open(0, code));
  uint8_t b = 0;
  // 0xFFFF is the last byte, so the whole file is mapped onto the space.
  sim->Read(0xFFFF, 1, &b, code);
  ASSERT_TRUE(sim->Process(code));
  EXPECT_EQ(b, 0x11);
  // Rewriting the file between exchanges changes what the next Process copies, so the contents are
  // not kept from Open.
  WriteImage(65536, 0x22);
  sim->Read(0xFFFF, 1, &b, code);
  ASSERT_TRUE(sim->Process(code));
  EXPECT_EQ(b, 0x22);
}

TEST_F(OffsetImageTest, UnreadableOrResizedFileFailsTheExchange) {
  WriteImage(65536, 0x11);
  auto sim = Sim();
  ASSERT_TRUE(sim->Open(0, code));
  // A file of the wrong size after Open fails the exchange with 11, not the 2 of Open, and the
  // destination byte stays 0xEE.
  for (size_t size : {size_t{100}, size_t{65537}, size_t{0}}) {
    WriteImage(size, 0x33);
    uint8_t b = 0xEE;
    sim->Read(0, 1, &b, code);
    EXPECT_FALSE(sim->Process(code)) << size;
    EXPECT_EQ(code, 11u) << size;
    EXPECT_EQ(b, 0xEE) << size;
  }
  // A removed file fails the exchange in the same way.
  std::filesystem::remove(path);
  uint8_t b = 0xEE;
  sim->Read(0, 1, &b, code);
  EXPECT_FALSE(sim->Process(code));
  EXPECT_EQ(code, 11u);
  EXPECT_EQ(b, 0xEE);
}

}  // namespace
