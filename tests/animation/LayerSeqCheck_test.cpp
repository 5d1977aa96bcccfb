// Sequence elements whose game code (the sequence's event_create, the Create
// events of the instances its tracks make) removes the element or its layer
// while the room's layer code is still working on it, and heads that a huge
// speed scale throws far past the end.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "data/Header.h"
#include "render/Render_State.h"
#include "rooms/Layer.h"
#include "scene/Draw_Layers.h"

using namespace objtest;

namespace {

using ds_test::V;

double LayerSeqCall(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

// What the sequence's event members do: 0 is event_create, 2 event_clean_up.
enum class OnCreate { Nothing, DestroyElement, DestroyLayer, DestroyLayerOnce };
OnCreate s_onCreate = OnCreate::Nothing;
int32_t s_seenElement = -1;

int32_t LayerOfElement(int32_t element)
{
    CLayer* layer = nullptr;
    Room_FindElement(g_RunRoom, element, &layer);
    return layer ? layer->m_id : -1;
}

void SequenceMember(int32_t fn, const CSequenceInstance* inst)
{
    if (fn == 2) {
        Log().push_back("clean_up");
        return;
    }
    if (fn != 0 || inst == nullptr) return;
    Log().push_back("create");
    s_seenElement = inst->elementId;
    switch (s_onCreate) {
    case OnCreate::Nothing: break;
    case OnCreate::DestroyElement: LayerSeqCall("layer_sequence_destroy", {s_seenElement}); break;
    case OnCreate::DestroyLayerOnce: s_onCreate = OnCreate::Nothing; [[fallthrough]];
    case OnCreate::DestroyLayer: LayerSeqCall("layer_destroy", {LayerOfElement(s_seenElement)}); break;
    }
}

struct LayerSeqCheck : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences({{"variable_struct_set", BUILTIN_AREA_MISC}});
        seqcalls::OnCall() = SequenceMember;
        s_onCreate = OnCreate::Nothing;
        s_seenElement = -1;
    }
    // A script-made sequence whose event_create and event_clean_up are bound.
    static V EventSequence()
    {
        V made = ds_test::Call("sequence_create");
        auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return made;
        s->length = 10;
        s->events[SEQEVENT_CREATE] = seqcalls::Id(0);
        s->events[SEQEVENT_CLEAN_UP] = seqcalls::Id(2);
        return made;
    }
};

}  // namespace

// An element removed by its own event_create (by layer_sequence_destroy, or
// with its layer) takes its instance with it; the next element made plays.
TEST_F(LayerSeqCheck, AnElementRemovedByItsOwnEventCreateReleasesItsInstance)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused")}));
    for (OnCreate how : {OnCreate::DestroyElement, OnCreate::DestroyLayer}) {
        SCOPED_TRACE(how == OnCreate::DestroyElement ? "layer_sequence_destroy" : "layer_destroy");
        Log().clear();
        const V seq = EventSequence();
        const double layer = LayerSeqCall("layer_create", {0});
        s_onCreate = how;
        const double id = LayerSeqCall("layer_sequence_create", {layer, 0, 0, seq});
        EXPECT_EQ(Log(), (std::vector<std::string>{"create", "clean_up"}));
        EXPECT_EQ(id, s_seenElement) << "the result is the new element's id";
        EXPECT_EQ(Room_FindElement(room, static_cast<int32_t>(id), nullptr), nullptr);
        EXPECT_EQ(SequenceInstance_Count(), 0);
        EXPECT_TRUE(room->m_layers.sequenceElementIds.empty());

        // The pool hands the same record to the next element: it must come fresh.
        s_onCreate = OnCreate::Nothing;
        const double other = LayerSeqCall("layer_create", {0});
        const double next = LayerSeqCall("layer_sequence_create", {other, 0, 0, seq});
        const V shown = ds_test::Call("layer_sequence_get_instance", {next});
        EXPECT_NE(SequenceScript_FromValue(&shown.v, SEQKIND_INSTANCE), nullptr);
        EXPECT_EQ(SequenceInstance_Count(), 1);
        EXPECT_EQ(room->m_layers.sequenceElementIds, std::vector<int32_t>{static_cast<int32_t>(next)});
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}

// The room start instantiates every element even when the event_create of
// the first destroys that element's layer.
TEST_F(LayerSeqCheck, TheRoomStartGoesOnPastALayerAnEventCreateDestroyed)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused")}));
    const V seq = EventSequence();
    const auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
    ASSERT_NE(s, nullptr);
    std::vector<int32_t> ids;
    for (int32_t depth : {-10, 10}) {
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        ids.push_back(Layer_AddNewElement(room, Layer_Create(room, depth, nullptr), e, false));
    }
    s_onCreate = OnCreate::DestroyLayerOnce;
    Room_StartLayers(room);
    EXPECT_EQ(Log(), (std::vector<std::string>{"create", "clean_up", "create"}));
    EXPECT_EQ(SequenceInstance_Count(), 1);
    int32_t live = 0;
    for (int32_t id : ids)
        if (auto* e = static_cast<CLayerSequenceElement*>(Room_FindElement(room, id, nullptr))) {
            ++live;
            EXPECT_TRUE(e->m_instantiated);
            EXPECT_NE(SequenceInstance_Get(e->m_instanceId), nullptr);
        }
    EXPECT_EQ(live, 1);
}

