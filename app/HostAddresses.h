#pragma once
// The host's own IPv4 addresses and the address list of the main window.

#include <optional>
#include <string>
#include <vector>

// The addresses the host's own name resolves to, dotted decimal, in the
// resolver's order, each once. Throws std::runtime_error when the name cannot
// be determined or resolved.
std::vector<std::string> HostIPv4Addresses();

// The items of the address list: the host's addresses (or, when the lookup
// failed, "127.0.0.1" and "0.0.0.0"), then "127.0.0.1" put first if missing,
// then "0.0.0.0" put first if missing.
std::vector<std::string> ServerIpItems(const std::optional<std::vector<std::string>>& hostAddresses);
