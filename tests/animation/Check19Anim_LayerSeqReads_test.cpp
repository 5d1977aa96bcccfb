// layer_sequence_destroy given its element as a struct converts it through the
// struct's valueOf, game code that may give another number on each call. The
// id was read twice, once for the element removed and once for the instance
// whose event_destroy runs: a valueOf giving one element and then another ran
// the second one's event_destroy and removed the first.
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "../support/NativeMember.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Script.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

int32_t s_a19LseqReads = 0;
double s_a19LseqFirst = 0;
double s_a19LseqLater = 0;

void A19Lseq_ValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, s_a19LseqReads++ == 0 ? s_a19LseqFirst : s_a19LseqLater);
}

struct Check19LayerSeqReads : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
    }
    // A struct whose valueOf gives `first`, then `later` on every further call.
    static V Shifting(double first, double later)
    {
        s_a19LseqReads = 0;
        s_a19LseqFirst = first;
        s_a19LseqLater = later;
        V s;
        TestStruct_PutNative(RValue_SetNewStruct(&s.v), "valueOf", A19Lseq_ValueOf);
        return s;
    }
};

}  // namespace

TEST_F(Check19LayerSeqReads, DestroyReadsItsElementOnce)
{
    ASSERT_TRUE(LoadGame({ObjectDef("o", -1, {})}));
    const V seq = ds_test::Call("sequence_create");
    CSequence* s = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
    ASSERT_NE(s, nullptr);
    s->length = 30;
    const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
    const double first = ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), seq}).Num();
    const double second = ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), seq}).Num();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ds_test::Call("layer_sequence_destroy", {Shifting(first, second)});
    EXPECT_EQ(s_a19LseqReads, 1);
    EXPECT_EQ(ds_test::Call("layer_sequence_exists", {V(layer), V(first)}).Num(), 0);
    EXPECT_EQ(ds_test::Call("layer_sequence_exists", {V(layer), V(second)}).Num(), 1);
}
