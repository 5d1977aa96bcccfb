// The gamepad slots: pad constants, index bits, dead zone, threshold edges,
// connection changes and the gamepad_* built-ins over them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Error.h"
#include "input/IO_Gamepad.h"
#include "library/Async_Queue.h"

namespace {

using testval::Num;
using testval::Str;

// Checks how pad slots turn constants and raw device values into what game code reads. Tests feed
// a slot through SetConnected and Update, then read it with the Gamepad_ functions, which decode
// flag bits in the index and apply the pad's dead zone or threshold; the second fixture repeats
// this through the built-ins. Each Update counts as one frame, so the order of updates decides
// what is pressed or released. Slots and async requests are global: they are made afresh before
// each test and cleared after it.
struct Gamepads : ::testing::Test {
    ConsoleCapture consoles;
    void SetUp() override { Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS); }
    void TearDown() override
    {
        Gamepad_Shutdown();
        Async_ClearRequests();
    }
    // Connects slot n and gives it these axes (buttons zero).
    CGamepad* Pad(int32_t slot, std::initializer_list<float> axes)
    {
        CGamepad* pad = Gamepad_Get(slot);
        pad->SetConnected(true);
        // One value for each axis of the pad, zero where none is given. The list must not be
        // longer than m_axes (4 on slot 0), or the copy would write past the end.
        std::vector<float> values(pad->m_axes.size());
        std::copy(axes.begin(), axes.end(), values.begin());
        pad->Update(nullptr, values.data());
        return pad;
    }
};

TEST_F(Gamepads, SlotLayout)
{
    ASSERT_EQ(Gamepad_Count(), 12);
    EXPECT_EQ(Gamepad_Get(0)->m_buttons.size(), 16u);
    EXPECT_EQ(Gamepad_Get(0)->m_axes.size(), 4u);
    EXPECT_EQ(Gamepad_Get(11)->m_buttons.size(), 128u);
    EXPECT_EQ(Gamepad_Get(11)->m_axes.size(), 40u);
    EXPECT_EQ(Gamepad_Get(12), nullptr);
    EXPECT_EQ(Gamepad_Get(0)->GetButtonCount(), 0);  // counts only while connected
    // Makes the slots again instead of adding to them. The argument counts the slots beyond the
    // first four, so 0 leaves 4.
    Gamepad_CreateSlots(0);                           // "-nodirectinput"
    EXPECT_EQ(Gamepad_Count(), 4);
}

TEST_F(Gamepads, ConstantsPerSlot)
{
    struct Case {
        int32_t slot, index, expect;
    };
    // The same constant means different buttons by slot: 0x8001 is button 12 on slot 0 and button
    // 0 on slot 4. Plain indexes such as 7 pass through; 0x9000 becomes 0 on slot 0 but stays as
    // it is on slot 4.
    for (const Case& c : {Case{0, 0x8001, 12}, Case{0, 0x800A, 4}, Case{0, 0x8010, 3}, Case{0, 0x9000, 0},
                          Case{0, 7, 7}, Case{4, 0x8001, 0}, Case{4, 0x8009, 8}, Case{4, 0x9000, 0x9000}})
        EXPECT_EQ(Gamepad_ButtonFromConstant(c.slot, c.index), c.expect) << c.slot << " " << c.index;
    // On slot 0 the results 0x8001 and 0x8003 are axes 1 and 3 with bit 15 set, which asks for the
    // value negated. Slot 4 gets plain axis 1 for the same 0x8012.
    for (const Case& c : {Case{0, 0x8011, 0}, Case{0, 0x8012, 0x8001}, Case{0, 0x8013, 2}, Case{0, 0x8014, 0x8003},
                          Case{0, 0x9000, 0}, Case{0, 7, 7}, Case{4, 0x8012, 1}, Case{4, 0x9000, 0x9000}})
        EXPECT_EQ(Gamepad_AxisFromConstant(c.slot, c.index), c.expect) << c.slot << " " << c.index;
}

