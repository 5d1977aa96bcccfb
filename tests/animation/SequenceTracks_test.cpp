// The tracks that reach outside the sequence: instance tracks creating,
// showing and placing game instances, particle tracks making a system per
// key shown, and audio tracks preparing and releasing their emitters.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Interface.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

struct SequenceTracksTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        SequenceRoom_WireHooks();
        keptHooks = g_SequenceTrackHooks;
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_LayerRuntimeHooks.createSequenceInstance = nullptr;
        g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
        g_RoomLayerHooks.loadSequences = nullptr;
        g_pSequenceDispatchObjectEvent = nullptr;
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_SequenceTrackHooks = keptHooks;
        GameTest::TearDown();
    }
    static CSequence* MakeSequence(float length)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        return s;
    }
    static CSequenceTrack& AddTrack(std::vector<std::unique_ptr<CSequenceTrack>>& list, int32_t type)
    {
        list.push_back(std::make_unique<CSequenceTrack>(type));
        return *list.back();
    }
    // A key of one channel over [frame, frame + length), filled by `fill`.
    template <typename Fill>
    static void AddKey(CSequenceTrack& t, float frame, float length, Fill fill)
    {
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(t.store->keyClass);
        keys[0]->channel = 0;
        fill(*keys[0]);
        ASSERT_TRUE(t.store->AddKeyframe(frame, length, false, false, keys));
    }
    static void AddPosition(CSequenceTrack& t, float x, float y)
    {
        CSequenceTrack& pos = AddTrack(t.tracks, SEQTRACK_REAL);
        pos.subType = 14;
        SequenceChannelMap xy;
        for (int32_t ch : {0, 1}) {
            xy[ch] = std::make_unique<CTrackKey>(SEQKEY_REAL);
            xy[ch]->channel = ch;
            xy[ch]->realValue = ch == 0 ? x : y;
        }
        ASSERT_TRUE(pos.store->AddKeyframe(0, 1000, false, false, xy));
    }
    CLayerSequenceElement* Place(CSequence* s, float x = 0, float y = 0)
    {
        CLayer* layer = Layer_Create(room, 0, "Seq");
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        e->m_x = x;
        e->m_y = y;
        Layer_AddNewElement(room, layer, e, true);
        return e;
    }
    // One update of the element (one frame at one frame per game frame).
    void Step(CLayerSequenceElement* e) { SequenceRoom_UpdateElement(e, false, 60); }

    SequenceTrackHooks keptHooks;
};

std::vector<CInstance*> SeqTracks_InstancesOf(int32_t object)
{
    std::vector<CInstance*> out;
    for (int32_t id = 0; id < 200000; ++id)
        if (CInstance* i = Instance_FindById(id); i && i->m_objectIndex == object && !i->IsSkipped()) out.push_back(i);
    return out;
}

}  // namespace

TEST_F(SequenceTracksTest, InstanceTrackKeysGetTheirInstancesAtTheStartAndOnlyTheActiveOneShows)
{
    ASSERT_TRUE(LoadGame({ObjectDef("a"), ObjectDef("b")}));
    CSequence* s = MakeSequence(30);
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_INSTANCE);
    AddKey(t, 0, 10, [](CTrackKey& k) { k.objectIndex = 0; });
    AddKey(t, 10, 10, [](CTrackKey& k) { k.objectIndex = 0; });
    AddKey(t, 20, 10, [](CTrackKey& k) { k.objectIndex = 1; });
    AddPosition(t, 5, 7);
    CLayerSequenceElement* e = Place(s, 100, 200);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(SeqTracks_InstancesOf(0).empty());  // made by the first update, not by the element

    Step(e);
    const auto as = SeqTracks_InstancesOf(0), bs = SeqTracks_InstancesOf(1);
    ASSERT_EQ(as.size(), 2u);
    ASSERT_EQ(bs.size(), 1u);
    EXPECT_EQ(inst->trackInstances.size(), 3u);
    for (CInstance* i : {as[0], as[1], bs[0]}) {
        EXPECT_EQ(i->m_instanceFlags & 0x830000u, 0x830000u);
        EXPECT_EQ(i->m_layerId, e->m_layer->m_id);
    }
    // Head 1: the first key shows, placed by the element and its position track.
    auto visible = [](CInstance* i) { return (i->m_instanceFlags & INSTANCE_VISIBLE) != 0; };
    EXPECT_TRUE(visible(as[0]));
    EXPECT_FALSE(visible(as[1]));
    EXPECT_FALSE(visible(bs[0]));
    EXPECT_FLOAT_EQ(as[0]->m_x, 105);
    EXPECT_FLOAT_EQ(as[0]->m_y, 207);

    for (int i = 0; i < 20; ++i) Step(e);  // head 21
    EXPECT_FALSE(visible(as[0]));
    EXPECT_FALSE(visible(as[1]));
    EXPECT_TRUE(visible(bs[0]));
    EXPECT_FLOAT_EQ(bs[0]->m_x, 105);

    // The element goes: the instances the sequence made go with it.
    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_TRUE(SeqTracks_InstancesOf(0).empty());
    EXPECT_TRUE(SeqTracks_InstancesOf(1).empty());
}

