// Sequence instances: head advance, evaluation of the track tree, moment and
// message keys crossed, and event members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "objects/Instance.h"

namespace {

// Shared log that the callbacks below append to and the tests compare whole, so the order of
// entries and the absence of extra ones are checked too. SetUp empties it; nothing else does.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Number of the current frame, counted from 1 because Frame raises it before stepping. Events a
// test dispatches without Frame are logged with 0.
int32_t s_update = 0;

// Logs the bound function, the frame and the instance slot: "fn7@61#0" is function 7 on frame 61
// for instance 0. A call without an instance shows -1 as its slot.
void RecordCall(int32_t fn, const CSequenceInstance* inst)
{
    Calls().push_back("fn" + std::to_string(fn) + "@" + std::to_string(s_update) + "#" +
                      std::to_string(inst ? inst->index : -1));
}

void RecordBroadcast(const char* type, int32_t element, const char* message)
{
    Calls().push_back(std::string(type) + ":" + std::to_string(element) + ":" + message);
}

// Sprites 0 to 3 exist, each 16 by 16 with its origin at (8, 8). The fixed origin is what makes
// the node offsets in the graphic test predictable.
bool TestSpriteExists(int32_t sprite) { return sprite >= 0 && sprite < 4; }
bool TestSpriteMetrics(int32_t sprite, SpriteMetrics* out)
{
    if (!TestSpriteExists(sprite)) return false;
    out->width = out->height = 16;
    out->originX = out->originY = 8;
    return true;
}

struct PlaybackTest : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        Calls().clear();
        s_update = 0;
        seqcalls::OnCall() = RecordCall;
        g_pSequenceBroadcast = RecordBroadcast;
        // The sprite hooks are kept before they are replaced, so TearDown can put back whatever
        // was installed. The call and broadcast hooks are simply set to null there.
        savedExists = g_pSpriteExists;
        savedMetrics = g_pSpriteGetMetrics;
        g_pSpriteExists = TestSpriteExists;
        g_pSpriteGetMetrics = TestSpriteMetrics;
    }
    void TearDown() override
    {
        seqcalls::OnCall() = nullptr;
        g_pSequenceBroadcast = nullptr;
        g_pSpriteExists = savedExists;
        g_pSpriteGetMetrics = savedMetrics;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
    // In these tests loop mode 0 stops at the end and 1 wraps. Speed type 0 counts sequence frames
    // per second, so the step depends on the game speed, while type 1 counts frames per game
    // frame, so speed 1 moves the head by 1 each update.
    static CSequence* MakeSequence(float length, int32_t loop, float speed, int32_t speedType)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->loopMode = loop;
        s->playbackSpeed = speed;
        s->playbackSpeedType = speedType;
        return s;
    }
    // Ties a new instance to the sequence by index, not by pointer. Nothing is evaluated until
    // Frame or SequenceInstance_Update runs.
    static CSequenceInstance* Play(CSequence* s)
    {
        CSequenceInstance* i = SequenceInstance_Create();
        i->sequenceIndex = s->index;
        return i;
    }
    // One frame of the manager: collect, then deliver.
    void Frame(CSequenceInstance* inst, SequenceElementView& view, double fps = 60)
    {
        ++s_update;
        // The lists are emptied before the step, so the delivery below sends what this frame
        // collected and does not repeat keys of the frame before.
        Sequence_ClearKeyLists();
        Sequence_StepInstance(inst, view, false, fps);
        Sequence_DeliverKeys();
    }
    // Works for a sequence's top level and for a track's own children alike. The returned
    // reference stays valid when the list grows, because the list holds pointers and the track
    // itself does not move.
    static CSequenceTrack& AddTrack(std::vector<std::unique_ptr<CSequenceTrack>>& list, int32_t type,
                                    int32_t subType = 0)
    {
        list.push_back(std::make_unique<CSequenceTrack>(type));
        list.back()->subType = subType;
        return *list.back();
    }
    // Adds a key with one channel; fill sets the value field that suits the store's key class. The
    // assertion ends only this helper when it fails: the test is marked failed but carries on
    // after the call.
    static void Key(CKeyFrameStore& store, float frame, float length, auto fill, int32_t channel = 0)
    {
        SequenceChannelMap m;
        auto k = std::make_unique<CTrackKey>(store.keyClass);
        k->channel = channel;
        fill(*k);
        m[channel] = std::move(k);
        ASSERT_TRUE(store.AddKeyframe(frame, length, false, false, m));
    }
    bool (*savedExists)(int32_t) = nullptr;
    bool (*savedMetrics)(int32_t, SpriteMetrics*) = nullptr;
};

}  // namespace

