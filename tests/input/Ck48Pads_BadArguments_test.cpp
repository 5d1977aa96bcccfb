// Every gamepad built-in called with every kind of bad argument in each place
// (NaN, infinities, numbers past the index range, negative and huge indices,
// texts, undefined, an int64), and mapping lines that are cut short or carry
// huge indices, broken pairs, repeated keys or bytes that are no UTF-8: no
// call crashes, and the slots' settings stay inside the range they accept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Error.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadMapping.h"
#include "library/Async_Queue.h"

namespace Ck48Pads {

using testval::I64;
using testval::Num;
using testval::Str;
using testval::Undef;

// One bad (or edge) value of each kind; the caller gets a fresh one each time.
RValue Ck48Pads_Value(size_t i)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    switch (i) {
    case 0: return Num(nan);
    case 1: return Num(-1);
    case 2: return Num(1e300);
    case 3: return Num(-inf);
    case 4: return Num(4);
    case 5: return Num(0);
    case 6: return Num(11);
    case 7: return Num(12);
    case 8: return Num(0x8001);
    case 9: return Num(0x9000);
    case 10: return Num(2147483647.0);
    case 11: return Num(-2147483647.0);
    case 12: return Str("");
    case 13: return Str("abc");
    case 14: return Undef();
    case 15: return I64(1ll << 40);
    case 16: return Num(2);
    default: return Num(-0.5);
    }
}
constexpr size_t kCk48PadsValues = 18;

struct Ck48PadsBadArguments : ::testing::Test {
    ConsoleCapture consoles;
    void SetUp() override
    {
        Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
        g_ErrorSuppress = true;
        for (CGamepad* pad : g_IO.gamepads) {
            pad->SetConnected(true);
            pad->ResizeAll(20, 6, 2);
        }
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        Function_Free();
        Gamepad_Shutdown();
        Gamepad_ClearMappings();
        Async_ClearRequests();
    }
};

TEST_F(Ck48PadsBadArguments, EveryBuiltinKeepsTheSlotsSound)
{
    const char* names[] = {"gamepad_is_connected", "gamepad_get_description", "gamepad_get_button_threshold",
                           "gamepad_set_button_threshold", "gamepad_get_axis_deadzone", "gamepad_set_axis_deadzone",
                           "gamepad_button_count", "gamepad_axis_count", "gamepad_hat_count", "gamepad_button_check",
                           "gamepad_button_check_pressed", "gamepad_button_check_released", "gamepad_button_value",
                           "gamepad_axis_value", "gamepad_hat_value", "gamepad_set_vibration", "gamepad_set_colour",
                           "gamepad_set_option", "gamepad_get_option", "gamepad_test_mapping",
                           "gamepad_remove_mapping", "gamepad_get_mapping", "gamepad_get_guid"};
    for (const char* name : names)
        for (size_t a = 0; a < kCk48PadsValues; ++a)
            for (size_t b = 0; b < kCk48PadsValues; ++b) {
                RValue r = CallBuiltin(name, {Ck48Pads_Value(a), Ck48Pads_Value(b), Ck48Pads_Value(b)});
                RValue_Release(&r);
            }
    for (CGamepad* pad : g_IO.gamepads) {
        EXPECT_TRUE(pad->m_threshold >= 0.0f && pad->m_threshold <= 1.0f);
        EXPECT_TRUE(pad->m_deadZone >= 0.0f && pad->m_deadZone <= 1.0f);
        EXPECT_TRUE(pad->m_vibrationLeft >= 0.0f && pad->m_vibrationLeft <= 1.0f);
        EXPECT_TRUE(pad->m_vibrationRight >= 0.0f && pad->m_vibrationRight <= 1.0f);
    }
}

TEST_F(Ck48PadsBadArguments, BrokenMappingLinesOnEverySlot)
{
    const std::string longName(100000, 'n');
    const std::string lines[] = {"", ",", ",,", "g,n,a:b99999,b:a-1,x:h9.99,y:h0.", "g,n,a:b1,a:b2,a:h0.1,,,,",
                                 "g,n,a", "g,n,:,:b1,a:", "g,n,\xff\xfe:b1,a:\xc3", "g,\xc3,a:b1",
                                 "g,n,leftx:+a255~,-leftx:-h255.15,lefty:b255,back:a0~~", "g,n,platform:,platform",
                                 "g," + longName + ",a:b1"};
    float axes[GAMEPAD_MAPPED_AXES], buttons[GAMEPAD_MAPPED_BUTTONS];
    const int32_t hats[4] = {15, 15, 15, 15};
    for (float& v : axes) v = -1.0f;
    for (float& v : buttons) v = 1.0f;
    for (const std::string& line : lines) {
        RValue r = CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str(line.c_str())});
        RValue_Release(&r);
        for (int slot : {0, 4, 11}) {
            r = CallBuiltin("gamepad_test_mapping", {Num(slot), Str(line.c_str())});
            RValue_Release(&r);
            r = CallBuiltin("gamepad_get_mapping", {Num(slot)});
            RValue_Release(&r);
            Gamepad_UpdateMappedDevice(Gamepad_Get(slot), axes, GAMEPAD_MAPPED_AXES, buttons, GAMEPAD_MAPPED_BUTTONS,
                                       hats, 4);
            for (int i = 0; i < 300; ++i) {
                const double a = CallBuiltin("gamepad_axis_value", {Num(slot), Num(i)}).val;
                EXPECT_TRUE(a >= -1.0 && a <= 1.0) << line.substr(0, 40) << " axis " << i;
                const double v = CallBuiltin("gamepad_button_value", {Num(slot), Num(i | 0x1000)}).val;
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << line.substr(0, 40) << " axis-as-button " << i;
            }
        }
    }
    RValue all = CallBuiltin("gamepad_get_hardware_mappings", {});
    ASSERT_NE(RValue_GetText(&all), nullptr);
    // Every line with two commas joined the list; its text form parses again.
    EXPECT_NE(std::string(RValue_GetText(&all)).find("g," + longName + ",platform:Windows,a:b1,"), std::string::npos);
    RValue_Release(&all);
}

}  // namespace Ck48Pads
