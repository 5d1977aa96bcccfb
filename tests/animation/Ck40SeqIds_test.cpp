// Sequence-element ids that no int32 holds: a number or int64 past the
// range, whose low word is the id of a playing element, names no element; the
// built-ins give their defaults and change nothing.
#include <cmath>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "SequenceRoomTest.h"
#include "rooms/Layer.h"

using ds_test::V;

namespace Ck40Seq {

double Ck40SeqNum(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

struct Ck40SeqIds : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
    }
    CSequence* seq = nullptr;
    double layer = -1, element = -1;
    void Place()
    {
        seq = Sequence_Create();
        seq->length = 10;
        seq->playbackSpeed = 1;
        seq->playbackSpeedType = 1;
        layer = Layer_Create(room, 0, "Play")->m_id;
        element = Ck40SeqNum("layer_sequence_create", {V(layer), V(0), V(0), V(seq->index)});
        ASSERT_GE(element, 0);
        SequenceRoom_Update(room, 60);
        ASSERT_EQ(Ck40SeqNum("layer_sequence_get_headpos", {V(element)}), 1);
    }
    // The values whose low word is the element's id, and for element 0 the
    // numbers that have no integer.
    std::vector<V> Aliases() const
    {
        const int64_t e = static_cast<int64_t>(element);
        std::vector<V> values{V(4294967296.0 + element), V::Int64((int64_t{1} << 32) + e), V(-4294967296.0 + element),
                              V::Int64(-(int64_t{1} << 32) + e)};
        if (element == 0)
            for (const double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) values.emplace_back(d);
        return values;
    }
};

TEST_F(Ck40SeqIds, AnIdPastTheInt32RangeNamesNoElement)
{
    // Element 0, so that a number without an integer would name it too.
    g_ElementIdCounter = 0;
    Place();
    ASSERT_EQ(element, 0);
    for (const V& id : Aliases()) {
        SCOPED_TRACE(testing::Message() << "id " << RValue_AsReal(const_cast<RValue*>(&id.v)));
        for (const char* getter : {"layer_sequence_get_x", "layer_sequence_get_xscale", "layer_sequence_get_headpos",
                                   "layer_sequence_get_speedscale", "layer_sequence_is_paused",
                                   "layer_sequence_is_finished", "layer_sequence_get_length",
                                   "layer_sequence_get_instance", "layer_sequence_get_sequence"})
            EXPECT_EQ(Ck40SeqNum(getter, {id}), -1) << getter;
        EXPECT_EQ(Ck40SeqNum("layer_sequence_exists", {V(layer), id}), 0);

        // The setters name the fault and leave the element as it was.
        for (const char* setter : {"layer_sequence_x", "layer_sequence_xscale", "layer_sequence_angle"}) {
            ConsoleCapture console;
            EXPECT_EQ(Ck40SeqNum(setter, {id, V(7)}), -1);
            EXPECT_EQ(std::string(console.error.Text()), std::string(setter) + "() - invalid sequence element specified\n");
        }
        Ck40SeqNum("layer_sequence_headpos", {id, V(6)});
        Ck40SeqNum("layer_sequence_headdir", {id, V(-1)});
        Ck40SeqNum("layer_sequence_speedscale", {id, V(3)});
        Ck40SeqNum("layer_sequence_pause", {id});
        Ck40SeqNum("layer_sequence_destroy", {id});
        EXPECT_EQ(Ck40SeqNum("layer_sequence_exists", {V(layer), V(element)}), 1) << "not destroyed";
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_x", {V(element)}), 0);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_xscale", {V(element)}), 1);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_angle", {V(element)}), 0);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_headpos", {V(element)}), 1);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_headdir", {V(element)}), 1);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_get_speedscale", {V(element)}), 1);
        EXPECT_EQ(Ck40SeqNum("layer_sequence_is_paused", {V(element)}), 0);
    }
    // Still playing as it was.
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(Ck40SeqNum("layer_sequence_get_headpos", {V(element)}), 2);
}

// sequence_instance_exists: a sequence number past the range is no sequence,
// not the one of its low word.
TEST_F(Ck40SeqIds, ASequencePastTheInt32RangeHasNoInstance)
{
    Place();
    const double index = seq->index;
    ASSERT_EQ(ds_test::Call("sequence_instance_exists", {V(index)}).Num(), 1);
    for (const V& value : {V(4294967296.0 + index), V::Int64((int64_t{1} << 32) + seq->index)})
        EXPECT_EQ(ds_test::Call("sequence_instance_exists", {value}).Num(), 0);
}

}  // namespace Ck40Seq
