// Sequences played by game code through the layer_sequence built-ins: the
// heads and the moments crossed, frame by frame.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SequenceCalls.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Room.h"
#include "rooms/Layer.h"

using ds_test::V;

namespace {

std::vector<int32_t> s_ck35SeqPlayMoments;

double Ck35SeqPlayNum(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

struct Ck35SeqPlay : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        s_ck35SeqPlayMoments.clear();
        seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance*) { s_ck35SeqPlayMoments.push_back(fn); };
    }
    // A sequence of `length` frames counted per game frame, with a moment
    // key of length 1 at every whole frame up to the length (key k calls
    // test function k).
    static CSequence* WithMoments(int32_t loopMode, float length, float speed)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->playbackSpeed = speed;
        s->playbackSpeedType = 1;
        s->loopMode = loopMode;
        for (int32_t k = 0; k <= static_cast<int32_t>(length); ++k) {
            SequenceChannelMap channels;
            auto key = std::make_unique<CTrackKey>(SEQKEY_MOMENT);
            key->channel = 0;
            key->eventFunction = seqcalls::Id(k);
            channels[0] = std::move(key);
            s->momentStore.AddKeyframe(static_cast<float>(k), 1, false, false, channels);
        }
        return s;
    }
    double Place(const CSequence* s)
    {
        const int32_t layer = Layer_Create(room, 0, "Play")->m_id;
        return Ck35SeqPlayNum("layer_sequence_create", {V(layer), V(0), V(0), V(s->index)});
    }
    // The head after each of `frames` updates, and the moments of each.
    struct Run {
        std::vector<double> heads;
        std::vector<std::string> moments;
    };
    Run Play(double element, int32_t frames)
    {
        Run run;
        for (int32_t f = 0; f < frames; ++f) {
            s_ck35SeqPlayMoments.clear();
            SequenceRoom_Update(room, 60);
            run.heads.push_back(Ck35SeqPlayNum("layer_sequence_get_headpos", {V(element)}));
            std::string m;
            for (int32_t k : s_ck35SeqPlayMoments) m += std::to_string(k);
            run.moments.push_back(m);
        }
        return run;
    }
};

}  // namespace

// Ping-pong run backwards by a negative playback speed bounces at both ends
// as one run forwards does: it shook between 0 and 1 for good, each bounce
// at the start turning it back to the start and crossing every key of the
// sequence twice. A negative speed scale with a negative speed runs forwards
// and shook at the end the same way.
TEST_F(Ck35SeqPlay, PingPongBackwardsByItsSpeedBouncesAtBothEnds)
{
    const struct {
        float speed, speedScale;
    } cases[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const std::vector<double> heads{1, 2, 3, 4, 3, 2, 1, 0, 1, 2};
    Run forwards;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", speed scale " << c.speedScale);
        const double e = Place(WithMoments(2, 4, c.speed));
        ASSERT_GE(e, 0);
        Ck35SeqPlayNum("layer_sequence_speedscale", {V(e), V(c.speedScale)});
        const Run run = Play(e, 10);
        EXPECT_EQ(run.heads, heads);
        EXPECT_EQ(Ck35SeqPlayNum("layer_sequence_is_finished", {V(e)}), 0);
        if (c.speed == 1 && c.speedScale == 1) forwards = run;
        else EXPECT_EQ(run.moments, forwards.moments) << "the moments crossed";
        Ck35SeqPlayNum("layer_sequence_destroy", {V(e)});
    }
    EXPECT_EQ(forwards.moments[0], "0");
    EXPECT_EQ(forwards.moments[1], "1");
}