TEST_F(SequenceTracksTest, OverridingAnObjectReplacesItsTrackInstancesBeforeAndAfterTheStart)
{
    ASSERT_TRUE(LoadGame({ObjectDef("a"), ObjectDef("b"), ObjectDef("c")}));
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    if (Function_FindBuiltin("sequence_instance_override_object") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    else Run_AttachBuiltins();
    SequenceRoom_WireHooks();  // entering an area re-wires the module hooks

    CSequence* s = MakeSequence(30);
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_INSTANCE);
    AddKey(t, 0, 10, [](CTrackKey& k) { k.objectIndex = 0; });
    AddKey(t, 10, 10, [](CTrackKey& k) { k.objectIndex = 1; });
    AddPosition(t, 5, 7);
    CLayerSequenceElement* e = Place(s, 100, 200);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    ds_test::V handle;
    SequenceScript_SetValue(&handle.v, inst);
    auto objectRef = [](int32_t object) {
        ds_test::V r;
        RValue_InitRef(&r.v, REFTYPE_OBJECT, object);
        return r;
    };
    auto override = [&](int32_t object, int32_t replacement) {
        ds_test::Call("sequence_instance_override_object", {handle, objectRef(object), replacement});
    };
    auto counts = [] {
        return std::vector<size_t>{SeqTracks_InstancesOf(0).size(), SeqTracks_InstancesOf(1).size(),
                                   SeqTracks_InstancesOf(2).size()};
    };

    // Before the start: the first update makes c in place of a.
    override(0, 2);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 0}));
    Step(e);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 1, 1}));
    EXPECT_EQ(SeqTracks_InstancesOf(2)[0]->m_layerId, e->m_layer->m_id);

    // After the start: b goes at once, a comes with the next update on the element's layer.
    override(1, 0);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 1}));
    Step(e);
    ASSERT_EQ(counts(), (std::vector<size_t>{1, 0, 1}));
    EXPECT_EQ(SeqTracks_InstancesOf(0)[0]->m_layerId, e->m_layer->m_id);

    // An instance id drives the game's own instance, which outlives the element.
    CInstance* own = Command_Create(1, 0, 0, 0, nullptr, nullptr, -1);
    ASSERT_NE(own, nullptr);
    override(1, own->m_id);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 1, 1}));
    for (int i = 0; i < 12; ++i) Step(e);  // head 14: the second key shows, placed by the element
    EXPECT_NE(own->m_instanceFlags & INSTANCE_VISIBLE, 0u);
    EXPECT_FLOAT_EQ(own->m_x, 105);
    EXPECT_FLOAT_EQ(own->m_y, 207);
    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 1, 0}));

    // Anything but a sequence instance is refused; an instance whose sequence went away is left alone.
    EXPECT_EQ(ReportOf([&] { ds_test::Call("sequence_instance_override_object", {ds_test::V(0), objectRef(0), 2}); }),
              "sequence_instance_override_object() - specified sequence instance is not valid");
    CSequenceInstance* orphan = SequenceInstance_Create();
    orphan->sequenceIndex = 999;
    ds_test::V orphanHandle;
    SequenceScript_SetValue(&orphanHandle.v, orphan);
    EXPECT_EQ(ReportOf([&] {
                  ds_test::Call("sequence_instance_override_object", {orphanHandle, objectRef(0), 2});
              }),
              "");
    EXPECT_TRUE(orphan->trackInstances.empty());
    g_GameHeader.version2 = version2;
}

