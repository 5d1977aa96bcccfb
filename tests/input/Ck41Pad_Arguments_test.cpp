// Slot, button, axis and hat numbers that no 32-bit index holds (NaN, an
// infinity, 2^32 + n, an int64 past the range), as game code passes them to
// the gamepad built-ins: they name no slot and no input, rather than the one
// their low 32 bits would.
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

namespace Ck41Pad {

using testval::I64;
using testval::Num;
using testval::Str;

constexpr double kTwo32 = 4294967296.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Ck41PadArguments : ::testing::Test {
    ConsoleCapture consoles;
    void SetUp() override
    {
        Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        Gamepad_Shutdown();
        Gamepad_ClearMappings();
        Async_ClearRequests();
    }
    static double Real(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
    static std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        std::string s = RValue_GetText(&r);
        RValue_Release(&r);
        return s;
    }
    // Slots 0 and 1 connected with every button and axis fully on, a hat up.
    static void ConnectFullPads()
    {
        for (int32_t slot : {0, 1}) {
            CGamepad* pad = Gamepad_Get(slot);
            pad->SetConnected(true);
            pad->ResizeAll(GAMEPAD_STANDARD_BUTTONS, GAMEPAD_STANDARD_AXES, 1);
            const std::vector<float> ones(GAMEPAD_STANDARD_BUTTONS, 1.0f);
            const int32_t hat = 1;
            pad->UpdateAll(ones.data(), ones.data(), &hat);
            pad->SetDescription("Standard Pad");
        }
    }
};

// A slot number outside the int32 range addresses no pad: the reads give
// their defaults, the settings and the mapping built-ins change nothing.
TEST_F(Ck41PadArguments, SlotNumbersPastTheIndexRangeNameNoPad)
{
    ConnectFullPads();
    struct Slot {
        RValue (*make)(double);
        double v;
    };
    const auto num = [](double d) { return Num(d); };
    const auto i64 = [](double d) { return I64(static_cast<int64_t>(d)); };
    for (const Slot& s : {Slot{num, kNaN}, Slot{num, -kNaN}, Slot{num, kInf}, Slot{num, kTwo32}, Slot{num, kTwo32 + 1},
                          Slot{num, -kTwo32}, Slot{i64, kTwo32}, Slot{i64, kTwo32 + 1}}) {
        const std::string what = std::to_string(s.v);
        EXPECT_EQ(Real("gamepad_is_connected", {s.make(s.v)}), 0) << what;
        EXPECT_EQ(Text("gamepad_get_description", {s.make(s.v)}), "") << what;
        EXPECT_EQ(Real("gamepad_button_count", {s.make(s.v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_axis_count", {s.make(s.v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_hat_count", {s.make(s.v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_get_button_threshold", {s.make(s.v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_button_check", {s.make(s.v), Num(0x8001)}), 0) << what;
        EXPECT_EQ(Real("gamepad_button_value", {s.make(s.v), Num(0x8001)}), 0) << what;
        EXPECT_EQ(Real("gamepad_axis_value", {s.make(s.v), Num(0x8011)}), 0) << what;
        EXPECT_EQ(Real("gamepad_hat_value", {s.make(s.v), Num(0)}), 0) << what;
        EXPECT_EQ(Text("gamepad_get_guid", {s.make(s.v)}), "device index out of range") << what;
        EXPECT_EQ(Text("gamepad_get_mapping", {s.make(s.v)}), "device index out of range") << what;
        CallBuiltin("gamepad_set_axis_deadzone", {s.make(s.v), Num(0.75)});
        CallBuiltin("gamepad_set_button_threshold", {s.make(s.v), Num(0.25)});
        CallBuiltin("gamepad_set_vibration", {s.make(s.v), Num(1), Num(1)});
        CallBuiltin("gamepad_test_mapping", {s.make(s.v), Str("g,Tried,a:b3,")});
    }
    for (int32_t slot : {0, 1}) {
        const CGamepad* pad = Gamepad_Get(slot);
        EXPECT_EQ(pad->m_deadZone, 0.0f) << slot;
        EXPECT_EQ(pad->m_threshold, 0.5f) << slot;
        EXPECT_EQ(pad->m_vibrationLeft, 0.0f) << slot;
        EXPECT_EQ(pad->m_vibrationRight, 0.0f) << slot;
        EXPECT_EQ(pad->m_mapping, nullptr) << slot;
    }
    // The same built-ins still reach the slots by their own numbers.
    EXPECT_EQ(Real("gamepad_is_connected", {Num(1)}), 1);
    EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(0x8001)}), 1);
    EXPECT_FALSE(g_ErrorFlag);
}

// A button, axis or hat number outside the int32 range reads as out of range
// (0, not held), not as the input its low 32 bits name.
TEST_F(Ck41PadArguments, InputNumbersPastTheIndexRangeReadNothing)
{
    ConnectFullPads();
    for (double v : {kNaN, kInf, -kInf, kTwo32, kTwo32 + 1, kTwo32 + 0x8001, kTwo32 + 0x8011, -kTwo32 + 3}) {
        const std::string what = std::to_string(v);
        EXPECT_EQ(Real("gamepad_button_check", {Num(0), Num(v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(0), Num(v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_button_value", {Num(0), Num(v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_axis_value", {Num(0), Num(v)}), 0) << what;
        EXPECT_EQ(Real("gamepad_hat_value", {Num(0), Num(v)}), 0) << what;
    }
    EXPECT_EQ(Real("gamepad_button_value", {Num(0), Num(0x8001)}), 1);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(0), Num(0x8011)}), 1);
    EXPECT_EQ(Real("gamepad_hat_value", {Num(0), Num(0)}), 1);
    EXPECT_FALSE(g_ErrorFlag);
}

}  // namespace Ck41Pad
