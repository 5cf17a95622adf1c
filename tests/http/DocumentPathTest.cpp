/*
 * Checks DocumentPath, which turns a request target into a path. The query is cut at the first
 * '?', an absolute URL loses its scheme and host, backslashes become slashes, and valid %XX
 * escapes are decoded after the cut.
 */
#include "http/DocumentPath.h"

#include <gtest/gtest.h>

namespace {

// In /%%41 the first % lacks two hex digits and stays, then %41 decodes to A; a %2F decoded after
// the host is dropped gives //ma.kml.
TEST(DocumentPath, Table) {
  struct {
    const char* target;
    std::string path;
  } cases[] = {
      {"/ma.kml", "/ma.kml"},
      {"/ma.kml?a=1", "/ma.kml"},
      {"/ma.kml?a=1?b", "/ma.kml"},
      {"?only", ""},
      {"/ma%2Ekml", "/ma.kml"},
      {"/ma%2ekml", "/ma.kml"},
      {"/a%20b", "/a b"},
      {"/a+b", "/a+b"},
      {"/%41%42", "/AB"},
      {"/100%", "/100%"},
      {"/%4", "/%4"},
      {"/%zz", "/%zz"},
      {"/%%41", "/%A"},
      {"/a%3Fb", "/a?b"},          // decoded after the query is cut
      {"/a%00b", std::string("/a\0b", 4)},
      {"\\x\\fa.kml", "/x/fa.kml"},
      {"http://127.0.0.1:30080/fa.kml", "/fa.kml"},
      {"HTTP://host/x/y.kml?q", "/x/y.kml"},
      {"http://host", "/"},
      {"http://host:80?x=/y", "/"},
      {"http:\\\\host\\fa.kml", "/fa.kml"},
      {"http://h/%2Fma.kml", "//ma.kml"},
      {"*", "*"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DocumentPath(c.target), c.path) << c.target;
}

}  // namespace
