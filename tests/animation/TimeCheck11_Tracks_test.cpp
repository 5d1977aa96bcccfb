// Track trees that scripts build: a clip mask's mask or subject that already
// holds the clip mask, and chains of sub-tracks deeper than the data reader
// takes (each walk of a tree recurses once a level).
#include <string>
#include <vector>

#include "SeqDataCheck.h"

namespace timecheck11_tracks {

using ds_test::ReportOf;
using ds_test::V;

struct TimeCheck11Tracks : seqdatacheck::SeqDataCheckTest {
    static V NewTrack(int32_t type) { return Call("sequence_track_new", {type}); }
    static std::vector<ZBObjectBase*> A11Objects(const V& array)
    {
        std::vector<ZBObjectBase*> out;
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i)
            out.push_back(Array_ItemPtr(array.v.pRefArray, i)->pObj);
        return out;
    }
};

// A mask (or subject) track that holds the clip mask it is given to would
// own the clip mask that owns it: the pair left every tree and no sequence
// could take the mask any more. It is refused; the mask stays free.
TEST_F(TimeCheck11Tracks, AClipMaskTakesNoMaskOrSubjectThatHoldsIt)
{
    for (const auto& c : {std::pair{"mask", SEQTRACK_CLIPMASK_MASK}, std::pair{"subject", SEQTRACK_CLIPMASK_SUBJECT}}) {
        const char* const property = c.first;
        const auto kind = c.second;
        SCOPED_TRACE(property);
        V holder = NewTrack(kind);
        V clip = NewTrack(SEQTRACK_CLIPMASK);
        Set(holder, "tracks", Array({clip}));
        EXPECT_EQ(ReportOf([&] { Set(clip, property, holder); }),
                  std::string("Attempting to set ") + property +
                      " track to a track that contains the track it is given to");
        EXPECT_EQ(Get(clip, property).Num(), -1);
        EXPECT_EQ(A11Objects(Get(holder, "tracks")), std::vector<ZBObjectBase*>{clip.v.pObj});
        V seq = Call("sequence_create");
        EXPECT_EQ(ReportOf([&] { Set(seq, "tracks", Array({holder})); }), "");
        EXPECT_EQ(A11Objects(Get(seq, "tracks")), std::vector<ZBObjectBase*>{holder.v.pObj});
        // One that does not hold it is still taken.
        V free = NewTrack(kind);
        EXPECT_EQ(ReportOf([&] { Set(clip, property, free); }), "");
        EXPECT_EQ(Get(clip, property).v.pObj, free.v.pObj);
        Call("sequence_destroy", {seq});
    }
}

// A chain of sub-tracks grows to the deepest level a data file may hold (a
// sequence's own tracks are level 0) and no further, by "tracks" or by a
// clip mask's "mask"; a sequence then takes the chain whole and frees it
// whole.
TEST_F(TimeCheck11Tracks, SubTrackChainsStopAtTheDeepestLevel)
{
    V top = NewTrack(SEQTRACK_GROUP);
    V leaf = top;
    for (int32_t level = 1; level <= kSequenceMaxTrackDepth; ++level) {
        V next = NewTrack(level == kSequenceMaxTrackDepth ? SEQTRACK_CLIPMASK : SEQTRACK_GROUP);
        ASSERT_EQ(ReportOf([&] { Set(leaf, "tracks", Array({next})); }), "") << "level " << level;
        leaf = next;
    }
    EXPECT_EQ(ReportOf([&] { Set(leaf, "tracks", Array({NewTrack(SEQTRACK_GROUP)})); }),
              "Entry 0 in array passed to tracks property would nest tracks deeper than 64 levels");
    EXPECT_EQ(ReportOf([&] { Set(leaf, "mask", NewTrack(SEQTRACK_CLIPMASK_MASK)); }),
              "Attempting to set mask track to a track that would nest tracks deeper than 64 levels");
    EXPECT_TRUE(A11Objects(Get(leaf, "tracks")).empty());
    // A free pair of levels is refused one level higher up as well.
    V above = Get(top, "tracks", 0);
    for (int32_t level = 2; level < kSequenceMaxTrackDepth; ++level) above = Get(above, "tracks", 0);
    V pair = NewTrack(SEQTRACK_GROUP);
    Set(pair, "tracks", Array({NewTrack(SEQTRACK_GROUP)}));
    EXPECT_EQ(ReportOf([&] { Set(above, "tracks", Array({pair})); }),
              "Entry 0 in array passed to tracks property would nest tracks deeper than 64 levels");

    V seq = Call("sequence_create");
    EXPECT_EQ(ReportOf([&] { Set(seq, "tracks", Array({top})); }), "");
    EXPECT_EQ(A11Objects(Get(seq, "tracks")), std::vector<ZBObjectBase*>{top.v.pObj});
    Call("sequence_destroy", {seq});
}

}  // namespace timecheck11_tracks
