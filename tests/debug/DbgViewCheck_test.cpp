// ref_create and the dbg_* built-ins called through the built-in table with
// the arguments game code passes: handles of the wrong kind, short argument
// lists and drop-down names that do not cover every value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "library/DsPool.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct DbgViewCheck : OverlayGameTest {
    static RValue Copy(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static RValue GlobalStruct()
    {
        RValue global;
        RValue_InitUndefined(&global);
        global.kind = VALUE_STRUCT;
        global.pObj = g_pGlobalObject;
        return global;
    }
    static void Drop(RValue r) { RValue_Release(&r); }
    // The number of controls in the last section of the last view (0 when there is none).
    static size_t ControlCount()
    {
        if (DebugView_List().empty() || DebugView_List().back()->sections.empty()) return 0;
        return DebugView_List().back()->sections.back()->controls.size();
    }
};

// A handle of another kind as the target is reported, and (when the report
// does not end the call) its value then selects the instance like any other
// target value does.
TEST_F(DbgViewCheck, RefCreateOnAnotherHandleKindReportsAndGoesOn)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    Drop(CallBuiltin("variable_instance_set", {Copy(inst), Str("hp"), Num(12)}));
    const int32_t id = KindOf(&inst) == VALUE_REF ? static_cast<int32_t>(inst.bits & 0xffffffffu)
                                                  : static_cast<int32_t>(RValue_AsReal(&inst));
    RValue wrongKind;
    RValue_InitRef(&wrongKind, REFTYPE_DS_MAP, id);

    const std::string text = ReportedScriptError([&] { Drop(CallBuiltin("ref_create", {Copy(wrongKind), Str("hp")})); });
    EXPECT_EQ(text, "argument 0 invalid handle, expecting dbgref got ds_map");

    g_ErrorSuppress = true;
    RValue ref = CallBuiltin("ref_create", {Copy(wrongKind), Str("hp")});
    g_ErrorSuppress = false;
    ASSERT_EQ(KindOf(&ref), static_cast<uint32_t>(VALUE_REF));
    ASSERT_EQ(static_cast<uint32_t>(ref.bits >> 32), REFTYPE_DBGREF);
    EXPECT_EQ(DebugView_WatchText(Ref_Get(static_cast<int32_t>(ref.bits & 0xffffffffu))), "12");

    // A dbgref indexed by a handle of another kind, and an id with no instance, make nothing.
    const std::string keyed = ReportedScriptError([&] { Drop(CallBuiltin("ref_create", {Copy(ref), Copy(wrongKind)})); });
    EXPECT_EQ(keyed, "argument 1 invalid handle, expecting dbgref got ds_map");
    const std::string none = ReportedScriptError([&] { Drop(CallBuiltin("ref_create", {Num(987654), Str("hp")})); });
    EXPECT_EQ(none, "Unable to create a ref");
    RValue_Release(&ref);
    RValue_Release(&inst);
}

// A drop-down from a values array takes any number of names: names past the
// names array's end are empty, extra names are ignored; each entry keeps its value.
TEST_F(DbgViewCheck, DropDownNamesArrayShorterOrLongerThanTheValues)
{
    Drop(CallBuiltin("variable_global_set", {Str("pick"), Num(20)}));
    RValue pick = CallBuiltin("ref_create", {GlobalStruct(), Str("pick")});
    struct {
        int names;
        const char* label;
    } cases[] = {{1, "one name"}, {0, "no names"}, {5, "five names"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t before = ControlCount();
        RValue values = CallBuiltin("array_create", {Num(3), Num(0)});
        for (int i = 0; i < 3; ++i) Drop(CallBuiltin("array_set", {Copy(values), Num(i), Num(10 * (i + 1))}));
        RValue names = CallBuiltin("array_create", {Num(c.names), Str("n")});
        const std::string text = ReportedScriptError(
            [&] { Drop(CallBuiltin("dbg_drop_down", {Copy(pick), Copy(values), Copy(names), Str(c.label)})); });
        EXPECT_EQ(text, "");
        ASSERT_EQ(ControlCount(), before + 1);
        const DBGControl* d = DebugView_List().back()->sections.back()->controls.back();
        EXPECT_EQ(d->label, c.label);
        RValue v = Num(30);
        EXPECT_EQ(DebugView_DropDownIndex(d, &v), 2);
        v = Num(20);
        EXPECT_EQ(DebugView_DropDownIndex(d, &v), 1);
        RValue_Release(&names);
        RValue_Release(&values);
    }
    // Drawn with the empty names, the frame goes on.
    ShowOverlay(true);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step()) << "frame " << i;
    RValue_Release(&pick);
}

