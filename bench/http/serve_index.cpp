// Serves the index page (and a fixed KML body for ".kml"/".kmz" paths) on
// 127.0.0.1:PORT until SIGTERM or SIGINT, for bench-http.sh.
// Usage: bench_http_server PORT

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/HttpServer.h"
#include "kml/RequestHandler.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);

  // Block the signals before any thread starts so only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TSettings settings;
  TRequestHandler handler(
      settings,
      [](const std::string&, THttpResponse& response) {
        response.ContentType = "application/vnd.google-earth.kml+xml";
        response.ContentText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml/>\r\n";
      },
      nullptr, "https://skyvista.example/help");
  TControlValues controls;
  controls.IpText = "127.0.0.1";
  controls.PortText = std::to_string(port);
  handler.SetControls(controls);

  THttpServer server([&handler](const THttpRequest& request, THttpResponse& response) {
    handler.HttpServerCommandGet(request, response);
  });
  try {
    server.Start("127.0.0.1", port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", server.LocalPort());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  try {
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("served %d requests\n", handler.RequestCount());
  return 0;
}
