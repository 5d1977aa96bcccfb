// A Step event that changes which types have a Step (object_set_parent) while
// the Step walk runs: the rebuilt list puts the types at new places, and the
// walk must go on after the type it was at, so that no type runs its Step
// twice in the frame and none is left out.
#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

// The parent the reparenting Step gives object 1 (-2: none given yet).
int32_t g_Check21InstNewParent = -2;

void Check21InstReparentingStep(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_Check21InstNewParent == -2) return;
    const int32_t parent = g_Check21InstNewParent;
    g_Check21InstNewParent = -2;
    RValue r = CallBuiltin("object_set_parent", {Num(1), Num(parent)}, self, self);
    RValue_Release(&r);
}

struct Check21InstStepListRebuild : BuiltinVarTest {
    void SetUp() override { BuiltinVarTest::SetUp(); }
    void TearDown() override
    {
        g_Check21InstNewParent = -2;
        Function_Free();
        BuiltinVarTest::TearDown();
    }
    // 0 "first" and 3 "parent" log their Step; 2 "reparenter" logs and gives
    // object 1 ("moved", a child of `movedParent`) the new parent.
    void Load(int32_t movedParent)
    {
        ASSERT_TRUE(LoadGame({ObjectDef{"first", -1, {{EVENT_STEP, 0, LogEvent}}}, ObjectDef{"moved", movedParent},
                              ObjectDef{"reparenter", -1, {{EVENT_STEP, 0, Check21InstReparentingStep}}},
                              ObjectDef{"parent", -1, {{EVENT_STEP, 0, LogEvent}}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);  // (object_set_parent)
    }
};

std::string Line(const char* owner, const CInstance* i) { return std::string(owner) + ":3:0:" + std::to_string(i->m_id); }

}  // namespace

TEST_F(Check21InstStepListRebuild, ATypeGainingAStepBeforeTheWalkRunsNoStepTwice)
{
    Load(-1);
    CInstance* first = Create(0);
    CInstance* moved = Create(1);
    CInstance* reparenter = Create(2);
    CInstance* parent = Create(3);
    g_Check21InstNewParent = 3;  // "moved" (index 1, passed already) gains the parent's Step
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{Line("first", first), Line("reparenter", reparenter),
                                               Line("parent", parent)}));
    // The next frame's walk meets the moved type in its place.
    Log().clear();
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{Line("first", first), Line("parent", moved),
                                               Line("reparenter", reparenter), Line("parent", parent)}));
}

TEST_F(Check21InstStepListRebuild, ATypeLosingItsStepBeforeTheWalkLeavesNoLaterTypeOut)
{
    Load(3);
    CInstance* first = Create(0);
    CInstance* moved = Create(1);
    CInstance* reparenter = Create(2);
    CInstance* parent = Create(3);
    g_Check21InstNewParent = -1;  // "moved" (index 1, passed already) loses the Step it inherited
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{Line("first", first), Line("parent", moved),
                                               Line("reparenter", reparenter), Line("parent", parent)}));
}
