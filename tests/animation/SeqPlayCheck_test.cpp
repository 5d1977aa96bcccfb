// Sequence elements whose playing reaches back into the room: game code run
// from inside an element's update, and the manager's tables and playback seen
// through the built-ins.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

double PlayCheckCall(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

// The element the Create events below act on.
int32_t s_element = -1;

void DestroyTheElement(CInstance*, CInstance*)
{
    Log().push_back("create");
    PlayCheckCall("layer_sequence_destroy", {s_element});
}

void DestroyTheSequence(CInstance*, CInstance*)
{
    Log().push_back("create");
    if (PlayCheckCall("sequence_exists", {0}) != 0) PlayCheckCall("sequence_destroy", {0});
}

struct SeqPlayCheck : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences({{"instance_number", BUILTIN_AREA_GAME}});
        s_element = -1;
    }
    // A sequence (made by the script built-in, so that it may be destroyed)
    // with one instance track whose keys make instances of the objects.
    static CSequence* InstanceSequence(std::vector<int32_t> objects)
    {
        const V made = ds_test::Call("sequence_create");
        CSequence* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
        if (s == nullptr) return nullptr;
        s->length = 30;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
        CSequenceTrack& t = *s->tracks.back();
        float frame = 0;
        for (int32_t object : objects) {
            SequenceChannelMap m;
            m[0] = std::make_unique<CTrackKey>(t.store->keyClass);
            m[0]->objectIndex = object;
            EXPECT_TRUE(t.store->AddKeyframe(frame, 10, false, false, m));
            frame += 10;
        }
        return s;
    }
    CLayerSequenceElement* Place(CSequence* s)
    {
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        Layer_AddNewElement(room, Layer_Create(room, 0, "Seq"), e, true);
        s_element = e->m_id;
        return e;
    }
};

}  // namespace

// The first update makes the instances of the instance tracks, whose Create
// events may end the element (and with it the sequence instance) or the
// sequence itself while the update is still walking them.
TEST_F(SeqPlayCheck, ACreateEventOfATrackInstanceMayEndWhatIsPlaying)
{
    const struct {
        const char* what;
        TCompiledEvent create;
        size_t creates;  // a gone instance makes no more
    } cases[] = {{"element", DestroyTheElement, 1}, {"sequence", DestroyTheSequence, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadGame({ObjectDef("maker", -1, {{EVENT_CREATE, 0, c.create}})}));
        Log().clear();
        CSequence* s = InstanceSequence({0, 0});
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->index, 0);
        Place(s);
        SequenceRoom_Update(room, 60);
        SequenceRoom_Update(room, 60);
        EXPECT_EQ(Log().size(), c.creates);
        Room_FreeLayers(room);
        EXPECT_EQ(SequenceInstance_Count(), 0);
        // What the sequence made goes with it, also the one that ended it.
        UpdateActiveLists();
        EXPECT_EQ(PlayCheckCall("instance_number", {V::Ref(REFTYPE_OBJECT, 0)}), 0);
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
    }
}

namespace {

// Heads, wraps and keys crossed, one instance stepped as the manager steps
// it; what the keys deliver is logged.
std::vector<std::string> s_heard;

void HearBroadcast(const char*, int32_t, const char* message) { s_heard.push_back(message); }

void HearMoment(int32_t fn, const CSequenceInstance*) { s_heard.push_back("moment" + std::to_string(fn)); }

struct SeqPlayHeads : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        s_heard.clear();
        g_pSequenceBroadcast = HearBroadcast;
        seqcalls::OnCall() = HearMoment;
    }
    void TearDown() override
    {
        g_pSequenceBroadcast = nullptr;
        seqcalls::OnCall() = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        ValueTest::TearDown();
    }
    static CSequence* Make(float length, int32_t loop)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->loopMode = loop;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        return s;
    }
    static CSequenceInstance* Play(CSequence* s, float head, float direction = 1, float speedScale = 1)
    {
        CSequenceInstance* i = SequenceInstance_Create();
        i->sequenceIndex = s->index;
        i->headPosition = head;
        i->headDirection = direction;
        i->speedScale = speedScale;
        return i;
    }
    static void Message(CSequence* s, float frame, const char* text)
    {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
        m[0]->messages = {std::string(text)};
        ASSERT_TRUE(s->messageStore.AddKeyframe(frame, 0, false, false, m));
    }
    static void Moment(CSequence* s, float frame, int32_t fn)
    {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_MOMENT);
        m[0]->eventFunction = seqcalls::Id(fn);
        ASSERT_TRUE(s->momentStore.AddKeyframe(frame, 0, false, false, m));
    }
    static void Step(CSequenceInstance* inst)
    {
        SequenceElementView view;
        Sequence_ClearKeyLists();
        Sequence_StepInstance(inst, view, false, 60);
        Sequence_DeliverKeys();
    }
};

}  // namespace

