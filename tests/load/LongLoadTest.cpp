// The heavy load tests (CTest label "long"): a thousand idle connections, and
// a hundred thousand requests from wrk against the program in a child process.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LoadImage.h"
#include "ProcStats.h"
#include "ServedProgram.h"
#include "TestSupport.h"

extern char** environ;

namespace {

constexpr std::size_t IdleConnections = 1000;

TEST(LongLoad, ThousandIdleConnectionsThenStopAndRestart) {
  if (RaiseFdLimit() < 2100) GTEST_SKIP() << "needs about 2100 descriptors (ulimit -n)";
  TTempDir images;
  LoadImage().Save(images / "image.bin");
  TServedProgram program(LoadIni(images / "image.bin"));
  program.Start();
  const uint16_t port = program.Port();
  const auto expected = HttpGet(port, "/fa.kml");
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(expected->rfind("HTTP/1.1 200 OK\r\n", 0), 0u);

  std::vector<int> idle;
  for (std::size_t i = 0; i < IdleConnections; ++i) {
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.push_back(fd);
    // Keep within the listen queue of 15: let the server take them up.
    ASSERT_TRUE(WaitFor([&] { return program.server->ConnectionThreads() + 8 >= idle.size(); }));
  }
  ASSERT_TRUE(WaitFor([&] { return program.server->ConnectionThreads() == IdleConnections; }));

  // One more client is served beside the thousand that hold their threads.
  EXPECT_EQ(HttpGet(port, "/fa.kml"), expected);

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(program.server->Stop());
  const double stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_FALSE(program.server->Active());
  EXPECT_EQ(program.server->ConnectionThreads(), 0u);
  std::printf("Stop with %zu idle connections took %.1f ms\n", IdleConnections, stopMs);

  // Every idle peer sees the end of its connection, and no answer.
  std::size_t ended = 0;
  for (int fd : idle) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    if (::recv(fd, &byte, 1, 0) == 0) ++ended;
    ::close(fd);
  }
  EXPECT_EQ(ended, IdleConnections);

  EXPECT_NO_THROW(program.Start(port));
  EXPECT_EQ(program.Port(), port);
  EXPECT_EQ(HttpGet(port, "/fa.kml"), expected);
}

// ---------------------------------------------------------------------------

