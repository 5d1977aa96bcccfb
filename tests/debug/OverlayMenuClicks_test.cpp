// The overlay's menu bar used with the mouse through the input layer: the
// "Debug" menu opens a window, the "System" menu changes the scale.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;

struct Check20Dbg_Menus : OverlayGameTest {
    // The centre of the last popup's k-th item (menus hold one item per line).
    static ImVec2 PopupItem(const char* popup, int k)
    {
        const ImGuiWindow* w = ImGui::FindWindowByName(popup);
        EXPECT_NE(w, nullptr) << popup;
        if (!w) return ImVec2(-100, -100);
        const ImGuiStyle& s = ImGui::GetStyle();
        const float line = ImGui::GetTextLineHeightWithSpacing();
        return ImVec2(w->Pos.x + w->Size.x / 2, w->Pos.y + s.WindowPadding.y + line * static_cast<float>(k) + line / 2);
    }
    static void ClickAt(ImVec2 p) { Click(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)); }
    static void HoverAt(ImVec2 p)
    {
        IO_OnMouseMove(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
        Step(3);
    }
};

TEST_F(Check20Dbg_Menus, DebugMenuOpensTheLogAndSystemMenuSetsTheScale)
{
    ShowOverlay(true);
    Step(10);  // past the frames in which the FPS window first appears (and takes the focus)
    ASSERT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_LOG, 0u);
    // "Debug" is the first menu of the bar; its second item is "Log".
    Click(20, 8);
    ClickAt(PopupItem("##Menu_00", 1));
    Step(2);
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_LOG, 0u) << std::hex << DebugOverlayFlags;
    EXPECT_NE(ImGui::FindWindowByName("console"), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("console")->Active);

    // "System" > "Scale" > "x2".
    const float systemX = 8 + ImGui::CalcTextSize("Debug").x + ImGui::CalcTextSize("Views").x + 4 * ImGui::GetStyle().ItemSpacing.x + 10;
    Click(static_cast<int32_t>(systemX), 8);
    HoverAt(PopupItem("##Menu_00", 0));
    ClickAt(PopupItem("##Menu_01", 2));
    Step(2);
    EXPECT_EQ(DebugOverlayScale, 2.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(kRoomW) / 2) << ImGui::GetIO().DisplaySize.x;
}

}  // namespace
