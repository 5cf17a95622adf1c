#pragma once
// A TGlobal in a temporary directory with a fake tick counter, a fake clock,
// captured warnings, a log file and, unless told otherwise, a scripted client.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptedClient.h"
#include "settings/uGlobal.h"

class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvista-fd-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using TClientFactory = std::function<std::unique_ptr<IFsuipcClient>()>;

class GlobalFixture : public ::testing::Test {
 protected:
  void SetUp() override { FsOpenFailed = false; }
  void TearDown() override {
    global.reset();
    FsOpenFailed = false;
  }

  // `setupLines`: extra "key=value" lines for the Setup section.
  TGlobal& MakeGlobal(TClientFactory factory = {}, const std::string& setupLines = "",
                      bool scripted = true) {
    std::ofstream(dir / "Skyvista.ini", std::ios::binary)
        << "[Setup]\r\nDebug=" << (dir / "log.txt") << "\r\n" << setupLines;
    TGlobalOptions o;
    o.IniDirectory = dir.Path();
    o.TickCount = [this] { return tick; };
    o.Now = [this] { return now; };
    o.PresentWarning = [this](const std::string& text) { warnings.push_back(text); };
    if (factory)
      o.ClientFactory = std::move(factory);
    else if (scripted)
      o.ClientFactory = [s = script] { return std::make_unique<TScriptedClient>(s); };
    global = std::make_unique<TGlobal>(std::move(o));
    return *global;
  }

  TFsData Snapshot() {
    TFsData d;
    global->GetFsData(d);
    return d;
  }

  std::string Log() const { return ReadFileText(dir / "log.txt"); }

  TTempDir dir;
  uint32_t tick = 100000;
  TDateTime now = std::chrono::system_clock::from_time_t(1700000000);
  std::vector<std::string> warnings;
  std::shared_ptr<TScript> script = std::make_shared<TScript>();
  std::unique_ptr<TGlobal> global;
};