TEST_F(PlaybackTest, FramesPerSecondSpeedsAdvanceByTheGameSpeed)
{
    // 60 sequence frames per second at a game speed of 30 give 60 / 30 = 2 frames per update,
    // hence heads of 2 and 4.
    CSequence* s = MakeSequence(100, 0, 60, 0);
    CSequenceInstance* inst = Play(s);
    SequenceElementView view;
    Frame(inst, view, 30);
    EXPECT_FLOAT_EQ(inst->headPosition, 2.0f);
    Frame(inst, view, 30);
    EXPECT_FLOAT_EQ(inst->headPosition, 4.0f);
    EXPECT_FLOAT_EQ(inst->previousHeadPosition, 2.0f);
    inst->paused = true;
    Frame(inst, view, 30);
    EXPECT_FLOAT_EQ(inst->headPosition, 4.0f);
    // The stop mode finishes at the end.
    inst->paused = false;
    // The next step would reach 99 + 2 = 101; the head is held at the length, 100, and the
    // instance is marked finished.
    inst->headPosition = 99;
    Frame(inst, view, 30);
    EXPECT_FLOAT_EQ(inst->headPosition, 100.0f);
    EXPECT_TRUE(inst->finished);
}

TEST_F(PlaybackTest, AMomentAtFrameZeroFiresOncePerLoop)
{
    // The head moves 1 per update through 60 frames. The first update leaves 0 and fires the key;
    // after that it fires every 60 updates, on 61 and 121, so 125 updates give three calls and not
    // a second one on update 60.
    CSequence* s = MakeSequence(60, 1, 1, 1);
    Key(s->momentStore, 0, 0, [](CTrackKey& k) { k.eventFunction = seqcalls::Id(7); });
    CSequenceInstance* inst = Play(s);
    SequenceElementView view;
    for (int i = 0; i < 125; ++i) Frame(inst, view);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fn7@1#0", "fn7@61#0", "fn7@121#0"}));
}

TEST_F(PlaybackTest, AMessageKeyBroadcastsEachTextInOrder)
{
    CSequence* s = MakeSequence(10, 0, 1, 1);
    Key(s->messageStore, 2, 0, [](CTrackKey& k) { k.messages = {std::string("one"), std::string("two")}; });
    // This key sits exactly on the sequence's length. It must still fire when the head stops
    // there, and the updates left of the 12 must not send it again.
    Key(s->messageStore, 10, 0, [](CTrackKey& k) { k.messages = {std::string("end")}; });
    CSequenceInstance* inst = Play(s);
    SequenceElementView view;
    view.id = 42;
    for (int i = 0; i < 12; ++i) Frame(inst, view);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sequence event:42:one", "sequence event:42:two",
                                                 "sequence event:42:end"}));
}

