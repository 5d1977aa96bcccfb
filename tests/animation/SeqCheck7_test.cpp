// Sequences met by game code that runs in the middle of their walks, and
// hostile values given to their built-ins and properties.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "SeqDataCheck.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "animation/TimeSource.h"
#include "core/Code_Call.h"
#include "core/Struct.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

double SeqCheck7Call(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

// The draw hook is a plain function pointer and can capture nothing, so the id of the element it
// ends is handed over in this file-scope variable.
int32_t s_check7Element = -1;
int32_t s_check7Draws = 0;

// Stands in for an instance's Draw event. It ends the element by id while Sequence_DrawElement is
// still walking the tracks of that element's sequence.
void SeqCheck7_DestroyElementWhileDrawn(CInstance*)
{
    ++s_check7Draws;
    SeqCheck7Call("layer_sequence_destroy", {s_check7Element});
}

// Ends the sequence whose tracks are being walked. Index 0 is the test's own sequence, which the
// test asserts before drawing. The existence check keeps a second call from naming an index that
// is already gone, so a second draw shows up as a count of 2 and not as an error from the
// built-in.
void SeqCheck7_DestroySequenceWhileDrawn(CInstance*)
{
    ++s_check7Draws;
    if (SeqCheck7Call("sequence_exists", {0}) != 0) SeqCheck7Call("sequence_destroy", {0});
}

struct SeqCheck7 : seqroom::SequenceRoomTest {
    SequenceTrackHooks keptHooks;
    void SetUp() override
    {
        GameTest::SetUp();
        // The hooks are copied before SetUpSequences runs, so what is put back later is the table
        // as it was before this fixture touched anything.
        keptHooks = g_SequenceTrackHooks;
        SetUpSequences({{"instance_number", BUILTIN_AREA_GAME}});
        s_check7Element = -1;
        s_check7Draws = 0;
    }
    void TearDown() override
    {
        // The hook table is global and outlives the test. Left as it is, a later test's draw would
        // call into this file's functions.
        g_SequenceTrackHooks = keptHooks;
        SequenceRoomTest::TearDown();
    }
};

}  // namespace

