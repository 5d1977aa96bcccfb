// A debug view that is hidden keeps its own place and size: the view drawn
// after it is placed by its own arguments, and the hidden one appears where
// it asked to when it is shown.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "OverlayGame.h"
#include "debug/Debug_Views.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check20Dbg_Views : OverlayGameTest {};

TEST_F(Check20Dbg_Views, AHiddenViewsPlacementStaysItsOwn)
{
    RValue hidden = CallBuiltin("dbg_view", {Str("Hidden"), testval::Bool(false), Num(300), Num(200), Num(111), Num(77)});
    (void)CallBuiltin("dbg_view", {Str("Shown"), testval::Bool(true), Num(-1), Num(-1), Num(150), Num(90)});
    ASSERT_EQ(KindOf(&hidden), static_cast<uint32_t>(VALUE_PTR));
    ShowOverlay(true);
    Step(3);
    const ImGuiWindow* w = ImGui::FindWindowByName("Shown");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Pos.x == 300 && w->Pos.y == 200) << "placed where the hidden view asked";
    EXPECT_EQ(w->Size.x, 150);
    EXPECT_EQ(w->Size.y, 90);
    EXPECT_EQ(ImGui::FindWindowByName("Hidden"), nullptr);

    // Shown from the "Views" menu (which sets its flag), it takes its own place and size.
    static_cast<DBGView*>(hidden.ptr)->visible = true;
    Step(2);
    const ImGuiWindow* h = ImGui::FindWindowByName("Hidden");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Pos.x, 300);
    EXPECT_EQ(h->Pos.y, 200);
    EXPECT_EQ(h->Size.x, 111);
    EXPECT_EQ(h->Size.y, 77);
}

}  // namespace
