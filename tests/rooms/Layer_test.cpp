// The layer model: depth order and moves, run-time ids after data ids, the
// merge of dynamic layers, destroying layers and elements, and instances on
// layers (adding, re-layering by depth, re-ordering on (de)activation).
#include "LayerGame.h"
#include "objects/Command_Instance.h"

using namespace layertest;

namespace {

TEST_F(LayerGame, DepthOrderIdsAndMoves)
{
    g_LastDataLayerId = 12;
    CLayer* a = Layer_CreateInRoom(room, 100, "a");
    CLayer* b = Layer_CreateInRoom(room, 0, "b");
    CLayer* c = Layer_CreateInRoom(room, 100, "c");
    EXPECT_EQ(a->m_id, 13);
    EXPECT_EQ(b->m_id, 14);
    // Equal depths keep their order of creation: drawing (last to first) draws c first.
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{b->m_id, a->m_id, c->m_id}));
    EXPECT_EQ(room->m_layers.last, c);

    CLayer* d = Layer_CreateInRoom(room, 0, "d");
    Layer_SetDepth(room, b, 100, false);
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{d->m_id, a->m_id, c->m_id, b->m_id}));
    Layer_SetDepth(room, b, 0, false);
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{b->m_id, d->m_id, a->m_id, c->m_id}));
    EXPECT_EQ(room->m_layers.count, 4);

    // Names match ignoring case; of equal names the smallest depth wins.
    Layer_CreateInRoom(room, 50, "Back");
    CLayer* back = Layer_CreateInRoom(room, -5, "back");
    EXPECT_EQ(Room_FindLayerByName(room, "BACK"), back);
    EXPECT_EQ(Room_FindLayerByName(room, "missing"), nullptr);
}

TEST_F(LayerGame, MergeKeepsActiveElementsFirstAndDeactivatedLast)
{
    CInstance* i1 = Create(0);
    CInstance* i2 = Create(0);
    CInstance* j1 = Create(0);
    CInstance* j2 = Create(0);
    for (CInstance* i : {i1, i2, j1, j2}) Room_RemoveInstanceFromLayer(room, i);
    CLayer* from = Layer_CreateAtDepth(room, 10);
    CLayer* to = Layer_CreateAtDepth(room, 20);
    Layer_AddInstance(room, from, i1);
    CLayerSpriteElement* sprite = Layer_AllocSpriteElement();
    Layer_AddNewElement(room, from, sprite, true);
    i2->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
    Layer_AddInstance(room, from, i2);
    Layer_AddInstance(room, to, j1);
    j2->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
    Layer_AddInstance(room, to, j2);
    ASSERT_EQ(Ids(from), (std::vector<int32_t>{ElementOf(room, i1), sprite->m_id, ElementOf(room, i2)}));

    Layer_SetDepth(room, from, 20, true);
    EXPECT_EQ(Room_FindLayer(room, from->m_id == to->m_id ? -1 : 10), nullptr);
    EXPECT_EQ(room->m_layers.count, 1);
    EXPECT_EQ(Ids(to), (std::vector<int32_t>{ElementOf(room, i1), ElementOf(room, j1), sprite->m_id,
                                             ElementOf(room, i2), ElementOf(room, j2)}));
    EXPECT_EQ(to->m_elementCount, 5);
    EXPECT_EQ(i1->m_layerId, to->m_id);
    EXPECT_EQ(sprite->m_layer, to);
    for (CInstance* i : {i2, j2}) i->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
}

TEST_F(LayerGame, DestroyingLayersAndElements)
{
    CLayer* named = Layer_CreateInRoom(room, 5, "Enemies");
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    Room_RemoveInstanceFromLayer(room, a);
    Room_RemoveInstanceFromLayer(room, b);
    EXPECT_EQ(room->m_layers.count, 1) << "the dynamic layer of depth 0 went with its last instance";
    Layer_AddInstance(room, named, a);
    Layer_AddInstance(room, named, b);

    // One element by id: the instance stays unless asked.
    Room_DestroyElement(room, ElementOf(room, a), true, false);
    EXPECT_FALSE(a->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_ON_LAYER));
    EXPECT_EQ(a->m_layerId, -1);
    // The whole layer: its instances are destroyed with it.
    Room_DestroyLayer(room, named->m_id);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Room_FindLayer(room, 1), nullptr);
    EXPECT_EQ(room->m_layers.count, 0);

    // Removing the only element of a dynamic layer with destroyEmptyLayer
    // destroys it; of a named layer, it stays empty.
    CLayerSpriteElement* s1 = Layer_AllocSpriteElement();
    const int32_t dynamicId = Layer_AddElementAtDepth(room, 40, s1, true, true);
    const int32_t layer40 = s1->m_layer->m_id;
    Room_DestroyElement(room, dynamicId, true, false);
    EXPECT_EQ(Room_FindLayer(room, layer40), nullptr);
    CLayer* kept = Layer_CreateInRoom(room, 40, "kept");
    CLayerSpriteElement* s2 = Layer_AllocSpriteElement();
    EXPECT_EQ(Layer_AddElementAtDepth(room, 40, s2, true, false), s2->m_id);
    Room_DestroyElement(room, s2->m_id, true, false);
    EXPECT_EQ(Room_FindLayer(room, kept->m_id), kept);
    EXPECT_EQ(Room_FindElement(room, s2->m_id, nullptr), nullptr);
    // A second destroy of a missing id does nothing.
    Room_DestroyElement(room, s2->m_id, true, false);
}

