// virtual_key_add given a key code, and the other virtual-key built-ins a
// handle, that no int32 holds: NaN and 2^32 + n name no key, where the low
// word of 2^32 + 65 made the key drive 'A' and virtual_key_delete (2^32 + 1)
// deleted key 1.
#include <cmath>
#include <string>

#include "../core/ValueTest.h"
#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"

namespace Ck40MiscVirtualKeys {

using testval::Num;

constexpr double kTwo32 = 4294967296.0;

struct Ck40MiscVirtualKeys : DisplayTest {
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
    // Whether any key or mouse button is pressed in this frame.
    static bool AnythingPressed()
    {
        for (int32_t k = 1; k < IO_KEY_COUNT; ++k)
            if (IO_Frame().keyPressed[k]) return true;
        for (int32_t b = 0; b < IO_BUTTON_COUNT; ++b)
            if (IO_Frame().mousePressed[b]) return true;
        return false;
    }
    static void Tap(int32_t x, int32_t y)
    {
        IO_OnPointer(1, IO_POINTER_DOWN, x, y, 5);
        IO_StartStep();
    }
    static void Lift(int32_t x, int32_t y)
    {
        IO_OnPointer(1, 0, x, y, 5);
        IO_StartStep();
        IO_StartStep();
    }
};

TEST_F(Ck40MiscVirtualKeys, AKeyCodePastTheInt32RangeDrivesNothing)
{
    for (double code : {kTwo32 + 'A', std::nan(""), -kTwo32 + 'A', kTwo32}) {
        SCOPED_TRACE(code);
        const double handle = Call("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num(code)});
        ASSERT_GE(handle, 1);
        Tap(10, 10);
        EXPECT_FALSE(AnythingPressed());
        Lift(10, 10);
        Call("virtual_key_delete", {Num(handle)});
    }
    // An in-range code still drives its key.
    const double handle = Call("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('A')});
    Tap(10, 10);
    EXPECT_TRUE(IO_Frame().keyPressed['A']);
    Lift(10, 10);
    Call("virtual_key_delete", {Num(handle)});
}

TEST_F(Ck40MiscVirtualKeys, AHandlePastTheInt32RangeNamesNoKey)
{
    const double handle = Call("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('B')});
    ASSERT_EQ(handle, 1);
    // With game code loaded, as a running game has it: a report raises the script error.
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    g_ErrorSuppress = false;
    for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
        for (double h : {kTwo32 + handle, std::nan("")}) {
            SCOPED_TRACE(testing::Message() << name << " " << h);
            const std::string report = ReportOf([&] { Call(name, {Num(h)}); });
            EXPECT_NE(report.find("Illegal virtual key handle"), std::string::npos) << report;
            IOVirtualKey* k = IO_GetVirtualKey(0);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->flags, IO_VIRTUAL_KEY_IN_USE);  // still in use, not shown
        }
    }
    Tap(10, 10);
    EXPECT_TRUE(IO_Frame().keyPressed['B']);
}

}  // namespace Ck40MiscVirtualKeys
