/*
 * Resolves the /proc/self/exe link and cuts the path just after its last slash.
 */
#include "settings/ExePath.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

std::string ExeDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      throw std::runtime_error(std::string("Cannot find the executable: ") + std::strerror(errno));
    // readlink neither terminates nor reports truncation, so only a result shorter than the buffer
    // is known to be whole; a result that exactly fills 4096 bytes leads to a retry with 8192.
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);  // the link may have been cut short
  }
}
