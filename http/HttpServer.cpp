#include "http/HttpServer.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/RequestReader.h"
#include "http/ResponseWriter.h"

namespace {

constexpr int ListenQueue = 15;
constexpr auto TerminateCheck = std::chrono::milliseconds(250);
constexpr int TerminateChecks = 20;  // 20 x 250 ms = TerminateWaitTime 5000 ms
// A connection thread that has answered waits in accept for the next
// connection, up to this many at a time. Under load the queue of 15 would
// overflow if every connection had to wait for a new thread, or for the
// listening thread to be scheduled and hand it over.
constexpr std::size_t MaxIdleThreads = 128;

std::string socketErrorMessage(const std::error_code& ec) {
  if (ec.value() == EADDRINUSE) return "Could not bind socket. Address and port are already in use.";
  return "Socket Error # " + std::to_string(ec.value()) + "\r\n" + std::strerror(ec.value()) + ".";
}

}  // namespace

struct THttpServer::Impl {
  using tcp = asio::ip::tcp;

  // One connection thread. `fd` is set while it serves a connection (busy)
  // and cleared by the thread itself, under `mutex`, so Stop only ever shuts
  // a descriptor that is still open. Connections use plain blocking
  // descriptors: registering each with Asio's reactor would cost two system
  // calls per request for nothing.
  struct Worker {
    std::thread thread;
    int fd = -1;
    bool busy = false;
    bool finished = false;
  };

  explicit Impl(THttpHandler h) : handler(std::move(h)) {}

  void start(const std::string& ip, int port);
  void stop();
  void listen();
  void work(Worker* w);
  void serve(int fd);
  bool takeConnection(Worker* w, std::unique_lock<std::mutex>& lock);
  void release(Worker* w);  // under mutex
  void reapFinished();  // under mutex

  THttpHandler handler;
  std::string serverSoftware;
  asio::io_context io;
  std::optional<tcp::acceptor> acceptor;  // closed by stop, once no thread can be in accept
  int listenFd = -1;
  std::thread listener;
  std::atomic<bool> active{false};
  std::atomic<bool> closing{false};  // accepting is over
  uint16_t localPort = 0;

  mutable std::mutex mutex;
  std::condition_variable threadEnded;
  std::condition_variable idleChanged;  // idleCount reached 0, or closing
  std::list<Worker> workers;
  std::size_t busyCount = 0;
  std::size_t idleCount = 0;  // connection threads waiting in accept
  bool stopping = false;      // connection threads end instead of waiting for more
};

void THttpServer::Impl::start(const std::string& ip, int port) {
  asio::error_code ec;
  const auto address = ip.empty() ? asio::ip::address_v4::any() : asio::ip::make_address_v4(ip, ec);
  if (ec) throw std::runtime_error(ip + " is not a valid IP address.");

  tcp::acceptor a(io);
  a.open(tcp::v4(), ec);
  // Linux refuses to rebind a port whose closed connections still linger in
  // TIME_WAIT; SO_REUSEADDR lifts only that, so a Stop can be followed by a
  // Start while a second listener on the same address and port still fails.
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind({address, static_cast<uint16_t>(port)}, ec);
  if (!ec) a.listen(ListenQueue, ec);
  if (!ec) localPort = a.local_endpoint(ec).port();
  if (ec) throw std::runtime_error(socketErrorMessage(ec));  // `a` closes on the way out

  {
    std::lock_guard lock(mutex);
    stopping = false;
  }
  listenFd = a.native_handle();
  acceptor.emplace(std::move(a));
  closing = false;
  listener = std::thread(&Impl::listen, this);
  active = true;
}

void THttpServer::Impl::listen() {
  while (!closing) {
    {
      // Idle connection threads take new connections themselves; this thread
      // accepts only when none waits, so a busy server does not start a
      // thread per connection.
      std::unique_lock lock(mutex);
      idleChanged.wait(lock, [this] { return idleCount == 0 || closing; });
    }
    if (closing) break;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);  // Stop's shutdown ends it
    if (closing) {
      if (fd >= 0) ::close(fd);
      break;
    }
    if (fd < 0) {
      // Out of descriptors or an aborted handshake: keep listening.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    std::lock_guard lock(mutex);
    reapFinished();
    Worker& w = workers.emplace_back();
    w.fd = fd;
    w.busy = true;
    ++busyCount;
    w.thread = std::thread(&Impl::work, this, &w);
  }
}

