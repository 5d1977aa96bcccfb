// Sequence elements in the running room: instances made and released with
// their elements, the game step's update, event members and broadcasts.
#include <algorithm>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "library/DsMap.h"
#include "library/Async_Queue.h"
#include "ConsoleCapture.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

// Writes to the same log as the object events, so a test can compare the order of both. A missing
// instance shows as -1.
void RecordSequenceCall(int32_t fn, const CSequenceInstance* inst)
{
    Log().push_back("seq fn" + std::to_string(fn) + "#" + std::to_string(inst ? inst->index : -1));
}

// Notes whether the event data map is set while the event runs. It has to be looked at here,
// because the map is gone again once the broadcast is over.
void ListenBroadcast(CInstance*, CInstance*)
{
    Log().push_back(g_EventDataMap >= 0 ? "broadcast with map" : "broadcast without map");
}

// Adds empty sequence tables and the sequence hooks to the room that GameTest provides. With the
// hooks wired, adding or destroying an element also makes or releases its instance.
struct SequenceRoomTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        SequenceRoom_WireHooks();
        seqcalls::OnCall() = RecordSequenceCall;
    }
    void TearDown() override
    {
        // The layers go first, while the hooks are still set, so that elements being freed can
        // release their instances through them. Only then are the hooks cleared and the tables
        // emptied.
        Room_FreeLayers(room);
        g_LayerRuntimeHooks.createSequenceInstance = nullptr;
        g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
        g_LayerRuntimeHooks.drawSequence = nullptr;
        g_RoomLayerHooks.loadSequences = nullptr;
        g_pSequenceDispatchObjectEvent = nullptr;
        seqcalls::OnCall() = nullptr;
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        GameTest::TearDown();
    }
    // The sequence and speed are set before the element is added, because adding it makes the
    // instance, which takes both from the element.
    CLayerSequenceElement* Place(CSequence* s, CLayer* layer)
    {
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        e->m_speed = 2;
        Layer_AddNewElement(room, layer, e, true);
        return e;
    }
};

}  // namespace

TEST_F(SequenceRoomTest, AnElementPlaysItsSequenceAndRunsItsEventsInOrder)
{
    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1;
    // Each event is bound to the function with its own number, so "seq fn4#0" in the log means
    // event 4 ran for instance 0.
    for (int32_t e = 0; e < SEQEVENT_COUNT; ++e) s->events[static_cast<size_t>(e)] = seqcalls::Id(e);
    CLayer* layer = Layer_Create(room, 0, "Seq");
    CLayerSequenceElement* e = Place(s, layer);
    ASSERT_GE(e->m_instanceId, 0);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    EXPECT_FLOAT_EQ(inst->speedScale, 2.0f);

    // The calls follow the order of a game step: begin step, head advance, step, messages, end
    // step. The log expects the create member before all of them, as it already ran when the
    // element was placed.
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_BEGIN);
    SequenceRoom_Update(room, 60);
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    SequenceRoom_DispatchMessages();
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_END);
    // Playback speed 1 times the element's speed 2 moves the head by 2 in one update.
    EXPECT_FLOAT_EQ(inst->headPosition, 2.0f);

    // Paused: no step members, no advance.
    inst->paused = true;
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    SequenceRoom_Update(room, 60);
    EXPECT_FLOAT_EQ(inst->headPosition, 2.0f);

    // Taking the element out of the room releases its instance and logs one member, number 2. The
    // layer_sequence_destroy built-in, tested below, logs both the destroy and the clean-up
    // member.
    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_EQ(SequenceInstance_Count(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"seq fn0#0", "seq fn4#0", "seq fn3#0", "seq fn5#0", "seq fn2#0"}));
}

TEST_F(SequenceRoomTest, MessageTextsReachBroadcastMessageEventsWithTheirMap)
{
    // The listener handles subtype 76 of the other events, the one a sequence's message texts are
    // sent to. An instance of it must exist before the update, or nobody would log the broadcast.
    ASSERT_TRUE(LoadGame({ObjectDef("listener", -1, {{EVENT_OTHER, 76, ListenBroadcast}})}));
    Create(0);
    CSequence* s = Sequence_Create();
    s->length = 10;
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1;
    SequenceChannelMap m;
    m[0] = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
    // One key with two texts raises the event twice. The key sits at frame 0, so the first update
    // already crosses it.
    m[0]->messages = {std::string("a"), std::string("b")};
    ASSERT_TRUE(s->messageStore.AddKeyframe(0, 0, false, false, m));
    Place(s, Layer_Create(room, 0, "Seq"));
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(Log(), (std::vector<std::string>{"broadcast with map", "broadcast with map"}));
    // The map belongs to the event alone; afterwards the global is back at -1.
    EXPECT_EQ(g_EventDataMap, -1);
}

