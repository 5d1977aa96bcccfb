// layer_destroy_instances whose Destroy events make instances on the layer
// being cleared: the instances that stood on the layer when the call began
// are destroyed, each once; those the events make stay, and a chain of
// events that each make another instance ends.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

constexpr int32_t OBJECT_SPLITTER = 0, OBJECT_SPAWNED_SPARK = 1;
// Well past the instances a test makes: a walk that never ends stops here.
constexpr size_t RUNAWAY_LIMIT = 64;

int32_t s_spawnLayerId = -1;
std::vector<int32_t> s_spawnDestroyed;

// A splitter leaves a spark on its own layer; a spark leaves another spark.
void OnDestroySplitter(CInstance* self, CInstance*)
{
    s_spawnDestroyed.push_back(self->m_id);
    if (s_spawnDestroyed.size() > RUNAWAY_LIMIT) return;
    Command_Create(OBJECT_SPAWNED_SPARK, 0, 0, self->m_depth, nullptr, nullptr, s_spawnLayerId);
}

void OnDestroySpark(CInstance* self, CInstance* other) { OnDestroySplitter(self, other); }

struct Check20Rooms_DestroyInstancesSpawn : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"splitter", -1, {{EVENT_DESTROY, 0, OnDestroySplitter}}},
                                       objtest::ObjectDef{"spark", -1, {{EVENT_DESTROY, 0, OnDestroySpark}}}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        s_spawnDestroyed.clear();
    }
    void TearDown() override
    {
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }
};

TEST_F(Check20Rooms_DestroyInstancesSpawn, InstancesMadeByTheDestroyEventsStay)
{
    for (const int32_t count : {1, 3}) {
        SCOPED_TRACE("splitters: " + std::to_string(count));
        s_spawnDestroyed.clear();
        RValue made = CallBuiltin("layer_create", {Num(0), Str("Wave")});
        s_spawnLayerId = static_cast<int32_t>(made.val);
        CLayerSpriteElement* decor = Layer_AllocSpriteElement();
        Layer_AddNewElement(room, Room_FindLayer(room, s_spawnLayerId), decor, true);
        std::vector<CInstance*> splitters;
        for (int32_t k = 0; k < count; ++k)
            splitters.push_back(Command_Create(OBJECT_SPLITTER, 0, 0, 0, nullptr, nullptr, s_spawnLayerId));

        RValue r = CallBuiltin("layer_destroy_instances", {Num(s_spawnLayerId)});
        RValue_Release(&r);

        // Each splitter's event ran once, and no spark's did.
        ASSERT_LE(s_spawnDestroyed.size(), RUNAWAY_LIMIT) << "the walk kept destroying the sparks it made";
        std::multiset<int32_t> seen(s_spawnDestroyed.begin(), s_spawnDestroyed.end());
        EXPECT_EQ(seen.size(), splitters.size());
        for (CInstance* i : splitters) {
            EXPECT_EQ(seen.count(i->m_id), 1u) << "instance " << i->m_id;
            EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
        }
        // One live spark per splitter, on the layer, with the sprite.
        CLayer* layer = Room_FindLayer(room, s_spawnLayerId);
        ASSERT_NE(layer, nullptr);
        int32_t sparks = 0, sprites = 0;
        for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) {
            if (e->m_type == eLayerElementType_Sprite) ++sprites;
            if (e->m_type != eLayerElementType_Instance) continue;
            const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->m_objectIndex, OBJECT_SPAWNED_SPARK);
            EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED);
            ++sparks;
        }
        EXPECT_EQ(sparks, count);
        EXPECT_EQ(sprites, 1);
        room->RemoveDestroyedInstances(false);
        Room_DestroyLayer(room, s_spawnLayerId);
        room->RemoveDestroyedInstances(false);
    }
}

// layer_destroy: the sparks made on the dying layer go to a layer of their depth.
TEST_F(Check20Rooms_DestroyInstancesSpawn, LayerDestroyEndsWhileEventsMakeInstancesOnIt)
{
    RValue made = CallBuiltin("layer_create", {Num(5), Str("Wave")});
    s_spawnLayerId = static_cast<int32_t>(made.val);
    CInstance* splitter = Command_Create(OBJECT_SPLITTER, 0, 0, 5, nullptr, nullptr, s_spawnLayerId);
    RValue r = CallBuiltin("layer_destroy", {Num(s_spawnLayerId)});
    RValue_Release(&r);
    ASSERT_LE(s_spawnDestroyed.size(), RUNAWAY_LIMIT);
    EXPECT_EQ(s_spawnDestroyed, std::vector<int32_t>{splitter->m_id});
    EXPECT_EQ(Room_FindLayer(room, s_spawnLayerId), nullptr);
    int32_t sparks = 0;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        if (i->m_objectIndex != OBJECT_SPAWNED_SPARK) continue;
        ++sparks;
        EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED);
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_ON_LAYER);
    }
    EXPECT_EQ(sparks, 1);
}

}  // namespace
