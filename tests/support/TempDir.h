/*
 * Creates one uniquely named temp directory per test object and removes the whole tree when the
 * object is destroyed. Owner permissions are added back first so remove_all can enter and empty
 * any directory a test made read-only. A failed mkdtemp throws. ReadWhole and WriteWhole move
 * whole files as raw bytes.
 */
#pragma once
// A fresh directory under /tmp for one test, removed with everything in it
// (permissions restored first, so tests may make it read-only).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvista-XXXXXX").string();
    // The XXXXXX suffix is overwritten in place, so the string's own buffer is passed and then
    // kept as path_.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // Without copies, exactly one object owns and deletes the directory.
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Joins with "/" and returns a plain string, as the ifstream, ofstream and POSIX calls in the
  // tests take.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const std::string& path, const std::string& text) {
  // The stream is a temporary, so the text is flushed and the file closed before the call returns.
  std::ofstream(path, std::ios::binary) << text;
}