TEST_F(SequenceTracksTest, InstanceTrackDecomposesARotatedScaledElement)
{
    ASSERT_TRUE(LoadGame({ObjectDef("a")}));
    CSequence* s = MakeSequence(30);
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_INSTANCE);
    AddKey(t, 0, 30, [](CTrackKey& k) { k.objectIndex = 0; });
    AddPosition(t, 10, 0);
    CLayerSequenceElement* e = Place(s, 50, 50);
    e->m_angle = 90;
    e->m_xscale = 2;
    e->m_yscale = 3;
    e->m_dirty = 0x100 | 0x4000 | 0x8000;
    Step(e);
    const auto as = SeqTracks_InstancesOf(0);
    ASSERT_EQ(as.size(), 1u);
    // (10, 0) scaled by 2 and turned 90 degrees counter-clockwise (y up on
    // screen is -y): (50, 50 - 20).
    EXPECT_NEAR(as[0]->m_x, 50, 1e-3);
    EXPECT_NEAR(as[0]->m_y, 30, 1e-3);
    EXPECT_NEAR(as[0]->m_imageAngle, 90, 1e-3);
    EXPECT_NEAR(as[0]->m_imageXScale, 2, 1e-4);
    EXPECT_NEAR(as[0]->m_imageYScale, 3, 1e-4);
}

namespace {

std::vector<std::string>& SeqTracks_ParticleLog()
{
    static std::vector<std::string> log;
    return log;
}

}  // namespace

TEST_F(SequenceTracksTest, AParticleTrackMakesASystemPerKeyShownAndStepsItWhenEvaluated)
{
    static int32_t nextSystem;
    nextSystem = 100;
    SeqTracks_ParticleLog().clear();
    g_SequenceTrackHooks.createParticles = [](int32_t asset) {
        SeqTracks_ParticleLog().push_back("create " + std::to_string(asset) + " -> " + std::to_string(nextSystem));
        return nextSystem++;
    };
    g_SequenceTrackHooks.destroyParticles = [](int32_t id) {
        SeqTracks_ParticleLog().push_back("destroy " + std::to_string(id));
    };
    g_SequenceTrackHooks.drawParticles = [](int32_t, uint32_t, float) {};
    g_SequenceTrackHooks.placeParticles = [](int32_t id, const float m[16]) {
        SeqTracks_ParticleLog().push_back("place " + std::to_string(id) + " at " + std::to_string(int(m[12])));
    };
    g_SequenceTrackHooks.stepParticles = [](int32_t id, bool) {
        SeqTracks_ParticleLog().push_back("step " + std::to_string(id));
    };
    CSequence* s = MakeSequence(30);
    s->loopMode = 1;
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_PARTICLE);
    AddKey(t, 0, 10, [](CTrackKey& k) { k.particleSystemIndex = 3; });
    AddKey(t, 10, 10, [](CTrackKey& k) { k.particleSystemIndex = 4; });
    CLayerSequenceElement* e = Place(s, 40, 0);
    auto& log = SeqTracks_ParticleLog();

    Step(e);  // no system yet: the drawing makes it
    EXPECT_TRUE(log.empty());
    Sequence_DrawElement(e->m_layer, e);
    Sequence_DrawElement(e->m_layer, e);  // once per key, not per frame
    Step(e);
    EXPECT_EQ(log, (std::vector<std::string>{"create 3 -> 100", "place 100 at 40", "step 100"}));

    log.clear();
    for (int i = 0; i < 10; ++i) Step(e);  // head 11: the second key
    Sequence_DrawElement(e->m_layer, e);
    EXPECT_EQ(log.back(), "create 4 -> 101");
    EXPECT_EQ(log[log.size() - 2], "destroy 100");

    log.clear();
    for (int i = 0; i < 20; ++i) Step(e);  // head 31 wraps to 1: the first key again, a new system
    Sequence_DrawElement(e->m_layer, e);
    EXPECT_EQ(log.back(), "create 3 -> 102");

    log.clear();
    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"destroy 102"}));
}

