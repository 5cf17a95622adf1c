#pragma once
// The handler of every request that reaches the HTTP server.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "http/HttpTypes.h"
#include "settings/ControlValues.h"
#include "settings/Settings.h"

class TRequestHandler {
 public:
  // Builds a KML answer for a lower-cased path ending in ".kml" or ".kmz".
  using TKmlServer = std::function<void(const std::string& path, THttpResponse&)>;
  // Receives each new request count; must not wait for the main thread.
  using TCountNotifier = std::function<void(int32_t)>;

  TRequestHandler(TSettings& settings, TKmlServer serveKml, TCountNotifier notify,
                  std::string helpUrl);

  // Main thread: called whenever a control of the window changes.
  void SetControls(const TControlValues& controls);
  TControlValues Controls() const;

  // Main thread, on Start.
  void ResetCount();
  int32_t RequestCount() const;

  // Connection thread. Holds RequestLock for the whole handling.
  void HttpServerCommandGet(const THttpRequest& request, THttpResponse& response);

  std::mutex RequestLock;

 private:
  TSettings& settings_;
  TKmlServer serveKml_;
  TCountNotifier notify_;
  std::string helpUrl_;
  mutable std::mutex controlsLock_;
  TControlValues controls_;
  std::atomic<int32_t> requestCount_{0};  // written under RequestLock, read anywhere
};