TEST_F(Gamepads, DeadZoneAndNegation)
{
    CGamepad* pad = Pad(0, {0.2f, 0.625f, -1.0f, 0.5f});
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 0), 0.2f);  // dead zone 0: raw
    pad->m_deadZone = 0.25f;
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 0), 0.0f);
    // What lies beyond the dead zone is stretched back to the full range: (0.625 - 0.25) / (1 -
    // 0.25) = 0.5.
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 1), 0.5f);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 2), -1.0f);
    // The constant becomes 0x8001, so axis 1 is read as 0.5 after the dead zone and then negated.
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, Gamepad_AxisFromConstant(0, 0x8012)), -0.5f);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 4), 0.0f);
    // -1 has all the flag bits set as well, and must still read 0 rather than be decoded as a
    // flagged index.
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, -1), 0.0f);
    pad->m_deadZone = 1.0f;
    // With a dead zone of 1 the divisor 1 - 1 is zero, so the stretch cannot be used: full
    // deflection keeps its value and anything less reads 0.
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 2), -1.0f);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 1), 0.0f);
    // Bit 12 on an axis read reads the button.
    std::vector<float> buttons(16);
    buttons[10] = 0.75f;
    pad->Update(buttons.data(), nullptr);
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 0x1000 | 10), 0.75f);
}

TEST_F(Gamepads, AxisAsButtonSides)
{
    struct Case {
        float axis;
        bool negativeSide;
        float expect;
    };
    CGamepad* pad = Gamepad_Get(4);
    pad->SetConnected(true);
    pad->m_deadZone = 0.2f;
    for (const Case& c : {Case{-0.1f, true, 0}, Case{-0.7f, true, 0.7f}, Case{0.1f, false, 0}, Case{0.7f, false, 0.7f},
                          Case{-0.5f, false, 0}, Case{0.5f, true, 0}}) {
        std::vector<float> axes(pad->m_axes.size());
        axes[3] = c.axis;
        pad->Update(nullptr, axes.data());
        // Bits 12 and 14 read one side of an axis as a button, and bit 13 picks the negative side.
        // The result is the size of the deflection, not stretched: -0.7 gives 0.7, where the
        // formula for axes would give (0.7 - 0.2) / 0.8 = 0.625.
        const int32_t index = 0x1000 | 0x4000 | (c.negativeSide ? 0x2000 : 0) | 3;
        EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, index), c.expect) << c.axis << " " << c.negativeSide;
    }
    // Axis indexes end at 39 on a pad with 40 axes, so 40 is the first one out of range.
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, 0x1000 | 40), 0.0f);
}

TEST_F(Gamepads, ThresholdEdges)
{
    CGamepad* pad = Gamepad_Get(0);
    pad->SetConnected(true);
    std::vector<float> buttons(16);
    struct Frame {
        float trigger;
        bool check, pressed, released;
    };
    // The frames build on each other. Around the default threshold of 0.5 the button goes up,
    // down, held, released and up; pressed and released each hold for the single frame in which
    // the check changes.
    for (const Frame& f : {Frame{0.4f, false, false, false}, Frame{0.6f, true, true, false},
                           Frame{0.6f, true, false, false}, Frame{0.4f, false, false, true},
                           Frame{0.4f, false, false, false}}) {
        buttons[10] = f.trigger;
        pad->Update(buttons.data(), nullptr);
        EXPECT_EQ(Gamepad_ButtonCheck(pad, 10), f.check) << f.trigger;
        EXPECT_EQ(Gamepad_ButtonPressed(pad, 10), f.pressed) << f.trigger;
        EXPECT_EQ(Gamepad_ButtonReleased(pad, 10), f.released) << f.trigger;
    }
    // Out of range never checks, even at threshold 0.
    pad->m_threshold = 0.0f;
    // An index out of range has the value 0, which would reach a threshold of 0, so the range has
    // to be tested on its own.
    EXPECT_FALSE(Gamepad_ButtonCheck(pad, 16));
    EXPECT_FALSE(Gamepad_ButtonCheck(pad, -1));
    // Button 0 is at 0 and still checks, so reaching the threshold is enough.
    EXPECT_TRUE(Gamepad_ButtonCheck(pad, 0));
}

TEST_F(Gamepads, LostPadReadsZerosAndPostsOnce)
{
    // Posts are counted by how far the next request id moves, so nothing else may post during this
    // test.
    const int32_t firstId = Async_PeekNextId();
    CGamepad* pad = Pad(1, {0.5f, 0.5f});
    EXPECT_EQ(Async_PeekNextId(), firstId + 1);  // "gamepad discovered"
    pad->SetConnected(true);
    EXPECT_EQ(Async_PeekNextId(), firstId + 1);
    pad->SetConnected(false);
    pad->SetConnected(false);
    EXPECT_EQ(Async_PeekNextId(), firstId + 2);  // "gamepad lost", once
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 0), 0.0f);
    // The previous frame is zeroed too, so no old value is left to compare with.
    EXPECT_FLOAT_EQ(pad->m_previousAxes[0], 0.0f);
    Gamepad_RepostDiscovered();
    EXPECT_EQ(Async_PeekNextId(), firstId + 2);  // nothing connected
}