// A game instance that a sequence draws runs its Draw event in the middle of
// the sequence's walk; the event may end the element (and its sequence
// instance) or the sequence whose tracks are being walked.
TEST_F(SeqCheck7, ADrawnInstanceMayEndWhatDrawsIt)
{
    const struct {
        const char* what;
        void (*draw)(CInstance*);
    } cases[] = {{"element", SeqCheck7_DestroyElementWhileDrawn}, {"sequence", SeqCheck7_DestroySequenceWhileDrawn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The game has a single object, so the keys below can name it as object 0.
        ASSERT_TRUE(LoadGame({ObjectDef("shown", -1, {})}));
        const V made = ds_test::Call("sequence_create");
        // The built-in gives a script value. The native sequence behind it is fetched so that its
        // fields and tracks can be filled directly.
        CSequence* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
        ASSERT_NE(s, nullptr);
        // The sequence hook names the sequence by the literal 0, so the index must be 0 in each
        // round. Sequence_FreeAll at the end of the first round is what lets the second start from
        // 0 again.
        ASSERT_EQ(s->index, 0);
        s->length = 30;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        // Two instance tracks, each showing an instance of object 0.
        for (int k = 0; k < 2; ++k) {
            s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
            CSequenceTrack& t = *s->tracks.back();
            SequenceChannelMap m;
            // The key takes its class from the track's own store, so it matches what that track
            // type expects.
            m[0] = std::make_unique<CTrackKey>(t.store->keyClass);
            m[0]->objectIndex = 0;
            // The key covers frames 0 to 30, the whole sequence, so both tracks are still active
            // after the two one-frame steps below.
            ASSERT_TRUE(t.store->AddKeyframe(0, 30, false, false, m));
        }
        CLayer* layer = Layer_Create(room, 0, "Seq");
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        Layer_AddNewElement(room, layer, e, true);
        s_check7Element = e->m_id;
        SequenceRoom_Update(room, 60);
        SequenceRoom_Update(room, 60);
        // Only draws from the one call below may count, so the counter is zeroed after the updates
        // and the hook is put in after them too.
        s_check7Draws = 0;
        g_SequenceTrackHooks.drawInstance = c.draw;
        e->m_dirty = 0x4000;
        // In the element case this call frees the element, so e must not be touched after it.
        Sequence_DrawElement(layer, e);
        // What the event ended draws nothing more.
        EXPECT_EQ(s_check7Draws, 1);
        // The kept hooks go back before the next round, whose updates must not run this round's
        // ending function.
        g_SequenceTrackHooks = keptHooks;
        Room_FreeLayers(room);
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
    }
}

namespace {

// The room that the replaced lookup gives back, whatever index it is asked for.
CRoom* s_check7Other = nullptr;
CRoom* SeqCheck7_OtherRoom(int32_t) { return s_check7Other; }

}  // namespace

// A persistent room keeps its sequence elements when it ends, their
// instances gone. Reached as the target room from another room, such an
// element has no instance: the index it once had now names the instance of
// an element of the running room, which its built-ins leave alone.
TEST_F(SeqCheck7, AnElementOfARoomThatEndedHasNoInstance)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused", -1, {})}));
    CSequence* s = Sequence_Create();
    s->length = 30;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s_check7Other = new CRoom();
    // The other room is made the running one while its element is added, and the fixture's room
    // takes over again once that element has been released.
    g_RunRoom = s_check7Other;
    CLayerSequenceElement* ended = Layer_AllocSequenceElement();
    ended->m_sequence = s->index;
    Layer_AddNewElement(s_check7Other, Layer_Create(s_check7Other, 0, "Ended"), ended, true);
    // Releasing must come before the second element is made: it frees the instance index, which
    // the new element's instance can then take while the first element's old index still matches
    // it.
    Room_ReleaseLayerElements(s_check7Other);
    g_RunRoom = room;
    CLayerSequenceElement* playing = Layer_AllocSequenceElement();
    playing->m_sequence = s->index;
    Layer_AddNewElement(room, Layer_Create(room, 0, "Playing"), playing, true);
    CSequenceInstance* inst = SequenceInstance_Get(playing->m_instanceId);
    ASSERT_NE(inst, nullptr);

    CRoom* (*keptLookup)(int32_t) = g_pLayerRoomByIndex;
    g_pLayerRoomByIndex = SeqCheck7_OtherRoom;
    // The lookup ignores its argument, so 1 matters only as an index that is not -1, the value put
    // back below.
    g_LayerTargetRoomIndex = 1;
    // The answer is only stored here and checked after both globals are restored, so no check runs
    // while the layer built-ins are still pointed at the other room.
    const double paused = SeqCheck7Call("layer_sequence_is_paused", {ended->m_id});
    SeqCheck7Call("layer_sequence_pause", {ended->m_id});
    SeqCheck7Call("layer_sequence_speedscale", {ended->m_id, 5});
    g_LayerTargetRoomIndex = -1;
    g_pLayerRoomByIndex = keptLookup;

    EXPECT_EQ(paused, -1);
    // Had the old index been followed, the pause would have set this flag on the playing element's
    // instance, and the call below it would have turned its scale from 1 to 5.
    EXPECT_FALSE(inst->paused);
    EXPECT_FLOAT_EQ(inst->speedScale, 1);
    // The test made this room itself, so it frees the layers and then the room. Clearing the
    // pointer keeps the lookup function from handing out a deleted room.
    Room_FreeLayers(s_check7Other);
    delete s_check7Other;
    s_check7Other = nullptr;
}

