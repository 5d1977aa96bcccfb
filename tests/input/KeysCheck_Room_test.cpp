// Virtual keys in a room run by the runner: made through the built-in table,
// drawn by the frame loop over the room and read back, touched through the
// window's finger events and the room draw's GUI mapping, and gone at the
// room's end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "PackedGameFile.h"
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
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

constexpr uint32_t kKeysRoomWhite = 0xFFFFFF;

struct KeysCheckRoom : RunnerRoomGameTest {
    KeysCheckRoom() { projectName = "Keys"; }

    void SetUp() override
    {
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t i = 0; i < 2; ++i) Run_Step();  // the application surface is made
    }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        g_IO.gui = GUISettings{};  // display_set_gui_size outlives the runner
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
    static void Finger(uint32_t type, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 4;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // The first finger also moves the mouse, as the window system reports
        // it; pointer slot 0 follows the mouse.
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = SDL_GetWindowID(SysWindow_Handle());
        m.motion.x = static_cast<int32_t>(x * kRoomW);
        m.motion.y = static_cast<int32_t>(y * kRoomH);
        ASSERT_EQ(SDL_PushEvent(&m), 1) << SDL_GetError();
        ProcessMessages();  // as the frame loop does between frames
    }
};

// A shown key is drawn white by the frame loop even with fog and clockwise
// culling left on from the game's drawing; a GUI of half the window doubles
// it; a finger on it presses the key; the room's end removes it.
TEST_F(KeysCheckRoom, DrawnTouchedAndGoneWithTheRoom)
{
    const double handle = Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('A')});
    ASSERT_EQ(handle, 1.0);
    Real("virtual_key_show", {Num(handle)});
    Real("gpu_set_fog", {Num(1), Num(0x0000FF), Num(0), Num(1)});
    Real("gpu_set_cullmode", {Num(1)});
    Run_Step();
    EXPECT_EQ(At(10, 10), kKeysRoomWhite);
    EXPECT_EQ(At(49, 29), kKeysRoomWhite);
    EXPECT_EQ(At(50, 29), kRoomColour);
    EXPECT_EQ(At(49, 30), kRoomColour);
    Real("gpu_set_fog", {Num(0), Num(0), Num(0), Num(1)});
    Real("gpu_set_cullmode", {Num(0)});

    // GUI 160 x 120 over the 320 x 240 window: the key covers 20..100 x 20..60.
    Real("display_set_gui_size", {Num(kRoomW / 2), Num(kRoomH / 2)});
    Run_Step();
    EXPECT_EQ(At(20, 20), kKeysRoomWhite);
    EXPECT_EQ(At(99, 59), kKeysRoomWhite);
    EXPECT_EQ(At(100, 40), kRoomColour);
    EXPECT_EQ(At(19, 40), kRoomColour);

    // A finger at window (90, 50) is GUI (45, 25): on the key.
    Finger(SDL_FINGERDOWN, 90.0f / kRoomW, 50.0f / kRoomH);
    Run_Step();
    EXPECT_EQ(Real("keyboard_check_pressed", {Num('A')}), 1.0);
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 0.0);
    Run_Step();
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 1.0);
    EXPECT_EQ(Real("keyboard_check_pressed", {Num('A')}), 0.0);
    // Window (110, 50) is GUI (55, 25): past the right edge.
    Finger(SDL_FINGERMOTION, 110.0f / kRoomW, 50.0f / kRoomH);
    Run_Step();
    EXPECT_EQ(Real("keyboard_check_released", {Num('A')}), 1.0);
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 0.0);
    Finger(SDL_FINGERUP, 110.0f / kRoomW, 50.0f / kRoomH);

    Real("room_restart", {});
    Run_Step();
    Run_Step();
    EXPECT_EQ(At(50, 40), kRoomColour);
    EXPECT_EQ(Real("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num('B')}), 1.0);
}

// A saved game keeps the virtual keys: loading it brings back a key deleted
// since, shown and touchable, in the room the load restores.
TEST_F(KeysCheckRoom, ASavedGameBringsTheKeysBack)
{
    const double handle = Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('S')});
    Real("virtual_key_show", {Num(handle)});
    Real("virtual_key_add", {Num(100), Num(100), Num(5), Num(5), Num('T')});
    Real("game_save", {testval::Str("keys.sav")});
    Real("virtual_key_delete", {Num(handle)});
    Run_Step();
    EXPECT_EQ(At(20, 20), kRoomColour);
    Real("game_load", {testval::Str("keys.sav")});
    Run_Step();
    Run_Step();
    const IOVirtualKey* k = IO_GetVirtualKey(0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->flags, IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN);
    EXPECT_EQ(k->key, 'S');
    EXPECT_EQ(IO_GetVirtualKey(1)->key, 'T');
    EXPECT_EQ(At(20, 20), kKeysRoomWhite);
}