TEST_F(SeqPlayHeads, StopModeFinishesAtTheEndItRunsTowards)
{
    const struct {
        float direction, speedScale;
        int32_t finishesOnStep;  // 0: never within 100 steps
        float head;
    } cases[] = {{1, 1, 60, 60}, {-1, 1, 1, 0}, {1, -1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.speedScale);
        CSequenceInstance* inst = Play(Make(60, 0), 0, c.direction, c.speedScale);
        int32_t finished = 0;
        for (int32_t step = 1; step <= 100 && finished == 0; ++step) {
            Step(inst);
            if (inst->finished) finished = step;
        }
        EXPECT_EQ(finished, c.finishesOnStep);
        EXPECT_FLOAT_EQ(inst->headPosition, c.head);
    }
}

TEST_F(SeqPlayHeads, LoopAndPingPongWrapTheHead)
{
    const struct {
        int32_t loop;
        float head, speedScale;
        float wantHead, wantDirection;
    } cases[] = {
        {1, 9.5f, 1, 0.5f, 1}, {1, -0.5f, 0, 9.5f, 1},                            // loop
        {2, 10.5f, 0, 9.5f, -1}, {2, -0.5f, 0, 0.5f, 1}, {2, 21, 0, 1, 1}, {2, 9.5f, 1, 9.5f, -1},  // ping-pong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loop << " " << c.head);
        CSequenceInstance* inst = Play(Make(10, c.loop), c.head, 1, c.speedScale);
        Step(inst);
        EXPECT_FLOAT_EQ(inst->headPosition, c.wantHead);
        EXPECT_FLOAT_EQ(inst->headDirection, c.wantDirection);
        EXPECT_TRUE(inst->wrapped);
        EXPECT_FALSE(inst->finished);
    }
}