TEST_F(PlaybackTest, EventMembersSkipPausedAndFinishedInstances)
{
    CSequence* s = MakeSequence(10, 1, 1, 1);
    s->events[SEQEVENT_STEP] = seqcalls::Id(3);
    s->events[SEQEVENT_STEP_BEGIN] = seqcalls::Id(4);
    s->events[SEQEVENT_DESTROY] = seqcalls::Id(5);
    s->events[SEQEVENT_CLEAN_UP] = seqcalls::Id(6);
    CSequenceInstance* a = Play(s);
    CSequenceInstance* b = Play(s);
    b->paused = true;
    // Index 99 names no instance and has to be passed over without a log entry.
    const int32_t order[] = {a->index, b->index, 99};
    // Event 3 with subtype 1 runs the step-begin member and subtype 0 the plain step. Both are
    // logged for a alone, since b is paused.
    Sequence_DispatchEventToInstances(order, 3, 3, 1);
    Sequence_DispatchEventToInstances(order, 3, 3, 0);
    Sequence_DispatchEventToInstances(order, 3, 0, 0);  // create is per instance only
    // Sent straight to one instance, the destroy (1) and clean-up (12) events run even though b is
    // paused.
    Sequence_DispatchInstanceEvent(b, 1, 0);
    Sequence_DispatchInstanceEvent(b, 12, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fn4@0#0", "fn3@0#0", "fn5@0#1", "fn6@0#1"}));
}

TEST_F(PlaybackTest, InstanceSlotsAreReusedAndADoubleDestroyChangesNothing)
{
    CSequence* s = MakeSequence(10, 0, 1, 1);
    CSequenceInstance* a = Play(s);
    Play(s);
    SequenceInstance_Destroy(a);
    // Null is accepted and leaves the count alone.
    SequenceInstance_Destroy(nullptr);
    EXPECT_EQ(SequenceInstance_Count(), 1);
    CSequenceInstance* c = Play(s);
    // The slot freed by a is handed out again, so an index kept after a destroy can come to name a
    // different instance.
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(SequenceInstance_Count(), 2);
}

TEST_F(PlaybackTest, GraphicTracksTakeTheirKeyAndParametersIntoTheirNode)
{
    CSequence* s = MakeSequence(30, 1, 1, 1);
    CSequenceTrack& g = AddTrack(s->tracks, SEQTRACK_GRAPHIC);
    // Sprite 1 covers frames 0 to 10 and sprite 2 frames 10 to 20, so the head at 11 picks sprite
    // 2.
    Key(*g.store, 0, 10, [](CTrackKey& k) { k.spriteIndex = 1; });
    Key(*g.store, 10, 10, [](CTrackKey& k) { k.spriteIndex = 2; });
    // Parameter tracks are children of the graphic track and are told apart by subtype. Position
    // takes channel 0 as x and channel 1 as y, both held in one keyframe.
    CSequenceTrack& pos = AddTrack(g.tracks, SEQTRACK_REAL, 14);
    SequenceChannelMap m;
    for (int32_t ch : {0, 1}) {
        m[ch] = std::make_unique<CTrackKey>(SEQKEY_REAL);
        m[ch]->channel = ch;
        m[ch]->realValue = ch == 0 ? 100.0f : 50.0f;
    }
    ASSERT_TRUE(pos.store->AddKeyframe(0, 30, false, false, m));
    CSequenceTrack& tint = AddTrack(g.tracks, SEQTRACK_COLOUR, 10);
    // The top byte is alpha: 0x80 / 255 is about 0.502. The 0xFF below it lands in
    // colourMultiply[2], and the zero low byte in colourMultiply[0].
    Key(*tint.store, 0, 30, [](CTrackKey& k) { k.colour = 0x80FF0000u; });
    AddTrack(s->tracks, SEQTRACK_GRAPHIC).tags[SEQTAG_DISABLE] = {SEQTAG_DISABLE, -1};

    CSequenceInstance* inst = Play(s);
    inst->headPosition = 11;
    SequenceElementView view;
    // The head was set by hand, so the change bit is raised by hand as well. The update clears it
    // once it has been handled.
    view.changeBits = 0x4000000;
    SequenceInstance_Update(inst, view, true, 60);
    EXPECT_EQ(view.changeBits, 0u);
    ASSERT_EQ(inst->tree.size(), 1u);  // the disabled track takes no node
    const SequenceEvalNode& n = *inst->tree[0];
    EXPECT_EQ(n.spriteIndex, 2);
    EXPECT_FLOAT_EQ(n.xorigin, 8.0f);
    EXPECT_FLOAT_EQ(n.matrix[12], 92.0f);  // position minus the sprite origin
    EXPECT_FLOAT_EQ(n.matrix[13], 42.0f);
    EXPECT_FLOAT_EQ(n.colourMultiply[0], 0.0f);
    EXPECT_FLOAT_EQ(n.colourMultiply[2], 1.0f);
    EXPECT_NEAR(n.colourMultiply[3], 0.502f, 0.001f);

    // A draw pass with the head where it was adds the origin only once.
    view.changeBits = 0x100;
    SequenceInstance_Update(inst, view, true, 60);
    EXPECT_FLOAT_EQ(inst->tree[0]->xorigin, 8.0f);
}

TEST_F(PlaybackTest, ASequenceNestingItselfStopsAtTheGuard)
{
    CSequence* s = MakeSequence(30, 1, 1, 1);
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_SEQUENCE);
    const int32_t self = s->index;
    // The key names the sequence that holds it, so evaluation would descend without end if nothing
    // limited it.
    Key(*t.store, 0, 30, [self](CTrackKey& k) { k.sequenceIndex = self; });
    CSequenceInstance* inst = Play(s);
    SequenceElementView view;
    Frame(inst, view);
    int depth = 0;
    // Follows the first child at each level. A depth above 1 proves that nesting was really
    // evaluated, and the bound of 17 proves that it was cut off.
    for (const SequenceEvalNode* n = inst->tree[0].get(); n; n = n->children.empty() ? nullptr : n->children[0].get())
        ++depth;
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, 17);
}

