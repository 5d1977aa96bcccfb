// A debug view deleted and made again under its name, as a game does that
// rebuilds its panel: the widget library's state for the view's window stays
// the same size however often it is rebuilt.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Views.h"

namespace Ck45DbgViewRebuild {

using namespace overlaygame;
using testval::Bool;
using testval::Num;
using testval::Str;

struct Ck45DbgViewRebuild : OverlayGameTest {
    // The column sets the library keeps for all its windows.
    static int KeptColumnSets()
    {
        int sets = 0;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) sets += w->ColumnsStorage.Size;
        return sets;
    }
    // One view of a section of watches between static texts, drawn once,
    // then deleted.
    void DrawOnce()
    {
        RValue view = CallBuiltin("dbg_view", {Str("Tools"), Bool(true), Num(10), Num(30), Num(300), Num(200)});
        Discard(CallBuiltin("dbg_section", {Str("Figures")}));
        for (int k = 0; k < 5; ++k) {
            Discard(CallBuiltin("dbg_watch", {CallBuiltin("ref_create", {GlobalScope(), Str("ck45_n")})}));
            Discard(CallBuiltin("dbg_text", {Str("-")}));
        }
        Step(1);
        Discard(CallBuiltin("dbg_view_delete", {view}));
    }
};

// Each switch between the one-column and the two-column layout made a column
// set under the id of the control it came at: a view made again brought new
// controls and new sets, each kept (with the room its drawing took) for as
// long as the window lives, and every frame searched them all.
TEST_F(Ck45DbgViewRebuild, AViewMadeAgainKeepsTheLibrarysStateTheSameSize)
{
    Discard(CallBuiltin("variable_global_set", {Str("ck45_n"), Num(1)}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    DrawOnce();
    const int first = KeptColumnSets();
    EXPECT_GT(first, 0);
    for (int round = 0; round < 50; ++round) DrawOnce();
    EXPECT_EQ(KeptColumnSets(), first);
}

}  // namespace Ck45DbgViewRebuild
