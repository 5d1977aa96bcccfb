// A debug view's drop-down used with the mouse: the entry clicked writes its
// value (from the specifier's numbering) into the variable the reference names.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "OverlayGame.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check20Dbg_DropDown : OverlayGameTest {
    static double Level()
    {
        RValue out;
        RValue_InitUndefined(&out);
        // Reads the global directly rather than through the reference under test, so a click that
        // wrote elsewhere would show up.
        Variable_GetValue(g_pGlobalObject, Code_Variable_Lookup("level"), NO_ARRAY_INDEX, &out, false, false);
        const double d = RValue_AsReal(&out);
        RValue_Release(&out);
        return d;
    }
};

TEST_F(Check20Dbg_DropDown, TheEntryClickedWritesItsNumber)
{
    // An entry without a number takes the one before it plus one, starting from 0: in "A,B:5,C" C
    // is 6, and in "Off:-1,On,Boost:10" On is 0, not its position 1.
    const struct {
        const char* specifier;
        int entry;
        double written;
    } cases[] = {{"Low,Mid,High", 2, 2}, {"A,B:5,C", 2, 6}, {"Off:-1,On,Boost:10", 0, -1}, {"Off:-1,On,Boost:10", 1, 0}};
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    // One reference serves all the cases; it is made before the loop first sets the variable.
    RValue ref = CallBuiltin("ref_create", {global, Str("level")});
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specifier);
        // 99 is none of the expected results, so a click that writes nothing fails even where 0 is
        // expected.
        RValue start = Num(99);
        Variable_SetValue(g_pGlobalObject, Code_Variable_Lookup("level"), NO_ARRAY_INDEX, &start);
        RValue view = CallBuiltin("dbg_view", {Str("Tune"), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)});
        (void)CallBuiltin("dbg_drop_down", {ref, Str(c.specifier)});
        Step(3);
        // The drop-down is the first row under the section's header, in the right-hand column.
        Click(240, 84);
        IO_OnMouseMove(240, 84);
        Step(2);
        // The library's name for a first-level combo popup. A closed popup's window can still be
        // found by name, hence the check of Active as well.
        const ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
        ASSERT_TRUE(list && list->Active) << "the drop-down's list did not open";
        const float line = ImGui::GetTextLineHeightWithSpacing();
        // Aims at the middle of the entry's row: entry 2 lies two and a half line heights below
        // the top padding.
        Click(static_cast<int32_t>(list->Pos.x + 20),
              static_cast<int32_t>(list->Pos.y + ImGui::GetStyle().WindowPadding.y + line * static_cast<float>(c.entry) + line / 2));
        Step(1);
        EXPECT_EQ(Level(), c.written);
        // The next case puts its own view at the same position, so this one must be gone before
        // the fixed click coordinates are used again.
        RValue deleted = CallBuiltin("dbg_view_delete", {view});
        RValue_Release(&deleted);
        Step(2);
    }
}

}  // namespace