namespace {

// What the valueOf method below ends before it gives its number.
void (*s_check7End)() = nullptr;

// Runs the ending function once and then clears it. The tests read the cleared pointer as proof
// that the conversion took place, and a second conversion in the same call ends nothing again. The
// 5 is an ordinary number, so the conversion itself succeeds.
void SeqCheck7_ValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_check7End) s_check7End();
    s_check7End = nullptr;
    RValue_SetReal(&result, 5);
}

// The ending lambdas below are stored as plain function pointers and so cannot capture; they reach
// their targets through these two.
CSequence* s_check7Sequence = nullptr;
CSequenceInstance* s_check7Instance = nullptr;

struct SeqCheck7Values : seqdatacheck::SeqDataCheckTest {
    // A struct whose valueOf runs the function above.
    static V Hostile()
    {
        // The function is registered on first use and found by name afterwards, so repeated calls
        // add no second entry.
        if (Function_FindBuiltin("seq_check7_value_of") < 0) Function_Add("seq_check7_value_of", SeqCheck7_ValueOf, 0);
        V method, made;
        // This is an EXPECT because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(Method_FromFunctionId(&method.v, Function_FindBuiltin("seq_check7_value_of")));
        ZBObjectBase* o = RValue_SetNewStruct(&made.v);
        o->AddRValue("valueOf", &method.v, 0);
        return made;
    }
};

}  // namespace

