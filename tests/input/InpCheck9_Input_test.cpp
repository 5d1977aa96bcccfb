// Input faults found from outside through the built-ins game code calls: a
// run played back from a "-playback" file drives the mouse it recorded, and
// a key goes up as the key it went down as when Num Lock or the layout
// changed while it was held, and a keypad key a script presses is that key
// whatever Num Lock says.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/IO_Record.h"

namespace {

using testval::Num;

struct InpCheck9Input : InputWindow {
    std::string recordFile = "InpCheck9_" + std::to_string(getpid()) + ".rec";
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        IOFileRecord_Close();
        std::filesystem::remove(recordFile);
        Function_Free();
        InputWindow::TearDown();
    }
    static double InpCheck9_Real(const char* name, double arg) { return CallBuiltin(name, {Num(arg)}).val; }
};

// The mouse's window position of each recorded frame is where the mouse is
// when the file plays back: device 0 reads it, as it read the live mouse.
TEST_F(InpCheck9Input, PlaybackMovesTheMouseItRecorded)
{
    IOFileRecord_Open(recordFile.c_str(), nullptr);
    ASSERT_TRUE(IOFileRecord_IsRecording());
    const int32_t path[][2] = {{12, 34}, {200, 150}};
    for (const auto& at : path) {
        Push(Motion(at[0], at[1]));
        Step();
        ASSERT_EQ(InpCheck9_Real("device_mouse_raw_x", 0), at[0]);
    }
    IOFileRecord_Close();

    Input_ResetAll();
    IOFileRecord_Open(nullptr, recordFile.c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    for (const auto& at : path) {
        Push(Motion(300, 5));  // live input is not used
        Step();
        EXPECT_EQ(InpCheck9_Real("device_mouse_raw_x", 0), at[0]);
        EXPECT_EQ(InpCheck9_Real("device_mouse_raw_y", 0), at[1]);
        EXPECT_EQ(InpCheck9_Real("device_mouse_x", 0), at[0]);
    }
    // Past the end the last position holds.
    Step();
    EXPECT_EQ(InpCheck9_Real("device_mouse_raw_x", 0), 200);
}

// The keypad's 0 goes down as the keypad digit with Num Lock on and comes up
// after Num Lock went off (as Insert, read alone); the letter key under the
// "Q" position goes down as "A" and comes up after the layout switched (as
// "Q"). Neither stays held, for the input state nor for the direct check.
TEST_F(InpCheck9Input, AKeyComesUpAsTheKeyItWentDownAs)
{
    struct Change {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode downSym, upSym;
        uint16_t downMod, upMod;
        int32_t key, other;
    };
    const Change changes[] = {
        {"num lock", SDL_SCANCODE_KP_0, SDLK_KP_0, SDLK_INSERT, KMOD_NUM, KMOD_NONE, 0x60, 0x2D},
        {"layout", SDL_SCANCODE_Q, SDLK_a, SDLK_q, KMOD_NONE, KMOD_NONE, 'A', 'Q'},
    };
    for (const Change& c : changes) {
        Input_ResetAll();
        SDL_Event e = Key(true, c.scancode);
        e.key.keysym.sym = c.downSym;
        e.key.keysym.mod = c.downMod;
        Push(e);
        Step();
        EXPECT_EQ(InpCheck9_Real("keyboard_check_pressed", c.key), 1) << c.what;
        // A repeat while held stays the same key.
        e.key.repeat = 1;
        e.key.keysym.sym = c.upSym;
        e.key.keysym.mod = c.upMod;
        Push(e);
        Step();
        EXPECT_EQ(InpCheck9_Real("keyboard_check", c.key), 1) << c.what;
        EXPECT_EQ(InpCheck9_Real("keyboard_check", c.other), 0) << c.what;
        SDL_Event up = Key(false, c.scancode);
        up.key.keysym.sym = c.upSym;
        up.key.keysym.mod = c.upMod;
        Push(up);
        Step();
        EXPECT_EQ(InpCheck9_Real("keyboard_check_released", c.key), 1) << c.what;
        EXPECT_EQ(InpCheck9_Real("keyboard_check_released", c.other), 0) << c.what;
        Step();
        EXPECT_EQ(InpCheck9_Real("keyboard_check", c.key), 0) << c.what;
        EXPECT_EQ(InpCheck9_Real("keyboard_check_direct", c.key), 0) << c.what;
        EXPECT_EQ(InpCheck9_Real("keyboard_check_direct", 1), 0) << c.what;
    }
}

// keyboard_key_press and keyboard_key_release of a keypad digit give that
// digit with Num Lock off as well (the keypad key would read as Insert).
TEST_F(InpCheck9Input, ScriptPressedKeypadKeysIgnoreNumLock)
{
    const SDL_Keymod saved = SDL_GetModState();
    for (const SDL_Keymod mod : {KMOD_NONE, KMOD_NUM}) {
        Input_ResetAll();
        SDL_SetModState(mod);
        for (const int32_t key : {0x60, 0x6E}) {  // keypad 0, keypad decimal point
            CallBuiltin("keyboard_key_press", {Num(key)});
            Step();
            EXPECT_EQ(InpCheck9_Real("keyboard_check_pressed", key), 1) << key << " with mod " << mod;
            EXPECT_EQ(InpCheck9_Real("keyboard_check_direct", key), 1) << key << " with mod " << mod;
            CallBuiltin("keyboard_key_release", {Num(key)});
            Step();
            EXPECT_EQ(InpCheck9_Real("keyboard_check_released", key), 1) << key << " with mod " << mod;
            EXPECT_EQ(InpCheck9_Real("keyboard_check", 1), 0) << key << " with mod " << mod;
        }
    }
    SDL_SetModState(saved);
}

}  // namespace
