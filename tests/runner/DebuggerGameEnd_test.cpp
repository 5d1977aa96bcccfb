// A game that ends takes its debug server with it: a debugger logged in to it
// sees the connection close, and the next game the process runs listens
// afresh, so a debugger logs in to that one.
#include <gtest/gtest.h>

#include <memory>

#include "../debug/LinkClient.h"
#include "RunnerRoomGame.h"
#include "debug/Debug_Link.h"

namespace {

struct DebuggerGameEndTest : runnerroom::RunnerRoomGameTest {
    DebuggerGameEndTest()
    {
        projectName = "DebuggerGameEnd";
        extraArguments = "-debugserver 0 -debugserveraddress 127.0.0.1";
    }
};

TEST_F(DebuggerGameEndTest, TheNextGameOfTheProcessTakesANewDebugger)
{
    for (int32_t game = 0; game < 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        if (game > 0) {
            SetUp();
            ASSERT_TRUE(started);
        }
        ASSERT_GT(Debug_LinkPort(), 0);
        auto debugger = std::make_unique<link_test::Client>(Debug_LinkPort());
        ASSERT_TRUE(debugger->Login());
        Step(2);
        TearDown();
        started = false;
        EXPECT_FALSE(Debug_LinkActive());
        EXPECT_TRUE(debugger->Closed());
    }
}

}  // namespace