// A struct assigned to a number property converts through its valueOf, which
// is game code: it may end the object whose property is being written.
TEST_F(SeqCheck7Values, AValueOfThatEndsTheObjectWritesNothing)
{
    // Each row ends whatever owns the target: a node goes with its sequence instance, while a
    // track, keyframe or key goes with its sequence.
    const struct {
        const char* what;
        const char* property;
        void (*end)();
    } cases[] = {
        {"sequence", "length", [] { Sequence_Destroy(s_check7Sequence); }},
        {"instance", "headPosition", [] { SequenceInstance_Destroy(s_check7Instance); }},
        {"node", "posx", [] { SequenceInstance_Destroy(s_check7Instance); }},
        {"track", "traits", [] { Sequence_Destroy(s_check7Sequence); }},
        {"keyframe", "frame", [] { Sequence_Destroy(s_check7Sequence); }},
        {"key", "spriteIndex", [] { Sequence_Destroy(s_check7Sequence); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_check7Sequence = Sequence_Create();
        s_check7Sequence->length = 30;
        s_check7Sequence->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& track = *s_check7Sequence->tracks.back();
        SequenceChannelMap channels;
        channels[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
        ASSERT_TRUE(track.store->AddKeyframe(0, 30, false, false, channels));
        s_check7Instance = SequenceInstance_Create();
        s_check7Instance->sequenceIndex = s_check7Sequence->index;
        SequenceElementView view;
        view.changeBits = 0x4000;
        // The update builds the instance's tree, from which the node case takes its target.
        SequenceInstance_Update(s_check7Instance, view, true, 60);
        ASSERT_EQ(s_check7Instance->tree.size(), 1u);
        V target;
        const std::string what = c.what;
        // This pointer, like the track reference, belongs to the sequence. Both may dangle once
        // Set returns, so neither is used after it.
        CSequenceKeyframe* keyframe = track.store->keys[0].get();
        if (what == "sequence") SequenceScript_SetValue(&target.v, s_check7Sequence);
        else if (what == "instance") SequenceScript_SetValue(&target.v, s_check7Instance);
        else if (what == "node") SequenceScript_SetNodeValue(&target.v, s_check7Instance->tree[0].get());
        else if (what == "track") SequenceScript_SetValue(&target.v, &track);
        else if (what == "keyframe") SequenceScript_SetValue(&target.v, keyframe);
        else SequenceScript_SetValue(&target.v, keyframe->FirstChannelKey());
        // The ending function is armed only now, so nothing done while building the target can set
        // it off.
        s_check7End = c.end;
        Set(target, c.property, Hostile());
        // The written object is gone in every case, so there is no property to read back. The test
        // rests on Set returning and on valueOf having run.
        EXPECT_EQ(s_check7End, nullptr) << "valueOf ran";
        // Clears what the case left standing, such as the sequence when only the instance was
        // ended.
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}

namespace {

int32_t s_check7Source = -1;
int32_t s_check7Element2 = -1;

RValue* SeqCheck7_NoCallback(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

}  // namespace

// The same for built-ins: a later argument's valueOf may end what the first
// argument named (the element and its instance, the sequence, the parent
// time source, the layer) before the built-in uses it.
TEST_F(SeqCheck7Values, ABuiltInsLaterArgumentMayEndWhatItsFirstNamed)
{
    // Each area is entered only if one of its built-ins is not registered yet, as an earlier test
    // may have done so.
    if (Function_FindBuiltin("time_source_create") < 0) EnterBuiltinArea(BUILTIN_AREA_TIME);
    if (Function_FindBuiltin("layer_sequence_create") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    SequenceRoom_WireHooks();
    V callback;
    Method_Create(&callback.v, SeqCheck7_NoCallback, nullptr);
    const struct {
        const char* builtIn;
        void (*end)();
    } cases[] = {
        {"layer_sequence_speedscale", [] { SeqCheck7Call("layer_sequence_destroy", {s_check7Element2}); }},
        {"layer_sequence_headpos", [] { SeqCheck7Call("layer_sequence_destroy", {s_check7Element2}); }},
        {"sequence_length", [] { Sequence_Destroy(s_check7Sequence); }},
        {"time_source_create", [] { SeqCheck7Call("time_source_destroy", {s_check7Source}); }},
        {"layer_sequence_create", [] { SeqCheck7Call("layer_destroy", {"Values"}); }},
        {"layer_sequence_exists", [] { SeqCheck7Call("layer_destroy", {"Values"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtIn);
        // The sequence, layer, element and time source are made anew each round, because the round
        // before ended some of them and freed the rest.
        s_check7Sequence = Sequence_Create();
        s_check7Sequence->length = 30;
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s_check7Sequence->index;
        Layer_AddNewElement(room, Layer_Create(room, 0, "Values"), e, true);
        s_check7Element2 = e->m_id;
        // Made with plain numbers, so no valueOf runs here. In the time_source_create case it is
        // the parent that disappears while the new source's arguments are read.
        s_check7Source = static_cast<int32_t>(Call("time_source_create", {1, 1, 0, callback}).Num());
        ASSERT_GE(s_check7Source, 0);
        const std::string name = c.builtIn;
        // The two cases that name the layer pass "Values" directly and do not use this value.
        const V first = name == "time_source_create"  ? V(s_check7Source)
                        : name == "sequence_length" ? V(s_check7Sequence->index)
                                                    : V(s_check7Element2);
        s_check7End = c.end;
        if (name == "time_source_create") {
            // An id would be 0 or more, so -1 shows that no source was made under the ended
            // parent.
            EXPECT_EQ(Call(c.builtIn, {first, Hostile(), 0, callback}).Num(), -1);
        } else if (name == "layer_sequence_create") {
            EXPECT_EQ(Call(c.builtIn, {"Values", Hostile(), 0, s_check7Sequence->index}).Num(), -1);
        } else if (name == "layer_sequence_exists") {
            EXPECT_EQ(Call(c.builtIn, {"Values", Hostile()}).Num(), 0);
        } else {
            // The setters have no result to compare; for them the check is that the call returns
            // and that valueOf ran.
            Call(c.builtIn, {first, Hostile()});
        }
        EXPECT_EQ(s_check7End, nullptr) << "valueOf ran";
        Room_FreeLayers(room);
        TimeSource_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
    // These hooks are global, so they are cleared by hand to keep later tests from running with
    // the sequence code still wired in.
    g_LayerRuntimeHooks.createSequenceInstance = nullptr;
    g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
    g_RoomLayerHooks.loadSequences = nullptr;
    g_pSequenceDispatchObjectEvent = nullptr;
    g_pSequenceBroadcast = nullptr;
}