// Adds the built-in table and the error globals to the slots. TearDown undoes them before the base
// fixture shuts the slots down.
struct GamepadBuiltins : Gamepads {
    void SetUp() override
    {
        Gamepads::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        Gamepads::TearDown();
    }
    // Returns the number without releasing the RValue, so it is for built-ins with numeric
    // results; text results are released by hand, as in SettingsAndReads.
    static double Real(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
};

TEST_F(GamepadBuiltins, SettingsAndReads)
{
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 12);
    Pad(0, {0.0f, 0.8f});
    EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 1);
    EXPECT_EQ(Real("gamepad_is_connected", {Num(12)}), 0);
    EXPECT_EQ(Real("gamepad_button_count", {Num(0)}), 16);
    EXPECT_EQ(Real("gamepad_set_axis_deadzone", {Num(0), Num(0.25)}), 0);
    EXPECT_FALSE(g_ErrorFlag);
    // 1.5 is out of range: the error flag goes up and the 0.25 set before stays.
    CallBuiltin("gamepad_set_axis_deadzone", {Num(0), Num(1.5)});
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_DOUBLE_EQ(Real("gamepad_get_axis_deadzone", {Num(0)}), 0.25);
    // The flag stays up until it is cleared, so it is reset here to show that 1.0, the upper
    // limit, is accepted.
    g_ErrorFlag = false;
    CallBuiltin("gamepad_set_axis_deadzone", {Num(0), Num(1.0)});
    EXPECT_FALSE(g_ErrorFlag);
    // Back to no dead zone; at 1.0 the axis read below would give 0 instead of -0.8.
    CallBuiltin("gamepad_set_axis_deadzone", {Num(0), Num(0.0)});
    CallBuiltin("gamepad_set_button_threshold", {Num(0), Num(-0.1)});
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_DOUBLE_EQ(Real("gamepad_get_button_threshold", {Num(0)}), 0.5);
    // 0.8 is stored as a float and comes back as a double, so the two differ slightly and need a
    // tolerance.
    EXPECT_NEAR(Real("gamepad_axis_value", {Num(0), Num(0x8012)}), -0.8, 1e-6);
    EXPECT_EQ(Real("gamepad_axis_value", {Num(99), Num(0x8012)}), 0);
    RValue description = CallBuiltin("gamepad_get_description", {Num(99)});
    EXPECT_STREQ(RValue_GetText(&description), "");
    RValue_Release(&description);
    RValue set = CallBuiltin("gamepad_set_option", {Num(0), Str("rumble"), Num(1)});
    EXPECT_EQ(set.kind, VALUE_BOOL);
    EXPECT_EQ(set.val, 0);
    EXPECT_NE(std::string(consoles.release.Text()).find("Failed to set option 'rumble' for gamepad 0.\n"),
              std::string::npos);
    // Without a standard-pad back-end the value built-ins say so once.
    CallBuiltin("gamepad_button_check", {Num(0), Num(0x8001)});
    CallBuiltin("gamepad_button_value", {Num(0), Num(0x8001)});
    const std::string error = consoles.error.Text();
    const std::string note = "!!!!! xinput1_3.dll not found. Gamepad support disabled\n";
    // A second copy of the note would put rfind further on than find.
    EXPECT_EQ(error.find(note), error.rfind(note));
}

// Strengths are held to 0-1; one that is no number is no vibration.
TEST_F(GamepadBuiltins, VibrationStrengthsStayInRange)
{
    const CGamepad* pad = Pad(0, {});
    struct Case {
        double left, right;
        float expectLeft, expectRight;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each side is held on its own, so a NaN on the left leaves 0.5 on the right. NaN needs its
    // own case because its comparisons are false, and a plain clamp can let it through.
    for (const Case& c : {Case{0.25, 0.75, 0.25f, 0.75f}, Case{-1.0, 2.0, 0.0f, 1.0f}, Case{nan, nan, 0.0f, 0.0f},
                          Case{nan, 0.5, 0.0f, 0.5f}}) {
        CallBuiltin("gamepad_set_vibration", {Num(0), Num(c.left), Num(c.right)});
        // Exact comparison works because the expected strengths, such as 0.25 and 0.75, have exact
        // float values.
        EXPECT_EQ(pad->m_vibrationLeft, c.expectLeft) << c.left;
        EXPECT_EQ(pad->m_vibrationRight, c.expectRight) << c.right;
    }
}

}  // namespace
