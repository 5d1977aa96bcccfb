// Virtual keys in a game whose application surface is smaller than its
// window (a 160 x 120 view port shown over a 320 x 240 window) and that sets
// no GUI size: the GUI follows the surface, so a key is touched at twice its
// GUI size, and it is drawn over the same window pixels it answers at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "PackedGameFile.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "input/IO_State.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"
#include "ScreenPixel.h"

namespace {

using namespace runnerroom;
using testval::Num;

constexpr uint32_t kScaledKeyWhite = 0xFFFFFF;

struct Check21Keys_ScaledSurface : RunnerRoomGameTest {
    Check21Keys_ScaledSurface() { projectName = "KeysScaled"; }

    void AdjustGame(PackGame& g) override
    {
        PackRoom& room = *g.rooms[0];
        room.flags = 1;  // views on
        PackRoomView view;
        view.x = 0, view.y = 0, view.width = kRoomW / 2, view.height = kRoomH / 2;
        view.portX = 0, view.portY = 0, view.portWidth = kRoomW / 2, view.portHeight = kRoomH / 2;
        room.views = {view};
    }
    void SetUp() override
    {
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t i = 0; i < 2; ++i) Run_Step();
    }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        g_IO.gui = GUISettings{};
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // The frame's pixel as 0xBBGGRR.
    static uint32_t At(int32_t x, int32_t y)
    {
        return ScreenPixelAt(x, y);
    }
    static void Finger(uint32_t type, int32_t x, int32_t y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 6;
        e.tfinger.x = float(x) / kRoomW;
        e.tfinger.y = float(y) / kRoomH;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ProcessMessages();
    }
};

// GUI (10, 10) 40 x 20 is window (20, 20) 80 x 40 through the surface, and
// (40, 40) 160 x 80 with the GUI maximised at scale 4: touched there, and
// drawn there rather than over the window pixels of the GUI coordinates.
TEST_F(Check21Keys_ScaledSurface, AKeyIsDrawnWhereItIsTouched)
{
    ASSERT_EQ(Real("display_get_gui_width", {}), kRoomW / 2);
    const double handle = Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('A')});
    ASSERT_EQ(handle, 1.0);
    Real("virtual_key_show", {Num(handle)});
    struct Case {
        const char* what;
        double maximise;      // 0: the GUI follows the surface
        int32_t x0, y0, x1, y1;  // the window pixels the key covers (exclusive ends)
    };
    const Case cases[] = {{"surface", 0, 20, 20, 100, 60}, {"maximised", 4, 40, 40, 200, 120}};
    for (const Case& c : cases) {
        if (c.maximise > 0) Real("display_set_gui_maximise", {Num(c.maximise), Num(c.maximise)});
        Run_Step();
        const int32_t mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
        struct Pixel {
            int32_t x, y;
            bool white;
        };
        const Pixel pixels[] = {{c.x0, c.y0, true},     {c.x1 - 1, c.y1 - 1, true}, {mx, my, true},
                                {c.x0 - 1, my, false},  {c.x1, my, false},          {mx, c.y0 - 1, false},
                                {mx, c.y1, false}};
        for (const Pixel& p : pixels)
            EXPECT_EQ(At(p.x, p.y) == kScaledKeyWhite, p.white) << c.what << " at " << p.x << ", " << p.y;

        // A finger near the key's far corner presses it.
        Finger(SDL_FINGERDOWN, c.x1 - 2, c.y1 - 2);
        Run_Step();
        EXPECT_EQ(Real("keyboard_check_pressed", {Num('A')}), 1.0) << c.what;
        Finger(SDL_FINGERUP, c.x1 - 2, c.y1 - 2);
        Run_Step();
        EXPECT_EQ(Real("keyboard_check_released", {Num('A')}), 1.0) << c.what;
    }
}

}  // namespace
