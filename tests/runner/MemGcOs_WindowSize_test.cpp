// The window sizes the OS built-ins answer for a 320 x 240 game window on a
// larger monitor: the GUI layer maximised over the window, or without an
// application surface, spans the window (the back buffer it is drawn into),
// and browser_width / browser_height are the window's client size; only
// display_get_width / display_get_height name the monitor.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "input/IO_Mapping.h"

namespace memgcos_windowsize {

using testval::Num;

double Answer(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    const double d = r.val;
    RValue_Release(&r);
    return d;
}

double Variable(const char* name)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v)) << name;
    const double d = v.val;
    RValue_Release(&v);
    return d;
}

// The GUI layer settings and the application surface switch outlive a game
// in this process: they are put back for the tests that follow.
struct MemGcOsWindowSizeTest : runnerroom::RunnerRoomGameTest {
    GUISettings savedGui = g_IO.gui;
    void TearDown() override
    {
        if (started) {
            Answer("application_surface_enable", {Num(1)});
            Step(1);
        }
        g_IO.gui = savedGui;
        runnerroom::RunnerRoomGameTest::TearDown();
    }
};

TEST_F(MemGcOsWindowSizeTest, GuiLayerAndBrowserSizeFollowTheWindowNotTheMonitor)
{
    Step(2);
    ASSERT_EQ(Answer("window_get_width"), runnerroom::kRoomW);
    ASSERT_EQ(Answer("window_get_height"), runnerroom::kRoomH);
    // The fixture only shows something when the monitor is larger than the window.
    ASSERT_GT(Answer("display_get_width"), runnerroom::kRoomW);

    EXPECT_EQ(Variable("browser_width"), runnerroom::kRoomW);
    EXPECT_EQ(Variable("browser_height"), runnerroom::kRoomH);

    Answer("display_set_gui_maximise");
    EXPECT_EQ(Answer("display_get_gui_width"), runnerroom::kRoomW);
    EXPECT_EQ(Answer("display_get_gui_height"), runnerroom::kRoomH);
    Answer("display_set_gui_maximise", {Num(2), Num(4)});
    EXPECT_EQ(Answer("display_get_gui_width"), runnerroom::kRoomW / 2);
    EXPECT_EQ(Answer("display_get_gui_height"), runnerroom::kRoomH / 4);

    // No GUI size and no application surface: the window again.
    Answer("display_set_gui_size", {Num(-1), Num(-1)});
    Answer("application_surface_enable", {Num(0)});
    Step(2);
    EXPECT_EQ(Answer("display_get_gui_width"), runnerroom::kRoomW);
    EXPECT_EQ(Answer("display_get_gui_height"), runnerroom::kRoomH);
}

}  // namespace memgcos_windowsize