TEST_F(SequenceRoomTest, WithoutSequencesTheStepCallsDoNothing)
{
    SequenceRoom_Update(room, 60);
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    SequenceRoom_DispatchMessages();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(SequenceInstance_Count(), 0);
}

namespace {

using ds_test::V;

// Calls a built-in by name and reads its result as a number. Setters go through it too, with the
// result ignored.
double SeqCall(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

struct LayerSequenceBuiltins : SequenceRoomTest {
    CSequence* seq = nullptr;
    void SetUp() override
    {
        SequenceRoomTest::SetUp();
        // The area is entered only if the lookup fails, so built-ins an earlier test entered are
        // not added a second time.
        if (Function_FindBuiltin("layer_sequence_create") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        else Run_AttachBuiltins();
        seq = Sequence_Create();
        seq->name = "Walk";
        seq->hasName = true;
        seq->length = 60;
        seq->events[SEQEVENT_CREATE] = seqcalls::Id(0);
        seq->events[SEQEVENT_DESTROY] = seqcalls::Id(1);
        seq->events[SEQEVENT_CLEAN_UP] = seqcalls::Id(2);
        // Has to follow the change of name, since the tests then look the sequence up as "Walk".
        Sequence_NameChanged();
        Layer_Create(room, 0, "Seq");
    }
};

}  // namespace

TEST_F(LayerSequenceBuiltins, ElementsAreMadeSteeredReadAndDestroyed)
{
    const double id = SeqCall("layer_sequence_create", {"Seq", 10, 20, "Walk"});
    ASSERT_GE(id, 0);
    // The create member runs inside the create call, before any game step.
    EXPECT_EQ(Log(), std::vector<std::string>{"seq fn0#0"});
    EXPECT_EQ(SeqCall("layer_sequence_get_x", {id}), 10);
    EXPECT_EQ(SeqCall("layer_sequence_get_y", {id}), 20);
    const V instance = ds_test::Call("layer_sequence_get_instance", {id});
    // The built-in returns a script value; resolving it must lead back to the very instance in
    // slot 0, not to a copy.
    EXPECT_EQ(SequenceScript_FromValue(&instance.v, SEQKIND_INSTANCE), SequenceInstance_Get(0));
    EXPECT_EQ(SeqCall("layer_sequence_get_length", {id}), 60);
    EXPECT_EQ(SeqCall("layer_sequence_exists", {"Seq", id}), 1);
    EXPECT_TRUE(ds_test::Call("sequence_instance_exists", {seq->index}).Num() != 0);
    auto* e = static_cast<CLayerSequenceElement*>(Room_FindElement(room, static_cast<int32_t>(id), nullptr));
    ASSERT_NE(e, nullptr);

    const struct {
        double set, expected;
    } headpos[] = {{-5, 0}, {1000, 60}, {12.5, 12.5}};
    // The head is kept within 0 and the length of 60: -5 becomes 0, 1000 becomes 60, and 12.5
    // stays as it is.
    for (const auto& h : headpos) {
        SeqCall("layer_sequence_headpos", {id, h.set});
        EXPECT_EQ(SeqCall("layer_sequence_get_headpos", {id}), h.expected) << h.set;
    }
    EXPECT_NE(e->m_dirty & 0x4000000u, 0u);
    // Cleared so that the check after the next call sees that call's effect alone.
    e->m_dirty = 0;
    SeqCall("layer_sequence_headpos", {id, 12.5});
    EXPECT_EQ(e->m_dirty, 0u);  // the same position raises nothing

    // Only the sign of the direction counts: 0 is taken as forward and gives 1, -0.5 gives -1.
    SeqCall("layer_sequence_headdir", {id, 0});
    EXPECT_EQ(SeqCall("layer_sequence_get_headdir", {id}), 1);
    SeqCall("layer_sequence_headdir", {id, -0.5});
    EXPECT_EQ(SeqCall("layer_sequence_get_headdir", {id}), -1);
    SeqCall("layer_sequence_pause", {id});
    EXPECT_EQ(SeqCall("layer_sequence_is_paused", {id}), 1);
    SequenceInstance_Get(e->m_instanceId)->finished = true;
    // Playing a finished instance starts it over. The direction is still -1 from above, so it
    // starts from the far end, at 60 - 1 = 59, and the finished mark is dropped.
    SeqCall("layer_sequence_play", {id});
    EXPECT_EQ(SeqCall("layer_sequence_get_headpos", {id}), 59);
    EXPECT_EQ(SeqCall("layer_sequence_is_finished", {id}), 0);

    // Missing elements give each getter's default.
    EXPECT_EQ(SeqCall("layer_sequence_get_headdir", {999}), 1);
    EXPECT_EQ(SeqCall("layer_sequence_is_paused", {999}), -1);

    SeqCall("layer_sequence_destroy", {id});
    EXPECT_EQ(Log(), (std::vector<std::string>{"seq fn0#0", "seq fn1#0", "seq fn2#0"}));
    EXPECT_EQ(SequenceInstance_Count(), 0);
    EXPECT_FALSE(ds_test::Call("sequence_instance_exists", {seq->index}).Num() != 0);
    SeqCall("layer_sequence_destroy", {id});  // a second destroy finds nothing
    EXPECT_EQ(SequenceInstance_Count(), 0);
    // The sequence may be given by index as well as by name.
    EXPECT_GE(SeqCall("layer_sequence_create", {"Seq", 0, 0, seq->index}), 0);
    EXPECT_EQ(SequenceInstance_Count(), 1);
}

TEST_F(LayerSequenceBuiltins, ASpriteElementIsNoSequenceElement)
{
    // A sprite element has a valid element id but the wrong type, so the setter must refuse it by
    // type and not merely by a failed lookup.
    const double sprite = SeqCall("layer_sprite_create", {"Seq", 0, 0, 0});
    ASSERT_GE(sprite, 0);
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    const double r = SeqCall("layer_sequence_x", {sprite, 5});
    // Put back before the checks, so the global no longer points at the local console whatever
    // their outcome.
    g_pErrorConsole = saved;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(std::string(console.Text()), "layer_sequence_x() - invalid sequence element specified\n");
}

TEST_F(SequenceRoomTest, TheRoomRecordsSequenceListPlacesOneElementPerSequence)
{
    CSequence* a = Sequence_Create();
    CSequence* b = Sequence_Create();
    ASSERT_NE(g_RoomLayerHooks.loadSequences, nullptr);
    // At offset 8: four entries, of which 99 and -1 name no sequence.
    std::vector<int32_t> file = {0, 0, 4, b->index, 99, -1, a->index};
    const WadFile saved = g_WadFile;
    // The size is in bytes: 7 words make 28. The view points into the vector, so the later writes
    // to file[2] change what the loader reads.
    g_WadFile = {reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size() * 4)};
    // Starting from 0, the check below shows that the loader raised the counter at least to the id
    // of the layer it made.
    g_LastDataLayerId = 0;
    EXPECT_TRUE(g_RoomLayerHooks.loadSequences(room, 8));
    CLayer* layer = Room_FindLayerByName(room, "Sequence");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_depth, 0);
    EXPECT_GE(g_LastDataLayerId, layer->m_id);
    std::vector<int32_t> shown;
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) {
        ASSERT_EQ(e->m_type, eLayerElementType_Sequence);
        auto* s = static_cast<CLayerSequenceElement*>(e);
        EXPECT_EQ(s->m_instanceId, -1);  // made with the room's other elements
        shown.push_back(s->m_sequence);
    }
    // Sorted because the order of elements within the layer is not part of what is tested.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int32_t>{a->index, b->index}));

    // An empty list adds nothing; a count running past the file is refused.
    file[2] = 0;
    EXPECT_TRUE(g_RoomLayerHooks.loadSequences(room, 8));
    file[2] = 1000000;
    {
        ConsoleCapture capture;
        EXPECT_FALSE(g_RoomLayerHooks.loadSequences(room, 8));
        EXPECT_NE(capture.error.m_text.find("entries leave the file"), std::string::npos) << capture.error.m_text;
        // Offset 1000 lies past the 28 bytes, so even the count cannot be read.
        EXPECT_FALSE(g_RoomLayerHooks.loadSequences(room, 1000));
    }
    g_WadFile = saved;
}

