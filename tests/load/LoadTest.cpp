// Hostile peers, Stop and control changes under traffic, and the faults of
// the files around the program: through all of them the program keeps
// serving and leaks nothing.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LoadImage.h"
#include "ProcStats.h"
#include "ServedProgram.h"
#include "TestSupport.h"

namespace {

bool IsOk(const std::optional<std::string>& answer) {
  return answer && answer->rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadImage().Save(images_ / "image.bin");
    program_ = std::make_unique<TServedProgram>(LoadIni(images_ / "image.bin"));
  }
  TTempDir images_;
  std::unique_ptr<TServedProgram> program_;
};

void ResetOnClose(int fd) {
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

TEST_F(LoadTest, HostilePeersLeaveTheServerServingAndNothingHeld) {
  // One serving cycle first: runtimes (a sanitizer's, say) may add a thread
  // of their own at the first thread the process starts.
  program_->Start();
  const uint16_t port = program_->Port();
  ASSERT_TRUE(IsOk(HttpGet(port, "/")));
  program_->server->Stop();
  const std::size_t threadsBefore = ThreadCount();
  program_->Start(port);
  const auto ai = HttpGet(port, "/mai.kml");  // the largest answer, about 64 KB
  const auto follow = HttpGet(port, "/fa.kml");
  ASSERT_TRUE(IsOk(ai) && IsOk(follow));
  // Serving: the listener and the I/O context's own descriptors.
  const std::size_t fdsServing = OpenFdCount();
  ASSERT_GT(ai->size(), 32u * 1024);
  const std::string request = GetRequest("/mai.kml");

  // Slow readers: a small receive buffer, and nothing read for now.
  std::vector<int> slow;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 2048;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(SendAll(fd, request));
    slow.push_back(fd);
  }

  for (int round = 0; round < 20; ++round) {
    // Reset in the middle of the request line.
    int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, request.substr(0, 9));
    ResetOnClose(fd);
    // Half a request, then gone.
    fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, request.substr(0, request.size() / 2));
    ::close(fd);
    // A whole request, reset before the answer is read.
    fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, request);
    ResetOnClose(fd);
    // Connected and gone without a byte.
    fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Others are served all along, while the slow readers still hold theirs.
    EXPECT_EQ(HttpGet(port, "/fa.kml"), follow) << "round " << round;
  }

  // The slow readers get every byte, a little at a time.
  for (int fd : slow) {
    std::string got;
    char chunk[1024];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
      got.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(got, *ai);
    ::close(fd);
  }

  EXPECT_TRUE(WaitFor([&] { return program_->server->ConnectionThreads() == 0; }));
  EXPECT_TRUE(WaitFor([&] { return OpenFdCount() == fdsServing; }))
      << OpenFdCount() << " open, " << fdsServing << " before the peers";
  EXPECT_EQ(HttpGet(port, "/fa.kml"), follow);
  EXPECT_NO_THROW(program_->server->Stop());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_EQ(OpenFdCount(), fdsServing - 1);  // the listener closed
}

// Clients hammer /fa.kml while another thread flips the window's controls
// between two view settings and the main thread stops and starts the server.
// Every whole answer is one of the two documents; one cut short by a Stop is
// a beginning of one of them.
TEST_F(LoadTest, StopAndControlChangesUnderTrafficNeverTearADocument) {
  TControlValues a = program_->handler->Controls();
  a.AltMode = 2;
  a.AltAgl = 1;
  a.Tilt = 60;
  TControlValues b = a;
  b.AltAgl = 7;
  b.Tilt = 20;

  program_->Start();
  const uint16_t port = program_->Port();
  a.PortText = b.PortText = std::to_string(port);
  program_->handler->SetControls(a);
  const auto docA = HttpGet(port, "/fa.kml");
  program_->handler->SetControls(b);
  const auto docB = HttpGet(port, "/fa.kml");
  ASSERT_TRUE(IsOk(docA) && IsOk(docB));
  ASSERT_NE(*docA, *docB);

  std::atomic<bool> stop{false};
  std::atomic<long> sawA{0}, sawB{0}, cut{0}, torn{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&] {
      while (!stop) {
        const auto answer = HttpGet(port, "/fa.kml");
        if (!answer || answer->empty()) continue;  // refused or dropped while stopped
        if (*answer == *docA)
          ++sawA;
        else if (*answer == *docB)
          ++sawB;
        else if (docA->starts_with(*answer) || docB->starts_with(*answer))
          ++cut;
        else
          ++torn;
      }
    });
  std::thread controls([&] {
    for (long i = 0; !stop; ++i) program_->handler->SetControls(i % 2 ? a : b);
  });

  for (int cycle = 0; cycle < 25; ++cycle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NO_THROW(program_->server->Stop()) << "cycle " << cycle;
    EXPECT_FALSE(program_->server->Active());
    EXPECT_NO_THROW(program_->server->Start("127.0.0.1", port)) << "cycle " << cycle;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  for (auto& t : clients) t.join();
  controls.join();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(sawA.load(), 0);
  EXPECT_GT(sawB.load(), 0);
  std::printf("answers: %ld A, %ld B, %ld cut by Stop\n", sawA.load(), sawB.load(), cut.load());
  EXPECT_NO_THROW(program_->server->Stop());
}

