// ref_create with the variable given as a number: an id that names no
// variable is reported and makes no reference; a known id makes one.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check22Dbg_RefIds : OverlayGameTest {};

// A reference made on an id that names nothing took a pasted value as a
// member "<unknown built-in variable>" of the struct: its text and its JSON
// showed it, while variable_struct_get_names left it out of its count.
TEST_F(Check22Dbg_RefIds, IdNamingNoVariableIsReported)
{
    DebugView_Reset();
    RValue s = CallBuiltin("json_parse", {Str(R"({"a": 1})")});
    Discard(CallBuiltin("variable_global_set", {Str("probe"), Dup(s)}));  // held across the collections
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    const double ids[] = {-1, -100, 99999, 100000000};
    RValue section = CallBuiltin("dbg_section", {Str("Ids")});
    for (const RValue* target : {&s, &inst}) {
        for (double id : ids) {
            SCOPED_TRACE(id);
            RValue ref;
            RValue_InitUndefined(&ref);
            const std::string error =
                ReportedScriptError([&] { ref = CallBuiltin("ref_create", {Dup(*target), Num(id)}); });
            EXPECT_NE(error.find("Unable to create a ref"), std::string::npos) << error;
            EXPECT_EQ(KindOf(&ref), VALUE_UNDEFINED);
            ReportedScriptError([&] { Discard(CallBuiltin("dbg_slider", {Dup(ref), Num(0), Num(10)})); });
            RValue_Release(&ref);
        }
    }
    static_cast<DBGSection*>(section.ptr)
        ->PasteText(R"({"<unknown built-in variable>": 3, "<unknown variable>": 3, "a": 2})");
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Text(CallBuiltin("json_stringify", {Dup(s)})), R"({"a":1.0})");
    EXPECT_EQ(Text(CallBuiltin("variable_struct_names_count", {Dup(s)})), "1");

    // The id of a member, as variable_get_hash gives it, still names it.
    RValue a = CallBuiltin("ref_create", {Dup(s), CallBuiltin("variable_get_hash", {Str("a")})});
    ASSERT_EQ(KindOf(&a), VALUE_REF);
    const DebugRef* r = Ref_Get(static_cast<int32_t>(a.bits & 0xffffffffu));
    EXPECT_EQ(r->name, "a");
    EXPECT_EQ(DebugView_WatchText(r), "1");
    RValue_Release(&a);
    RValue_Release(&section);
    RValue_Release(&inst);
    RValue_Release(&s);
}

}  // namespace
