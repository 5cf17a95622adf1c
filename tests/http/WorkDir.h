#pragma once
// Runs a test inside a fresh empty working directory, restored afterwards:
// the index page looks for "Skyvista.htm" in the current directory.

#include <filesystem>

#include "tests/support/TempDir.h"

class TWorkDir {
 public:
  TWorkDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
  ~TWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  TWorkDir(const TWorkDir&) = delete;
  TWorkDir& operator=(const TWorkDir&) = delete;

  std::filesystem::path Path() const { return dir_.Path(); }

 private:
  std::filesystem::path previous_;
  TTempDir dir_;  // removed after the working directory is restored
};