TEST_F(PlaybackTest, ImageSpeedIntegralIsTheAreaUnderTheSampledRow)
{
    // Keys of one frame each: samples (0, 1) and (10, 3); a lone key of 2 at 4.
    auto makeTrack = [](std::initializer_list<std::pair<float, float>> keys, int32_t interpolation) {
        auto t = std::make_unique<CSequenceTrack>(SEQTRACK_REAL);
        t->subType = 17;
        t->interpolation = interpolation;
        for (const auto& [frame, value] : keys) {
            const float v = value;
            Key(*t->store, frame, 1, [v](CTrackKey& k) { k.realValue = v; });
        }
        return t;
    };
    auto linear = makeTrack({{0, 1}, {10, 3}}, 1);
    auto held = makeTrack({{0, 1}, {10, 3}}, 0);
    auto lone = makeTrack({{4, 2}}, 1);
    auto negative = makeTrack({{0, -1}, {10, -1}}, 0);
    // A marker value: a refused integration must leave the output as it was.
    float out = -7;
    EXPECT_FALSE(SequenceTrack_Integrate(linear.get(), 0, 0, 10, &out));  // never sampled
    EXPECT_FLOAT_EQ(out, -7);
    for (CSequenceTrack* t : {linear.get(), held.get(), lone.get(), negative.get()}) {
        float v = 0;
        // Sampling the parameter first is required. The call above was refused because its track
        // had not been sampled yet.
        ASSERT_TRUE(SequenceTrack_GetParameterValue(t, 0, 0, 30, &v, nullptr));
    }
    struct Case {
        CSequenceTrack* track;
        // Linear from 0 to 5 runs from 1 to 2, so 1.5 * 5 = 7.5; held from 5 to 12 is 1 * 5 + 3 *
        // 2 = 11. Before the first key and after the last the nearest value is held. A reversed
        // range gives 0, and so does a row of -1, not -10.
        float from, to, area;
    } const cases[] = {
        {linear.get(), 0, 10, 20}, {linear.get(), 0, 5, 7.5f}, {linear.get(), 5, 10, 12.5f},
        {linear.get(), -2, 0, 2},  {linear.get(), 10, 14, 12}, {linear.get(), 12, 14, 6},  // held after the end
        {linear.get(), 8, 8, 0},   {linear.get(), 9, 3, 0},    {held.get(), 0, 10, 10},
        {held.get(), 5, 12, 11},   {lone.get(), 3, 7, 8},      {negative.get(), 0, 10, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SequenceTrack_Integrate(c.track, 0, c.from, c.to, &out));
        EXPECT_FLOAT_EQ(out, c.area) << c.from << " .. " << c.to;
    }
    // Disabling the track refuses the integration even though its samples were already made.
    linear->tags[SEQTAG_DISABLE] = {SEQTAG_DISABLE, -1};
    out = -7;
    EXPECT_FALSE(SequenceTrack_Integrate(linear.get(), 0, 0, 10, &out));
    EXPECT_FLOAT_EQ(out, -7);
}

TEST_F(PlaybackTest, AGraphicNodesComputedFrameCountsFromItsActiveKeyUnderTheImageSpeed)
{
    CSequence* s = MakeSequence(40, 1, 1, 1);
    CSequenceTrack& g = AddTrack(s->tracks, SEQTRACK_GRAPHIC);
    Key(*g.store, 0, 10, [](CTrackKey& k) { k.spriteIndex = 1; });
    Key(*g.store, 10, 30, [](CTrackKey& k) { k.spriteIndex = 2; });
    // Image speed 2 held over the whole sequence.
    CSequenceTrack& speed = AddTrack(g.tracks, SEQTRACK_REAL, 17);
    Key(*speed.store, 0, 40, [](CTrackKey& k) { k.realValue = 2; });
    CSequenceInstance* inst = Play(s);
    SequenceElementView view;
    struct Case {
        // The frame is the distance from the active key times the speed: head 13 lies 3 past the
        // key at 10, so 3 * 2 = 6, and head 10 starts again at 0.
        float head, frame;
    } const cases[] = {{3, 6}, {9.5f, 19}, {13, 6}, {10, 0}};
    for (const Case& c : cases) {
        inst->headPosition = c.head;
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, true, 60);
        const SequenceEvalNode& n = *inst->tree.at(0);
        EXPECT_TRUE(n.valueFlags & 4);
        EXPECT_FLOAT_EQ(n.imageSpeed, 2);
        EXPECT_FLOAT_EQ(n.computedFrame, c.frame) << c.head;
    }
    // A group track's image speed sets no computed frame.
    CSequence* q = MakeSequence(40, 1, 1, 1);
    CSequenceTrack& group = AddTrack(q->tracks, SEQTRACK_GROUP);
    CSequenceTrack& groupSpeed = AddTrack(group.tracks, SEQTRACK_REAL, 17);
    Key(*groupSpeed.store, 0, 40, [](CTrackKey& k) { k.realValue = 2; });
    CSequenceInstance* other = Play(q);
    other->headPosition = 5;
    view.changeBits = 0x4000000;
    SequenceInstance_Update(other, view, true, 60);
    // -1 stands for no computed frame. A graphic track with a key at 0 would give 5 * 2 = 10 here.
    EXPECT_FLOAT_EQ(other->tree.at(0)->computedFrame, -1);
}
