// sequence_get_objects over sequences that nest one another from several
// keys: each nested sequence is walked once, not once a path.
#include <vector>

#include "SeqDataCheck.h"

namespace timecheck11_objects {

using ds_test::V;

struct TimeCheck11Objects : seqdatacheck::SeqDataCheckTest {
    static void A11Key(CSequenceTrack& t, float frame, SequenceKeyClass cls, int32_t value)
    {
        SequenceChannelMap channels;
        channels[0] = std::make_unique<CTrackKey>(cls);
        if (cls == SEQKEY_INSTANCE) channels[0]->objectIndex = value;
        else channels[0]->sequenceIndex = value;
        ASSERT_TRUE(t.store->AddKeyframe(frame, 10, false, false, channels));
    }
    static std::vector<int32_t> A11Objects(const V& array)
    {
        std::vector<int32_t> out;
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i)
            out.push_back(static_cast<int32_t>(static_cast<uint32_t>(Array_ItemPtr(array.v.pRefArray, i)->bits)));
        return out;
    }
};

// A chain of sequences in which each plays the next from two keys has 2^n
// paths to its last sequence: walking every path never ended for 40. The
// objects still come in first-seen order, every one once.
TEST_F(TimeCheck11Objects, SequencesNestedFromSeveralKeysAreWalkedOnce)
{
    constexpr int32_t kChain = 40;
    std::vector<CSequence*> chain;
    for (int32_t i = 0; i < kChain; ++i) chain.push_back(Sequence_Create());
    for (int32_t i = 0; i < kChain; ++i) {
        CSequence* s = chain[static_cast<size_t>(i)];
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
        A11Key(*s->tracks.back(), 0, SEQKEY_INSTANCE, 100 + i % 3);
        if (i + 1 == kChain) break;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
        for (float frame : {0.0f, 10.0f}) A11Key(*s->tracks.back(), frame, SEQKEY_SEQUENCE, chain[i + 1u]->index);
        // And back to the start of the chain: a loop, walked once as well.
        A11Key(*s->tracks.back(), 20, SEQKEY_SEQUENCE, chain[0]->index);
    }
    EXPECT_EQ(A11Objects(Call("sequence_get_objects", {double(chain[0]->index)})), (std::vector<int32_t>{100, 101, 102}));
    EXPECT_EQ(A11Objects(Call("sequence_get_objects", {double(chain[kChain - 2]->index)})),
              (std::vector<int32_t>{102, 100, 101}));
}

}  // namespace timecheck11_objects
