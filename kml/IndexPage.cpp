/*
 * Builds the HTML index page. IndexBaseAddress turns the configured address and port into a base
 * URL, and HelpLinkTarget picks a local help file or the given URL. IndexPage joins both with the
 * fixed link table into one page.
 */
#include "kml/IndexPage.h"

#include <filesystem>

namespace {

// Every byte up to space counts as blank, so tabs, CR and LF are trimmed; the unsigned cast keeps
// bytes 0x80 and above.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trim(const std::string& s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && isTrimmed(s[first])) ++first;
  while (last > first && isTrimmed(s[last - 1])) --last;
  return s.substr(first, last - first);
}

struct TIndexLink {
  const char* name;
  const char* text;
};

constexpr TIndexLink IndexLinks[] = {
    {"ma.kml", "Marks current aircraft position"},
    {"fa.kml", "Follow aircraft position"},
    {"mai.kml", "Mark AI traffic"},
    {"about.kml", "About Skyvista"},
};

}  // namespace

std::string IndexBaseAddress(const std::string& ipText, const std::string& portText) {
  std::string host = trim(ipText);
  // An empty host would give "http://:port/", which no client can follow.
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  std::string base = "http://" + host;
  if (portText != "80") base += ":" + portText;
  return base + "/";
}

std::string HelpLinkTarget(const std::string& helpUrl) {
  std::error_code ec;
  const std::filesystem::path help("Skyvista.htm");
  // The error_code overloads keep filesystem errors from throwing; on an error exists reports
  // false and helpUrl is used.
  if (std::filesystem::exists(help, ec) && !std::filesystem::is_directory(help, ec))
    return "Skyvista.htm";
  return helpUrl;
}

std::string IndexPage(const std::string& base, const std::string& helpTarget) {
  std::string page = "<html><body><h1>Skyvista</h1>";
  for (const TIndexLink& link : IndexLinks) {
    const std::string url = base + link.name;
    // Each link shows its full URL as its text, followed by the description.
    page += "<p><a href=\"" + url + "\">" + url + "</a></br>" + link.text + "</p>";
  }
  page += "<p><a href=\"" + helpTarget + "\">Help</a></p></body></html>";
  return page;
}