TEST_F(SequenceTracksTest, AudioKeysGetOneEmitterEachAndGiveThemBackOnDestruction)
{
    CSequence* nested = MakeSequence(10);
    CSequenceTrack& a = AddTrack(nested->tracks, SEQTRACK_AUDIO);
    AddKey(a, 0, 10, [](CTrackKey& k) { k.soundIndex = 0; });
    AddKey(a, 0.5f, 1, [](CTrackKey& k) { k.soundIndex = -1; });  // names no sound: no emitter
    // The same sequence nested twice: each path keeps its own emitter.
    CSequence* s = MakeSequence(20);
    for (int32_t i = 0; i < 2; ++i) {
        CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_SEQUENCE);
        AddKey(t, 0, 20, [&](CTrackKey& k) { k.sequenceIndex = nested->index; });
    }
    CLayerSequenceElement* e = Place(s);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    Audio_SetOff(true);  // no voices: only the emitters are looked at
    Step(e);
    Audio_SetOff(false);
    ASSERT_EQ(inst->audioStates.size(), 2u);
    std::vector<int32_t> emitters;
    for (const auto& [path, st] : inst->audioStates) {
        EXPECT_NE(Audio_GetEmitter(st.emitter), nullptr);
        emitters.push_back(st.emitter);
    }
    EXPECT_NE(emitters[0], emitters[1]);
    Room_DestroyElement(room, e->m_id, false, true);
    for (int32_t id : emitters) EXPECT_EQ(Audio_GetEmitter(id), nullptr);
    Audio_FreeEmitters();
}

// A driven instance links to the sequence instance driving it (scripts read
// the link as sequence_instance), both one the sequence made and one it
// adopted; the link keeps the struct alive, goes while the sequence is
// paused and when the sequence lets the instance go.
TEST_F(SequenceTracksTest, DrivenInstancesLinkToTheSequenceInstanceWhileItDrivesThem)
{
    ASSERT_TRUE(LoadGame({ObjectDef("a"), ObjectDef("b")}));
    Run_AttachBuiltins();  // the instance variables' rows
    Variable_BuiltIn_Init();
    SequenceRoom_WireHooks();
    CSequence* s = MakeSequence(30);
    CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_INSTANCE);
    AddKey(t, 0, 10, [](CTrackKey& k) { k.objectIndex = 0; });
    AddKey(t, 10, 20, [](CTrackKey& k) { k.objectIndex = 1; });
    CInstance* outside = Create(1);
    CLayerSequenceElement* e = Place(s);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    SequenceInstance_SetupTrackInstances(inst, 1, outside->m_id, -1);  // adopts it for object 1's key
    Step(e);
    const auto made = SeqTracks_InstancesOf(0);
    ASSERT_EQ(made.size(), 1u);
    auto link = [](CInstance* i) {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(i, Variable_BuiltIn_Find("sequence_instance"), NO_ARRAY_INDEX, &r);
        return (r.kind & KIND_MASK) == VALUE_STRUCT ? r.pObj : nullptr;
    };
    ZBObjectBase* owner = SequenceScript_Struct(inst);
    {
        // A struct a script keeps on it lives as long as the link does.
        ds_test::V held;
        JS_NewObject(&held.v);
        JS_PutProperty(owner, "held", &held.v, false);
    }
    GC_Collect();  // held by the instances only
    EXPECT_EQ(SequenceScript_Struct(inst), owner);
    {
        ds_test::V held;
        JS_GetProperty(owner, &held.v, "held");
        ASSERT_EQ(held.v.kind & KIND_MASK, VALUE_STRUCT);
        EXPECT_STREQ(held.v.pObj->m_className, "Object");
    }
    for (CInstance* i : {made[0], outside}) {
        EXPECT_EQ(i->m_sequenceInstance, owner);
        EXPECT_EQ(link(i), owner);
        EXPECT_EQ(i->m_instanceFlags & 0x820000u, 0x820000u);
    }
    RValue shown;
    shown.pObj = owner;
    shown.flags = 0;
    shown.kind = VALUE_STRUCT;
    EXPECT_EQ(SequenceScript_FromValue(&shown, SEQKIND_INSTANCE), inst);

    SequenceInstance_Pause(inst);
    EXPECT_EQ(link(outside), nullptr);
    SequenceInstance_Play(inst);
    Step(e);
    EXPECT_EQ(link(outside), owner);

    // The element goes: the made instance with it, the adopted one stays, untied.
    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_TRUE(SeqTracks_InstancesOf(0).empty());
    ASSERT_EQ(Instance_FindById(outside->m_id), outside);
    EXPECT_EQ(link(outside), nullptr);
    EXPECT_EQ(outside->m_instanceFlags & 0x820000u, 0u);
    Variable_BuiltIn_Free();
}

