// Debug references made by game code in loops (long chains of references,
// each on the last), and the overlay's frame-rate window after a frame that
// took no measurable time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Timing.h"
#include "debug/Debug_Views.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct DbgAudit15Views : OverlayGameTest {
    static RValue Global()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static RValue Held(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static void Let(RValue r) { RValue_Release(&r); }
    static DebugRef* RefOf(const RValue& handle) { return Ref_Get(static_cast<int32_t>(handle.bits & 0xffffffffu)); }
};

// A reference on a reference on a reference ..., 100,000 deep, each an
// element of the last one's array: each read followed the whole chain by
// recursion and overran the stack. The read (and a write) fails now, as
// every read through a reference that cannot be followed does; short chains,
// of elements and of variables indexed by the last reference, still read.
TEST_F(DbgAudit15Views, AChainOfReferencesMadeInALoopReadsOrFailsWithoutOverrunningTheStack)
{
    // hp = [[[7]]]; lives = [0, 5]; at = 1
    RValue inner = CallBuiltin("array_create", {Num(1), Num(7)});
    RValue middle = CallBuiltin("array_create", {Num(1), Held(inner)});
    Let(CallBuiltin("variable_global_set", {Str("hp"), CallBuiltin("array_create", {Num(1), Held(middle)})}));
    RValue_Release(&middle);
    RValue_Release(&inner);
    RValue lives = CallBuiltin("array_create", {Num(2), Num(0)});
    Let(CallBuiltin("array_set", {Held(lives), Num(1), Num(5)}));
    Let(CallBuiltin("variable_global_set", {Str("lives"), lives}));
    Let(CallBuiltin("variable_global_set", {Str("at"), Num(1)}));

    RValue ref = CallBuiltin("ref_create", {Global(), Str("hp")});
    RValue shortChain;
    RValue_InitUndefined(&shortChain);
    for (int32_t i = 0; i < 100000; ++i) {
        RValue next = CallBuiltin("ref_create", {Held(ref), Num(0)});
        ASSERT_EQ(KindOf(&next), static_cast<uint32_t>(VALUE_REF));
        RValue_Release(&ref);
        ref = next;
        if (i == 2) RValue_CopyConstruct(&shortChain, &ref);
    }
    EXPECT_EQ(DebugView_WatchText(RefOf(ref)), "Unable to evaluate");
    RValue seven;
    RValue_InitReal(&seven, 7);
    EXPECT_FALSE(RefOf(ref)->Set(&seven));
    EXPECT_EQ(DebugView_WatchText(RefOf(shortChain)), "7") << "hp[0][0][0]";
    RValue_Release(&shortChain);
    RValue_Release(&ref);

    // lives[lives[lives[at]]]: lives[1] is 5, lives[5] is no element.
    RValue key = CallBuiltin("ref_create", {Global(), Str("at")});
    const char* expected[] = {"5", "Unable to evaluate", "Unable to evaluate"};
    for (const char* text : expected) {
        RValue next = CallBuiltin("ref_create", {Global(), Str("lives"), Held(key)});
        RValue_Release(&key);
        key = next;
        EXPECT_EQ(DebugView_WatchText(RefOf(key)), text);
    }
    RValue_Release(&key);
}

// The "FPS" window's title shows the last frame's rate as a whole number. A
// frame that took no measurable time has an infinite rate, which was
// converted out of the integers' range and shown as the most negative
// number. It shows the largest. (The window keeps the title it was made
// with: each frame's rate is set to infinity until it is there.)
TEST_F(DbgAudit15Views, TheFrameRateWindowShowsAnInfiniteRateAsTheLargestNumber)
{
    ShowOverlay(true);
    std::string title;
    for (int32_t frame = 0; frame < 20 && title.empty(); ++frame) {
        DebugTiming_EndFrame(INFINITY);  // the rate the next frame's title shows
        Step(1);
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string(w->Name).rfind("FPS - ", 0) == 0) title = w->Name;
    }
    ASSERT_FALSE(title.empty()) << "no frame-rate window";
    EXPECT_NE(title.find(", 2147483647fps###"), std::string::npos) << title;
}

}  // namespace
