// The inputs a game reads on its first frames do not depend on a game played
// before it in the same run.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "input/IO_State.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

struct Check22Rb_NewGameInputs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        IO_Frame().keyHeld[kSpace] = 0;
        GameTest::TearDown();
    }
    static constexpr int32_t kSpace = 32;
    static void Frames(int32_t n)
    {
        for (int32_t f = 0; f < n; ++f) Rollback_FrameHook();
    }
    // "space", "space_pressed" and "space_released" of player 0, as digits.
    static std::string Space()
    {
        RValue r;
        RValue_InitUndefined(&r);
        const std::string report = ReportFrom([&] { r = CallBuiltin("rollback_get_input", {Num(0)}); });
        if (!report.empty()) return report;
        std::string bits;
        for (const char* m : {"space", "space_pressed", "space_released"}) {
            const RValue* v = r.pObj ? r.pObj->FindValue(m) : nullptr;
            bits += v ? std::to_string(static_cast<int>(v->val)) : "?";
        }
        RValue_Release(&r);
        return bits;
    }
    // The space bits of a new game's first three frames, space held or not.
    static std::string FirstFrames(bool held, const char* players, bool syncTest)
    {
        IO_Frame().keyHeld[kSpace] = held ? 1 : 0;
        EXPECT_EQ(Call("rollback_create_game", {Num(std::stoi(players)), testval::Bool(syncTest)}), "");
        // The first frame starts the play and runs frame 0.
        std::string seen;
        for (int32_t f = 0; f < 3; ++f) {
            Frames(1);
            seen += Space() + " ";
        }
        return seen;
    }
};

// A game ended with space held; the next one starts with space up or held.
// Its first frames read as those of a game played first: no release of a
// key it never saw held, and a press of a key held from its start.
TEST_F(Check22Rb_NewGameInputs, AGamesFirstFramesReadAsThoughNoGameCameBefore)
{
    ConsoleCapture quiet;
    Call("rollback_use_random_input", {testval::Bool(0)});
    const struct {
        const char* name;
        const char* players;
        bool syncTest;
        bool heldAtStart;
    } cases[] = {
        {"sync test, space let go", "1", true, false},
        {"sync test, space still held", "1", true, true},
        {"two-player sync test, space let go", "2", true, false},
        {"single player, space let go", "1", false, false},
        {"single player, space still held", "1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_use_random_input", {testval::Bool(0)});
        const std::string first = FirstFrames(c.heldAtStart, c.players, c.syncTest);

        // The same game again, after one that ended with space held.
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_use_random_input", {testval::Bool(0)});
        FirstFrames(true, c.players, c.syncTest);
        Call("rollback_leave_game", {});
        Frames(1);  // the reset
        ASSERT_FALSE(g_Rollback.hookInstalled);
        EXPECT_EQ(FirstFrames(c.heldAtStart, c.players, c.syncTest), first);
    }
}

}  // namespace
