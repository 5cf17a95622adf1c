#pragma once
// A small blocking HTTP/1.1 server: one listening thread, one thread per
// connection, one request per connection.

#include <cstdint>
#include <memory>
#include <string>

#include "http/HttpTypes.h"

class THttpServer {
 public:
  explicit THttpServer(THttpHandler handler);
  // Connection threads still held at destruction are left to end with the process.
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Binds ip:port (empty ip = all interfaces), listens with backlog 15 and
  // starts the listening thread. Throws std::runtime_error with the message to
  // show; the server then holds no socket.
  void Start(const std::string& ip, int port);
  // Closes the listener and every connection, then waits for the connection
  // threads (every 250 ms, at most 5000 ms). Throws "Terminate Thread Timeout"
  // and stays Active when threads remain; a later Stop completes it.
  void Stop();
  bool Active() const;

  uint16_t LocalPort() const;      // the bound port (useful after binding port 0)
  std::size_t ConnectionThreads() const;
  std::string ServerSoftware = "Skyvista/0.1";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
