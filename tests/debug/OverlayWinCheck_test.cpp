// The debug views and the overlay's windows driven from outside: built-ins
// called as game code calls them, frames drawn by the runner, and what the
// widget library was given to draw read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct OverlayWinCheck : OverlayGameTest {
    static RValue Copy(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static RValue Global()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Drop(RValue r) { RValue_Release(&r); }
    static void SetGlobal(const char* name, RValue value) { Drop(CallBuiltin("variable_global_set", {Str(name), value})); }
    // A frame drawn with only the menu bar and the views open; the vertices the library was given.
    static int32_t DrawnVertices()
    {
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        Step(2);
        return ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : -1;
    }
};

// A sprite preview is a label-and-widget control: its label is drawn in the
// first column, whether or not its references read.
TEST_F(OverlayWinCheck, SpritePreviewShowsItsLabel)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0xFF0000FFu);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    SetGlobal("ship", Num(Sprite_Add(sprite)));
    SetGlobal("ship_frame", Num(0));
    SetGlobal("no_sprite", Str("none"));
    const struct {
        const char* variable;
        const char* what;
    } cases[] = {{"ship", "a sprite that reads"}, {"no_sprite", "a sprite reference that does not read"}};
    ShowOverlay(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DebugView_Reset();
        Drop(CallBuiltin("dbg_view", {Str("Preview"), testval::Bool(true), Num(10), Num(30), Num(400), Num(200)}));
        Drop(CallBuiltin("dbg_sprite", {CallBuiltin("ref_create", {Global(), Str(c.variable)}),
                                        CallBuiltin("ref_create", {Global(), Str("ship_frame")}), Str("")}));
        ASSERT_EQ(DebugView_List().back()->sections.back()->controls.size(), 1u);
        DBGControl* preview = DebugView_List().back()->sections.back()->controls.back();
        const int32_t unlabelled = DrawnVertices();
        preview->label = "MMMMMMMM";
        const int32_t labelled = DrawnVertices();
        EXPECT_GE(labelled - unlabelled, 8 * 4) << "the eight glyphs of the label were not drawn";
    }
}

}  // namespace
