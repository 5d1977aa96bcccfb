// Games run one after another in one process, as a follow-on game named by
// "-exit" is (the pass ends, the next starts with its own header): what a game
// derives from its header is its own, never the earlier game's (its flags,
// speed and the built-ins its store-client mode leaves out).
#include <gtest/gtest.h>

#include <string>

#include "../library/DsTestUtil.h"
#include "RunnerRoomGame.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "runner/Run_Extensions.h"

namespace {

struct Check32HdrGame : runnerroom::RunnerRoomGameTest {
    uint32_t windowFlags = 0;
    uint32_t majorVersion = 2;
    float gameSpeed = 60.0f;
    void TestBody() override {}
    void AdjustGame(PackGame& g) override
    {
        g.header.windowFlags = windowFlags;
        g.header.majorVersion = majorVersion;
        g.header.gameSpeed = gameSpeed;
    }
};

// Entry 97 of the record handed to native extensions.
bool Check32HdrExtensionFlag()
{
    using Flag = bool (*)();
    return reinterpret_cast<Flag>(Run_ExtensionInterface().entries[97])();
}

}  // namespace

TEST(Check32Hdr_FollowOn, EachGameReportsItsOwnHeaderFlagsAndSpeed)
{
    const struct {
        uint32_t windowFlags;
        uint32_t majorVersion;
        float gameSpeed;
        bool extensionFlag, storeMode;
        double speed;  // game_get_speed(0) once started
    } games[] = {
        {WindowFlag_Extension | WindowFlag_StoreMode, 2, 30.0f, true, true, 30},
        // No bit 16, no bit 12, and a header of major version 1: no header
        // game speed, so the speed a fresh process starts with.
        {0, 1, 30.0f, false, false, -1},
        {WindowFlag_Extension, 2, 45.0f, true, false, 45},
        {WindowFlag_StoreMode, 2, 50.0f, false, true, 50},
    };
    // The speed a game without a header speed runs at, from a run of its own.
    double freshSpeed = 0;
    {
        Check32HdrGame alone;
        alone.majorVersion = 1;
        alone.SetUp();
        ASSERT_TRUE(alone.started);
        freshSpeed = ds_test::Call("game_get_speed", {0.0}).Num();
        alone.TearDown();
    }
    for (const auto& g : games) {
        SCOPED_TRACE("window flags " + std::to_string(g.windowFlags));
        Check32HdrGame game;
        game.windowFlags = g.windowFlags;
        game.majorVersion = g.majorVersion;
        game.gameSpeed = g.gameSpeed;
        game.SetUp();
        ASSERT_TRUE(game.started);
        runnerroom::RunnerRoomGameTest::Step(2);
        EXPECT_EQ(Check32HdrExtensionFlag(), g.extensionFlag);
        EXPECT_EQ(g_RunState.launch.storeMode, g.storeMode);
        // Store-client mode leaves the native-call built-ins out of the table.
        for (const char* name : {"external_define", "external_call", "external_free"})
            EXPECT_EQ(Function_FindBuiltin(name) < 0, g.storeMode) << name;
        EXPECT_EQ(ds_test::Call("game_get_speed", {0.0}).Num(), g.speed < 0 ? freshSpeed : g.speed);
        game.TearDown();
    }
}
