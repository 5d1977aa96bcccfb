// Debug references made by game code in loops (long chains of references,
// each on the last), a section's copy and paste while game code adds
// controls to it or raises an error, and the overlay's frame-rate window
// after a frame that took no measurable time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Timing.h"
#include "debug/Debug_Views.h"

namespace {

using namespace overlaygame;

// Game code that adds controls to the last section (a getter or a setter of
// the watched struct's accessor).
RValue* DbgCheck15_AddingAccessor(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    for (int32_t i = 0; i < 40; ++i) {
        RValue text;
        RValue_InitString(&text, "added");
        RValue r = CallBuiltin("dbg_text", {text});
        RValue_Release(&r);
    }
    RValue_Release(result);
    RValue_InitReal(result, 3);
    return result;
}
using testval::Num;
using testval::Str;

// Game code that deletes the section being copied (a getter).
DBGSection* s_DbgCheck15Doomed = nullptr;
RValue* DbgCheck15_DeletingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue r = CallBuiltin("dbg_section_delete", {testval::Ptr(reinterpret_cast<int64_t>(s_DbgCheck15Doomed))});
    RValue_Release(&r);
    RValue_Release(result);
    RValue_InitReal(result, 1);
    return result;
}

// Game code of an accessor's getter that raises a script error.
RValue* DbgCheck15_FailingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    Error_Report("dbgCheck15 getter failed");
    return result;
}

struct DbgCheck15Views : OverlayGameTest {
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
TEST_F(DbgCheck15Views, AChainOfReferencesMadeInALoopReadsOrFailsWithoutOverrunningTheStack)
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

// A section's Copy writes each control's value as JSON, and its Paste writes
// them back: a struct's accessor runs game code then (its getter, its
// setter), which may add controls to that very section. The walk over the
// section's controls went on in the list the additions had moved: freed
// memory. The controls the section had when the copy or paste began are
// walked, and the added ones stay.
TEST_F(DbgCheck15Views, CopyAndPasteOfASectionWhoseControlsTheirGameCodeAddsTo)
{
    RValue stats;
    RValue_InitUndefined(&stats);
    ZBObjectBase* o = RValue_SetNewStruct(&stats);
    RValue accessor;
    accessor.pObj = Property_Create(o, DbgCheck15_AddingAccessor, DbgCheck15_AddingAccessor);
    accessor.flags = 0;
    accessor.kind = VALUE_STRUCT;
    o->AddRValue("hp", &accessor, PROP_DEFAULT);
    Let(CallBuiltin("variable_global_set", {Str("stats"), Held(stats)}));
    Let(CallBuiltin("variable_global_set", {Str("lives"), Num(2)}));
    Let(CallBuiltin("dbg_view", {Str("Stats"), testval::Bool(true)}));
    Let(CallBuiltin("dbg_section", {Str("Values")}));
    RValue whole = CallBuiltin("ref_create", {Global(), Str("stats")});
    RValue hp = CallBuiltin("ref_create", {Held(stats), Str("hp")});
    RValue lives = CallBuiltin("ref_create", {Global(), Str("lives")});
    Let(CallBuiltin("dbg_text_input", {Held(whole)}));
    Let(CallBuiltin("dbg_slider", {Held(hp)}));
    Let(CallBuiltin("dbg_slider", {Held(lives)}));
    DBGSection* section = DebugView_List().back()->sections.back();
    ASSERT_EQ(section->controls.size(), 3u);

    const std::string copied = section->CopyText();
    EXPECT_NE(copied.find("\"lives\":2.0"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\"hp\":3.0"), std::string::npos) << copied;
    const size_t afterCopy = section->controls.size();
    EXPECT_GE(afterCopy, 3u + 40u) << "the getter's controls stay";
    section->PasteText("{\"hp\": 5, \"lives\": 4}");
    EXPECT_GE(section->controls.size(), afterCopy + 40u) << "the setter's controls stay";
    RValue now = CallBuiltin("variable_global_get", {Str("lives")});
    EXPECT_EQ(RValue_AsReal(&now), 4);
    RValue_Release(&now);

    // A getter that deletes the section while it is copied: the section goes
    // once the copy is over.
    RValue doomed;
    RValue_InitUndefined(&doomed);
    ZBObjectBase* d = RValue_SetNewStruct(&doomed);
    RValue deleting;
    deleting.pObj = Property_Create(d, DbgCheck15_DeletingGetter, nullptr);
    deleting.flags = 0;
    deleting.kind = VALUE_STRUCT;
    d->AddRValue("gone", &deleting, PROP_DEFAULT);
    Let(CallBuiltin("variable_global_set", {Str("doomed"), Held(doomed)}));
    RValue_Release(&doomed);
    Let(CallBuiltin("dbg_section", {Str("Doomed")}));
    s_DbgCheck15Doomed = DebugView_List().back()->sections.back();
    RValue doomedRef = CallBuiltin("ref_create", {Global(), Str("doomed")});
    Let(CallBuiltin("dbg_text_input", {Held(doomedRef)}));
    Let(CallBuiltin("dbg_slider", {Held(lives)}));
    EXPECT_NE(s_DbgCheck15Doomed->CopyText().find("\"lives\":4.0"), std::string::npos);
    for (const DBGSection* left : DebugView_List().back()->sections) EXPECT_NE(left, s_DbgCheck15Doomed);
    s_DbgCheck15Doomed = nullptr;
    for (RValue* v : {&stats, &whole, &hp, &lives, &doomedRef}) RValue_Release(v);
}

// A section's Copy of a struct whose accessor's getter raises a script
// error: the error left the copy (and with it the overlay's frame, ending the
// game), where every other read through a control that raises is a read that
// failed. The struct is left out of the copy, as any failed read is.
TEST_F(DbgCheck15Views, ACopyWhoseValueRaisesAnErrorLeavesTheValueOut)
{
    RValue broken;
    RValue_InitUndefined(&broken);
    ZBObjectBase* o = RValue_SetNewStruct(&broken);
    RValue accessor;
    accessor.pObj = Property_Create(o, DbgCheck15_FailingGetter, nullptr);
    accessor.flags = 0;
    accessor.kind = VALUE_STRUCT;
    o->AddRValue("hp", &accessor, PROP_DEFAULT);
    Let(CallBuiltin("variable_global_set", {Str("broken"), broken}));
    Let(CallBuiltin("variable_global_set", {Str("lives"), Num(2)}));
    RValue brokenRef = CallBuiltin("ref_create", {Global(), Str("broken")});
    RValue lives = CallBuiltin("ref_create", {Global(), Str("lives")});
    Let(CallBuiltin("dbg_text_input", {Held(brokenRef)}));
    Let(CallBuiltin("dbg_slider", {Held(lives)}));
    DBGSection* section = DebugView_List().back()->sections.back();
    std::string copied;
    EXPECT_EQ(ReportedScriptError([&] { copied = section->CopyText(); }), "");
    EXPECT_EQ(copied.find("broken"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\"lives\":2.0"), std::string::npos) << copied;
    RValue_Release(&brokenRef);
    RValue_Release(&lives);
}

// The "FPS" window's title shows the last frame's rate as a whole number. A
// frame that took no measurable time has an infinite rate, which was
// converted out of the integers' range and shown as the most negative
// number. It shows the largest. (The window keeps the title it was made
// with: each frame's rate is set to infinity until it is there.)
TEST_F(DbgCheck15Views, TheFrameRateWindowShowsAnInfiniteRateAsTheLargestNumber)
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