void THttpServer::Impl::reapFinished() {
  for (auto it = workers.begin(); it != workers.end();) {
    if (it->finished) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

void THttpServer::Impl::work(Worker* w) {
  std::unique_lock lock(mutex, std::defer_lock);
  do {
    try {
      serve(w->fd);
    } catch (...) {
      // Whatever went wrong, this connection is over; the server goes on.
    }
    lock.lock();
    release(w);
  } while (takeConnection(w, lock));
  w->finished = true;
  threadEnded.notify_all();
}

void THttpServer::Impl::release(Worker* w) {
  ::close(w->fd);
  w->fd = -1;
  w->busy = false;
  if (--busyCount == 0 || stopping) threadEnded.notify_all();
}

// Waits in accept for another connection; false when this thread is to end.
// Called with `lock` held; returns true with it released, false with it held.
bool THttpServer::Impl::takeConnection(Worker* w, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping || closing || idleCount >= MaxIdleThreads) return false;
    ++idleCount;
    lock.unlock();
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    const int error = errno;
    lock.lock();
    if (--idleCount == 0) idleChanged.notify_one();
    if (fd >= 0 && (stopping || closing)) {
      ::close(fd);  // accepted as Stop began: it would be missed by the shutdown
      return false;
    }
    if (fd >= 0) {
      w->fd = fd;
      w->busy = true;
      ++busyCount;
      lock.unlock();
      return true;
    }
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lock.lock();
    }
  }
}

namespace {

// Sends everything or gives up quietly: a peer that went away is not reported.
void sendAll(int fd, const std::string& head, const std::string& body) {
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(body.data()), body.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  while (message.msg_iovlen > 0) {
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    while (message.msg_iovlen > 0 && static_cast<std::size_t>(n) >= message.msg_iov->iov_len) {
      n -= static_cast<ssize_t>(message.msg_iov->iov_len);
      ++message.msg_iov;
      --message.msg_iovlen;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + n;
      message.msg_iov->iov_len -= static_cast<std::size_t>(n);
    }
  }
}

}  // namespace

void THttpServer::Impl::serve(int fd) {
  TRequestReader reader;
  std::array<char, 4096> buffer;
  TRequestReader::TResult result = TRequestReader::TResult::Incomplete;
  while (result == TRequestReader::TResult::Incomplete) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // the peer vanished or Stop shut the connection
    result = n == 0 ? reader.EndOfInput() : reader.Feed(buffer.data(), static_cast<std::size_t>(n));
  }
  if (result == TRequestReader::TResult::Bad) return;

  THttpResponse response;
  try {
    handler(reader.Request(), response);
  } catch (const std::exception& e) {
    SetInternalError(response, e.what());
  }
  sendAll(fd, ResponseHead(response, serverSoftware), response.ContentText);
}

void THttpServer::Impl::stop() {
  if (listener.joinable()) {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    idleChanged.notify_all();
    // Wakes every thread blocked in accept on it, the listening thread first.
    ::shutdown(listenFd, SHUT_RDWR);
    listener.join();
  }
  std::unique_lock lock(mutex);
  stopping = true;
  for (Worker& w : workers)
    if (w.busy && w.fd >= 0) ::shutdown(w.fd, SHUT_RDWR);  // ends a blocked read
  for (int i = 0; i < TerminateChecks && busyCount > 0; ++i)
    threadEnded.wait_for(lock, TerminateCheck, [this] { return busyCount == 0; });
  // Threads that are not serving are ending now; join them outside the lock.
  std::vector<Worker*> ending;
  for (Worker& w : workers)
    if (!w.busy) ending.push_back(&w);
  const bool remaining = busyCount > 0;
  lock.unlock();
  for (Worker* w : ending) w->thread.join();
  // No thread can be in accept any more: the ones still serving end after it.
  if (acceptor) {
    asio::error_code ignored;
    acceptor->close(ignored);
    acceptor.reset();
  }
  lock.lock();
  workers.remove_if([](const Worker& w) { return !w.thread.joinable(); });
  if (remaining) throw std::runtime_error("Terminate Thread Timeout");
  active = false;
}

THttpServer::THttpServer(THttpHandler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

THttpServer::~THttpServer() {
  // After a Stop that timed out, waiting another 5000 ms here would only delay
  // the process's end; a stop that can complete at once still does.
  if (Active() && (impl_->listener.joinable() || ConnectionThreads() == 0)) {
    try {
      impl_->stop();
    } catch (...) {
      // Threads still held are left below.
    }
  }
  std::lock_guard lock(impl_->mutex);
  if (impl_->busyCount > 0) {
    // A connection thread is still held (for example by a handler waiting on
    // a user). It keeps using Impl, so Impl is left alive for the rest of the
    // process and the threads end with it.
    for (auto& w : impl_->workers)
      if (w.thread.joinable()) w.thread.detach();
    (void)impl_.release();
  }
}

void THttpServer::Start(const std::string& ip, int port) {
  if (Active()) return;
  impl_->serverSoftware = ServerSoftware;
  impl_->start(ip, port);
}

void THttpServer::Stop() {
  if (Active()) impl_->stop();
}

bool THttpServer::Active() const { return impl_->active; }

uint16_t THttpServer::LocalPort() const { return impl_->localPort; }

std::size_t THttpServer::ConnectionThreads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->busyCount;
}