// dbg_view takes any count: a missing name or flag reads as undefined (a
// hidden view named "undefined"), with no report of its own.
TEST_F(DbgViewCheck, ViewWithFewerThanTwoArguments)
{
    struct {
        int argc;
        const char* name;
    } cases[] = {{0, "undefined"}, {1, "Stats"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argc);
        const size_t before = DebugView_List().size();
        RValue view;
        RValue_InitUndefined(&view);
        const std::string text = ReportedScriptError([&] {
            view = c.argc == 0 ? CallBuiltin("dbg_view", {}) : CallBuiltin("dbg_view", {Str("Stats")});
        });
        EXPECT_EQ(text, "");
        ASSERT_EQ(DebugView_List().size(), before + 1);
        const DBGView* made = DebugView_List().back();
        EXPECT_EQ(made->label, c.name);
        EXPECT_FALSE(made->visible);
        EXPECT_EQ(made->width, 500);
        EXPECT_EQ(made->height, 400);
        ASSERT_EQ(KindOf(&view), static_cast<uint32_t>(VALUE_PTR));
        EXPECT_EQ(view.ptr, made);
        RValue_Release(&view);
    }
}

// A control's reference that is a handle of another kind, or a dbgref outside
// the table, is reported with the argument's position and adds nothing.
TEST_F(DbgViewCheck, ControlsReportReferencesThatAreNotUsable)
{
    Drop(CallBuiltin("variable_global_set", {Str("level"), Num(3)}));
    RValue good = CallBuiltin("ref_create", {GlobalStruct(), Str("level")});
    RValue wrongKind, pastTable;
    RValue_InitRef(&wrongKind, REFTYPE_DS_MAP, 0);
    RValue_InitRef(&pastTable, REFTYPE_DBGREF, Ref_Count() + 5);
    Drop(CallBuiltin("dbg_section", {Str("Checks")}));
    const struct {
        const char* name;
        int position;  // of the bad reference, from 1
        bool bad;      // wrongKind (else pastTable)
    } cases[] = {
        {"dbg_watch", 1, true},      {"dbg_checkbox", 1, false}, {"dbg_colour", 1, true},
        {"dbg_text_input", 1, false}, {"dbg_slider", 1, true},    {"dbg_drop_down", 1, false},
        {"dbg_sprite", 2, true},     {"dbg_button", 2, false},   {"dbg_text", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = ControlCount();
        const RValue& bad = c.bad ? wrongKind : pastTable;
        std::vector<RValue> args;
        if (std::string(c.name) == "dbg_sprite") args = {Copy(good), Copy(bad)};
        else if (std::string(c.name) == "dbg_button") args = {Str("Go"), Copy(bad)};
        else if (std::string(c.name) == "dbg_drop_down") args = {Copy(bad), Str("A,B")};
        else args = {Copy(bad)};
        const std::string text = ReportedScriptError([&] { Drop(CallBuiltin(c.name, std::move(args))); });
        const std::string expected = std::string(c.name) + " argument " + std::to_string(c.position) +
                                     (c.bad ? " incorrect type (ds_map) expecting a dbgref" : " invalid reference to (dbgref)");
        EXPECT_EQ(text, expected);
        EXPECT_EQ(ControlCount(), before);
    }
    // A usable reference is still taken without a report.
    EXPECT_EQ(ReportedScriptError([&] { Drop(CallBuiltin("dbg_watch", {Copy(good)})); }), "");
    EXPECT_EQ(ReportedScriptError([&] { Drop(CallBuiltin("dbg_text", {Str("just text")})); }), "");
    RValue_Release(&good);
}

// With a specifier a names array in the third place is passed over and the
// fourth argument is the label.
TEST_F(DbgViewCheck, DropDownSpecifierWithANamesArrayTakesTheFourthAsLabel)
{
    Drop(CallBuiltin("variable_global_set", {Str("tier"), Num(1)}));
    RValue tier = CallBuiltin("ref_create", {GlobalStruct(), Str("tier")});
    RValue names = CallBuiltin("array_create", {Num(2), Str("x")});
    Drop(CallBuiltin("dbg_drop_down", {Copy(tier), Str("Low,Mid:5,High"), Copy(names), Str("Tier")}));
    ASSERT_EQ(ControlCount(), 1u);
    const DBGControl* d = DebugView_List().back()->sections.back()->controls.back();
    EXPECT_EQ(d->label, "Tier");
    RValue six = Num(6);
    EXPECT_EQ(DebugView_DropDownIndex(d, &six), 2);
    RValue_Release(&names);
    RValue_Release(&tier);
}

}  // namespace