// The nodes of an instance and an audio track show what their tracks got:
// the game instance shown, the emitter and voice of the active key; the
// other kinds read -4 and -1.
TEST_F(SequenceTracksTest, EvaluationNodesShowTheInstanceAndEmitterTheirTracksGot)
{
    ASSERT_TRUE(LoadGame({ObjectDef("a")}));
    CSequence* s = MakeSequence(30);
    CSequenceTrack& objects = AddTrack(s->tracks, SEQTRACK_INSTANCE);
    AddKey(objects, 0, 30, [](CTrackKey& k) { k.objectIndex = 0; });
    CSequenceTrack& sound = AddTrack(s->tracks, SEQTRACK_AUDIO);
    AddKey(sound, 0, 30, [](CTrackKey& k) { k.soundIndex = 0; });
    CLayerSequenceElement* e = Place(s);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    Audio_SetOff(true);  // no voices: the emitter is what the key has
    Step(e);
    Audio_SetOff(false);
    const auto as = SeqTracks_InstancesOf(0);
    ASSERT_EQ(as.size(), 1u);
    ASSERT_EQ(inst->audioStates.size(), 1u);
    const SequenceAudioState& audio = inst->audioStates.begin()->second;
    ASSERT_GE(audio.emitter, 0);
    ASSERT_EQ(inst->tree.size(), 2u);

    auto read = [](SequenceEvalNode* node, const char* name) {
        ds_test::V handle, out;
        SequenceScript_SetNodeValue(&handle.v, node);
        Variable_GetValue(handle.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
        return out.Num();
    };
    const struct {
        size_t node;
        const char* name;
        double value;
    } cases[] = {{0, "instanceID", double(as[0]->m_id)},
                 {0, "emitterIndex", -1},
                 {0, "soundIndex", -1},
                 {1, "instanceID", -4},
                 {1, "emitterIndex", double(audio.emitter)},
                 {1, "soundIndex", double(audio.voice)}};
    for (const auto& c : cases)
        EXPECT_EQ(read(inst->tree[c.node].get(), c.name), c.value) << c.name << " of node " << c.node;
    Room_DestroyElement(room, e->m_id, false, true);
    Audio_FreeEmitters();
}

// Destroying a sequence that is playing, on its own or nested in another,
// leaves the nodes that showed its tracks without a track: scripts read -1
// from them and the element keeps updating and drawing.
TEST_F(SequenceTracksTest, NodesForgetTheTracksOfADestroyedSequence)
{
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    if (Function_FindBuiltin("sequence_destroy") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    else Run_AttachBuiltins();
    SequenceRoom_WireHooks();  // entering an area re-wires the module hooks
    auto read = [](SequenceEvalNode* node, const char* name) {
        ds_test::V handle, out;
        SequenceScript_SetNodeValue(&handle.v, node);
        Variable_GetValue(handle.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
        return out;
    };
    auto destroy = [](CSequence* s) {
        ds_test::V handle;
        SequenceScript_SetValue(&handle.v, s);
        ds_test::Call("sequence_destroy", {handle});
    };
    for (const bool nestedOnly : {true, false}) {
        CSequence* inner = MakeSequence(30);
        CSequenceTrack& group = AddTrack(inner->tracks, SEQTRACK_GROUP);
        AddPosition(group, 3, 4);
        AddTrack(group.tracks, SEQTRACK_GROUP);
        CSequence* outer = MakeSequence(30);
        CSequenceTrack& nest = AddTrack(outer->tracks, SEQTRACK_SEQUENCE);
        AddKey(nest, 0, 30, [&](CTrackKey& k) { k.sequenceIndex = inner->index; });
        CLayerSequenceElement* e = Place(outer);
        CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
        ASSERT_NE(inst, nullptr);
        Step(e);
        ASSERT_EQ(inst->tree.size(), 1u);
        SequenceEvalNode* top = inst->tree[0].get();
        ASSERT_EQ(top->children.size(), 1u);
        SequenceEvalNode* shown = top->children[0].get();
        ASSERT_EQ(shown->children.size(), 1u);
        EXPECT_EQ(read(shown, "track").Kind(), uint32_t(VALUE_STRUCT));
        EXPECT_EQ(read(top, "sequence").Kind(), uint32_t(VALUE_STRUCT));

        destroy(inner);
        for (SequenceEvalNode* n : {shown, shown->children[0].get()}) EXPECT_EQ(read(n, "track").Num(), -1);
        EXPECT_EQ(read(top, "sequence").Num(), -1);
        EXPECT_EQ(read(top, "track").Kind(), uint32_t(VALUE_STRUCT));
        if (!nestedOnly) {
            destroy(outer);
            EXPECT_EQ(read(top, "track").Num(), -1);
        }
        Step(e);
        Sequence_DrawElement(e->m_layer, e);
        Room_DestroyElement(room, e->m_id, false, true);
    }
    g_GameHeader.version2 = version2;
}
