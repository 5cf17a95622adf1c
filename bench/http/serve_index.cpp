// Serves what the program serves (the index page and the four documents,
// built by ServeKml from the demo flight) on 127.0.0.1:PORT until SIGTERM or
// SIGINT, for bench-http.sh. Usage: bench_http_server PORT

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "http/HttpServer.h"
#include "kml/KmlDocuments.h"
#include "kml/RequestHandler.h"
#include "settings/uGlobal.h"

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

  // Skyvista.ini (absent: the demo flight) lives in a directory of its own.
  std::string dir = (std::filesystem::temp_directory_path() / "skyvista-bench-http-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  {
    TGlobalOptions options;
    options.IniDirectory = dir;
    auto global = std::make_unique<TGlobal>(std::move(options));
    TSettings settings;
    TRequestHandler handler(
        settings,
        [&](const std::string& path, THttpResponse& response) {
          ServeKml(*global, settings, path, response);
        },
        nullptr, global->HelpUrl);
    TControlValues controls;
    controls.IpText = "127.0.0.1";
    controls.PortText = std::to_string(port);
    handler.SetControls(controls);

    THttpServer server([&handler](const THttpRequest& request, THttpResponse& response) {
      handler.HttpServerCommandGet(request, response);
    });
    try {
      server.Start("127.0.0.1", port);
      std::printf("listening on 127.0.0.1:%u\n", server.LocalPort());
      std::fflush(stdout);
      int received = 0;
      sigwait(&signals, &received);
      server.Stop();
      std::printf("served %d requests\n", handler.RequestCount());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
