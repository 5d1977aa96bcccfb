// Virtual keys made and changed through their built-ins and read back with
// keyboard_check*: keys that overlap, a key hidden or deleted under a resting
// finger, and a finger sliding from one key to the next.
#include "../core/ValueTest.h"
#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"

namespace {

using testval::Num;

struct Check31VkOverlap : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        std::memset(g_IO.pointers, 0, sizeof g_IO.pointers);
        IO_Init(nullptr, nullptr);
        IO_StartStep();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        Function_AddArea(BUILTIN_AREA_INTERACTION);
    }
    void TearDown() override
    {
        Function_Free();
        IO_End();
        DisplayTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1.0;
        RValue_Release(&r);
        return v;
    }
    // Held, pressed and released of the key as game code reads them, e.g. "h--".
    static std::string State(int32_t key)
    {
        std::string s;
        s += Call("keyboard_check", {Num(key)}) != 0 ? 'h' : '-';
        s += Call("keyboard_check_pressed", {Num(key)}) != 0 ? 'p' : '-';
        s += Call("keyboard_check_released", {Num(key)}) != 0 ? 'r' : '-';
        return s;
    }
    static void Finger(bool down, int32_t x, int32_t y) { IO_OnPointer(1, down ? IO_POINTER_DOWN : 0, x, y, 5); }
};

TEST_F(Check31VkOverlap, OverlappingKeysFollowTheFingerEachOnItsOwn)
{
    // A covers GUI x 0-49, B x 25-74; the finger rests on both.
    const double a = Call("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('A')});
    const double b = Call("virtual_key_add", {Num(25), Num(0), Num(50), Num(50), Num('B')});
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    Finger(true, 30, 10);
    struct Step {
        const char* what;
        void (*change)(double a, double b);
        const char *a, *b;
    };
    const Step steps[] = {
        {"touched", [](double, double) {}, "-p-", "-p-"},
        {"resting", [](double, double) {}, "h--", "h--"},
        // Hidden keys still answer touches.
        {"A hidden", [](double ka, double) { Call("virtual_key_hide", {Num(ka)}); }, "h--", "h--"},
        {"slid onto B alone", [](double, double) { Finger(true, 60, 10); }, "--r", "h--"},
        {"B deleted under it", [](double, double kb) { Call("virtual_key_delete", {Num(kb)}); }, "---", "--r"},
        {"after", [](double, double) {}, "---", "---"},
        // Back onto A, shown again: pressed afresh.
        {"back on A",
         [](double ka, double) {
             Call("virtual_key_show", {Num(ka)});
             Finger(true, 10, 10);
         },
         "-p-", "---"},
        {"lifted", [](double, double) { Finger(false, 10, 10); }, "--r", "---"},
    };
    for (const Step& s : steps) {
        s.change(a, b);
        IO_StartStep();
        EXPECT_EQ(State('A'), s.a) << s.what;
        EXPECT_EQ(State('B'), s.b) << s.what;
    }
}

}  // namespace
