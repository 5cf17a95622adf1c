/*
 * Drives TRequestHandler with requests that TRequestReader parses from raw request lines. The
 * fixture records every path that reaches the KML callback and every value passed to the count
 * callback. The tests cover routing by extension, the index page for all other paths, per-request
 * counting, and copying the controls into TSettings on each request. A last test checks that
 * RequestLock is free again after the KML callback throws.
 */
#include "kml/RequestHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "http/RequestReader.h"
#include "kml/IndexPage.h"
#include "WorkDir.h"

namespace {

const char* const HelpUrl = "https://help.example/skyvista";

class RequestHandlerTest : public ::testing::Test {
 protected:
  // The request as the server would hand it over, from a raw request line.
  THttpResponse get(const std::string& target) {
    // Parsing the wire text, rather than filling in THttpRequest by hand, gives Document exactly
    // as the server would derive it from the target.
    TRequestReader reader;
    const std::string wire = "GET " + target + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(reader.Feed(wire.data(), wire.size()), TRequestReader::TResult::Good) << target;
    THttpResponse response;
    handler.HttpServerCommandGet(reader.Request(), response);
    return response;
  }

  TWorkDir dir;  // no "Skyvista.htm" in it
  TSettings settings;
  std::vector<std::string> kmlPaths;
  std::vector<int32_t> counts;
  // The KML callback writes a fixed body, so a test can tell which branch answered a request.
  TRequestHandler handler{settings,
                          [this](const std::string& path, THttpResponse& r) {
                            kmlPaths.push_back(path);
                            r.ContentType = "application/vnd.google-earth.kml+xml";
                            r.ContentText = "<kml/>";
                          },
                          [this](int32_t n) { counts.push_back(n); }, HelpUrl};
};

// The cases show the routing rules. The query is dropped, %2E is decoded before the extension
// test, and the absolute form is cut to its path. Only ASCII A-Z are lowered, and a bare ".kml"
// still routes.
TEST_F(RequestHandlerTest, KmlPathsReachServeKmlLowerCased) {
  struct {
    const char* target;
    const char* path;
  } cases[] = {
      {"/MA.KML", "/ma.kml"},
      {"/x/any.KMZ", "/x/any.kmz"},
      {"/ma.kml?a=1", "/ma.kml"},
      {"/ma%2Ekml", "/ma.kml"},
      {"http://127.0.0.1:30080/fa.kml", "/fa.kml"},
      {"/Mark-Aircraft.Kml", "/mark-aircraft.kml"},
      {"/%C3%84.KML", "/\xc3\x84.kml"},  // only A-Z change
      {".kml", ".kml"},
  };
  for (const auto& c : cases) {
    kmlPaths.clear();
    const THttpResponse r = get(c.target);
    ASSERT_EQ(kmlPaths.size(), 1u) << c.target;
    EXPECT_EQ(kmlPaths[0], c.path) << c.target;
    EXPECT_EQ(r.ContentText, "<kml/>");
  }
}

TEST_F(RequestHandlerTest, OtherPathsGetTheIndexPage) {
  const std::string page =
      IndexPage(IndexBaseAddress("0.0.0.0", "30080"), HelpUrl);
  // None of these targets ends in .kml or .kmz after decoding. "/ma.kml/" and "/a.kmlx" miss the
  // suffix, and "/ma.kml%3Fx" decodes to a path ending in "?x" rather than splitting off a query.
  for (const char* target : {"/", "/index.html", "/kml", "/Skyvista.htm", "/ma.kml/", "/a.kmlx",
                             "/.km", "kml", "*", "/ma.kml%3Fx"}) {
    const THttpResponse r = get(target);
    EXPECT_EQ(r.ResponseNo, 200) << target;
    EXPECT_EQ(r.ResponseText, "OK") << target;
    EXPECT_EQ(r.ContentType, "text/html") << target;
    EXPECT_EQ(r.ContentText, page) << target;
  }
  EXPECT_TRUE(kmlPaths.empty());
}

TEST_F(RequestHandlerTest, IndexPageUsesCurrentControlsAndHelpFile) {
  TControlValues controls;
  controls.IpText = " 192.168.0.10";
  controls.PortText = "80";
  handler.SetControls(controls);
  EXPECT_NE(get("/").ContentText.find("<a href=\"http://192.168.0.10/ma.kml\">"), std::string::npos);

  std::ofstream(dir.Path() / "Skyvista.htm") << "help";
  EXPECT_NE(get("/").ContentText.find("<p><a href=\"Skyvista.htm\">Help</a></p>"), std::string::npos);
}

TEST_F(RequestHandlerTest, EveryRequestCountsAndIsReported) {
  get("/");
  get("/ma.kml");
  get("/nothing");
  EXPECT_EQ(handler.RequestCount(), 3);
  // The callback receives the running total after each increment. ResetCount sets the total back
  // to zero, so the next request reports 1.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3}));
  handler.ResetCount();
  get("/");
  EXPECT_EQ(counts.back(), 1);
}

TEST_F(RequestHandlerTest, ControlsCopiedIntoSettingsAtEachRequest) {
  TControlValues controls;
  controls.VpMode = 1;
  controls.Tilt = 30;
  controls.MinAltText = "2500";
  handler.SetControls(controls);
  // SetControls alone leaves the settings at their default Tilt of 60; the copy happens only when
  // a request is handled.
  EXPECT_EQ(settings.Tilt, 60);  // nothing copied before a request
  get("/fa.kml");
  EXPECT_EQ(settings.Mode, 1);
  EXPECT_EQ(settings.Tilt, 30);
  // MinAltText is parsed from text into the integer MinAlt.
  EXPECT_EQ(settings.MinAlt, 2500);

  controls.Tilt = 75;
  handler.SetControls(controls);
  EXPECT_EQ(handler.Controls(), controls);
  get("/");
  EXPECT_EQ(settings.Tilt, 75);
}

// The count callback is null here, and the handler still counts: the failed request plus the
// successful one give 2.
TEST(RequestHandlerFailure, ErrorInServeKmlLeavesTheLock) {
  TSettings settings;
  bool fail = true;
  TRequestHandler handler(
      settings,
      [&fail](const std::string&, THttpResponse& r) {
        r.ContentType = "application/vnd.google-earth.kml+xml";
        if (fail) throw std::runtime_error("no data");
        r.ContentText = "<kml/>";
      },
      nullptr, HelpUrl);
  THttpRequest request;
  request.Document = "/fa.kml";
  THttpResponse first;
  // The exception reaches the caller, and the lock must be released anyway, or the second request
  // below could not proceed.
  EXPECT_THROW(handler.HttpServerCommandGet(request, first), std::runtime_error);
  ASSERT_TRUE(handler.RequestLock.try_lock());
  handler.RequestLock.unlock();

  fail = false;
  THttpResponse second;
  handler.HttpServerCommandGet(request, second);
  EXPECT_EQ(second.ContentText, "<kml/>");
  EXPECT_EQ(handler.RequestCount(), 2);
}

}  // namespace