namespace {

// What the methods scripts assign to a sequence's event members saw.
std::vector<CSequenceBaseClass*> s_stepSelves;
// One entry per broadcast: whether self was a sequence instance, then the text found in the event
// map.
std::vector<std::string> s_broadcastMessages;

// Stores whatever self resolves to, null included, so the test can count calls and compare
// identities afterwards.
void CountEventStep(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    s_stepSelves.push_back(SequenceScript_Self(self));
}

void RecordBroadcastMember(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    std::string seen = SequenceScript_Self(self) ? "instance" : "no instance";
    RValue key;
    // The key string is made for the lookup and released right after it. The entry found is read
    // from the map, not from the key, so it can still be used.
    RValue_InitString(&key, "message");
    CDS_Map* map = DsMap_Get(g_EventDataMap);
    const DsMapEntry* entry = map ? map->Find(&key) : nullptr;
    RValue_Release(&key);
    seen += entry ? std::string(" ") + RValue_GetText(&entry->value) : std::string(" no message");
    s_broadcastMessages.push_back(seen);
}

// Wraps a native function in a callable struct value, which can be assigned where a script would
// assign a method.
ds_test::V NativeMethod(TBuiltinFunction fn)
{
    ds_test::V m;
    m.v.pObj = JS_NewBuiltinFunction(fn, 0, false);
    m.v.kind = VALUE_STRUCT;
    return m;
}

// Enters the built-ins needed to reach a sequence's struct from a script. The global version flag
// is saved here and restored before the base class tears down the rest.
struct SequenceEventMembers : SequenceRoomTest {
    bool version2 = false;
    void SetUp() override
    {
        SequenceRoomTest::SetUp();
        // The sequence built-ins are entered for version-2 games.
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        Run_AttachBuiltins();
        const struct {
            const char* name;
            BuiltinAreaId area;
        } areas[] = {{"sequence_get", BUILTIN_AREA_RESOURCE},
                     {"variable_struct_set", BUILTIN_AREA_MISC},
                     {"layer_sequence_create", BUILTIN_AREA_ZABRO}};
        // An area is added only when its sample function cannot be found, so running several tests
        // does not enter it twice.
        for (const auto& a : areas)
            if (Function_FindBuiltin(a.name) < 0) Function_AddArea(a.area);
        s_stepSelves.clear();
        s_broadcastMessages.clear();
    }
    void TearDown() override
    {
        g_GameHeader.version2 = version2;
        SequenceRoomTest::TearDown();
    }
};

}  // namespace

