// Debug views and the debugger's console text under game code and threads:
// a watched struct's toString that adds to the views while they draw, values
// only a drop-down or a queued button call holds across a collection, and
// console lines written from two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct DbgCheck7Views : OverlayGameTest {};

// A control added while its section draws used to move the list being walked.
TEST_F(DbgCheck7Views, ToStringThatChangesTheViewsWhileTheyDraw)
{
    // The built-in the watched struct's toString is: each adds to the views
    // while the watches draw.
    const char* cases[] = {"dbg_same_line", "dbg_view", "dbg_section", "dbg_text", "dbg_button", "dbg_checkbox"};
    for (const char* builtin : cases) {
        SCOPED_TRACE(builtin);
        DebugView_Reset();
        RValue s = CallBuiltin("json_parse", {Str("{\"a\": 1}")});
        Discard(CallBuiltin("variable_global_set", {Str("busy"), Dup(s)}));
        Discard(CallBuiltin("variable_struct_set",
                            {Dup(s), Str("toString"), CallBuiltin("method", {Dup(s), Num(Function_FindBuiltin(builtin))})}));
        Discard(CallBuiltin("dbg_view", {Str("Busy"), testval::Bool(true), Num(10), Num(30), Num(400), Num(200)}));
        Discard(CallBuiltin("dbg_section", {Str("One")}));
        RValue ref = CallBuiltin("ref_create", {GlobalScope(), Str("busy")});
        for (int i = 0; i < 3; ++i) Discard(CallBuiltin("dbg_watch", {Dup(ref)}));
        ShowOverlay(true);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Run_Step()) << "frame " << i;
        RValue_Release(&ref);
        RValue_Release(&s);
    }
}

// A drop-down made from an array keeps its values: a struct among them that
// nothing else holds is not collected (choosing it would write a freed struct
// into the variable).
TEST_F(DbgCheck7Views, DropDownKeepsItsStructValuesAlive)
{
    DebugView_Reset();
    RValue values = CallBuiltin("json_parse", {Str("[{\"a\": 1}, {\"a\": 2}]")});
    RValue first = CallBuiltin("array_get", {Dup(values), Num(0)});
    RValue probe = CallBuiltin("ref_create", {Dup(first), Str("a")});
    Discard(CallBuiltin("variable_global_set", {Str("pick"), Num(0)}));
    Discard(CallBuiltin("dbg_drop_down", {CallBuiltin("ref_create", {GlobalScope(), Str("pick")}), Dup(values)}));
    RValue_Release(&first);
    RValue_Release(&values);
    for (int i = 0; i < 2; ++i) {
        Discard(CallBuiltin("gc_collect", {}));
        Step(1);
    }
    EXPECT_EQ(DebugView_WatchText(Ref_Get(static_cast<int32_t>(probe.bits & 0xffffffffu))), "1");
    // Once the drop-down is gone, so is the struct.
    DebugView_Reset();
    for (int i = 0; i < 2; ++i) {
        Discard(CallBuiltin("gc_collect", {}));
        Step(1);
    }
    EXPECT_EQ(DebugView_WatchText(Ref_Get(static_cast<int32_t>(probe.bits & 0xffffffffu))), "Unable to evaluate");
    RValue_Release(&probe);
}

// A button clicked just before the variable it reads lets go of its method
// (an instance's variable at a room switch, say) and a collection runs: the
// queued call still has its method when it runs in the next frame.
TEST_F(DbgCheck7Views, QueuedButtonCallKeepsItsMethod)
{
    int32_t row = -1;
    ASSERT_TRUE(Function_Find("show_debug_message", &row));
    Discard(CallBuiltin("variable_global_set", {Str("on_click"), CallBuiltin("method", {GlobalScope(), Num(row)})}));
    RValue clicked = CallBuiltin("variable_global_get", {Str("on_click")});
    ASSERT_EQ(KindOf(&clicked), static_cast<uint32_t>(VALUE_STRUCT));
    DebugButton_QueueAction(&clicked, nullptr);
    RValue_Release(&clicked);
    Discard(CallBuiltin("variable_global_set", {Str("on_click"), Num(0)}));
    // The room switch's collection, between the click and the call.
    GC_Collect();
    GC_DeletePendingFrees();
    consoles.release.m_text.clear();
    Step(1);
    EXPECT_EQ(DebugButton_PendingActions(), 0);
    EXPECT_NE(std::string(consoles.release.Text()).find("0\n"), std::string::npos) << consoles.release.Text();
}

// Console lines reach the debugger's console text from every thread that
// writes one (a web-socket client's worker, a loader): lines written at the
// same time are all kept, each whole.
TEST(DbgCheck7Console, LinesFromTwoThreadsAreAllKept)
{
    Debug_LinkReset();
    constexpr int kLines = 16000;
    std::atomic<int> ready{0};
    auto write = [&ready] {
        ++ready;
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kLines; ++i) Debug_ConsoleOutput("\n");
    };
    std::thread other(write);
    write();
    other.join();
    EXPECT_EQ(Debug_ConsoleLength(), 2 * kLines);
    Debug_LinkReset();
}

}  // namespace
