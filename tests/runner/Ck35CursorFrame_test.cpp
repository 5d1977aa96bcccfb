// The cursor sprite's frame is the number of game steps before this one: the
// first step shows frame 0, a step drawn with the draw switch off counts all
// the same, a step that gives way to a room change does not, and a saved game
// brings its count back. The frame is read back from the pixels under the
// pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../window/WindowPointer.h"
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// One colour per frame of the cursor sprite (blue, green, red in the draw
// colour's order).
constexpr uint32_t kCk35CursorFrameColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
constexpr int32_t kCk35CursorFrames = 4;
constexpr int32_t kCk35CursorSide = 8;
constexpr int32_t kCk35CursorX = 100, kCk35CursorY = 60;

struct Ck35CursorFrame : RunnerRoomGameTest {
    Ck35CursorFrame()
    {
        projectName = "CursorFrame";
        PackObjectType player;
        player.name = "obj_ck35cursor_player";
        player.managed = true;
        objects = {player};
    }

    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // A sprite whose frame n is one square of kCk35CursorFrameColours[n],
    // its origin at its centre.
    static double FrameSprite()
    {
        const double surface = Call("surface_create", {Num(kCk35CursorSide), Num(kCk35CursorSide)});
        double sprite = -1;
        for (int32_t f = 0; f < kCk35CursorFrames; ++f) {
            Call("surface_set_target", {Num(surface)});
            Call("draw_clear", {Num(kCk35CursorFrameColours[f])});
            Call("surface_reset_target");
            const double half = kCk35CursorSide / 2;
            if (f == 0)
                sprite =
                    Call("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(kCk35CursorSide),
                                                        Num(kCk35CursorSide), Num(0), Num(0), Num(half), Num(half)});
            else
                Call("sprite_add_from_surface", {Num(sprite), Num(surface), Num(0), Num(0), Num(kCk35CursorSide),
                                                 Num(kCk35CursorSide), Num(0), Num(0)});
        }
        Call("surface_free", {Num(surface)});
        return sprite;
    }
    void SetUp() override
    {
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        const double sprite = FrameSprite();
        ASSERT_EQ(Call("sprite_get_number", {Num(sprite)}), kCk35CursorFrames);
        RValue v = Num(sprite);
        ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("cursor_sprite"), 0, &v));
        ASSERT_NO_FATAL_FAILURE(WindowPointer_Move(kCk35CursorX, kCk35CursorY));
    }
    void TearDown() override
    {
        // A session a failed check left would run the next tests' frames.
        Rollback_ResetGameState();
        g_Rollback = RollbackState{};
        g_RollbackInputs = RollbackInputs{};
        RunnerRoomGameTest::TearDown();
    }
    // The cursor frame the last presented picture shows under the pointer; -1
    // for a colour of no frame.
    static int32_t ShownFrame()
    {
        const int32_t w = g_Render.display.backBufferWidth, h = g_Render.display.backBufferHeight;
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(0, 0, w, h, &format);
        if (!p) return -1;
        const uint8_t* q = p + (size_t(kCk35CursorY) * size_t(w) + size_t(kCk35CursorX)) * 4;
        const uint32_t seen = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        MEM_FREE(p);
        for (int32_t f = 0; f < kCk35CursorFrames; ++f)
            if (seen == kCk35CursorFrameColours[f]) return f;
        return -1;
    }
};

// What the test does before a step, and the frame that step shows (-1: the
// step presents no picture).
enum class Ck35CursorAct { None, DrawOff, DrawOn, Save, Load, RoomRestart, Rollback };
struct Ck35CursorStep {
    Ck35CursorAct act;
    int32_t frame;
};

void Ck35Cursor_RunSteps(const std::vector<Ck35CursorStep>& steps)
{
    const double buffer = Ck35CursorFrame::Call("buffer_create", {Num(256), Num(1), Num(1)});
    int32_t index = 0;
    for (const Ck35CursorStep& s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (s.act) {
        case Ck35CursorAct::None: break;
        case Ck35CursorAct::DrawOff: Ck35CursorFrame::Call("draw_enable_drawevent", {Num(0)}); break;
        case Ck35CursorAct::DrawOn: Ck35CursorFrame::Call("draw_enable_drawevent", {Num(1)}); break;
        case Ck35CursorAct::Save: Ck35CursorFrame::Call("game_save_buffer", {Num(buffer)}); break;
        case Ck35CursorAct::Load: Ck35CursorFrame::Call("game_load_buffer", {Num(buffer)}); break;
        case Ck35CursorAct::RoomRestart: Ck35CursorFrame::Call("room_restart"); break;
        case Ck35CursorAct::Rollback:
            // A local sync test: the session's hook runs the steps from now on.
            Ck35CursorFrame::Call("layer_create", {Num(0), Str("Instances")});
            Ck35CursorFrame::Call("rollback_define_player", {Num(0)});
            Ck35CursorFrame::Call("rollback_create_game", {Num(1), Num(1)});
            break;
        }
        ASSERT_TRUE(Run_Step());
        if (s.frame >= 0) {
            EXPECT_EQ(Ck35CursorFrame::ShownFrame(), s.frame);
        }
    }
    Ck35CursorFrame::Call("buffer_delete", {Num(buffer)});
}

TEST_F(Ck35CursorFrame, TheCursorFrameCountsEveryStepFromZero)
{
    Ck35Cursor_RunSteps({
        {Ck35CursorAct::None, 0},  // the game's first step
        {Ck35CursorAct::None, 1},
        {Ck35CursorAct::DrawOff, -1},  // steps 2 to 4 are not drawn
        {Ck35CursorAct::None, -1},
        {Ck35CursorAct::None, -1},
        {Ck35CursorAct::DrawOn, 5 % kCk35CursorFrames},
        {Ck35CursorAct::Save, 6 % kCk35CursorFrames},  // the save holds 6
        {Ck35CursorAct::None, 7 % kCk35CursorFrames},
        {Ck35CursorAct::Load, 6 % kCk35CursorFrames},  // the loaded step again
        {Ck35CursorAct::None, 7 % kCk35CursorFrames},
        {Ck35CursorAct::RoomRestart, -1},  // the step gives way to the change
        {Ck35CursorAct::None, 8 % kCk35CursorFrames},
    });
}

// A rollback session's frames count as the game's steps, drawn or not.
TEST_F(Ck35CursorFrame, TheCursorFrameCountsTheFramesOfARollbackSession)
{
    Ck35Cursor_RunSteps({
        {Ck35CursorAct::None, 0},
        {Ck35CursorAct::Rollback, 1},
        {Ck35CursorAct::None, 2},
        {Ck35CursorAct::DrawOff, -1},
        {Ck35CursorAct::None, -1},
        {Ck35CursorAct::DrawOn, 5 % kCk35CursorFrames},
        {Ck35CursorAct::None, 6 % kCk35CursorFrames},
    });
    // The session's own frames ran those steps.
    RValue frame{};
    ASSERT_TRUE(Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("rollback_current_frame"), 0, &frame));
    EXPECT_GE(RValue_AsReal(&frame), 4.0);
    RValue_Release(&frame);
    // The game leaves the session; the next frame ends it.
    Call("rollback_leave_game");
    ASSERT_TRUE(Run_Step());
    EXPECT_FALSE(g_Rollback.hookInstalled);
}

}  // namespace
