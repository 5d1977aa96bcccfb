// timeline_moment_add_script given the script in each form game code holds it
// in: a script reference as the compiled code pushes it (the script's index),
// one as asset_get_index gives it (the script's id), and the plain id. Each
// moment runs the script as an instance passes it; a reference holding the
// index was taken as that number, which names a built-in row, so the moment
// ran that built-in (the first script ran camera_create) instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "animation/TimeLine.h"
#include "core/FunctionTypes.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"

namespace Ck41Save {

using testval::Num;
using testval::Str;

// The script's runs.
int32_t g_scriptRuns = 0;

RValue* Mark(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_scriptRuns;
    return result;
}

void Event(CInstance*, CInstance*) {}

constexpr const char* kScriptRow = "txs_Script_scr_ck41mark";

FunctionRef g_eventRef, g_scriptRef;
CompiledFunctionEntry g_rows[] = {
    {"txs_Object_obj_ck41tl_0_0", reinterpret_cast<TCompiledFunction>(Event), &g_eventRef},
    {kScriptRow, reinterpret_cast<TCompiledFunction>(Mark), &g_scriptRef},
};

void FillLink(CompiledCodeLink* link)
{
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    g_eventRef = FunctionRef{g_rows[0].name, FUNCTION_ID_SCRIPT_BASE};
    g_scriptRef = FunctionRef{g_rows[1].name, FUNCTION_ID_SCRIPT_BASE + 1};
    link->functionCount = 2;
    link->functions = g_rows;
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

void SetVariable(CInstance* self, const char* name, double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
}

double Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

struct Ck41SaveTimeLineScript : RunnerEventGameTest {
    void SetUp() override
    {
        g_scriptRuns = 0;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck41tl"));
        PackGame g = EventGame_Make("Ck41Tl", 320, 240, 1, {g_rows[0].name, kScriptRow});
        PackObjectType t;
        t.name = "obj_ck41tl";
        t.events.push_back({EVENT_CREATE, 0, 0});
        g.objects.push_back(t);
        g.scripts = {PackScript{kScriptRow, 1}};
        g.rooms = {EventGame_Room("ck41tl_r0", 320, 240, {{10, 20, 0, 100001}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Run_Step());
    }
};

}  // namespace Ck41Save

using namespace Ck41Save;

TEST_F(Ck41SaveTimeLineScript, AMomentRunsTheScriptWhateverFormTheScriptIsGivenIn)
{
    CInstance* follower = Instance_FindById(100001);
    ASSERT_NE(follower, nullptr);
    RValue byIndex;
    RValue_InitRef(&byIndex, REFTYPE_SCRIPT, 0);  // as the compiled code pushes the script
    RValue byId = CallBuiltin("asset_get_index", {Str("scr_ck41mark")});
    ASSERT_EQ(KindOf(&byId), VALUE_REF);
    const struct {
        const char* form;
        RValue script;
    } cases[] = {{"reference holding the index", byIndex}, {"asset_get_index", byId}, {"id", Num(FUNCTION_ID_SCRIPT_BASE)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        g_scriptRuns = 0;
        const double cameras = Real("camera_create", {});
        Real("camera_destroy", {Num(cameras)});
        ConsoleCapture consoles;
        RValue line = CallBuiltin("timeline_add", {});
        Real("timeline_moment_add_script", {line, Num(1), c.script});
        EXPECT_EQ(Real("timeline_size", {line}), 1);
        SetVariable(follower, "timeline_index", RValue_AsReal(&line));
        SetVariable(follower, "timeline_position", 0);
        SetVariable(follower, "timeline_speed", 1);
        SetVariable(follower, "timeline_running", 1);
        for (int32_t step = 0; step < 3; ++step) ASSERT_TRUE(Run_Step());
        EXPECT_EQ(g_scriptRuns, 1);
        EXPECT_EQ(std::string(consoles.error.Text()), "");
        // No built-in ran in its place: the next camera takes the same id.
        const double next = Real("camera_create", {});
        EXPECT_EQ(next, cameras);
        Real("camera_destroy", {Num(next)});
        SetVariable(follower, "timeline_running", 0);
        RValue_Release(&line);
    }
}
