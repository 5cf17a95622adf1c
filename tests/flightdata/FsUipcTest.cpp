/*
 * Checks that TFsUipc passes each call to an IFsuipcClient and keeps the client's result code as
 * LastError. The client is a TScriptedClient whose TScript the test edits between calls. Each test
 * builds a fresh wrapper, so the Open, Read, Process and Close counters start at zero.
 */
#include "flightdata/FsUipc.h"

#include <gtest/gtest.h>

#include "ScriptedClient.h"

namespace {

class FsUipcTest : public ::testing::Test {
 protected:
  // Shared with the client, so codes and throw flags set here after construction still reach it.
  std::shared_ptr<TScript> script = std::make_shared<TScript>();
  TFsUipc uipc{std::make_unique<TScriptedClient>(script)};
};

TEST_F(FsUipcTest, StartsClosedWithoutContactingTheClient) {
  EXPECT_FALSE(uipc.IsOpen());
  EXPECT_EQ(uipc.LastError(), 0u);
  // Constructing the wrapper alone must make no client call of any kind.
  EXPECT_EQ(script->Opens + script->Reads + script->Processes + script->Closes, 0);
}

TEST_F(FsUipcTest, OpenKeepsResultAndCode) {
  script->OpenCode = 2;
  EXPECT_FALSE(uipc.Open());
  EXPECT_FALSE(uipc.IsOpen());
  EXPECT_EQ(uipc.LastError(), 2u);
  script->OpenCode = 0;
  EXPECT_TRUE(uipc.Open());
  EXPECT_TRUE(uipc.IsOpen());
  EXPECT_EQ(uipc.LastError(), 0u);
}

TEST_F(FsUipcTest, ReadAndProcessForwardBytesAndCodes) {
  ASSERT_TRUE(uipc.Open());
  script->Put<uint32_t>(0x0580, 0xDEADBEEF);
  uint32_t value = 0;
  EXPECT_TRUE(uipc.Read(0x0580, 4, &value));
  EXPECT_TRUE(uipc.Process());
  EXPECT_EQ(value, 0xDEADBEEFu);

  // A non-zero process code makes the scripted client return before copying, so value keeps its 7.
  script->ProcessCode = 11;
  value = 7;
  uipc.Read(0x0580, 4, &value);
  EXPECT_FALSE(uipc.Process());
  EXPECT_EQ(uipc.LastError(), 11u);
  EXPECT_EQ(value, 7u);
}

TEST_F(FsUipcTest, CloseOnlyWhenOpen) {
  uipc.Close();
  EXPECT_EQ(script->Closes, 0);
  ASSERT_TRUE(uipc.Open());
  uipc.Close();
  // The second Close finds the wrapper already closed and does not reach the client.
  uipc.Close();
  EXPECT_EQ(script->Closes, 1);
  EXPECT_FALSE(uipc.IsOpen());
}

TEST_F(FsUipcTest, CloseThatThrowsStillCloses) {
  ASSERT_TRUE(uipc.Open());
  // The exception reaches the caller, yet the wrapper counts as closed afterwards.
  script->ThrowOnClose = true;
  EXPECT_THROW(uipc.Close(), std::runtime_error);
  EXPECT_FALSE(uipc.IsOpen());
}

TEST(FsUipcLifetime, DestructorClosesOpenConnection) {
  auto script = std::make_shared<TScript>();
  {
    TFsUipc uipc(std::make_unique<TScriptedClient>(script));
    ASSERT_TRUE(uipc.Open());
  }
  EXPECT_EQ(script->Closes, 1);
}

// The client's Close is still called once, and its exception does not leave the destructor.
TEST(FsUipcLifetime, DestructorSwallowsFailingClose) {
  auto script = std::make_shared<TScript>();
  script->ThrowOnClose = true;
  EXPECT_NO_THROW({
    TFsUipc uipc(std::make_unique<TScriptedClient>(script));
    uipc.Open();
  });
  EXPECT_EQ(script->Closes, 1);
}

TEST(FsUipcLifetime, DestructorLeavesClosedConnectionAlone) {
  auto script = std::make_shared<TScript>();
  { TFsUipc uipc(std::make_unique<TScriptedClient>(script)); }
  EXPECT_EQ(script->Closes, 0);
}

}  // namespace
