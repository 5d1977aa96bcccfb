// display_set_gui_maximise with arguments that convert through game code (a
// struct's valueOf): each is read once, and the code it runs does not leave
// the GUI layer with half of its settings and half of the call's.
#include <gtest/gtest.h>

#include <cstdint>

#include "GuiDisplayTest.h"
#include "NativeMember.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "input/IO_Mapping.h"
#include "render/Render_State.h"

using namespace services_test;

namespace {

// The valueOf's count of calls, the value it gives and whether it sets the
// GUI size the way a game's handler might.
struct Check25OsConversion {
    int32_t calls = 0;
    double value = 0;
    bool setsGuiSize = false;
};

Check25OsConversion& Check25Os_TheConversion()
{
    static Check25OsConversion c;
    return c;
}

void F_Check25OsValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Check25OsConversion& c = Check25Os_TheConversion();
    ++c.calls;
    if (c.setsGuiSize) Call("display_set_gui_size", {V(640), V(360)});
    RValue_SetReal(&r, c.value);
}

V Check25Os_Converting(double value, bool setsGuiSize)
{
    Check25Os_TheConversion() = {0, value, setsGuiSize};
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", F_Check25OsValueOf);
    return v;
}

struct Check25Os_GuiMaximise : GuiDisplayTest {};

TEST_F(Check25Os_GuiMaximise, EachArgumentIsConvertedOnce)
{
    struct Case {
        double first;  // the converting argument's value
        double second;
        double width, height;
    } const cases[] = {
        {2, 4, 640, 180},
        {-1, -1, 1280, 720},  // both -1: the scales stay 1
    };
    for (const Case& c : cases) {
        V scale = Check25Os_Converting(c.first, false);
        Call("display_set_gui_maximise", {scale, V(c.second)});
        EXPECT_EQ(Check25Os_TheConversion().calls, 1) << c.first;
        EXPECT_EQ(Call("display_get_gui_width").Num(), c.width) << c.first;
        EXPECT_EQ(Call("display_get_gui_height").Num(), c.height) << c.first;
    }
}

// The second scale's valueOf sets a fixed GUI size; the call's maximised
// layer with scales 2 and 4 is what holds afterwards, not that size with
// one of the call's scales.
TEST_F(Check25Os_GuiMaximise, GameCodeInAConversionDoesNotMixItsSettingsIn)
{
    V scale = Check25Os_Converting(4, true);
    Call("display_set_gui_maximise", {V(2), scale});
    EXPECT_EQ(Check25Os_TheConversion().calls, 1);
    EXPECT_TRUE(g_IO.gui.maximise);
    EXPECT_EQ(g_IO.gui.width, -1);
    EXPECT_EQ(Call("display_get_gui_width").Num(), 640);
    EXPECT_EQ(Call("display_get_gui_height").Num(), 180);
}

}  // namespace