// The settings file cannot be written: SaveSettings reports it, and serving
// goes on. (Root writes read-only files, so a directory stands in the way.)
TEST_F(LoadTest, UnwritableSettingsFileThrowsAndServingGoesOn) {
  program_->Start();
  const auto before = HttpGet(program_->Port(), "/fa.kml");
  ASSERT_TRUE(IsOk(before));
  const std::string ini = program_->dir / "Skyvista.ini";

  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  EXPECT_THROW(program_->global->SaveSettings(), std::runtime_error);
  EXPECT_EQ(HttpGet(program_->Port(), "/fa.kml"), before);
  std::filesystem::remove(ini);

  if (::geteuid() != 0) {
    WriteFileBytes(ini, "[Setup]\r\n");
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
    EXPECT_THROW(program_->global->SaveSettings(), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(ini), "[Setup]\r\n");
    EXPECT_EQ(HttpGet(program_->Port(), "/fa.kml"), before);
    std::filesystem::permissions(ini, std::filesystem::perms::owner_all);
  }
  EXPECT_NO_THROW(program_->global->SaveSettings());
  EXPECT_NE(ReadFileBytes(ini).find("[Last]"), std::string::npos);
}

// With no simulator the first KML request logs the failed connection: with
// the log's directory gone, or the log locked by another open file, the line
// is lost and the request is answered all the same.
TEST(LoadFaults, LogDirectoryRemovedLosesLinesAndServingGoesOn) {
  TServedProgram program("[Setup]\r\nSimulator=none\r\nDebug=@DIR@/logs/skyvista.log\r\n");
  const std::string logs = program.dir / "logs";
  std::filesystem::create_directory(logs);
  program.global->WriteLog("start");
  program.Start();
  std::filesystem::remove_all(logs);

  const auto answer = HttpGet(program.Port(), "/ma.kml");
  EXPECT_TRUE(IsOk(answer));
  EXPECT_NE(answer->find("<coordinates>0.00000000,0.00000000,0.00000000</coordinates>"), std::string::npos);
  EXPECT_NO_THROW(program.global->WriteLog("lost"));
  EXPECT_FALSE(std::filesystem::exists(logs));
  EXPECT_TRUE(IsOk(HttpGet(program.Port(), "/")));

  std::filesystem::create_directory(logs);
  program.global->WriteLog("back");
  EXPECT_NE(ReadFileBytes(logs + "/skyvista.log").find(": back\r\n"), std::string::npos);
}

TEST(LoadFaults, LockedLogFileLosesLinesWithoutBlockingRequests) {
  TServedProgram program("[Setup]\r\nSimulator=none\r\nDebug=@DIR@/skyvista.log\r\n");
  const std::string log = program.dir / "skyvista.log";
  const int holder = ::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::string held = ReadFileBytes(log);
  program.Start();

  EXPECT_TRUE(IsOk(HttpGet(program.Port(), "/fa.kml")));  // logs the failed connection
  EXPECT_TRUE(IsOk(HttpGet(program.Port(), "/fa.kml")));
  EXPECT_EQ(ReadFileBytes(log), held);

  ::flock(holder, LOCK_UN);
  ::close(holder);
  program.global->WriteLog("after");
  EXPECT_NE(ReadFileBytes(log).find(": after\r\n"), std::string::npos);
}

// The image vanishes, comes back the wrong size, then whole with new values:
// every answer is a whole document, with the last good values until the image
// is good again.
TEST_F(LoadTest, OffsetImageDeletedAndRestoredKeepsServing) {
  program_->Start();
  const uint16_t port = program_->Port();
  const auto first = HttpGet(port, "/fa.kml");
  ASSERT_TRUE(IsOk(first));
  const std::string image = images_ / "image.bin";

  std::filesystem::remove(image);
  program_->AdvanceTicks(600);
  EXPECT_EQ(HttpGet(port, "/fa.kml"), first);
  WriteFileBytes(image, std::string(1000, 'x'));
  program_->AdvanceTicks(600);
  EXPECT_EQ(HttpGet(port, "/fa.kml"), first);

  LoadImage(0x40000000).Save(image);
  program_->AdvanceTicks(600);
  const auto turned = HttpGet(port, "/fa.kml");
  ASSERT_TRUE(IsOk(turned));
  EXPECT_NE(turned, first);
  EXPECT_NE(turned->find("<heading>90.00000000</heading>"), std::string::npos);
}

}  // namespace
