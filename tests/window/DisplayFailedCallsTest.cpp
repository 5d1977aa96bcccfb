// Display built-ins given an argument they cannot read: the script error
// leaves the display and the GUI layer as they were, nothing half set.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "TestValues.h"
#include "WindowDisplayTest.h"
#include "core/Variable_Names.h"
#include "input/IO_Mapping.h"
#include "platform/Window_State.h"
#include "render/Render_State.h"
#include "window/Graphics_WindowState.h"

namespace {

using testval::Num;
using testval::Str;

class Check27Disp_FailedCalls : public WindowDisplayTest {
protected:
    void SetUp() override
    {
        WindowDisplayTest::SetUp();
        m_maskWas = g_Render.display.supportedAAMask;
        m_levelWas = g_Render.display.aaLevel;
        m_vsyncWas = g_GR_Window.pacing.vsyncEnabled;
        g_Render.display.supportedAAMask = 2 | 4 | 8;
        // With the game's variables set up an argument error is thrown, as in a game.
        m_ownNames = !Code_Variable_NameMapExists();
        if (m_ownNames) Code_Variable_Init(0, 0);
    }
    void TearDown() override
    {
        g_Render.display.supportedAAMask = m_maskWas;
        g_Render.display.aaLevel = m_levelWas;
        g_Render.device.info.multisampleCount = m_levelWas;
        g_GR_Window.pacing.vsyncEnabled = m_vsyncWas;
        if (m_ownNames) Variable_Names_Free();
        WindowDisplayTest::TearDown();
    }

    uint32_t m_maskWas = 0;
    int32_t m_levelWas = 0;
    bool m_vsyncWas = false;
    bool m_ownNames = false;
};

TEST_F(Check27Disp_FailedCalls, AFlagThatIsNoFlagChangesNothing)
{
    g_Render.display.aaLevel = 0;
    g_GR_Window.pacing.vsyncEnabled = true;
    DisplayChangeCountdown = 0;
    EXPECT_NE(ReportedScriptError([] { CallBuiltin("display_reset", {Num(8), Str("yes")}); }), "");
    EXPECT_EQ(g_Render.display.aaLevel, 0);
    EXPECT_EQ(g_Render.device.info.multisampleCount, 0);
    EXPECT_TRUE(g_GR_Window.pacing.vsyncEnabled);
    EXPECT_EQ(DisplayChangeCountdown, 0);

    // Read as it should be, the same call takes effect.
    CallBuiltin("display_reset", {Num(8), Num(0)});
    EXPECT_EQ(g_Render.display.aaLevel, 8);
    EXPECT_FALSE(g_GR_Window.pacing.vsyncEnabled);
    EXPECT_EQ(DisplayChangeCountdown, 1);
}

}  // namespace

namespace {

// display_set_gui_size with a height that is no number: the GUI layer keeps
// the size it had.
TEST_F(Check27Disp_FailedCalls, AGuiSizeThatFailsKeepsTheLayer)
{
    if (Function_FindBuiltin("display_set_gui_size") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    const GUISettings saved = g_IO.gui;
    CallBuiltin("display_set_gui_size", {testval::Num(400), testval::Num(300)});
    EXPECT_NE(ReportedScriptError([] { CallBuiltin("display_set_gui_size", {testval::Num(640), testval::Str("tall")}); }),
              "");
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).val, 400);
    EXPECT_EQ(CallBuiltin("display_get_gui_height", {}).val, 300);
    g_IO.gui = saved;
}

}  // namespace
