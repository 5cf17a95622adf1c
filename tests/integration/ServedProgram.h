#pragma once
// The program's serving path as the window wires it, without the window:
// TGlobal reading "Skyvista.ini" from a temp directory, the request handler
// with ServeKml, and the HTTP server on 127.0.0.1 and a free port.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "http/HttpServer.h"
#include "kml/KmlDocuments.h"
#include "kml/RequestHandler.h"
#include "settings/uGlobal.h"

class TServedProgram {
 public:
  static constexpr const char* ServerSoftware = "Skyvista-test";

  // `iniText` becomes Skyvista.ini before TGlobal reads it, every "@DIR@" in
  // it replaced by the program's temp directory. The tick counter
  // only moves through AdvanceTicks, so refreshes happen when a test says.
  explicit TServedProgram(const std::string& iniText, bool manualTicks = true) {
    FsOpenFailed = false;
    std::string text = iniText;
    for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir.Path());
    WriteFileBytes(dir / "Skyvista.ini", text);
    TGlobalOptions options;
    options.IniDirectory = dir.Path();
    if (manualTicks) options.TickCount = [this] { return tick_.load(); };
    global = std::make_unique<TGlobal>(std::move(options));
    handler = std::make_unique<TRequestHandler>(
        settings,
        [this](const std::string& path, THttpResponse& response) {
          ServeKml(*global, settings, path, response);
        },
        nullptr, global->HelpUrl);
    server = std::make_unique<THttpServer>([this](const THttpRequest& request, THttpResponse& response) {
      handler->HttpServerCommandGet(request, response);
    });
    server->ServerSoftware = ServerSoftware;
  }
  ~TServedProgram() {
    server.reset();  // stops and joins every connection thread first
    handler.reset();
    global.reset();
    FsOpenFailed = false;
  }
  TServedProgram(const TServedProgram&) = delete;
  TServedProgram& operator=(const TServedProgram&) = delete;

  void Start(int port = 0) {
    TControlValues controls = handler->Controls();
    controls.IpText = "127.0.0.1";
    server->Start("127.0.0.1", port);
    controls.PortText = std::to_string(server->LocalPort());
    handler->SetControls(controls);
    handler->ResetCount();
  }
  uint16_t Port() const { return server->LocalPort(); }
  void AdvanceTicks(uint32_t ms) { tick_ += ms; }

  // A 200 KML answer with `body`, as the server sends it.
  static std::string KmlAnswer(const std::string& body) {
    return OkHead(KmlContentType, body.size(), ServerSoftware) + body;
  }

  TTempDir dir;  // first: outlives everything below
  TSettings settings;
  std::unique_ptr<TGlobal> global;
  std::unique_ptr<TRequestHandler> handler;
  std::unique_ptr<THttpServer> server;

 private:
  std::atomic<uint32_t> tick_{1000000};
};
