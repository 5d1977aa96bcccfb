// Camera scripts, layer scripts and time-source callbacks given in each form
// game code holds a script in: its id, a method, a script reference as
// asset_get_index makes it (the id) and one as the compiled code pushes it
// (the bare script index). Each runs the script at its place with the
// context instance as self, reports nothing and reads back as that script;
// a camera's survives a save. Values that name no script (NaN, past the
// int32 range, -1, an id of no script) run nothing; a time source refuses
// them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "DrawReport.h"
#include "TestValues.h"
#include "ViewCamGame.h"
#include "core/Code_Call.h"
#include "core/Conversions.h"
#include "core/Function_Script.h"
#include "core/IBuffer.h"
#include "core/Variable_Names.h"
#include "animation/TimeSource.h"
#include "core/FunctionTypes.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "scene/Graphics_Camera.h"

namespace Ck41Call {

using testval::I64;
using testval::Num;
using testval::Str;
using testval::Undef;

// Room, view and port share this one size, so view 0 shows the whole room unscaled.
constexpr int32_t kCk41CallW = 64, kCk41CallH = 48;

// The runs of each script and the self of each run.
struct Ck41CallRuns {
    // The forms under test all name script b, so a count in a means that a value was resolved to
    // the wrong index, such as 0.
    int32_t a = 0, b = 0;
    // Borrowed pointers, kept to be compared with the expected context and not to be followed.
    std::vector<CInstance*> selves;
};
// Global because the scripts are plain functions with a fixed signature and have no other way to
// reach the fixture. SetUp and each Frame() reset it.
Ck41CallRuns g_ck41CallRuns;

// Leaves result as the caller prepared it; a run is seen only through the counter and the recorded
// self.
RValue* Ck41CallScriptA(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_ck41CallRuns.a;
    g_ck41CallRuns.selves.push_back(self);
    return result;
}
RValue* Ck41CallScriptB(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_ck41CallRuns.b;
    g_ck41CallRuns.selves.push_back(self);
    return result;
}

// The rows carry the txs_Script_ prefix, while asset_get_index and script_get_name work with the
// bare name, scr_ck41call_b.
constexpr const char* kCk41CallRowA = "txs_Script_scr_ck41call_a";
constexpr const char* kCk41CallRowB = "txs_Script_scr_ck41call_b";

FunctionRef g_ck41CallRefA, g_ck41CallRefB;
// The row order matches the PackScript indices in SetUp: row 0 is script a, row 1 script b.
CompiledFunctionEntry g_ck41CallRows[] = {
    {kCk41CallRowA, reinterpret_cast<TCompiledFunction>(Ck41CallScriptA), &g_ck41CallRefA},
    {kCk41CallRowB, reinterpret_cast<TCompiledFunction>(Ck41CallScriptB), &g_ck41CallRefB},
};

// Handed to WriteGame, which needs a function that fills the link. The two refs are assigned anew
// on each call, so one test's game does not start from what an earlier one left in them. A
// script's id is FUNCTION_ID_SCRIPT_BASE plus its index, so b is the base + 1.
void Ck41CallFillLink(CompiledCodeLink* link)
{
    // Lists with nothing but their closing null. They are static because the link keeps pointers
    // to them after this function returns.
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    g_ck41CallRefA = FunctionRef{kCk41CallRowA, FUNCTION_ID_SCRIPT_BASE};
    g_ck41CallRefB = FunctionRef{kCk41CallRowB, FUNCTION_ID_SCRIPT_BASE + 1};
    link->functionCount = 2;
    link->functions = g_ck41CallRows;
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// Gives each call an argument of its own, so that one form's value can go to several setters in
// turn and still be released once by the test.
RValue Ck41CallCopy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// The forms of script b (index 1) that name it.
struct Ck41CallForm {
    const char* what;
    RValue value;
};
// Builds the four values afresh for each test. The caller owns them and releases each form's value
// at the end of its loop pass.
std::vector<Ck41CallForm> Ck41CallFormsOfB()
{
    RValue bareIndex;
    RValue_InitRef(&bareIndex, REFTYPE_SCRIPT, 1);  // as the compiled code pushes the script
    RValue byName = CallBuiltin("asset_get_index", {Str("scr_ck41call_b")});
    // Checks the kind as well, because a plain number here would only repeat the "id" form and
    // leave references untested.
    EXPECT_EQ(KindOf(&byName), VALUE_REF);
    // Made with undefined as its self, so the method brings no instance of its own and the
    // caller's context can be expected as self.
    RValue method = CallBuiltin("method", {Undef(), Num(FUNCTION_ID_SCRIPT_BASE + 1)});
    EXPECT_EQ(KindOf(&method), VALUE_STRUCT);
    return {{"id", Num(FUNCTION_ID_SCRIPT_BASE + 1)},
            {"method", method},
            {"asset_get_index", byName},
            {"reference holding the index", bareIndex}};
}

// Values of a kind the setters take that name no script.
std::vector<Ck41CallForm> Ck41CallNoScripts()
{
    // The low 32 bits of 2^32 + id are exactly script b's id, so a wrapping conversion would run b
    // and be counted. The game has two scripts, so base + 50 is shaped like a script id but has no
    // script behind it.
    return {{"NaN", Num(std::nan(""))},
            {"2^32 + id", Num(4294967296.0 + FUNCTION_ID_SCRIPT_BASE + 1)},
            {"-1", Num(-1)},
            {"id of no script", Num(FUNCTION_ID_SCRIPT_BASE + 50)}};
}

// The name of the script a value read back names ("" for none).
std::string Ck41CallNameOf(const RValue& v)
{
    // A method is a struct, so the script id has to be taken out of it before the name can be
    // asked for; numbers and references go to script_get_name as they are.
    if (KindOf(&v) == VALUE_STRUCT) {
        const int32_t id = Callable_IdOfMethod(&v);
        RValue name = CallBuiltin("script_get_name", {Num(id)});
        // The text is copied into a std::string before the RValue that holds it is released.
        std::string s = KindOf(&name) == VALUE_STRING ? RValue_GetText(&name) : "";
        RValue_Release(&name);
        return s;
    }
    // Passes a copy, since v still belongs to the caller, which releases it later.
    RValue name = CallBuiltin("script_get_name", {Ck41CallCopy(v)});
    std::string s = KindOf(&name) == VALUE_STRING ? RValue_GetText(&name) : "";
    RValue_Release(&name);
    return s;
}

// Builds a small game with both scripts, one object and one room, starts it and runs one step, so
// each test begins with a running room whose view 0 has a camera.
struct Ck41CallGame : ViewCamGameTest {
    void SetUp() override
    {
        ViewCamGameTest::SetUp();
        g_ck41CallRuns = {};
        // A fatal failure inside a helper only leaves that helper, so each one is wrapped to stop
        // SetUp too; otherwise the tests would run on a half-made game.
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck41call"));
        PackGame g = EventGame_Make("Ck41Call", kCk41CallW, kCk41CallH, 1, {kCk41CallRowA, kCk41CallRowB});
        PackObjectType t;
        t.name = "obj_ck41call";
        g.objects.push_back(t);
        g.scripts = {PackScript{kCk41CallRowA, 0}, PackScript{kCk41CallRowB, 1}};
        PackRoom room = EventGame_Room("ck41call_r0", kCk41CallW, kCk41CallH, {});
        room.flags = 1;  // views on
        PackRoomView v;
        v.width = v.portWidth = kCk41CallW;
        v.height = v.portHeight = kCk41CallH;
        room.views = {v};
        // Views 1 to 7 are present but hidden, so a single camera is drawn per frame. The camera
        // test's count of three runs rests on this.
        for (int32_t k = 1; k < 8; ++k) {
            PackRoomView off = v;
            off.visible = false;
            room.views.push_back(off);
        }
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, Ck41CallFillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Run_Step());
    }
    // Asked for again where it is needed instead of being kept, as the camera test reloads the
    // camera manager between forms.
    static int32_t ViewCamera() { return int32_t(Real("view_get_camera", {Num(0)})); }
    // One frame; what it reported.
    static std::string Frame()
    {
        // Cleared before the step, so the counts and selves afterwards belong to this frame alone.
        g_ck41CallRuns = {};
        // ASSERT_TRUE may only stand in a function returning void, which the lambda is and Frame()
        // is not. A failed step is still recorded as a test failure.
        return DrawReportOf([] { ASSERT_TRUE(Run_Step()); });
    }
};

}  // namespace Ck41Call

