/*
 * Answers each HTTP GET. It counts and reports the request, copies the window's latest control
 * values into the shared settings, then sends a path ending in .kml or .kmz to the KML callback
 * and answers any other path with the HTML index page. All of this runs with RequestLock held, so
 * concurrent connections never interleave their settings writes or document building.
 */
#include "kml/RequestHandler.h"

#include "kml/IndexPage.h"

namespace {

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Compares only the last four characters, so suffix4 must be exactly four characters long; a path
// shorter than four characters never matches.
bool endsWith(const std::string& s, const char* suffix4) {
  return s.size() >= 4 && s.compare(s.size() - 4, 4, suffix4) == 0;
}

}  // namespace

TRequestHandler::TRequestHandler(TSettings& settings, TKmlServer serveKml, TCountNotifier notify,
                                 std::string helpUrl)
    : settings_(settings),
      serveKml_(std::move(serveKml)),
      notify_(std::move(notify)),
      helpUrl_(std::move(helpUrl)) {}

void TRequestHandler::SetControls(const TControlValues& controls) {
  std::lock_guard lock(controlsLock_);
  controls_ = controls;
}

TControlValues TRequestHandler::Controls() const {
  std::lock_guard lock(controlsLock_);
  return controls_;
}

void TRequestHandler::ResetCount() { requestCount_ = 0; }

int32_t TRequestHandler::RequestCount() const { return requestCount_; }

void TRequestHandler::HttpServerCommandGet(const THttpRequest& request, THttpResponse& response) {
  std::lock_guard lock(RequestLock);
  const int32_t count = ++requestCount_;
  if (notify_) notify_(count);
  // The copy is taken under controlsLock_, so a control change on the main thread cannot tear the
  // values used for this request.
  const TControlValues controls = Controls();
  ControlsToSettings(controls, settings_);
  const std::string path = lowerAscii(request.Document);
  if (endsWith(path, ".kml") || endsWith(path, ".kmz")) {
    serveKml_(path, response);
    return;
  }
  response.ResponseNo = 200;
  response.ResponseText = "OK";
  response.ContentType = "text/html";
  response.ContentText =
      IndexPage(IndexBaseAddress(controls.IpText, controls.PortText), HelpLinkTarget(helpUrl_));
}
