// The overlay's windows as the frame loop draws them.
#include <gtest/gtest.h>

#include <vector>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "render/Render_State.h"

namespace {

using namespace overlaygame;

struct DebugCheckOverlay : OverlayGameTest {};

// The texture swaps and vertex batches the FPS window's title shows count
// the frame being drawn: the same scene every frame gives the same numbers,
// not a running total (which also overflowed in a long run).
TEST_F(DebugCheckOverlay, FrameCountersStartAgainEachFrame)
{
    ShowOverlay(true);
    Step(8);  // the FPS window is drawn from its sixth frame
    int32_t swaps[2] = {}, batches[2] = {};
    for (int k = 0; k < 2; ++k) {
        Step(1);
        swaps[k] = g_Render.stats.textureSwaps;
        batches[k] = g_Render.stats.batches;
    }
    EXPECT_GT(batches[0], 0);
    EXPECT_EQ(batches[1], batches[0]);
    EXPECT_EQ(swaps[1], swaps[0]);
}

// The "Views" menu lists a view named "" like any other and its item shows
// and hides it; the widget library refused the item's empty name at the root
// of the menu and ended the game when the menu opened.
TEST_F(DebugCheckOverlay, ViewsMenuTogglesAViewNamedEmpty)
{
    RValue view = CallBuiltin("dbg_view", {testval::Str(""), testval::Bool(true)});
    RValue_Release(&view);
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    Step(2);
    const DBGView* v = DebugView_List().at(0);
    Click(70, 8);   // "Views", after "Debug" in the menu bar
    Click(70, 30);  // its first item
    EXPECT_FALSE(v->visible);
    Click(70, 8);
    Click(70, 30);
    EXPECT_TRUE(v->visible);
}

// A follow-on pass in the same process starts the widget library afresh, and
// the FPS window with it: it is drawn again only from its sixth frame, and
// its chart holds nothing of the last game's frames.
TEST_F(DebugCheckOverlay, FpsWindowStartsAgainWithTheNextPass)
{
    ShowOverlay(true);
    Step(10);  // drawn from here on in this pass
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ShowOverlay(true);
    std::vector<int> lists;
    for (int i = 0; i < 7; ++i) {
        Step(1);
        lists.push_back(ImGui::GetDrawData()->CmdListsCount);
    }
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lists[i], lists[0]) << i;
    EXPECT_GT(lists[6], lists[0]);
}

}  // namespace
