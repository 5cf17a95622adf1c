/*
 * Checks the lifecycle of the simulator link held by TGlobal. Nothing opens at construction;
 * InitFs or IsFsConnected opens the link, and CloseFs or destruction closes it. The tests drive a
 * scripted client through the shared fixture: they set open codes or throws first, then count
 * opens, closes and the warnings raised. A failed open sets FsOpenFailed, which blocks every later
 * attempt in the process, while a normal close allows a new open. The last tests pick the client
 * from the Simulator key in the config text.
 */
#include <gtest/gtest.h>

#include "GlobalFixture.h"

namespace {

using FsLinkTest = GlobalFixture;

TEST_F(FsLinkTest, NothingConnectsAtConstruction) {
  MakeGlobal();
  EXPECT_EQ(script->Opens, 0);
  EXPECT_FALSE(global->Uipc);
  EXPECT_FALSE(global->FsInitialized);
}

TEST_F(FsLinkTest, SuccessfulOpenBringsTheLinkUp) {
  TGlobal& g = MakeGlobal();
  g.InitFs();
  EXPECT_TRUE(g.FsConnected);
  EXPECT_TRUE(g.FsInitialized);
  // LastReadTick is reset far below any tick, so the first snapshot refreshes whatever the clock
  // says.
  EXPECT_EQ(g.LastReadTick, -999999);
  EXPECT_TRUE(g.IsFsConnected());
  EXPECT_EQ(script->Opens, 1);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FsLinkTest, FailedOpenWarnsOnceAndNeverRetries) {
  script->OpenCode = 2;
  TGlobal& g = MakeGlobal();
  // IsFsConnected itself tries InitFs when the link is not set up, and that attempt raises the
  // single warning.
  EXPECT_FALSE(g.IsFsConnected());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[InitFs2] Error opening FSUIPC connection: 2");
  EXPECT_NE(Log().find("[InitFs2] Error opening FSUIPC connection: 2"), std::string::npos);
  // FsOpenFailed is process-wide; once it is set, later InitFs calls open nothing, as the loop
  // below and FailureIsProcessWide show.
  EXPECT_TRUE(FsOpenFailed);
  script->OpenCode = 0;  // the simulator starts later: not noticed
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(g.IsFsConnected());
    Snapshot();
    tick += 1000;
  }
  EXPECT_EQ(script->Opens, 1);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_FALSE(g.FsInitialized);
}

TEST_F(FsLinkTest, CodeIsShownUnsigned) {
  // Read as signed, this code would print -1; the message must show it unsigned, as 4294967295.
  script->OpenCode = 0xFFFFFFFF;
  MakeGlobal().InitFs();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[InitFs2] Error opening FSUIPC connection: 4294967295");
}

TEST_F(FsLinkTest, ErrorWhileConnectingWarnsWithItsMessage) {
  script->ThrowOnOpen = true;
  TGlobal& g = MakeGlobal();
  g.InitFs();
  ASSERT_EQ(warnings.size(), 1u);
  // A throw while opening gets its own tag, InitFs3, and carries the exception's message instead
  // of a code.
  EXPECT_EQ(warnings[0], "[InitFs3] Error connecting to FS: no window");
  EXPECT_TRUE(FsOpenFailed);
  EXPECT_FALSE(g.FsConnected);
  EXPECT_FALSE(g.FsInitialized);
  g.InitFs();
  EXPECT_EQ(script->Opens, 1);
}

TEST_F(FsLinkTest, FailureIsProcessWide) {
  script->OpenCode = 2;
  MakeGlobal().InitFs();
  script->OpenCode = 0;
  TGlobal& second = MakeGlobal();
  EXPECT_FALSE(second.IsFsConnected());
  EXPECT_EQ(script->Opens, 1);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(FsLinkTest, CloseFsOnALinkNeverUpDoesNothing) {
  script->OpenCode = 2;
  TGlobal& g = MakeGlobal();
  // CloseFs before any open leaves Uipc unset; even after the failed InitFs below, it calls no
  // Close.
  g.CloseFs();
  EXPECT_FALSE(g.Uipc);
  g.InitFs();
  g.CloseFs();
  EXPECT_EQ(script->Closes, 0);
  EXPECT_TRUE(FsOpenFailed);
}

TEST_F(FsLinkTest, CloseFsReturnsToNotSetUpAndAllowsReconnect) {
  TGlobal& g = MakeGlobal();
  ASSERT_TRUE(g.IsFsConnected());
  g.CloseFs();
  EXPECT_FALSE(g.FsConnected);
  EXPECT_FALSE(g.FsInitialized);
  // The client object is kept and only closed, so the next IsFsConnected opens it again, for two
  // opens in total.
  EXPECT_TRUE(g.Uipc);
  EXPECT_FALSE(g.Uipc->IsOpen());
  EXPECT_EQ(script->Closes, 1);
  EXPECT_TRUE(g.IsFsConnected());
  EXPECT_EQ(script->Opens, 2);
}

TEST_F(FsLinkTest, CloseFsClearsFlagsEvenWhenCloseThrows) {
  TGlobal& g = MakeGlobal();
  ASSERT_TRUE(g.IsFsConnected());
  script->ThrowOnClose = true;
  // The flags are already cleared when Close throws, yet the exception still leaves CloseFs.
  EXPECT_THROW(g.CloseFs(), std::runtime_error);
  EXPECT_FALSE(g.FsConnected);
  EXPECT_FALSE(g.FsInitialized);
}

TEST_F(FsLinkTest, DestroyingGlobalClosesTheLink) {
  MakeGlobal().InitFs();
  global.reset();
  EXPECT_EQ(script->Closes, 1);
}

TEST_F(FsLinkTest, DefaultClientFollowsTheSimulatorKey) {
  // With an empty factory, the client follows the Simulator key in the config text; "none" fails
  // to open with code 2.
  MakeGlobal({}, "Simulator=none\r\n", false);
  EXPECT_FALSE(global->IsFsConnected());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[InitFs2] Error opening FSUIPC connection: 2");
}

TEST_F(FsLinkTest, UnknownSimulatorIsLoggedThenActsAsNone) {
  MakeGlobal({}, "Simulator=xplane\r\n", false);
  EXPECT_FALSE(global->IsFsConnected());
  // The unknown value is logged in quotes, then the link fails exactly as it does for none.
  EXPECT_NE(Log().find("\"xplane\""), std::string::npos);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[InitFs2] Error opening FSUIPC connection: 2");
}

TEST_F(FsLinkTest, DemoIsTheDefaultSimulator) {
  // An empty config picks the demo client, which connects and is flying from the first read.
  MakeGlobal({}, "", false);
  EXPECT_TRUE(global->IsFsConnected());
  tick = 5000;
  const TFsData d = Snapshot();
  EXPECT_EQ(d.ReadCount, 1);
  EXPECT_TRUE(d.Flying);
  EXPECT_NE(d.Latitude, 0);
}

}  // namespace
