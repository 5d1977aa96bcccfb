// Input faults found from outside, each through the built-ins game code
// calls: virtual keys that go while a finger is on them, and keys whose
// mapping changes while they are down.
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/Function_Input.h"

namespace {

using testval::Num;

struct InAudit7Input : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        int32_t count = 0;
        const BuiltinFunctionRow* rows = IO_ZabroRows(&count);
        for (int32_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].fn, rows[i].argc);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        InputWindow::TearDown();
    }
    static double InAudit7_Real(const char* name, std::vector<RValue> args)
    {
        return CallBuiltin(name, std::move(args)).val;
    }
    // keyboard_check, _pressed, _released of one key as three flags.
    static std::vector<double> InAudit7_KeyEdges(int32_t key)
    {
        return {InAudit7_Real("keyboard_check", {Num(key)}), InAudit7_Real("keyboard_check_pressed", {Num(key)}),
                InAudit7_Real("keyboard_check_released", {Num(key)})};
    }
};

// A virtual key deleted, or emptied by the room's end, under a resting finger
// releases its key at the next step, and a key added in its place starts with
// a press of its own.
TEST_F(InAudit7Input, VirtualKeyGoneUnderAFingerReleasesItsKey)
{
    const std::vector<double> pressed{0, 1, 0}, held{1, 0, 0}, released{0, 0, 1}, idle{0, 0, 0};
    IO_OnPointer(1, IO_POINTER_DOWN, 10, 10, 5);
    for (bool byRoomEnd : {false, true}) {
        const double handle = InAudit7_Real("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('Q')});
        ASSERT_GE(handle, 1);
        Step();
        EXPECT_EQ(InAudit7_KeyEdges('Q'), pressed) << byRoomEnd;
        Step();
        EXPECT_EQ(InAudit7_KeyEdges('Q'), held) << byRoomEnd;
        if (byRoomEnd) IO_ResetVirtualKeys();
        else CallBuiltin("virtual_key_delete", {Num(handle)});
        Step();
        EXPECT_EQ(InAudit7_KeyEdges('Q'), released) << byRoomEnd;
        Step();
        EXPECT_EQ(InAudit7_KeyEdges('Q'), idle) << byRoomEnd;
    }
    EXPECT_FALSE(g_ErrorFlag);
}

// A key goes up as the code it went down as: a map changed or undone while
// it is held leaves no code held for ever.
TEST_F(InAudit7Input, KeyReleasedAfterItsMapChangedLetsGoOfItsCode)
{
    for (double later : {-1.0, 67.0, 300.0}) {
        CallBuiltin("keyboard_set_map", {Num('A'), Num('B')});
        Push(Key(true, SDL_SCANCODE_A));
        Step();
        ASSERT_EQ(InAudit7_KeyEdges('B'), (std::vector<double>{1, 1, 0})) << later;
        if (later < 0) CallBuiltin("keyboard_unset_map", {});
        else CallBuiltin("keyboard_set_map", {Num('A'), Num(later)});
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(InAudit7_KeyEdges('B'), (std::vector<double>{0, 0, 1})) << later;
        EXPECT_EQ(InAudit7_Real("keyboard_check", {Num(1)}), 0) << later;
        EXPECT_EQ(IO_GetKeyboardKey(), 0) << later;
        // Pressed again, it goes down under the map of now.
        Push(Key(true, SDL_SCANCODE_A));
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        const int32_t now = later < 0 ? 'A' : static_cast<int32_t>(later);
        if (now < IO_KEY_COUNT) {
            EXPECT_EQ(InAudit7_KeyEdges(now), (std::vector<double>{0, 1, 1})) << later;
        }
        EXPECT_EQ(InAudit7_KeyEdges('B'), (std::vector<double>{0, 0, 0})) << later;
        CallBuiltin("keyboard_unset_map", {});
    }
}

}  // namespace
