#include "flightdata/OffsetImage.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

TOffsetImage::TOffsetImage(std::string path) : path_(std::move(path)) {}

bool TOffsetImage::Present() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  return !ec && size == FsOffsetSpaceSize;
}

bool TOffsetImage::Fill(TOffsetSpace& space) {
  std::FILE* f = std::fopen(path_.c_str(), "rb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  // Read straight into the space: a short read leaves it spoilt, but a failed
  // exchange writes no destination and the next one reads the file anew.
  const size_t n = std::fread(space.data(), 1, space.size(), f);
  char extra;
  const bool ok = n == space.size() && std::fread(&extra, 1, 1, f) == 0 && !std::ferror(f);
  std::fclose(f);
  return ok;
}