using namespace Ck41Call;

TEST_F(Ck41CallGame, ACameraRunsItsScriptsWhateverFormTheScriptIsGivenIn)
{
    const char* setters[] = {"camera_set_update_script", "camera_set_begin_script", "camera_set_end_script"};
    const char* getters[] = {"camera_get_update_script", "camera_get_begin_script", "camera_get_end_script"};
    // Each form goes through a whole cycle: set on all three hooks, run for a frame, read back,
    // saved and loaded if it is no method, then cleared.
    for (Ck41CallForm& form : Ck41CallFormsOfB()) {
        SCOPED_TRACE(form.what);
        const int32_t cam = ViewCamera();
        ASSERT_NE(g_CameraManager.GetCamera(cam), nullptr);
        for (const char* setter : setters)
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Num(cam), Ck41CallCopy(form.value)}); }), "") << setter;
        // One frame: the update, the begin and the end script each run once,
        // on the camera's script context.
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a, 0);
        // One visible view times three hooks gives 3; a hook that ignored the form would leave 2.
        EXPECT_EQ(g_ck41CallRuns.b, 3);
        for (CInstance* self : g_ck41CallRuns.selves) EXPECT_EQ(self, g_CameraManager.scriptContext);
        for (const char* getter : getters) {
            RValue back = CallBuiltin(getter, {Num(cam)});
            EXPECT_EQ(KindOf(&back), KindOf(&form.value)) << getter;  // a copy of what was given
            EXPECT_EQ(Ck41CallNameOf(back), "scr_ck41call_b") << getter;
            RValue_Release(&back);
        }
        // Saved as that script (a method is saved as none).
        if (KindOf(&form.value) != VALUE_STRUCT) {
            // A round trip through a save: the bytes are copied out of the first buffer and read
            // back through a second one, and bytes is declared before that one so as to outlive
            // it.
            IBuffer out;
            g_CameraManager.Serialise(&out);
            std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
            IBuffer in(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
            ASSERT_TRUE(g_CameraManager.Deserialise(&in));
            // The views are bound to the loaded cameras before the next frame; its 3 runs then
            // show that the scripts came back from the saved data.
            g_CameraManager.RebindViewCameras();
            EXPECT_EQ(Frame(), "");
            EXPECT_EQ(g_ck41CallRuns.b, 3);
        }
        // Cleared with -1 so that the next form cannot pass on scripts left by this one. The
        // camera is looked up again because the load may have come in between.
        for (const char* setter : setters) Real(setter, {Num(ViewCamera()), Num(-1)});
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, ACameraScriptValueNamingNoScriptRunsNothing)
{
    std::vector<Ck41CallForm> values = Ck41CallNoScripts();
    // An int64 reaches the setters as another kind than the double above, so its narrowing to an
    // id is checked separately.
    values.push_back({"int64 2^32 + id", I64(4294967296LL + FUNCTION_ID_SCRIPT_BASE + 1)});
    for (Ck41CallForm& form : values) {
        SCOPED_TRACE(form.what);
        const int32_t cam = ViewCamera();
        for (const char* setter : {"camera_set_update_script", "camera_set_begin_script", "camera_set_end_script"})
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Num(cam), Ck41CallCopy(form.value)}); }), "");
        // The setters accept these values without a report, so the frame has to show that nothing
        // is run for them either.
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a, 0);
        EXPECT_EQ(g_ck41CallRuns.b, 0);
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, ALayerRunsItsScriptsWhateverFormTheScriptIsGivenIn)
{
    // Each draw pass of the frame runs the begin and the end script once: as
    // often as for the script's id (the first form) in every form.
    int32_t perFrame = -1;
    for (Ck41CallForm& form : Ck41CallFormsOfB()) {
        SCOPED_TRACE(form.what);
        for (const char* setter : {"layer_script_begin", "layer_script_end"})
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Str("Field"), Ck41CallCopy(form.value)}); }), "")
                << setter;
        // Setting a layer script must have made the context instance by now; a null one would make
        // the comparison of selves below meaningless.
        ASSERT_NE(g_LayerScriptInstance, nullptr);
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a, 0);
        // The first form, the plain id, sets the measure. If it gives 4 runs, for two draw passes
        // with a begin and an end each, the other three forms must give 4 too.
        if (perFrame < 0) perFrame = g_ck41CallRuns.b;
        EXPECT_GE(perFrame, 2);
        // An odd count would mean a begin script without its end script, or the reverse.
        EXPECT_EQ(perFrame % 2, 0);
        EXPECT_EQ(g_ck41CallRuns.b, perFrame);
        for (CInstance* self : g_ck41CallRuns.selves) {
            EXPECT_NE(self, nullptr);
            // For a method the test asks only for some self; the exact layer instance is required
            // of the id and the two references.
            if (KindOf(&form.value) != VALUE_STRUCT) {
                EXPECT_EQ(self, g_LayerScriptInstance);
            }
        }
        for (const char* getter : {"layer_get_script_begin", "layer_get_script_end"}) {
            RValue back = CallBuiltin(getter, {Str("Field")});
            EXPECT_EQ(Ck41CallNameOf(back), "scr_ck41call_b") << getter;
            RValue_Release(&back);
        }
        // Both hooks are emptied before the next form, whose count would otherwise include runs of
        // this script.
        for (const char* setter : {"layer_script_begin", "layer_script_end"}) Real(setter, {Str("Field"), Num(-1)});
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, ALayerScriptValueNamingNoScriptRunsNothing)
{
    std::vector<Ck41CallForm> values = Ck41CallNoScripts();
    // The layer setters get the same int64 case as the camera setters: its low word is script b's
    // id, yet it must run nothing.
    values.push_back({"int64 2^32 + id", I64(4294967296LL + FUNCTION_ID_SCRIPT_BASE + 1)});
    for (Ck41CallForm& form : values) {
        SCOPED_TRACE(form.what);
        for (const char* setter : {"layer_script_begin", "layer_script_end"})
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Str("Field"), Ck41CallCopy(form.value)}); }), "");
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a, 0);
        EXPECT_EQ(g_ck41CallRuns.b, 0);
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, ATimeSourceCallsItsCallbackWhateverFormTheScriptIsGivenIn)
{
    // Time-source callbacks run on the global object, not on a context instance as camera and
    // layer scripts do; the cast is there to compare it with the recorded selves.
    auto* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    for (Ck41CallForm& form : Ck41CallFormsOfB()) {
        SCOPED_TRACE(form.what);
        // Both start at -1, so a creation that yields no id fails the check for 3 or more.
        double later = -1, made = -1;
        EXPECT_EQ(DrawReportOf([&] { later = Real("call_later", {Num(1), Num(1), Ck41CallCopy(form.value)}); }), "");
        EXPECT_GE(later, 3);
        EXPECT_EQ(DrawReportOf([&] {
                      made = Real("time_source_create", {Num(1), Num(1), Num(1), Ck41CallCopy(form.value)});
                  }),
                  "");
        EXPECT_GE(made, 3);
        // A source from time_source_create waits until it is started, while the call_later one
        // already runs by itself.
        Real("time_source_start", {Num(made)});
        int32_t runs = 0;
        // Frame() clears the counters, so the runs are added up here. Three frames are more than
        // the sources need, which lets a callback that fires twice push the sum past 2.
        for (int32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(Frame(), "");
            EXPECT_EQ(g_ck41CallRuns.a, 0);
            runs += g_ck41CallRuns.b;
            for (CInstance* self : g_ck41CallRuns.selves) EXPECT_EQ(self, global);
        }
        EXPECT_EQ(runs, 2);  // each source once
        // The created source stays live after its single run until it is destroyed below, which
        // leaves none for the next form's count.
        EXPECT_EQ(TimeSource_CountLive(), 1);  // the call_later source is gone
        Real("time_source_destroy", {Num(made)});
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, ATimeSourceCallbackNamingNoScriptIsRefused)
{
    std::vector<Ck41CallForm> values = Ck41CallNoScripts();
    values.push_back({"int64 2^32 + id", I64(4294967296LL + FUNCTION_ID_SCRIPT_BASE + 1)});
    // Strings and undefined are refused with the same message as the numbers, even when the string
    // is the name of a real script.
    values.push_back({"string", Str("scr_ck41call_b")});
    values.push_back({"undefined", Undef()});
    for (Ck41CallForm& form : values) {
        SCOPED_TRACE(form.what);
        const char* refused = "Time source callback must be a method or function";
        EXPECT_EQ(DrawReportOf([&] { Real("call_later", {Num(1), Num(1), Ck41CallCopy(form.value)}); }), refused);
        EXPECT_EQ(DrawReportOf([&] { Real("time_source_create", {Num(1), Num(1), Num(1), Ck41CallCopy(form.value)}); }),
                  refused);
        // A refused call must not leave a half-made source behind that could fire in the frame
        // below.
        EXPECT_EQ(TimeSource_CountLive(), 0);
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a + g_ck41CallRuns.b, 0);
        RValue_Release(&form.value);
    }
}

