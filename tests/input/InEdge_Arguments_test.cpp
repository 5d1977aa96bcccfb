// Arguments outside the input tables, as game code passes them through the
// built-in table, with events fed through the window as it gets them: key
// codes, buttons, devices and pad slots out of range, settings that are no
// number, damaged or over-long pad mappings, and a typed string at its cap.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/Function_Gamepad.h"
#include "input/Function_Input.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadMapping.h"

namespace {

using testval::Num;
using testval::Str;

struct InEdgeBuiltins : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        EnterInputBuiltins();
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        InputWindow::TearDown();
    }
    static double InEdge_Real(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
};

const double kInEdgeNaN = std::numeric_limits<double>::quiet_NaN();

// Codes past either end of the key table read as nothing and change nothing,
// whichever built-in they reach; a key mapped out of the table is dropped.
TEST_F(InEdgeBuiltins, KeyCodesOutsideTheTable)
{
    Push(Key(true, SDL_SCANCODE_A));
    Step();
    ASSERT_TRUE(IO_KeyDown('A'));
    for (double code : {-1.0, -256.0, 256.0, 300.0, 1e12, -1e12}) {
        for (const char* fn : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released",
                               "keyboard_check_direct"})
            EXPECT_EQ(InEdge_Real(fn, {Num(code)}), 0) << fn << " " << code;
        CallBuiltin("keyboard_set_map", {Num(code), Num(66)});
        CallBuiltin("keyboard_clear", {Num(code)});
        CallBuiltin("keyboard_key_press", {Num(code)});
        CallBuiltin("keyboard_key_release", {Num(code)});
        Step();
        EXPECT_TRUE(IO_KeyDown('A')) << code;
        EXPECT_FALSE(IO_KeyDown('B')) << code;
    }
    EXPECT_EQ(InEdge_Real("keyboard_get_map", {Num(300)}), 300);
    EXPECT_EQ(InEdge_Real("keyboard_get_map", {Num(-7)}), -7);
    // A number past the int32 range names no key: it does not wrap round onto
    // the map of key 'A' (2^32 + 65).
    CallBuiltin("keyboard_set_map", {Num('A'), Num('B')});
    EXPECT_NE(InEdge_Real("keyboard_get_map", {Num(4294967296.0 + 'A')}), 'B');
    EXPECT_EQ(InEdge_Real("keyboard_get_map", {Num('A')}), 'B');
    CallBuiltin("keyboard_unset_map", {});
    EXPECT_FALSE(g_ErrorFlag);
    // A key mapped to a code outside the table is ignored when it goes down.
    for (double to : {-1.0, 256.0, -1e12}) {
        CallBuiltin("keyboard_unset_map", {});
        Push(Key(false, SDL_SCANCODE_X));
        Step();
        CallBuiltin("keyboard_set_map", {Num('X'), Num(to)});
        Push(Key(true, SDL_SCANCODE_X));
        Step();
        EXPECT_FALSE(IO_KeyDown('X')) << to;
        for (int32_t k = 2; k < IO_KEY_COUNT; ++k)
            if (k != 'A' && IO_KeyPressed(k)) ADD_FAILURE() << to << " pressed " << k;
    }
}

// Buttons outside 1-5 and devices outside 0-9 read as not set; clearing them
// changes nothing; positions of a bad device read 0.
TEST_F(InEdgeBuiltins, ButtonsAndDevicesOutsideTheTable)
{
    Push(Motion(30, 40));
    Push(Button(true, SDL_BUTTON_LEFT, 30, 40));
    Step();
    ASSERT_TRUE(IO_ButtonDown(1, 0));
    for (double button : {-2.0, 6.0, 1e10, kInEdgeNaN}) {
        EXPECT_EQ(InEdge_Real("mouse_check_button", {Num(button)}), 0) << button;
        EXPECT_EQ(InEdge_Real("mouse_check_button_pressed", {Num(button)}), 0) << button;
        CallBuiltin("mouse_clear", {Num(button)});
    }
    for (double device : {-1.0, 10.0, 1e10, -1e10}) {
        EXPECT_EQ(InEdge_Real("device_mouse_check_button", {Num(device), Num(-1)}), 0) << device;
        EXPECT_EQ(InEdge_Real("device_mouse_check_button", {Num(device), Num(0)}), 0) << device;
        EXPECT_EQ(InEdge_Real("device_mouse_check_button_released", {Num(device), Num(1)}), 0) << device;
        EXPECT_EQ(InEdge_Real("device_mouse_x", {Num(device)}), 0) << device;
        EXPECT_EQ(InEdge_Real("device_mouse_raw_y", {Num(device)}), 0) << device;
        EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {Num(device)}).kind, VALUE_UNDEFINED) << device;
    }
    Step();
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_EQ(InEdge_Real("device_mouse_raw_x", {Num(0)}), 30);
    EXPECT_FALSE(g_ErrorFlag);
}

