// The overlay's reads through debug references leave the interpreter's array
// index error state as they found it: a watch on an element past an array's
// end, drawn each frame, does not change what game code's next failed read
// reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/Variable_Names.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using namespace VMAsmTypes;
using testval::Num;
using testval::Str;

struct Check22Dbg_RefErrorState : OverlayGameTest {
    // The report of game code reading a variable of object 5, which has no instance.
    static std::string ReadOfAbsentObject()
    {
        VMAsm read;
        read.PushVar(5, Code_Variable_Lookup("check22_hp")).Ret();
        std::vector<uint8_t> bytes = read.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        return ReportedScriptError([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "check22", nullptr, nullptr, &r, 0, nullptr);
            RValue_Release(&r);
        });
    }
};

// The failed element read of the watch left the error state set, and game
// code's next failed read was reported as "Variable Index [10] out of range
// [3]" in place of the instance it could not find.
TEST_F(Check22Dbg_RefErrorState, WatchPastAnArraysEndLeavesNoIndexError)
{
    DebugView_Reset();
    g_ArrayErrorState = {false, 0, 0};
    const std::string expected = "Unable to find any instance for object index '5'";
    ASSERT_NE(ReadOfAbsentObject().find(expected), std::string::npos);

    Discard(CallBuiltin("variable_global_set", {Str("arr"), CallBuiltin("json_parse", {Str("[1, 2, 3]")})}));
    RValue whole = CallBuiltin("ref_create", {GlobalScope(), Str("arr")});
    struct Case {
        const char* what;
        RValue ref;
    };
    Case cases[] = {
        {"variable element arr[10]", CallBuiltin("ref_create", {GlobalScope(), Str("arr"), Num(10)})},
        {"element reference on arr, index 10", CallBuiltin("ref_create", {whole, Num(10)})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Discard(CallBuiltin("dbg_watch", {c.ref}));
        ShowOverlay(true);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step());
        const std::string report = ReadOfAbsentObject();
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        DebugView_Reset();
    }
    g_ArrayErrorState = {false, 0, 0};
}

}  // namespace
