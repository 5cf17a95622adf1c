#include "app/HostAddresses.h"

#include <algorithm>
#include <stdexcept>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::vector<std::string> HostIPv4Addresses() {
  // The buffer starts zeroed and gethostname gets one byte less than its size, so the name stays
  // NUL-terminated even when it is truncated.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("gethostname failed");

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address instead of one per socket type
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(name, nullptr, &hints, &found); rc != 0)
    throw std::runtime_error(gai_strerror(rc));

  std::vector<std::string> result;
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    // The linear search keeps each address's first position, so the resolver's order survives
    // deduplication.
    if (std::find(result.begin(), result.end(), text) == result.end()) result.emplace_back(text);
  }
  freeaddrinfo(found);
  return result;
}

std::vector<std::string> ServerIpItems(const std::optional<std::vector<std::string>>& hostAddresses) {
  std::vector<std::string> items =
      hostAddresses ? *hostAddresses : std::vector<std::string>{"127.0.0.1", "0.0.0.0"};
  for (const char* required : {"127.0.0.1", "0.0.0.0"})
    if (std::find(items.begin(), items.end(), required) == items.end())
      items.insert(items.begin(), required);
  return items;
}
