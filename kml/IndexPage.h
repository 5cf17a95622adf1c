#pragma once
// The HTML index page that answers every request that is not for a KML
// document: links to the four documents and to the help page, one line.

#include <string>

// "http://" + host + [":" + portText] + "/". host is ipText without leading
// and trailing blanks and control characters; "0.0.0.0" and an empty host
// become "127.0.0.1". The port part is left out only when portText is
// exactly "80" (it is not trimmed: "080" and " 80" keep it).
std::string IndexBaseAddress(const std::string& ipText, const std::string& portText);

// "Skyvista.htm" when a file (not a directory) of that name is in the current
// working directory at the time of the call, otherwise helpUrl.
std::string HelpLinkTarget(const std::string& helpUrl);

// The whole page for the given base address and help link target.
std::string IndexPage(const std::string& base, const std::string& helpTarget);
