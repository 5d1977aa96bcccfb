// Debug views and references when what they name goes away: a struct freed
// under an element reference, and the view holding the current section
// deleted before more controls are added.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/GC.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"

namespace {

using namespace overlaygame;
using testval::Bool;
using testval::Num;
using testval::Str;

struct Ck35DebugView : OverlayGameTest {
    static DebugRef* RefOf(const RValue& handle) { return Ref_Get(static_cast<int32_t>(handle.bits & 0xffffffffu)); }
    static size_t LastSectionControls()
    {
        const auto& views = DebugView_List();
        if (views.empty() || views.back()->sections.empty()) return 0;
        return views.back()->sections.back()->controls.size();
    }
};

// A variable reference on a struct and an element reference built on it:
// once nothing but the references holds the struct and it is collected,
// both read as failed and refuse writes, and their controls keep drawing.
TEST_F(Ck35DebugView, ReferencesIntoAFreedStructFailWithoutTouchingIt)
{
    Discard(CallBuiltin("variable_global_set", {Str("ck35_box"), CallBuiltin("json_parse", {Str("{\"a\":[1,2,3]}")})}));
    RValue box = CallBuiltin("variable_global_get", {Str("ck35_box")});
    RValue whole = CallBuiltin("ref_create", {Dup(box), Str("a")});
    RValue element = CallBuiltin("ref_create", {Dup(whole), Num(2)});
    RValue_Release(&box);
    Discard(CallBuiltin("dbg_slider", {Dup(element), Num(0), Num(10)}));
    Discard(CallBuiltin("dbg_text_input", {Dup(whole)}));
    ShowOverlay(true);
    Step(2);
    EXPECT_EQ(DebugView_WatchText(RefOf(element)), "3");

    Discard(CallBuiltin("variable_global_set", {Str("ck35_box"), Num(0)}));
    GC_Collect();
    GC_DeletePendingFrees();
    Step(2);
    for (const RValue* handle : {&whole, &element}) {
        EXPECT_EQ(DebugView_WatchText(RefOf(*handle)), "Unable to evaluate");
        RValue v;
        RValue_InitReal(&v, 9);
        EXPECT_FALSE(RefOf(*handle)->Set(&v));
    }
    RValue_Release(&element);
    RValue_Release(&whole);
}

// Deleting the view whose section is the current one, and deleting that
// section again afterwards, leaves the next control to the last view still
// listed; with none left it goes to a new "Default" view.
TEST_F(Ck35DebugView, ControlsAfterTheCurrentViewIsDeletedGoToTheLastViewLeft)
{
    Discard(CallBuiltin("variable_global_set", {Str("ck35_hp"), Num(4)}));
    RValue hp = CallBuiltin("ref_create", {GlobalScope(), Str("ck35_hp")});
    RValue first = CallBuiltin("dbg_view", {Str("First"), Bool(true)});
    Discard(CallBuiltin("dbg_section", {Str("Kept")}));
    RValue second = CallBuiltin("dbg_view", {Str("Second"), Bool(true)});
    RValue current = CallBuiltin("dbg_section", {Str("Current")});
    Discard(CallBuiltin("dbg_watch", {Dup(hp)}));

    RValue gone = CallBuiltin("dbg_view_delete", {Dup(second)});
    EXPECT_TRUE(ZBGetBool(&gone, 0));
    gone = CallBuiltin("dbg_section_delete", {Dup(current)});
    EXPECT_FALSE(ZBGetBool(&gone, 0)) << "the section went with its view";
    Discard(CallBuiltin("dbg_watch", {Dup(hp)}));
    ASSERT_EQ(DebugView_List().size(), 1u);
    EXPECT_EQ(DebugView_List().back()->label, "First");
    EXPECT_EQ(DebugView_List().back()->sections.back()->label, "Kept");
    EXPECT_EQ(LastSectionControls(), 1u);

    gone = CallBuiltin("dbg_view_delete", {Dup(first)});
    EXPECT_TRUE(ZBGetBool(&gone, 0));
    gone = CallBuiltin("dbg_view_delete", {Dup(first)});
    EXPECT_FALSE(ZBGetBool(&gone, 0));
    Discard(CallBuiltin("dbg_same_line", {}));
    ASSERT_EQ(DebugView_List().size(), 1u);
    EXPECT_EQ(DebugView_List().back()->label, "Default");
    EXPECT_EQ(LastSectionControls(), 1u);
    ShowOverlay(true);
    Step(2);
    RValue_Release(&first);
    RValue_Release(&second);
    RValue_Release(&current);
    RValue_Release(&hp);
}

}  // namespace
