/*
 * Checks the index page helpers. IndexBaseAddress builds the base URL from the address and port
 * text. IndexPage lays out one link per document under that base, followed by a help link.
 * HelpLinkTarget picks a local "Skyvista.htm" over the given URL when that file exists. The
 * help-file tests run inside a TWorkDir, so the current directory starts empty and is restored
 * afterwards.
 */
#include "kml/IndexPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WorkDir.h"

namespace {

// The cases show several rules. A wildcard or blank address becomes 127.0.0.1. The address is
// trimmed of blanks, tabs and CR/LF, but the port text is used as given. A port of exactly "80" is
// dropped, while "080" is kept.
TEST(IndexPage, BaseAddress) {
  struct {
    const char* ip;
    const char* port;
    const char* base;
  } cases[] = {
      {"0.0.0.0", "30080", "http://127.0.0.1:30080/"},
      {" 192.168.0.10", "80", "http://192.168.0.10/"},
      {"192.168.0.10", "080", "http://192.168.0.10:080/"},
      {"\t10.0.0.1 \r\n", "80", "http://10.0.0.1/"},
      {" 0.0.0.0 ", "1", "http://127.0.0.1:1/"},
      {"127.0.0.1", " 80", "http://127.0.0.1: 80/"},  // the port text is not trimmed
      {"127.0.0.1", "", "http://127.0.0.1:/"},
      {"myhost", "8080", "http://myhost:8080/"},
      // Regression: an empty address box gave "http://:30080/".
      {"", "30080", "http://127.0.0.1:30080/"},
      {"  ", "30080", "http://127.0.0.1:30080/"},
  };
  // The message quotes both inputs so that stray whitespace shows up in a failure.
  for (const auto& c : cases)
    EXPECT_EQ(IndexBaseAddress(c.ip, c.port), c.base) << '"' << c.ip << "\" \"" << c.port << '"';
}

TEST(IndexPage, WholePageBytes) {
  // The comparison is byte for byte: every document link repeats the base twice, and the help
  // target is copied verbatim into the href.
  EXPECT_EQ(IndexPage("http://127.0.0.1:30080/", "Skyvista.htm"),
            "<html><body><h1>Skyvista</h1>"
            "<p><a href=\"http://127.0.0.1:30080/ma.kml\">http://127.0.0.1:30080/ma.kml</a></br>"
            "Marks current aircraft position</p>"
            "<p><a href=\"http://127.0.0.1:30080/fa.kml\">http://127.0.0.1:30080/fa.kml</a></br>"
            "Follow aircraft position</p>"
            "<p><a href=\"http://127.0.0.1:30080/mai.kml\">http://127.0.0.1:30080/mai.kml</a></br>"
            "Mark AI traffic</p>"
            "<p><a href=\"http://127.0.0.1:30080/about.kml\">http://127.0.0.1:30080/about.kml</a></br>"
            "About Skyvista</p>"
            "<p><a href=\"Skyvista.htm\">Help</a></p>"
            "</body></html>");
}

TEST(IndexPage, HelpLinkFollowsFileInWorkingDirectory) {
  TWorkDir dir;
  const std::string url = "https://help.example/skyvista";
  EXPECT_EQ(HelpLinkTarget(url), url);
  std::ofstream(dir.Path() / "Skyvista.htm") << "help";
  // The file is created after the first call, and the check after removal falls back again, so the
  // lookup happens on every call rather than once.
  EXPECT_EQ(HelpLinkTarget(url), "Skyvista.htm");
  std::filesystem::remove(dir.Path() / "Skyvista.htm");
  EXPECT_EQ(HelpLinkTarget(url), url);
}

TEST(IndexPage, DirectoryNamedLikeHelpIsNoHelpFile) {
  TWorkDir dir;
  // Only a regular file counts: a directory with that name leaves the fallback URL in place.
  std::filesystem::create_directory(dir.Path() / "Skyvista.htm");
  EXPECT_EQ(HelpLinkTarget("u"), "u");
}

}  // namespace
