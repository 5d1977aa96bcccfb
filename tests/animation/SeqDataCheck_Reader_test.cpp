// The "SEQN" and "ACRV" readers given damaged records: what they refuse,
// what they take, and that nothing they take reaches beyond its own chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleCapture.h"
#include "SeqDataCheck.h"

namespace seqdatacheck {

namespace {

PackSeqKeyframe BoolKey(float frame, int32_t value)
{
    PackSeqKeyframe k;
    k.frame = frame;
    PackSeqChannel c;
    c.words = {value};
    k.channels = {c};
    return k;
}

bool LoadGame(std::vector<std::optional<PackSequence>> sequences, std::vector<std::optional<PackCurve>> curves,
              std::string& errors)
{
    PackGame g;
    g.header.projectName = "SeqDataCheck";
    g.sequences = std::move(sequences);
    g.curves = std::move(curves);
    return objtest::LoadPacked(g, &errors);
}

}  // namespace

TEST_F(SeqDataCheckTest, ALinkBeforeTheChunksFirstTrackNamesNoTrack)
{
    // A track made by a script before the chunk is read: the track before the
    // chunk's first one.
    V scripted = Call("sequence_track_new", {SEQTRACK_BOOL});
    auto* before = static_cast<CSequenceTrack*>(SequenceScript_FromValue(&scripted.v, SEQKIND_TRACK));
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->trackIndex + 1, SequenceTrack_NextIndex());

    PackSequence s;
    PackSeqTrack t;
    t.model = "TXBoolTrack";
    t.name = "linked";
    t.tags = {{0, "no such track"}};  // the packer writes offset -1
    t.keyframes = {BoolKey(0, 1), BoolKey(5, 0)};
    s.tracks = {t};
    std::string errors;
    ASSERT_TRUE(LoadGame({s}, {}, errors)) << errors;
    const CSequence* read = Sequence_Get(0);
    ASSERT_TRUE(read != nullptr && read->tracks.size() == 1);
    const CSequenceTrack& linked = *read->tracks[0];
    EXPECT_EQ(SequenceTrack_GetLinkedTrack(&linked), nullptr);
    EXPECT_EQ(linked.store->GetKeyCount(), 2) << "the keys stay with their own track";
    EXPECT_EQ(before->store->GetKeyCount(), 0) << "the script's track is left alone";
}

}  // namespace seqdatacheck
