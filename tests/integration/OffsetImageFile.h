#pragma once
// Writes 65,536-byte FSUIPC offset images for the image: simulator source.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class TOffsetImageFile {
 public:
  TOffsetImageFile() : bytes_(65536) {}

  template <typename T>
  void Put(uint32_t offset, T value) {  // little-endian, as FSUIPC stores it
    static_assert(std::is_trivially_copyable_v<T>);
    if (offset + sizeof value > bytes_.size()) throw std::out_of_range("offset");
    std::memcpy(&bytes_[offset], &value, sizeof value);
  }
  void PutText(uint32_t offset, const std::string& text) {
    if (offset + text.size() > bytes_.size()) throw std::out_of_range("offset");
    std::memcpy(&bytes_[offset], text.data(), text.size());
  }

  // Writes to a sibling and renames, so a reader never sees half a file.
  void Save(const std::string& path) const {
    const std::string temp = path + ".new";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
      if (!out) throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
  }

 private:
  std::vector<uint8_t> bytes_;
};
