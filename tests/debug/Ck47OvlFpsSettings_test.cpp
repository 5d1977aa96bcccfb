// The FPS window of a follow-on game starts as a fresh process has it: its
// "Stacked" box unticked, whatever the game before ticked.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "Builtins.h"
#include "Ck47OvlNextGame.h"
#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace Ck47OvlFpsSettings {

using namespace overlaygame;

struct Ck47OvlFpsSettings : Ck47OvlNextGame::Ck47OvlNextGameTest {
    // The vertices the FPS window drew in the last frame; -1 when it drew none.
    static int FpsVertices()
    {
        const ImGuiWindow* w = ImGui::FindWindowByName("###FPS");
        if (!w || !w->WasActive) return -1;
        return w->DrawList->VtxBuffer.Size;
    }
    // The FPS window open and expanded, drawn for ten frames (it shows from its sixth).
    static void ShowFps()
    {
        ShowOverlay(true);
        Step(10);
    }
};

TEST_F(Ck47OvlFpsSettings, AFollowOnGameStartsWithStackedUnticked)
{
    ShowFps();
    const int unticked = FpsVertices();
    ASSERT_GT(unticked, 0);
    const ImGuiWindow* w = ImGui::FindWindowByName("###FPS");
    ASSERT_NE(w, nullptr);
    // "Stacked" is the window's first item.
    Click(static_cast<int32_t>(w->DC.CursorStartPos.x) + 6, static_cast<int32_t>(w->DC.CursorStartPos.y) + 6);
    Step(1);
    ASSERT_GT(FpsVertices(), unticked) << "the stacked lines of the frame's samples";

    NextGame();
    ASSERT_FALSE(HasFatalFailure());
    ShowFps();
    EXPECT_EQ(FpsVertices(), unticked);
}

}  // namespace Ck47OvlFpsSettings
