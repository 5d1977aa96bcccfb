// Sequences played by game code through the layer_sequence built-ins: the
// heads and the moments crossed, frame by frame.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SequenceCalls.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Room.h"
#include "core/Array.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "library/Async_Queue.h"
#include "rooms/Layer.h"

using ds_test::V;

namespace {

std::vector<int32_t> s_ck35SeqPlayMoments;
std::vector<std::string> s_ck35SeqPlayMessages;
int32_t s_ck35SeqPlaySequence = -1;
const char* s_ck35SeqPlayStore = nullptr;

double Ck35SeqPlayNum(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

V Ck35SeqPlayGet(const V& o, const char* name)
{
    V out;
    Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
    return out;
}

void Ck35SeqPlaySet(const V& o, const char* name, V value)
{
    Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
}

// What game code does from the first moment or message it gets: a new
// keyframe of the same kind goes in front of the sequence's keyframes of
// that store.
void Ck35SeqPlayPrependKeyframe()
{
    const V seq = ds_test::Call("sequence_get", {V(s_ck35SeqPlaySequence)});
    const V old = Ck35SeqPlayGet(seq, s_ck35SeqPlayStore);
    const int32_t type = std::string(s_ck35SeqPlayStore) == "momentKeyframes" ? 16 : 15;
    const V channel = ds_test::Call("sequence_keyframedata_new", {V(type)});
    const V keyframe = ds_test::Call("sequence_keyframe_new", {V(type)});
    Ck35SeqPlaySet(keyframe, "frame", V(5));
    Ck35SeqPlaySet(keyframe, "length", V(1));
    V channels;
    Array_Resize(RValue_InitArray(&channels.v), 1);
    RValue_CopyConstruct(&channels.v.pRefArray->items[0], &channel.v);
    Ck35SeqPlaySet(keyframe, "channels", channels);
    V next;
    const int32_t n = Array_Length(old.v.pRefArray);
    RefArray* a = RValue_InitArray(&next.v);
    Array_Resize(a, n + 1);
    RValue_CopyConstruct(&a->items[0], &keyframe.v);
    for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&a->items[i + 1], Array_ItemPtr(old.v.pRefArray, i));
    Ck35SeqPlaySet(seq, s_ck35SeqPlayStore, next);
}

struct Ck35SeqPlay : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        s_ck35SeqPlayMoments.clear();
        s_ck35SeqPlayMessages.clear();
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

// A moment or a message whose game code puts a new keyframe in front of the
// sequence's moments or messages: the keys crossed by the same step go on
// being delivered in order, each once. They were delivered by their place in
// the store: the first key ran again in place of each of the others, which
// never ran.
TEST_F(Ck35SeqPlay, KeysOfAStepRewrittenByAnEarlierOneAreEachDeliveredOnce)
{
    if (Function_FindBuiltin("ds_map_find_value") < 0) Function_AddArea(BUILTIN_AREA_DS);
    // Moments at 0, 1 and 2 (functions 0, 1, 2), all crossed by the first
    // step of 3 frames.
    CSequence* s = WithMoments(1, 6, 3);
    s_ck35SeqPlaySequence = s->index;
    s_ck35SeqPlayStore = "momentKeyframes";
    seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance*) {
        s_ck35SeqPlayMoments.push_back(fn);
        if (fn == 0) Ck35SeqPlayPrependKeyframe();
    };
    const double e = Place(s);
    ASSERT_GE(e, 0);
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(s_ck35SeqPlayMoments, (std::vector<int32_t>{0, 1, 2}));
    Ck35SeqPlayNum("layer_sequence_destroy", {V(e)});

    // Messages "a", "b" and "c" at 0, 1 and 2, heard by the sequence's
    // broadcast member (function 9).
    CSequence* m = Sequence_Create();
    m->length = 6;
    m->playbackSpeed = 3;
    m->playbackSpeedType = 1;
    for (int32_t k = 0; k < 3; ++k) {
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
        key->channel = 0;
        key->messages = {std::string(1, static_cast<char>('a' + k))};
        channels[0] = std::move(key);
        m->messageStore.AddKeyframe(static_cast<float>(k), 1, false, false, channels);
    }
    m->events[SEQEVENT_BROADCAST_MESSAGE] = seqcalls::Id(9);
    s_ck35SeqPlaySequence = m->index;
    s_ck35SeqPlayStore = "messageEventKeyframes";
    seqcalls::OnCall() = [](int32_t, const CSequenceInstance*) {
        const std::string text = ds_test::Call("ds_map_find_value", {V(double(g_EventDataMap)), V("message")}).Text();
        s_ck35SeqPlayMessages.push_back(text);
        if (text == "a") Ck35SeqPlayPrependKeyframe();
    };
    const double f = Place(m);
    ASSERT_GE(f, 0);
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(s_ck35SeqPlayMessages, (std::vector<std::string>{"a", "b", "c"}));
}
