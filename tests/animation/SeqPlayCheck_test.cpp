// Sequence elements whose playing reaches back into the room: game code run
// from inside an element's update, and the manager's tables and playback seen
// through the built-ins.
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
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

double SeqCall(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

// The element the Create events below act on.
int32_t s_element = -1;

void DestroyTheElement(CInstance*, CInstance*)
{
    Log().push_back("create");
    SeqCall("layer_sequence_destroy", {s_element});
}

void DestroyTheSequence(CInstance*, CInstance*)
{
    Log().push_back("create");
    if (SeqCall("sequence_exists", {0}) != 0) SeqCall("sequence_destroy", {0});
}

struct SeqPlayCheck : GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        SequenceRoom_WireHooks();
        // The sequence built-ins are entered for version-2 games.
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        Run_AttachBuiltins();
        const struct {
            const char* name;
            BuiltinAreaId area;
        } areas[] = {{"sequence_create", BUILTIN_AREA_RESOURCE}, {"layer_sequence_create", BUILTIN_AREA_ZABRO}};
        for (const auto& a : areas)
            if (Function_FindBuiltin(a.name) < 0) Function_AddArea(a.area);
        s_element = -1;
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_LayerRuntimeHooks.createSequenceInstance = nullptr;
        g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
        g_LayerRuntimeHooks.drawSequence = nullptr;
        g_RoomLayerHooks.loadSequences = nullptr;
        g_pSequenceDispatchObjectEvent = nullptr;
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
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
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
    }
}