// Methods a script assigns to a playing sequence's event members run where
// the frame runs those events, with the sequence instance as self, and stay
// with the sequence after the script lets go of its struct.
TEST_F(SequenceEventMembers, MembersAScriptAssignsAreCalledForThePlayingInstance)
{
    CSequence* s = Sequence_Create();
    s->name = "Walk";
    s->hasName = true;
    // Longer than the 130 frames played, so the instance never finishes and its step member is due
    // on every frame.
    s->length = 200;
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1;
    // The head moves 1 per frame, so each of these keys is passed once in the 130 frames.
    for (const auto& [frame, text] : {std::pair{10.0f, "ten"}, std::pair{30.0f, "thirty"}}) {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
        m[0]->messages = {std::string(text)};
        ASSERT_TRUE(s->messageStore.AddKeyframe(frame, 0, false, false, m));
    }
    Sequence_NameChanged();
    Layer_Create(room, 0, "Seq");
    const double id = SeqCall("layer_sequence_create", {"Seq", 0, 0, "Walk"});
    ASSERT_GE(id, 0);
    {
        const ds_test::V seq = ds_test::Call("sequence_get", {s->index});
        ASSERT_EQ(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE), s);
        // A member nothing has been assigned to reads as -1.
        EXPECT_EQ(ds_test::Call("variable_struct_get", {seq, "event_step"}).Num(), -1);
        ds_test::Call("variable_struct_set", {seq, "event_step", NativeMethod(CountEventStep)});
        ds_test::Call("variable_struct_set", {seq, "event_broadcast_message", NativeMethod(RecordBroadcastMember)});
        const ds_test::V step = ds_test::Call("variable_struct_get", {seq, "event_step"});
        EXPECT_TRUE(JS_IsCallable(&step.v));
    }
    // The struct and method values of the block above have gone out of scope, so from here on the
    // methods can survive only if the sequence itself keeps them alive.
    GC_Collect();
    GC_Collect();

    const V instance = ds_test::Call("layer_sequence_get_instance", {id});
    // Kept as the identity that each recorded self is compared with.
    CSequenceBaseClass* played = SequenceScript_FromValue(&instance.v, SEQKIND_INSTANCE);
    ASSERT_NE(played, nullptr);
    for (int frame = 0; frame < 130; ++frame) {
        SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_BEGIN);
        SequenceRoom_Update(room, 60);
        SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
        SequenceRoom_DispatchMessages();
        SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_END);
    }
    EXPECT_EQ(s_stepSelves.size(), 130u);
    // The total alone would also pass with a wrong self; this demands the playing instance all 130
    // times.
    EXPECT_EQ(std::count(s_stepSelves.begin(), s_stepSelves.end(), played), 130);
    EXPECT_EQ(s_broadcastMessages, (std::vector<std::string>{"instance ten", "instance thirty"}));
    EXPECT_TRUE(Log().empty()) << "nothing the data bound ran";

    // Any other value replaces the method and calls nothing.
    const ds_test::V seq = ds_test::Call("sequence_get", {s->index});
    ds_test::Call("variable_struct_set", {seq, "event_step", -1});
    // The member now holds a plain number, so this step must be passed over and the count stays at
    // 130.
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    EXPECT_EQ(s_stepSelves.size(), 130u);
}
