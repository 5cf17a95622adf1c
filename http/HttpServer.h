#pragma once
// A small blocking HTTP/1.1 server: one listening thread, one thread per
// connection, one request per connection. A connection thread that has
// answered may wait in accept for the next connection instead of ending.

#include <cstdint>
#include <memory>
#include <string>

#include "http/HttpTypes.h"

class THttpServer {
 public:
  explicit THttpServer(THttpHandler handler);
  // Stops when Active, without a second 5000 ms wait after a Stop that timed
  // out. Connection threads still held are then detached and left to end with
  // the process, the server's internals with them: the handler must stay valid.
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Binds ip:port (empty ip = all interfaces), listens with backlog 15 and
  // starts the listening thread. Throws std::runtime_error with the message to
  // show; the server then holds no socket.
  void Start(const std::string& ip, int port);  // does nothing when Active
  // Closes the listener and every connection, then waits for the connection
  // threads (every 250 ms, at most 5000 ms). Throws "Terminate Thread Timeout"
  // and stays Active when threads remain; a later Stop completes it.
  void Stop();
  bool Active() const;

  uint16_t LocalPort() const;             // the bound port (useful after binding port 0)
  std::size_t ConnectionThreads() const;  // connections being served now
  std::string ServerSoftware = "Skyvista/0.1";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