class TChild {
 public:
  explicit TChild(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start " + argv[0]);
    }
    out_ = ::fdopen(out[0], "r");
  }
  ~TChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  std::string ReadLine() {
    char line[256];
    return std::fgets(line, sizeof line, out_) ? std::string(line) : std::string();
  }
  std::string ReadAll() {
    std::string all;
    for (std::string line; !(line = ReadLine()).empty();) all += line;
    return all;
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

struct TWrkResult {
  long requests = -1;
  long socketErrors = 0;
  long non2xx = 0;
  std::string output;
};

// wrk with cycle.lua; interrupted (which makes it report at once) when both
// of its threads have had their answers.
TWrkResult RunWrk(uint16_t port, int connections, long answersPerThread) {
  TChild wrk({"/usr/bin/env", "wrk", "-t2", "-c" + std::to_string(connections), "-d120s", "-s",
              std::string(SKYVISTA_LOAD_DIR) + "/cycle.lua", "http://127.0.0.1:" + std::to_string(port) + "/",
              "--", std::to_string(answersPerThread)});
  TWrkResult r;
  int finished = 0;
  for (std::string line; finished < 2 && !(line = wrk.ReadLine()).empty();) {
    r.output += line;
    if (line == "budget reached\n") ++finished;
  }
  ::kill(wrk.Pid(), SIGINT);
  r.output += wrk.ReadAll();
  wrk.Wait();
  std::smatch m;
  if (std::regex_search(r.output, m, std::regex(R"((\d+) requests in)"))) r.requests = std::stol(m[1]);
  if (std::regex_search(r.output, m, std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))")))
    r.socketErrors = std::stol(m[1]) + std::stol(m[2]) + std::stol(m[3]) + std::stol(m[4]);
  if (std::regex_search(r.output, m, std::regex(R"(Non-2xx or 3xx responses: (\d+))"))) r.non2xx = std::stol(m[1]);
  return r;
}

TEST(LongLoad, HundredThousandRequestsFromWrk) {
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) GTEST_SKIP() << "wrk is not installed";
  constexpr int Connections = 50;
  constexpr long PerThread = 50000;  // wrk -t2: 100,000 answers

  TTempDir images;
  LoadImage().Save(images / "image.bin");
  TChild server({"/proc/self/exe", "--serve", images / "image.bin"});
  const std::string first = server.ReadLine();
  ASSERT_EQ(first.rfind("port ", 0), 0u) << first;
  const auto port = static_cast<uint16_t>(std::stoi(first.substr(5)));

  const std::vector<std::string> paths = {"/", "/fa.kml", "/ma.kml", "/mai.kml", "/about.kml"};
  std::map<std::string, std::string> expected;
  for (const auto& p : paths) {
    const auto answer = HttpGet(port, p);
    ASSERT_TRUE(answer && answer->rfind("HTTP/1.1 200 OK\r\n", 0) == 0) << p;
    expected[p] = *answer;
  }
  long sent = static_cast<long>(paths.size());

  // Warm up (threads, allocator arenas) before taking the first measure.
  const TWrkResult warm = RunWrk(port, Connections, 2000);
  ASSERT_GT(warm.requests, 0) << warm.output;
  EXPECT_EQ(warm.socketErrors + warm.non2xx, 0) << warm.output;
  const long rssBefore = ResidentKiB(server.Pid());

  // A client beside wrk checks every answer's bytes against its path.
  std::atomic<bool> stop{false};
  std::atomic<long> checked{0}, wrong{0}, failed{0};
  std::thread verifier([&] {
    for (std::size_t i = 0; !stop; ++i) {
      const std::string& p = paths[i % paths.size()];
      const auto answer = HttpGet(port, p);
      if (!answer)
        ++failed;
      else if (*answer != expected[p])
        ++wrong;
      else
        ++checked;
    }
  });
  const TWrkResult run = RunWrk(port, Connections, PerThread);
  stop = true;
  verifier.join();
  const long rssAfter = ResidentKiB(server.Pid());

  ::kill(server.Pid(), SIGTERM);
  const std::string rest = server.ReadAll();
  const int status = server.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rest;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(rest, m, std::regex(R"(served (\d+))"))) << rest;
  const long served = std::stol(m[1]);

  std::printf("wrk: %ld answers; verifier: %ld checked; server: %ld served; RSS %ld -> %ld KiB\n",
              run.requests, checked.load(), served, rssBefore, rssAfter);
  EXPECT_GE(run.requests, 2 * PerThread) << run.output;
  EXPECT_EQ(run.socketErrors, 0) << run.output;
  EXPECT_EQ(run.non2xx, 0) << run.output;
  EXPECT_GT(checked.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  // Every answer wrk and the verifier got was counted by the server; beyond
  // those only the requests wrk had in flight when it stopped (at most one
  // per connection and run) may have been handled.
  const long answered = sent + warm.requests + run.requests + checked.load();
  EXPECT_GE(served, answered);
  EXPECT_LE(served, answered + 2 * Connections);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)rssBefore;  // a sanitizer's quarantine and shadow memory grow by design
#else
  EXPECT_LE(rssAfter - rssBefore, 4 * 1024) << "KiB";
#endif
}

}  // namespace

// The serving path of the program in a process of its own, so that its
// resident memory can be watched: `--serve IMAGE_PATH` serves the image:PATH
// source on 127.0.0.1 and a free port, prints "port N", and on SIGTERM stops
// and prints "served N" (the request count).
static int Serve(const char* imagePath) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    TServedProgram program(LoadIni(imagePath), false);
    program.Start();
    std::printf("port %u\n", program.Port());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    program.server->Stop();
    std::printf("served %d\n", program.handler->RequestCount());
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve") return Serve(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
