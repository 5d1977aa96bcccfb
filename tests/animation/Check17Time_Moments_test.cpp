// timeline_moment_add_script given a struct that is no method: it is read as
// a number like any other non-method value, through its valueOf (which may
// delete the timeline). It was taken as no action at all: a moment that ran
// nothing, whatever the struct's valueOf gave.
#include <gtest/gtest.h>

#include "../core/ValueTest.h"
#include "../library/DsTestUtil.h"
#include "../support/NativeMember.h"
#include "animation/TimeLine.h"
#include "core/Code_Function.h"

namespace check17time_moments {

using ds_test::V;

// What the struct's valueOf does before it gives the id of timeline_add.
bool s_a17DeleteOnRead = false;

void A17Moments_ValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_a17DeleteOnRead) ds_test::Call("timeline_delete", {V(0.0)});
    RValue_SetReal(&result, Function_FindBuiltin("timeline_add"));
}

struct Check17TimeMoments : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        s_a17DeleteOnRead = false;
    }
    void TearDown() override
    {
        s_a17DeleteOnRead = false;
        TimeLine_FreeAll();
    }
    static V WithValueOf()
    {
        V s;
        TestStruct_PutNative(RValue_SetNewStruct(&s.v), "valueOf", A17Moments_ValueOf);
        return s;
    }
    static V Plain()
    {
        V s;
        RValue_SetNewStruct(&s.v);
        return s;
    }
};

TEST_F(Check17TimeMoments, AStructThatIsNoMethodIsReadAsAScriptNumber)
{
    const int32_t line = static_cast<int32_t>(ds_test::Call("timeline_add").Num());
    ASSERT_EQ(line, 0);
    const uintptr_t added = (static_cast<uintptr_t>(Function_FindBuiltin("timeline_add")) << 1) | 1u;

    // valueOf gives the action.
    ds_test::Call("timeline_moment_add_script", {V(line), V(5), WithValueOf()});
    ASSERT_EQ(TimeLine_Get(line)->GetMomentCount(), 1);
    EXPECT_EQ(TimeLine_Get(line)->GetMomentEvent(0), added);

    // No valueOf: the number every built-in reads from such a struct.
    V plain = Plain();
    const int32_t plainId = ZBGetInt32(&plain.v, 0);
    ds_test::Call("timeline_moment_add_script", {V(line), V(9), plain});
    ASSERT_EQ(TimeLine_Get(line)->GetMomentCount(), 2);
    EXPECT_EQ(TimeLine_Get(line)->GetMomentEvent(1), (static_cast<uintptr_t>(static_cast<uint32_t>(plainId)) << 1) | 1u);

    // valueOf deletes the timeline: nothing is added anywhere.
    s_a17DeleteOnRead = true;
    ds_test::Call("timeline_moment_add_script", {V(line), V(7), WithValueOf()});
    EXPECT_FALSE(TimeLine_Exists(line));
    EXPECT_EQ(TimeLine_CountLive(), 0);
}

}  // namespace check17time_moments