// A room seen through one view: room (100, 50) 160 x 120 shown over the
// whole 320 x 240 window, so a window pixel is half a room unit.
struct KeysCheckViewRoom : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;
    ConsoleCapture consoles;
    int32_t port[4] = {0, 0, kRoomW, kRoomH};  // set by a derived fixture's constructor

    void SetUp() override
    {
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_keysview_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        PackGame g;
        g.header.projectName = "KeysView";
        g.header.windowWidth = kRoomW;
        g.header.windowHeight = kRoomH;
        g.header.roomOrder = {0};
        PackRoom room;
        room.name = "room_view";
        room.width = 640;
        room.height = 480;
        room.colour = kRoomColour;
        room.flags = 1;  // views on
        PackRoomView view;
        view.x = 100, view.y = 50, view.width = 160, view.height = 120;
        view.portX = port[0], view.portY = port[1], view.portWidth = port[2], view.portHeight = port[3];
        room.views = {view};
        g.rooms = {room};
        ASSERT_TRUE(PackedGame_Write(g, folder + "/data.win"));
        Run_SetCompiledLinkSource(RunnerRoomNoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        ASSERT_TRUE(started) << consoles.error.Text();
        for (int32_t i = 0; i < 2; ++i) Run_Step();
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        g_IO.gui = GUISettings{};
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void Send(SDL_Event e)
    {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ProcessMessages();
    }
    static SDL_Event Mouse(uint32_t type, int32_t x, int32_t y)
    {
        SDL_Event e{};
        e.type = type;
        const uint32_t id = SDL_GetWindowID(SysWindow_Handle());
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id, e.motion.x = x, e.motion.y = y;
        } else {
            e.button.windowID = id, e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        return e;
    }
};

// The mouse reads in room coordinates through the view, the button edges last
// a frame, and a virtual key, placed in GUI coordinates, answers a click at
// its window pixels whatever the view shows.
TEST_F(KeysCheckViewRoom, MouseThroughTheViewAndAKeyInGuiCoordinates)
{
    const double handle = KeysCheckRoom::Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('K')});
    ASSERT_EQ(handle, 1.0);
    Send(Mouse(SDL_MOUSEMOTION, 40, 20));
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 40, 20));
    Run_Step();
    EXPECT_EQ(KeysCheckRoom::Real("device_mouse_x", {Num(0)}), 120.0);
    EXPECT_EQ(KeysCheckRoom::Real("device_mouse_y", {Num(0)}), 60.0);
    EXPECT_EQ(KeysCheckRoom::Real("mouse_check_button_pressed", {Num(1)}), 1.0);
    EXPECT_EQ(KeysCheckRoom::Real("keyboard_check_pressed", {Num('K')}), 1.0);
    Run_Step();
    EXPECT_EQ(KeysCheckRoom::Real("mouse_check_button_pressed", {Num(1)}), 0.0);
    EXPECT_EQ(KeysCheckRoom::Real("mouse_check_button", {Num(1)}), 1.0);
    EXPECT_EQ(KeysCheckRoom::Real("keyboard_check", {Num('K')}), 1.0);
    Send(Mouse(SDL_MOUSEBUTTONUP, 40, 20));
    Run_Step();
    EXPECT_EQ(KeysCheckRoom::Real("mouse_check_button_released", {Num(1)}), 1.0);
    EXPECT_EQ(KeysCheckRoom::Real("keyboard_check_released", {Num('K')}), 1.0);
    EXPECT_EQ(KeysCheckRoom::Real("keyboard_check", {Num('K')}), 0.0);
}

// The view drawn into the window's lower-right quarter only.
struct KeysCheckSmallPort : KeysCheckViewRoom {
    KeysCheckSmallPort()
    {
        port[0] = kRoomW / 2, port[1] = kRoomH / 2, port[2] = kRoomW / 2, port[3] = kRoomH / 2;
    }
};

// The keys are drawn in window pixels over the whole window, not inside the
// port the last view was drawn in.
TEST_F(KeysCheckSmallPort, KeysAreDrawnOutsideTheViewPort)
{
    KeysCheckRoom::Real("virtual_key_show", {Num(KeysCheckRoom::Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('P')}))});
    KeysCheckRoom::Real("virtual_key_show", {Num(KeysCheckRoom::Real("virtual_key_add", {Num(200), Num(150), Num(20), Num(10), Num('Q')}))});
    Run_Step();
    EXPECT_EQ(KeysCheckRoom::At(10, 10), kKeysRoomWhite);
    EXPECT_EQ(KeysCheckRoom::At(49, 29), kKeysRoomWhite);
    EXPECT_NE(KeysCheckRoom::At(50, 20), kKeysRoomWhite);
    EXPECT_EQ(KeysCheckRoom::At(200, 150), kKeysRoomWhite);
    EXPECT_EQ(KeysCheckRoom::At(219, 159), kKeysRoomWhite);
    EXPECT_NE(KeysCheckRoom::At(220, 159), kKeysRoomWhite);
    EXPECT_NE(KeysCheckRoom::At(219, 160), kKeysRoomWhite);
}

}  // namespace
