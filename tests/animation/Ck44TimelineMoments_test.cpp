// The moment built-ins read their step and script after the timeline; a
// struct argument converts through its valueOf, which may delete that
// timeline. The later timelines then move down into its index: the call must
// not add or clear a moment of the one that took its place.
#include <gtest/gtest.h>

#include <string>

#include "../core/ValueTest.h"
#include "../library/DsTestUtil.h"
#include "../support/NativeMember.h"
#include "animation/TimeLine.h"
#include "core/Code_Function.h"

namespace Ck44Timeline {

using ds_test::V;

// The step the struct's valueOf gives, after it deletes timeline 0.
constexpr double kCk44Step = 20;

void Ck44Moments_DeleteFirstValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ds_test::Call("timeline_delete", {V(0.0)});
    RValue_SetReal(&result, kCk44Step);
}

struct Ck44TimelineMoments : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override { TimeLine_FreeAll(); }
    static V DeletingStep()
    {
        V s;
        TestStruct_PutNative(RValue_SetNewStruct(&s.v), "valueOf", Ck44Moments_DeleteFirstValueOf);
        return s;
    }
};

TEST_F(Ck44TimelineMoments, AStepWhoseReadDeletesTheTimelineLeavesTheNextOneAlone)
{
    const double script = Function_FindBuiltin("timeline_add");
    struct Case {
        const char* builtin;
        bool withScript;
    } cases[] = {{"timeline_moment_add_script", true}, {"timeline_moment_clear", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        TimeLine_FreeAll();
        V first = ds_test::Call("timeline_add");
        V second = ds_test::Call("timeline_add");
        // The second timeline has a moment at 10 and at the step given.
        ds_test::Call("timeline_moment_add_script", {second, V(10), V(script)});
        ds_test::Call("timeline_moment_add_script", {second, V(kCk44Step), V(script)});
        if (c.withScript) ds_test::Call("timeline_moment_clear", {second, V(kCk44Step)});
        CTimeLine* moved = TimeLine_Get(second.Index());
        ASSERT_NE(moved, nullptr);
        const int32_t before = moved->GetMomentCount();

        if (c.withScript) ds_test::Call(c.builtin, {first, DeletingStep(), V(script)});
        else ds_test::Call(c.builtin, {first, DeletingStep()});

        // The first is gone and the second took index 0, its moments as they were.
        ASSERT_EQ(TimeLine_Get(0), moved);
        EXPECT_FALSE(TimeLine_Exists(1));
        EXPECT_EQ(moved->GetMomentCount(), before);
        EXPECT_EQ(moved->FindMomentExact(static_cast<int32_t>(kCk44Step)) >= 0, !c.withScript);
    }
}

}  // namespace Ck44Timeline
