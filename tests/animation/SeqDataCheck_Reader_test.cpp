// The "SEQN" and "ACRV" readers given damaged records: what they refuse,
// what they take, and that nothing they take reaches beyond its own chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleCapture.h"
#include "SeqDataCheck.h"
#include "animation/Sequence_Data.h"
#include "data/Wad.h"

namespace seqdatacheck {

namespace {

// Packs small games in memory and feeds their chunks to the sequence and curve readers, whole or
// damaged. The first test loads a game normally and looks at the track that comes out. The
// DamagedChunks tests pack a file once, find one chunk in it, and then hand the reader many
// copies, each cut short or with one word overwritten. A copy may be refused with a message or
// accepted, and accepted data is evaluated so that bad counts or offsets show up there too.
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
    // The script's track must hold the index right before the next free one. If it is 7, the
    // chunk's first track becomes 8 and the offset -1 leads back to 7, a real track that the link
    // must still not reach.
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

namespace seqdatacheck {

namespace {

// One channel whose middle point is off the straight line: 3 at 0.5, where the line from 0 to 10
// would give 5.
PackCurve TwoPoints(int32_t type, int32_t iterations)
{
    PackCurve c;
    c.name = "c";
    PackCurveChannel ch;
    ch.type = type;
    ch.iterations = iterations;
    ch.points = {{0, 0}, {0.5f, 3}, {1, 10}};
    c.channels = {ch};
    return c;
}

// A packed file, and reads of its chunk from copies cut short or with one
// word replaced; what a read takes is then evaluated as playback would.
struct DamagedChunks : SeqDataCheckTest {
    std::vector<uint8_t> file;
    // Offset of the chunk's first byte after its 8-byte header, and the length that header states.
    uint32_t body = 0, length = 0;
    uint32_t tag = 0;

    void Pack(const PackGame& g, const char* chunkTag)
    {
        tag = Wad_Tag(chunkTag);
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        // Skips the file's own 8-byte header, then walks chunk by chunk: 4 bytes of tag, 4 of
        // length, then the data. A chunk at 8 with 100 bytes of data puts the next one at 116.
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t len = 0;
            memcpy(&len, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, chunkTag, 4) == 0) {
                body = at + 8;
                length = len;
                return;
            }
            at += 8 + len;
        }
        FAIL() << "no " << chunkTag << " chunk";
    }
    static void EvaluateCurve(CAnimCurve* c)
    {
        if (c == nullptr) return;
        for (const auto& ch : c->channels)
            if (ch) ch->Evaluate(0.5f);
    }
    // False when the read is refused; a refusal must say which chunk it was.
    bool Read(const std::vector<uint8_t>& f, uint32_t size)
    {
        std::vector<uint8_t> copy(f.begin(), f.begin() + size);  // exact: a read past it is a report
        g_WadFile = {copy.data(), size};
        // The chunk length is clamped to what the cut left. With body 1000, length 400 and size
        // 1200, 200 bytes remain; the inner min keeps the unsigned subtraction from wrapping.
        WadChunk chunk{tag, body, std::min(length, size - std::min(size, body)), copy.data() + body};
        ConsoleCapture console;
        const bool ok = tag == Wad_Tag("SEQN") ? Sequence_LoadChunk(chunk) : AnimCurve_LoadChunk(chunk);
        if (ok) {
            for (int32_t i = 0; i < 4; ++i) EvaluateCurve(AnimCurve_Get(i));
            for (int32_t i = 0; i < Sequence_Capacity(); ++i)
                if (CSequence* s = Sequence_Get(i))
                    for (const auto& t : s->tracks) {
                        float v = 0;
                        uint32_t colour = 0;
                        // The values are discarded; what matters is that evaluating accepted data
                        // ends and stays within its memory.
                        SequenceTrack_GetParameterValue(t.get(), 0, 5, s->length, &v, &colour);
                    }
        }
        // Must be reset before returning, since it points into `copy`, which dies with this call.
        g_WadFile = {};
        if (!ok) {
            EXPECT_NE(console.error.m_text.find("Bad " + Wad_TagText(tag) + " chunk"), std::string::npos)
                << console.error.m_text;
        }
        return ok;
    }
    void CutAndPatchEverywhere()
    {
        // The undamaged file has to be accepted first, or the reads below could all be refused for
        // an unrelated reason and prove nothing.
        ASSERT_TRUE(Read(file, static_cast<uint32_t>(file.size())));
        for (uint32_t cut = body; cut < file.size(); ++cut) Read(file, cut);
        // Small counts, negative and extreme values, a count whose size in 4-byte items wraps to 0
        // in 32 bits (0x40000000 * 4), and the offset of the file's last byte, where a whole word
        // no longer fits.
        const uint32_t words[] = {
            0,          1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, static_cast<uint32_t>(file.size() - 1),
            0x7FC00000u /* NaN */};
        for (uint32_t at = body; at + 4 <= body + length; at += 4)
            for (uint32_t w : words) {
                // A fresh copy for each value, so exactly one word differs from the good file.
                std::vector<uint8_t> f = file;
                memcpy(f.data() + at, &w, 4);
                Read(f, static_cast<uint32_t>(f.size()));
            }
    }
};

}  // namespace

TEST_F(DamagedChunks, CurveRecordsCutOrPatchedAnywhereAreRefusedOrEvaluateBounded)
{
    PackGame g;
    g.curves = {TwoPoints(ANIMCURVE_SMOOTH, 16), std::nullopt, TwoPoints(ANIMCURVE_BEZIER, 4)};
    Pack(g, "ACRV");
    CutAndPatchEverywhere();
}

TEST_F(DamagedChunks, SequenceRecordsWithCurvesCutOrPatchedAnywhereAreRefusedOrEvaluateBounded)
{
    PackSequence s;
    s.length = 20;
    PackSeqTrack real;
    real.model = "TXRealTrack";
    real.name = "r";
    real.curves = {TwoPoints(ANIMCURVE_BEZIER, 2)};
    PackSeqKeyframe k;
    k.stretch = true;
    PackSeqChannel c;
    c.words = {1.0f, 1, -1};
    c.curve = TwoPoints(ANIMCURVE_SMOOTH, 3);
    k.channels = {c};
    real.keyframes = {k};
    // Copies the keyframe with its stretch flag and embedded curve, so both track types are
    // sampled from the same shape; the model and the key's words are then replaced.
    PackSeqTrack colour = real;
    colour.model = "TXColourTrack";
    colour.keyframes[0].channels[0].words = {int32_t(0xFF00FF00u), 1, -1};
    s.tracks = {real, colour};
    PackGame g;
    g.sequences = {s};
    Pack(g, "SEQN");
    CutAndPatchEverywhere();
}

}  // namespace seqdatacheck