TEST_F(LayerGame, InstancesFollowTheirDepth)
{
    CInstance* i = Create(0);
    i->m_depth = 10;
    g_DepthChangeList.AddUnique(i);
    UpdateActiveLists();
    CLayer* own = Room_FindLayer(room, i->m_layerId);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_depth, 10);
    ASSERT_TRUE(own->m_dynamic);

    // 10 -> 25: within 20 of its own dynamic layer, the layer moves along.
    i->m_depth = 25;
    g_DepthChangeList.AddUnique(i);
    UpdateActiveLists();
    EXPECT_EQ(i->m_layerId, own->m_id);
    EXPECT_EQ(own->m_depth, 25);

    // 25 -> 65: a new dynamic layer at 65; the empty one goes.
    const int32_t oldId = own->m_id;
    i->m_depth = 65;
    g_DepthChangeList.AddUnique(i);
    UpdateActiveLists();
    EXPECT_NE(i->m_layerId, oldId);
    EXPECT_EQ(Room_FindLayer(room, oldId), nullptr);
    EXPECT_EQ(Room_FindLayer(room, i->m_layerId)->m_depth, 65);

    // A new instance at depth 10.7 goes to a dynamic layer of depth 10, and
    // a second one shares it.
    CInstance* j = Command_Create(2, 0, 0, 10.7f, nullptr, nullptr);
    CInstance* k = Command_Create(2, 0, 0, 10.2f, nullptr, nullptr);
    ASSERT_TRUE(j->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(Room_FindLayer(room, j->m_layerId)->m_depth, 10);
    EXPECT_EQ(k->m_layerId, j->m_layerId);
    EXPECT_EQ(j->m_depth, 10.0f);

    // Adding an instance twice does nothing; an element holding its id prints the line.
    Layer_AddInstance(room, Room_FindLayer(room, j->m_layerId), j);
    EXPECT_EQ(Errors(), "");
}

TEST_F(LayerGame, DeactivationMovesTheElementToTheEnd)
{
    CLayer* layer = Layer_CreateInRoom(room, 0, "Main");
    CInstance* a = Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
    CInstance* b = Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
    CLayerSpriteElement* s = Layer_AllocSpriteElement();
    Layer_AddNewElement(room, layer, s, true);
    const int32_t ea = ElementOf(room, a), eb = ElementOf(room, b);
    ASSERT_EQ(Ids(layer), (std::vector<int32_t>{eb, ea, s->m_id}));

    a->Deactivate();
    UpdateActiveLists();
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{eb, s->m_id, ea}));
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
    a->Activate();
    UpdateActiveLists();
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{ea, eb, s->m_id}));
}

TEST_F(LayerGame, PoolsReuseTheirRecords)
{
    CLayer* layer = Layer_CreateInRoom(room, 0, "Tiles");
    Layer_FreeElement(Layer_AllocTileElement());  // the pool exists
    const int32_t free = Layer_PoolFreeCount(eLayerElementType_Tile);
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < 10; ++k) ids.push_back(Layer_AddNewElement(room, layer, Layer_AllocTileElement(), true));
    EXPECT_EQ(Layer_PoolFreeCount(eLayerElementType_Tile), free - 10);
    for (int32_t id : ids) Room_DestroyElement(room, id, false, false);
    EXPECT_EQ(Layer_PoolFreeCount(eLayerElementType_Tile), free);
    // A record comes back in its defaults.
    CLayerTileElement* t = Layer_AllocTileElement();
    EXPECT_EQ(t->m_id, -1);
    EXPECT_EQ(t->m_layer, nullptr);
    EXPECT_EQ(t->m_blend, 0xFFFFFFFFu);
    Layer_FreeElement(t);
}

}  // namespace