// Played backwards by a negative speed scale, ping-pong bounces at both ends:
// the head turns at 0 and climbs to the end, then comes down again (it shook
// between 0 and 1, each bounce turning it back to the start).
TEST_F(SeqPlayHeads, PingPongAtANegativeSpeedScaleBouncesAtBothEnds)
{
    CSequenceInstance* inst = Play(Make(4, 2), 2, 1, -1);
    std::vector<float> heads;
    for (int32_t step = 0; step < 10; ++step) {
        Step(inst);
        heads.push_back(inst->headPosition);
    }
    EXPECT_EQ(heads, (std::vector<float>{1, 0, 1, 2, 3, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(inst->finished);
}

// A bounce at the end walks the keys up to the end, then back.
TEST_F(SeqPlayHeads, KeysCrossedFollowTheWayTheHeadWent)
{
    {
        CSequence* s = Make(10, 2);
        Message(s, 9.7f, "a");
        Message(s, 9.9f, "b");
        Step(Play(s, 9.5f));
        EXPECT_EQ(s_heard, (std::vector<std::string>{"a", "b", "b", "a"}));
    }
    s_heard.clear();
    {
        // The end of a stop-mode sequence counts when the head reaches it.
        CSequence* s = Make(10, 0);
        Message(s, 10, "end");
        CSequenceInstance* inst = Play(s, 8);
        Step(inst);
        EXPECT_TRUE(s_heard.empty());
        Step(inst);
        EXPECT_EQ(s_heard, std::vector<std::string>{"end"});
        Step(inst);
        EXPECT_EQ(s_heard.size(), 1u) << "a finished instance crosses nothing";
    }
    s_heard.clear();
    {
        // Backwards: (current, previous].
        CSequence* s = Make(10, 0);
        Moment(s, 5, 1);
        Moment(s, 6, 2);
        CSequenceInstance* inst = Play(s, 7, -1);
        Step(inst);  // (6, 7]
        EXPECT_TRUE(s_heard.empty());
        Step(inst);  // (5, 6]
        Step(inst);  // (4, 5]
        EXPECT_EQ(s_heard, (std::vector<std::string>{"moment2", "moment1"}));
    }
}

TEST_F(SeqPlayHeads, MovingTheHeadByBuiltinCrossesNothingBetween)
{
    CSequence* s = Make(30, 0);
    Moment(s, 5, 1);
    Moment(s, 12, 2);
    CSequenceInstance* inst = Play(s, 2);
    Step(inst);
    // Both positions take the new one, as layer_sequence_headpos does.
    inst->headPosition = inst->previousHeadPosition = 11.5f;
    Step(inst);
    EXPECT_EQ(s_heard, std::vector<std::string>{"moment2"});
}

namespace {

// An event member that removes its own element again; the count keeps a
// runaway from running for ever.
int32_t s_memberRuns = 0;

void RemoveOwnElement(int32_t fn, const CSequenceInstance*)
{
    Log().push_back("fn" + std::to_string(fn));
    if (++s_memberRuns < 8) PlayCheckCall("layer_sequence_destroy", {s_element});
}

}  // namespace

// layer_sequence_destroy from the sequence's own event_destroy or
// event_clean_up: the element is already on its way out.
TEST_F(SeqPlayCheck, AnElementRemovedAgainFromItsOwnEventsGoesOnce)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused")}));
    seqcalls::OnCall() = RemoveOwnElement;
    for (int32_t event : {SEQEVENT_DESTROY, SEQEVENT_CLEAN_UP}) {
        SCOPED_TRACE(event);
        Log().clear();
        s_memberRuns = 0;
        const V made = ds_test::Call("sequence_create");
        CSequence* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
        ASSERT_NE(s, nullptr);
        s->length = 10;
        s->events[static_cast<size_t>(event)] = seqcalls::Id(event);
        Place(s);
        PlayCheckCall("layer_sequence_destroy", {s_element});
        EXPECT_EQ(Log(), std::vector<std::string>{"fn" + std::to_string(event)});
        EXPECT_EQ(SequenceInstance_Count(), 0);
        EXPECT_EQ(Room_FindElement(room, s_element, nullptr), nullptr);
        Room_FreeLayers(room);
        Sequence_FreeAll();
    }
    seqcalls::OnCall() = nullptr;
}

namespace {

// What event_create sees of the element that is making its instance.
void ReadTheElement(int32_t, const CSequenceInstance* inst)
{
    V self;
    SequenceScript_SetValue(&self.v, const_cast<CSequenceInstance*>(inst));
    const double element = ds_test::Call("variable_struct_get", {self, "elementID"}).Num();
    Log().push_back("element " + std::to_string(static_cast<int32_t>(element)));
    const V shown = ds_test::Call("layer_sequence_get_instance", {element});
    Log().push_back(SequenceScript_FromValue(&shown.v, SEQKIND_INSTANCE) == inst ? "its instance" : "no instance");
}

}  // namespace

// The element records its instance before the instance's event_create runs.
TEST_F(SeqPlayCheck, EventCreateFindsItsElement)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused")}));
    if (Function_FindBuiltin("variable_struct_get") < 0) Function_AddArea(BUILTIN_AREA_MISC);
    seqcalls::OnCall() = ReadTheElement;
    const V made = ds_test::Call("sequence_create");
    CSequence* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
    ASSERT_NE(s, nullptr);
    s->length = 10;
    s->events[SEQEVENT_CREATE] = seqcalls::Id(0);
    Place(s);
    seqcalls::OnCall() = nullptr;
    EXPECT_EQ(Log(), (std::vector<std::string>{"element " + std::to_string(s_element), "its instance"}));
}

// A sequence track's key applies by the head's whole frame, also past the
// range of a 32-bit integer.
TEST_F(SeqPlayHeads, ANestedSequenceKeyFarIntoALongSequenceApplies)
{
    CSequence* inner = Make(10, 1);
    CSequence* outer = Make(1e10f, 0);
    outer->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
    SequenceChannelMap m;
    m[0] = std::make_unique<CTrackKey>(outer->tracks.back()->store->keyClass);
    m[0]->sequenceIndex = inner->index;
    ASSERT_TRUE(outer->tracks.back()->store->AddKeyframe(5e9f, 1e9f, false, false, m));
    CSequenceInstance* inst = Play(outer, 5.5e9f);
    Step(inst);
    ASSERT_EQ(inst->tree.size(), 1u);
    EXPECT_EQ(inst->tree[0]->nested, inner);
    EXPECT_EQ(inst->tree[0]->nestedIndex, inner->index);
}
