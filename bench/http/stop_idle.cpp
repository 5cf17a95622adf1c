// Times Stop with many idle connections open (clients that connected and
// sent nothing). Usage: bench_http_stop [CONNECTIONS]   (default 1000)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "http/HttpServer.h"

int main(int argc, char** argv) {
  // strtoul returns 0 for a non-numeric argument, and the run then opens no connections.
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  THttpServer server([](const THttpRequest&, THttpResponse&) {});
  // Port 0 lets the system choose a free port, and LocalPort reports it.
  server.Start("127.0.0.1", 0);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.LocalPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> clients;
  // Connecting waits while more than 8 clients lack a thread. For example, after the 20th connect
  // it waits until at least 12 connections have one.
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("connect");
      return 1;
    }
    clients.push_back(fd);
    // Stay within the backlog of 15.
    while (server.ConnectionThreads() + 8 < clients.size())
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  while (server.ConnectionThreads() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Timing starts only after every connection has its thread, so only Stop is measured.
  const auto t0 = std::chrono::steady_clock::now();
  server.Stop();
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("Stop with %zu idle connections: %.1f ms\n", count, ms);
  // The clients close only after Stop, so the server, not the peers, ends the idle connections.
  for (int fd : clients) ::close(fd);
  return 0;
}