// A string at its cap, typed on with characters of two and three bytes, and
// Backspace taking whole characters off it.
TEST_F(InEdgeBuiltins, TypedStringAtItsCapKeepsWholeCharacters)
{
    std::string full;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX + 50; ++i) full += "\xC3\xA9";
    IO_SetKeyboardString(full.c_str());
    EXPECT_EQ(g_IO.keyboardStringLength, IO_KEYBOARD_STRING_MAX);
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), size_t(IO_KEYBOARD_STRING_MAX) * 2);
    auto text = [this](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    };
    auto backspace = [this] {
        Push(Key(true, SDL_SCANCODE_BACKSPACE));
        Push(Key(false, SDL_SCANCODE_BACKSPACE));
    };
    text("\xE2\x82\xAC");  // the euro sign restarts the string after its last character
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9\xE2\x82\xAC");
    backspace();
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
    backspace();
    backspace();
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(g_IO.keyboardStringLength, 0);
    // The 1,024th character typed one at a time restarts the string as the
    // 1,023rd plus itself.
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX + 3; ++i) text(i % 2 ? "\xE2\x82\xAC" : "z");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "z\xE2\x82\xACz\xE2\x82\xACz");
    EXPECT_EQ(g_IO.keyboardStringLength, 5);
}

// Pads addressed by slots outside the table and settings that are no number.
TEST_F(InEdgeBuiltins, PadSlotsOutsideTheTableAndSettingsThatAreNoNumber)
{
    Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
    EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
    for (double slot : {-1.0, 12.0, 1e10, -1e10}) {
        EXPECT_EQ(InEdge_Real("gamepad_is_connected", {Num(slot)}), 0) << slot;
        EXPECT_EQ(InEdge_Real("gamepad_axis_value", {Num(slot), Num(0x8011)}), 0) << slot;
        EXPECT_EQ(InEdge_Real("gamepad_button_check", {Num(slot), Num(0x8001)}), 0) << slot;
        CallBuiltin("gamepad_set_axis_deadzone", {Num(slot), Num(0.5)});
        CallBuiltin("gamepad_test_mapping", {Num(slot), Str("x,y,a:b0")});
        RValue mapping = CallBuiltin("gamepad_get_mapping", {Num(slot)});
        EXPECT_STREQ(RValue_GetText(&mapping), "device index out of range") << slot;
        RValue_Release(&mapping);
    }
    for (double v : {kInEdgeNaN, -0.01, 1.01, -kInEdgeNaN}) {
        g_ErrorFlag = false;
        CallBuiltin("gamepad_set_axis_deadzone", {Num(4), Num(v)});
        EXPECT_TRUE(g_ErrorFlag) << v;
        g_ErrorFlag = false;
        CallBuiltin("gamepad_set_button_threshold", {Num(4), Num(v)});
        EXPECT_TRUE(g_ErrorFlag) << v;
    }
    EXPECT_EQ(InEdge_Real("gamepad_get_axis_deadzone", {Num(4)}), 0);
    EXPECT_EQ(InEdge_Real("gamepad_get_button_threshold", {Num(4)}), 0.5);
    // Damaged and over-long mapping strings: refused, or kept with what parses.
    const std::string longName(20000, 'n');
    struct Case {
        std::string text, form;
    };
    const Case cases[] = {
        {",", "no mapping"},
        {",,", ",,platform:Windows,"},
        {"g,n,:,:b0,a:", "g,n,platform:Windows,"},
        {"g,n,a:h0.,b:h.1,x:+,y:-,leftx:a", "g,n,platform:Windows,"},
        {"g,n,a:b0" + std::string(5000, ','), "g,n,platform:Windows,a:b0,"},
        {"g," + longName + ",a:b1", "g," + longName + ",platform:Windows,a:b1,"},
        {"g,n,a:b\xC3", "g,n,platform:Windows,"},
    };
    for (const Case& c : cases) {
        CallBuiltin("gamepad_test_mapping", {Num(4), Str(c.text.c_str())});
        RValue mapping = CallBuiltin("gamepad_get_mapping", {Num(4)});
        EXPECT_EQ(std::string(RValue_GetText(&mapping)), c.form) << c.text.substr(0, 40);
        RValue_Release(&mapping);
        CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(c.text.c_str())});
    }
    CallBuiltin("gamepad_remove_mapping", {Num(4)});
    Gamepad_ClearMappings();
    Gamepad_Shutdown();
}

}  // namespace