namespace {

// The layer a track instance's Create event destroys.
int32_t s_layerToDestroy = -1;

void BreakerDestroysALayer(CInstance*, CInstance*)
{
    Log().push_back("breaker");
    if (s_layerToDestroy >= 0) LayerSeqCall("layer_destroy", {s_layerToDestroy});
    s_layerToDestroy = -1;
}

void MarkerCreated(CInstance*, CInstance*) { Log().push_back("marker"); }

// A sequence with one instance track whose one key makes an instance of the object.
CSequence* TrackInstanceSequence(int32_t object)
{
    const V made = ds_test::Call("sequence_create");
    auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&made.v, SEQKIND_SEQUENCE));
    if (s == nullptr) return nullptr;
    s->length = 30;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
    CSequenceTrack& t = *s->tracks.back();
    SequenceChannelMap m;
    m[0] = std::make_unique<CTrackKey>(t.store->keyClass);
    m[0]->objectIndex = object;
    EXPECT_TRUE(t.store->AddKeyframe(0, 30, false, false, m));
    return s;
}

}  // namespace

// The drawing of a sequence element updates a moved element first; the
// Create event of the instance its track makes there may destroy the layer
// being drawn. The nearer layers still draw (their element's update makes
// its own track instance).
TEST_F(LayerSeqCheck, TheLayerDrawingGoesOnPastALayerASequenceUpdateDestroyed)
{
    ASSERT_TRUE(LoadGame({ObjectDef("breaker", -1, {{EVENT_CREATE, 0, BreakerDestroysALayer}}),
                          ObjectDef("marker", -1, {{EVENT_CREATE, 0, MarkerCreated}})}));
    g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
    CSequence* breaks = TrackInstanceSequence(0);
    CSequence* marks = TrackInstanceSequence(1);
    ASSERT_TRUE(breaks && marks);
    const double deep = LayerSeqCall("layer_create", {100});
    const double near = LayerSeqCall("layer_create", {-100});
    const double a = LayerSeqCall("layer_sequence_create", {deep, 0, 0, breaks->index});
    const double b = LayerSeqCall("layer_sequence_create", {near, 0, 0, marks->index});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Moved since the last update: the drawing updates them before it draws.
    LayerSeqCall("layer_sequence_x", {a, 4});
    LayerSeqCall("layer_sequence_x", {b, 4});
    s_layerToDestroy = static_cast<int32_t>(deep);
    // The drawing sets the depth and area of each layer: the later tests get them back.
    const float depth = g_Render.view.depth;
    const DrawRegion region = Draw_CurrentRegion();
    Room_DrawLayers(DrawRegion{0, 0, 64, 64});
    g_Render.view.depth = depth;
    Draw_SetCurrentRegion(region);
    EXPECT_EQ(Log(), (std::vector<std::string>{"breaker", "marker"}));
    EXPECT_EQ(Room_FindLayer(room, static_cast<int32_t>(deep)), nullptr);
    EXPECT_EQ(SequenceInstance_Count(), 1);
}

// A head thrown past the end by a huge or infinite speed scale (set by
// script) is wrapped back into the sequence, in loop and ping-pong mode.
TEST_F(LayerSeqCheck, AHugeSpeedScaleKeepsTheHeadInsideTheSequence)
{
    ASSERT_TRUE(LoadGame({ObjectDef("unused")}));
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int32_t loop;
        double speedScale;
    } cases[] = {{1, 1e30}, {1, inf}, {1, -inf}, {2, 1e30}, {2, -1e30}, {2, inf}, {2, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop mode " << c.loop << ", speed scale " << c.speedScale);
        const V seq = EventSequence();
        auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
        ASSERT_NE(s, nullptr);
        s->length = 30;
        s->loopMode = c.loop;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        const double element = LayerSeqCall("layer_sequence_create", {LayerSeqCall("layer_create", {0}), 0, 0, seq});
        const V inst = ds_test::Call("layer_sequence_get_instance", {element});
        ds_test::Call("variable_struct_set", {inst, "speedScale", c.speedScale});
        for (int step = 0; step < 3; ++step) {
            SequenceRoom_Update(room, 60);
            const double head = LayerSeqCall("layer_sequence_get_headpos", {element});
            EXPECT_TRUE(std::isfinite(head)) << head;
            EXPECT_GE(head, 0);
            EXPECT_LE(head, 30);
            const double direction = LayerSeqCall("layer_sequence_get_headdir", {element});
            EXPECT_TRUE(direction == 1 || direction == -1) << direction;
        }
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}
