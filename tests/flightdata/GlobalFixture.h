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
#include "tests/support/TempDir.h"
#include "settings/uGlobal.h"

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

  std::string Log() const { return ReadWhole(dir / "log.txt"); }

  TTempDir dir;
  uint32_t tick = 100000;
  TDateTime now = std::chrono::system_clock::from_time_t(1700000000);
  std::vector<std::string> warnings;
  std::shared_ptr<TScript> script = std::make_shared<TScript>();
  std::unique_ptr<TGlobal> global;
};