TEST_F(Ck41CallGame, AScriptValueOfAnotherKindIsReportedByEverySetter)
{
    // Index 1 is also script b's index, so code that read the index without checking the
    // reference's type would run b.
    RValue objectRef;
    RValue_InitRef(&objectRef, REFTYPE_OBJECT, 1);
    std::vector<Ck41CallForm> values = {
        {"string", Str("scr_ck41call_b")}, {"undefined", Undef()}, {"object reference", objectRef}};
    const int32_t cam = ViewCamera();
    for (Ck41CallForm& form : values) {
        SCOPED_TRACE(form.what);
        // The report begins with the name of the setter called, so the expected text is put
        // together for each one.
        for (const char* setter : {"camera_set_update_script", "camera_set_begin_script", "camera_set_end_script"})
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Num(cam), Ck41CallCopy(form.value)}); }),
                      std::string(setter) + " :: invalid script reference");
        for (const char* setter : {"layer_script_begin", "layer_script_end"})
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Str("Field"), Ck41CallCopy(form.value)}); }),
                      std::string(setter) + " :: invalid script reference");
        // After the report nothing may have been stored: neither the camera nor the layer runs a
        // script in the next frame.
        EXPECT_EQ(Frame(), "");
        EXPECT_EQ(g_ck41CallRuns.a + g_ck41CallRuns.b, 0);
        RValue_Release(&form.value);
    }
}
