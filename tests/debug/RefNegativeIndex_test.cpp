// Debug references whose element index is negative, fixed or read from a key
// reference: they neither read nor write, so a paste into a section holding
// one leaves the variable as it was.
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

struct Check22Dbg_RefIndex : OverlayGameTest {
    static std::string Watch(const RValue& ref)
    {
        return DebugView_WatchText(Ref_Get(static_cast<int32_t>(ref.bits & 0xffffffffu)));
    }
};

// A paste wrote through a reference to element -3 of a variable holding a
// number: the number became an empty array and the write was reported done.
// The reference to the whole variable beside them still takes the paste.
TEST_F(Check22Dbg_RefIndex, NegativeIndexNeitherReadsNorWrites)
{
    DebugView_Reset();
    Discard(CallBuiltin("variable_global_set", {Str("hp"), Num(5)}));
    Discard(CallBuiltin("variable_global_set", {Str("sel"), Num(-1)}));
    Discard(CallBuiltin("variable_global_set", {Str("score"), Num(1)}));
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    Discard(CallBuiltin("variable_instance_set", {Dup(inst), Str("lives"), Num(4)}));

    RValue key = CallBuiltin("ref_create", {GlobalScope(), Str("sel")});
    struct Case {
        const char* what;
        RValue ref;
    };
    Case cases[] = {
        {"global hp[-3]", CallBuiltin("ref_create", {GlobalScope(), Str("hp"), Num(-3)})},
        {"global hp[sel], sel = -1", CallBuiltin("ref_create", {GlobalScope(), Str("hp"), Dup(key)})},
        {"instance lives[-2]", CallBuiltin("ref_create", {Dup(inst), Str("lives"), Num(-2)})},
    };
    RValue section = CallBuiltin("dbg_section", {Str("Tuning")});
    ASSERT_EQ(KindOf(&section), VALUE_PTR);
    for (const Case& c : cases) {
        Discard(CallBuiltin("dbg_slider", {Dup(c.ref), Num(0), Num(10)}));
        Discard(CallBuiltin("dbg_checkbox", {Dup(c.ref)}));
    }
    Discard(CallBuiltin("dbg_slider", {CallBuiltin("ref_create", {GlobalScope(), Str("score")}), Num(0), Num(10)}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step());

    // What the section's Paste button hands over.
    static_cast<DBGSection*>(section.ptr)->PasteText(R"({"hp": 9, "lives": 9, "score": 7})");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step());

    EXPECT_EQ(Text(CallBuiltin("variable_global_get", {Str("hp")})), "5");
    EXPECT_EQ(Text(CallBuiltin("variable_instance_get", {Dup(inst), Str("lives")})), "4");
    EXPECT_EQ(Text(CallBuiltin("variable_global_get", {Str("score")})), "7") << "the plain reference takes the paste";
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Watch(c.ref), "Unable to evaluate");
        RValue v;
        RValue_InitReal(&v, 9);
        EXPECT_FALSE(Ref_Get(static_cast<int32_t>(c.ref.bits & 0xffffffffu))->Set(&v)) << "a write reported done";
        RValue_Release(&c.ref);
    }
    EXPECT_EQ(Text(CallBuiltin("variable_global_get", {Str("hp")})), "5");

    // The key moved onto a real element: the reference follows it.
    Discard(CallBuiltin("variable_global_set", {Str("arr"), CallBuiltin("json_parse", {Str("[1, 2, 3]")})}));
    RValue element = CallBuiltin("ref_create", {GlobalScope(), Str("arr"), Dup(key)});
    Discard(CallBuiltin("variable_global_set", {Str("sel"), Num(2)}));
    EXPECT_EQ(Watch(element), "3");
    RValue_Release(&element);
    RValue_Release(&key);
    RValue_Release(&section);
    RValue_Release(&inst);
}

}  // namespace
