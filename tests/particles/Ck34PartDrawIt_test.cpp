// A system whose automatic drawing is off, drawn by part_system_drawit from
// an instance's Draw event in a game played by the runner and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ParticleBuiltinCalls.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"

namespace {

using testval::Bool;
using testval::Num;

// Code a test wants run inside the object's Draw event. While it is empty the event does nothing,
// so a test can switch the drawing on and off between steps.
std::function<void(int32_t)> g_ck34PartDrawAct;

void Ck34PartDrawIt_Event(CInstance*, CInstance*)
{
    if (g_ck34PartDrawAct) g_ck34PartDrawAct(g_CurrentEventType);
}

// The row names and the game's objects are both built from these two tables, which keeps them
// matched.
constexpr EventRowKind kCk34PartDrawEvents[] = {{EVENT_DRAW, 0}};
constexpr const char* kCk34PartDrawObjects[] = {"obj_drawer"};

// Passed as a template argument to EventRows_FillLink, so the names come from a function that
// returns the same static vector on each call.
std::vector<std::string>& Ck34PartDrawIt_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk34PartDrawObjects, kCk34PartDrawEvents);
    return names;
}

// Green and black read the same with red and blue swapped, so the checks don't depend on channel
// order.
constexpr uint32_t kCk34PartDrawGreen = 0x00FF00u;
constexpr uint32_t kCk34PartDrawBlack = 0x000000u;

struct Ck34PartDrawIt : RunnerEventGameTest, ParticleBuiltinCalls {
    void SetUp() override
    {
        g_ck34PartDrawAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck34partdraw"));
        PackGame g = EventGame_Make("DrawIt", 320, 240, 1, Ck34PartDrawIt_Rows());
        EventGame_AddObjects(g, kCk34PartDrawObjects, kCk34PartDrawEvents);
        PackRoom room = EventGame_Room("drawit_room", 320, 240, {{10, 20, 0, 100001}});
        // A black background, so a pixel nothing draws on equals kCk34PartDrawBlack.
        room.colour = 0;
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34PartDrawIt_Rows, Ck34PartDrawIt_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        // The test's lambda captures its locals by reference, and they are gone by now; it is
        // dropped before the base class tears the game down.
        g_ck34PartDrawAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // The mask drops the top byte, leaving 24 bits to compare with the constants.
    static uint32_t Colour(int32_t x, int32_t y) { return ScreenPixelAt(x, y) & 0xFFFFFFu; }
    static void Step(int32_t n)
    {
        // A failed assertion here returns from Step only; the calling test carries on.
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(Run_Step());
    }
};

// Its layer element draws nothing; the call draws it at the system's position
// in its colour, each frame it is made.
TEST_F(Ck34PartDrawIt, ASystemNotDrawnAutomaticallyShowsWhereADrawEventDrawsIt)
{
    const double green = GreenSquare();
    const double ps = Call("part_system_create", {});
    Call("part_system_automatic_draw", {Num(ps), Bool(false)});
    Call("part_system_position", {Num(ps), Num(100), Num(0)});
    // Created at x 20 in a system placed at x 100, the particle shows at 20 + 100 = 120.
    Call("part_particles_create", {Num(ps), Num(20), Num(50), Num(green), Num(1)});
    Step(1);
    EXPECT_EQ(Colour(120, 50), kCk34PartDrawBlack) << "not drawn by its element";
    g_ck34PartDrawAct = [&](int32_t type) {
        if (type == EVENT_DRAW) Call("part_system_drawit", {Num(ps)});
    };
    Step(1);
    EXPECT_EQ(Colour(120, 50), kCk34PartDrawGreen);
    EXPECT_EQ(Colour(20, 50), kCk34PartDrawBlack) << "offset by the system's position";
    // Red times green is zero in each channel, so the tinted particle turns black.
    Call("part_system_colour", {Num(ps), Num(0x0000FF), Num(1)});
    Step(1);
    EXPECT_EQ(Colour(120, 50), kCk34PartDrawBlack) << "red system colour over a green particle";
    // White again, so that the black below can come only from the missing draw call.
    Call("part_system_colour", {Num(ps), Num(0xFFFFFF), Num(1)});
    g_ck34PartDrawAct = nullptr;
    Step(1);
    EXPECT_EQ(Colour(120, 50), kCk34PartDrawBlack);
    // The particle still lives, so the black pixel is not due to its life ending.
    EXPECT_EQ(Call("part_particles_count", {Num(ps)}), 1);
}

}  // namespace
