// A moment key's "event" read by a script before any sequence has played.
#include <gtest/gtest.h>

#include "SeqDataCheck.h"
#include "SequenceCalls.h"
#include "core/JS_Convert.h"

namespace seqdatacheck {

TEST_F(SeqDataCheckTest, Check32SeqAMomentsEventReadsItsBoundFunctionBeforeAnySequencePlays)
{
    seqcalls::Id(0);  // enters the test functions the data names
    PackSequence s;
    s.name = "moments";
    PackSeqKeyframe k;
    k.frame = 3;
    PackSeqChannel c;
    c.words = {1, std::optional<std::string>(seqcalls::kNames[0])};
    k.channels = {c};
    s.moments = {k};
    PackGame g;
    g.header.projectName = "Check32Seq";
    g.sequences = {s};
    std::string errors;
    ASSERT_TRUE(objtest::LoadPacked(g, &errors)) << errors;

    // The first thing the game reads is the moment's member.
    V keyframe = Get(Call("sequence_get", {0}), "momentKeyframes");
    ASSERT_EQ(keyframe.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(keyframe.v.pRefArray), 1);
    V first;
    RValue_Assign(&first.v, Array_ItemPtr(keyframe.v.pRefArray, 0));
    const V event = Get(Get(first, "channels", 0), "event");
    EXPECT_TRUE(JS_IsCallable(&event.v)) << "read " << event.Num();
}

}  // namespace seqdatacheck
