/*
 * Runs a THttpServer on a loopback port chosen by the system, with a TRequestHandler behind it.
 * The tests talk to it through raw blocking sockets, so whole responses can be compared byte for
 * byte. ConnectionThreads lets tests wait until connections are taken or ended. Tests cover
 * parsing and refusals, the answers to each method, handler exceptions, handling one request at a
 * time, peers that vanish or trickle data, Stop while a handler is held, restarts, and the errors
 * Start reports for bad or busy addresses.
 */
#include "http/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kml/IndexPage.h"
#include "kml/RequestHandler.h"
#include "WorkDir.h"

namespace {

const char* const HelpUrl = "https://help.example/skyvista";

// A blocking loopback client. The receive time-out only keeps a broken server
// from hanging the suite; no test relies on it.
class TClient {
 public:
  explicit TClient(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval tv{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TClient() { ::close(fd_); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  bool Connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error return
  // instead of SIGPIPE, which would end the test process.
  void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Half-closes the socket: the server sees end of input while this side can still read the
  // answer.
  void CloseSending() { ::shutdown(fd_, SHUT_WR); }
  // Everything until the server closes (or resets) the connection.
  std::string ReadAll() {
    std::string all;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // 0 is an orderly close; below 0 is a reset or the receive time-out, and either one ends the
      // read.
      if (n <= 0) break;
      all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Polls a condition that another thread makes true; false after ~10 s.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last check after the 10000 sleeps of 1 ms.
  return condition();
}

// Builds the exact bytes the server is expected to send: the status line, Connection: close, the
// content type, the body length, the server name, a blank line and the body.
std::string answer(int code, const std::string& text, const std::string& type, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(code) + " " + text + "\r\nConnection: close\r\nContent-Type: " +
         type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nServer: Skyvista/0.1\r\n\r\n" +
         body;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, which LocalPort then reports.
    server.Start("127.0.0.1", 0);
    ASSERT_TRUE(server.Active());
    port = server.LocalPort();
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    // Some tests stop the server themselves, so it is stopped here only if still active.
    if (server.Active()) server.Stop();
  }

  // One connection per request, read until the server closes it.
  std::string exchange(const std::string& request) {
    TClient client(port);
    EXPECT_TRUE(client.Connected());
    client.Send(request);
    return client.ReadAll();
  }

  TWorkDir dir;
  TSettings settings;
  // Tests may replace this; the handler reaches it through this, so the replacement is what runs.
  std::function<void(const std::string&, THttpResponse&)> kml = [](const std::string& path,
                                                                   THttpResponse& r) {
    r.ContentType = "application/vnd.google-earth.kml+xml";
    r.ContentText = "<kml>" + path + "</kml>";
  };
  TRequestHandler handler{settings, [this](const std::string& p, THttpResponse& r) { kml(p, r); },
                          nullptr, HelpUrl};
  THttpServer server{[this](const THttpRequest& rq, THttpResponse& rs) {
    handler.HttpServerCommandGet(rq, rs);
  }};
  uint16_t port = 0;
  // Built with a fixed base URL rather than the test's port and still matched byte for byte, so
  // the served page does not depend on the listening port.
  const std::string indexPage = IndexPage("http://127.0.0.1:30080/", HelpUrl);
};

TEST_F(HttpServerTest, IndexPageExactBytes) {
  EXPECT_EQ(exchange("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), answer(200, "OK", "text/html", indexPage));
}

TEST_F(HttpServerTest, KmlAnswer) {
  // The path reaches kml lowercased and without its query.
  EXPECT_EQ(exchange("GET /FA.KML?x=1 HTTP/1.1\r\n\r\n"),
            answer(200, "OK", "application/vnd.google-earth.kml+xml", "<kml>/fa.kml</kml>"));
}

TEST_F(HttpServerTest, LowerCaseMethodAndOldVersionAnsweredAsHttp11) {
  // Method case is ignored, and a 1.0 request still gets an HTTP/1.1 status line.
  EXPECT_EQ(exchange("get /ma.kml HTTP/1.0\r\n\r\n"),
            answer(200, "OK", "application/vnd.google-earth.kml+xml", "<kml>/ma.kml</kml>"));
  EXPECT_EQ(handler.RequestCount(), 1);
}

TEST_F(HttpServerTest, RefusedRequestsGetNoAnswerAndDoNotCount) {
  // A request line of over 9000 bytes.
  const std::string longLine = "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n";
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  // 101 header lines.
  for (int i = 0; i < 101; ++i) manyHeaders += "X: y\r\n";
  manyHeaders += "\r\n";
  for (const std::string& request :
       {std::string("PUT /ma.kml HTTP/1.1\r\n"), std::string("GARBAGE\r\n\r\n"), longLine,
        std::string("GET / HTTP/1.1\r\nX: ") + std::string(9000, 'h') + "\r\n\r\n", manyHeaders}) {
    // Each refused request gets its connection closed with no bytes sent.
    EXPECT_EQ(exchange(request), "") << request.substr(0, 30);
  }
  // Refused requests never reach the handler.
  EXPECT_EQ(handler.RequestCount(), 0);
}

TEST_F(HttpServerTest, HeadAndPostAnsweredLikeGet) {
  const std::string expected = answer(200, "OK", "text/html", indexPage);
  // HEAD still gets the full body.
  EXPECT_EQ(exchange("HEAD / HTTP/1.1\r\n\r\n"), expected);
  // The POST body is read by its Content-Length and then ignored.
  EXPECT_EQ(exchange("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1"), expected);
  EXPECT_EQ(handler.RequestCount(), 2);
}

TEST_F(HttpServerTest, PostWithoutLengthAnsweredAfterPeerCloses) {
  TClient client(port);
  // Without Content-Length the body runs to end of input, so the answer comes only after
  // CloseSending.
  client.Send("POST / HTTP/1.1\r\n\r\nbody of unknown length");
  client.CloseSending();
  EXPECT_EQ(client.ReadAll(), answer(200, "OK", "text/html", indexPage));
}

TEST_F(HttpServerTest, KeepAliveRequestGetsClose) {
  TClient client(port);
  client.Send("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
  // ReadAll returns only because the server closes the connection.
  const std::string reply = client.ReadAll();
  EXPECT_EQ(reply, answer(200, "OK", "text/html", indexPage));
}

TEST_F(HttpServerTest, ErrorInServeKmlGives500AndNextRequestIsServed) {
  // The exception message becomes the 500 body, and the content type set before the throw is kept.
  kml = [](const std::string&, THttpResponse& r) {
    r.ContentType = "application/vnd.google-earth.kml+xml";
    throw std::runtime_error("Simulator data missing");
  };
  EXPECT_EQ(exchange("GET /fa.kml HTTP/1.1\r\n\r\n"),
            answer(500, "Internal Server Error", "application/vnd.google-earth.kml+xml",
                   "Simulator data missing"));
  // The failed request still counts, and the server goes on serving.
  EXPECT_EQ(exchange("GET / HTTP/1.1\r\n\r\n"), answer(200, "OK", "text/html", indexPage));
  EXPECT_EQ(handler.RequestCount(), 2);
}

TEST_F(HttpServerTest, PeerVanishingMidRequestEndsQuietly) {
  {
    TClient client(port);
    // Only part of a request line; leaving the block closes the client mid-request.
    client.Send("GET / HTT");
    ASSERT_TRUE(eventually([&] { return server.ConnectionThreads() == 1; }));
  }
  // The connection ends on end of input without an answer or a count.
  EXPECT_TRUE(eventually([&] { return server.ConnectionThreads() == 0; }));
  EXPECT_EQ(handler.RequestCount(), 0);
  EXPECT_EQ(exchange("GET / HTTP/1.1\r\n\r\n"), answer(200, "OK", "text/html", indexPage));
}

TEST_F(HttpServerTest, IdleClientsHeldUntilStop) {
  std::vector<std::unique_ptr<TClient>> clients;
  // 50 connections stay open without sending anything, so Stop must close each one.
  for (std::size_t i = 1; i <= 50; ++i) {
    // One at a time: a burst beyond the backlog of 15 waits for SYN retries.
    clients.push_back(std::make_unique<TClient>(port));
    ASSERT_TRUE(eventually([&] { return server.ConnectionThreads() == i; }));
  }
  server.Stop();
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.ConnectionThreads(), 0u);
  // Each idle client sees its connection closed with no answer.
  for (auto& c : clients) EXPECT_EQ(c->ReadAll(), "");
  // After Stop nothing listens on the port.
  EXPECT_FALSE(TClient(port).Connected());
}

TEST_F(HttpServerTest, TrickledHugePostEndsAtStop) {
  TClient client(port);
  // The announced body can never arrive in full, so only Stop can end this connection.
  client.Send("POST / HTTP/1.1\r\nContent-Length: 100000000000\r\n\r\n");
  for (int i = 0; i < 10; ++i) client.Send(std::string(1000, 'x'));
  ASSERT_TRUE(eventually([&] { return server.ConnectionThreads() == 1; }));
  server.Stop();
  EXPECT_EQ(client.ReadAll(), "");
  EXPECT_EQ(handler.RequestCount(), 0);
}

TEST_F(HttpServerTest, ConcurrentRequestsHandledOneAtATime) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // inside counts handlers running now, most the highest value inside reached, and entered how
  // many have started.
  std::atomic<int> inside{0}, most{0}, entered{0};
  kml = [&](const std::string&, THttpResponse& r) {
    const int now = ++inside;
    most = std::max(most.load(), now);
    // Only the first handler waits; had the second run alongside it, inside would have reached 2
    // and most would record that.
    if (++entered == 1) {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    }
    r.ContentText = "k";
    --inside;
  };
  TClient a(port), b(port);
  a.Send("GET /a.kml HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(eventually([&] { return entered == 1; }));
  b.Send("GET /b.kml HTTP/1.1\r\n\r\n");
  // Both connections are taken, yet the second request has not reached the handler.
  ASSERT_TRUE(eventually([&] { return server.ConnectionThreads() == 2; }));
  EXPECT_EQ(handler.RequestCount(), 1);  // the second waits for RequestLock
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // A "k" right after the blank line shows each client got the handler's body.
  EXPECT_NE(a.ReadAll().find("\r\n\r\nk"), std::string::npos);
  EXPECT_NE(b.ReadAll().find("\r\n\r\nk"), std::string::npos);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(handler.RequestCount(), 2);
}

// Connection threads that answered take further connections themselves.
TEST_F(HttpServerTest, ManyClientsAtOnceAllAnsweredExactly) {
  const std::string expected = answer(200, "OK", "text/html", indexPage);
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  // 8 threads of 25 requests each make 200 requests, and all of them must be counted.
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&] {
      for (int i = 0; i < 25; ++i)
        if (exchange("GET /x HTTP/1.1\r\n\r\n") != expected) ++wrong;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(handler.RequestCount(), 200);
  // Connections end after their answer, so the count falls back to zero.
  EXPECT_TRUE(eventually([&] { return server.ConnectionThreads() == 0; }));
}

// The listener and one idle connection are shut by Stop; a stop that must
// wait for a held handler gives up after 5000 ms and leaves Active on.
TEST_F(HttpServerTest, StopTimesOutWhileHandlerHeldThenSecondStopCompletes) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> entered{false};
  kml = [&](const std::string&, THttpResponse& r) {
    entered = true;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    r.ContentText = "late";
  };
  TClient held(port);
  held.Send("GET /fa.kml HTTP/1.1\r\n\r\n");
  // The handler is now held, so Stop cannot finish that connection's thread.
  ASSERT_TRUE(eventually([&] { return entered.load(); }));

  try {
    // Expected to throw "Terminate Thread Timeout" once the wait runs out.
    server.Stop();
    ADD_FAILURE() << "Stop returned while a handler was held";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Terminate Thread Timeout");
  }
  // The failed Stop leaves the server Active, so a second Stop still has work to do.
  EXPECT_TRUE(server.Active());
  EXPECT_FALSE(TClient(port).Connected());  // the listener is closed all the same

  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // With the handler released, this Stop completes.
  server.Stop();
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(held.ReadAll(), "");  // its connection was closed before the answer
}

TEST_F(HttpServerTest, RestartAfterStop) {
  server.Stop();
  // The same port can be bound again right after Stop.
  server.Start("127.0.0.1", port);
  EXPECT_TRUE(server.Active());
  EXPECT_EQ(exchange("GET / HTTP/1.1\r\n\r\n"), answer(200, "OK", "text/html", indexPage));
}

// Returns the message Start throws, or "started" after stopping a server that did start.
std::string startError(const std::string& ip, int port) {
  THttpServer server([](const THttpRequest&, THttpResponse&) {});
  try {
    server.Start(ip, port);
  } catch (const std::runtime_error& e) {
    // A failed Start must leave the server inactive.
    EXPECT_FALSE(server.Active());
    return e.what();
  }
  server.Stop();
  return "started";
}

TEST(HttpServerStart, AddressAndPortInUse) {
  // Binds a loopback socket to a system-chosen port and listens on it, so that port is busy.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  EXPECT_EQ(startError("127.0.0.1", port), "Could not bind socket. Address and port are already in use.");
  // An empty address gets the same bind error on that port.
  EXPECT_EQ(startError("", port), "Could not bind socket. Address and port are already in use.");
  ::close(fd);
}

TEST(HttpServerStart, SecondServerOnSamePortFails) {
  THttpServer first([](const THttpRequest&, THttpResponse&) {});
  first.Start("127.0.0.1", 0);
  EXPECT_EQ(startError("127.0.0.1", first.LocalPort()),
            "Could not bind socket. Address and port are already in use.");
  first.Stop();
}

TEST(HttpServerStart, InvalidAddresses) {
  // Each of these is refused: an out-of-range part, three or five parts, a host name, a leading
  // space and an IPv6 literal.
  for (const char* ip : {"300.1.1.1", "1.2.3", "localhost", " 127.0.0.1", "::1", "1.2.3.4.5"})
    EXPECT_EQ(startError(ip, 0), std::string(ip) + " is not a valid IP address.");
}

TEST(HttpServerStart, AddressOfNoInterface) {
  // The address is well formed but held by no interface, so bind fails and the system's error
  // number and text are reported.
  EXPECT_EQ(startError("192.0.2.1", 0), "Socket Error # 99\r\nCannot assign requested address.");
}

std::size_t openDescriptors() {
  std::size_t n = 0;
  // Counts the entries of /proc/self/fd; any descriptor the listing itself uses appears in both
  // counts alike, so only the difference matters.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(HttpServerStart, FailedStartLeavesNoSocket) {
  THttpServer first([](const THttpRequest&, THttpResponse&) {});
  first.Start("127.0.0.1", 0);
  const std::size_t before = openDescriptors();
  // Both fail after the socket was opened: at bind.
  startError("192.0.2.1", 0);
  startError("127.0.0.1", first.LocalPort());
  // Each failed Start has closed the socket it opened.
  EXPECT_EQ(openDescriptors(), before);
  first.Stop();
}

}  // namespace
