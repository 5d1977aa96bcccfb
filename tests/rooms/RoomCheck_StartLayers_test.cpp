// Room start instantiates every element of every layer even when game code
// run by an instantiation (a sequence's create event) moves a layer to
// another depth, and so to another place in the room's list, meanwhile.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

int32_t s_movedLayer = -1;
int32_t s_movedTo = 0;

int32_t CreateSequenceThatMovesALayer(CRoom*, CLayerSequenceElement*)
{
    RValue r = CallBuiltin("layer_depth", {Num(s_movedLayer), Num(s_movedTo)});
    RValue_Release(&r);
    return 7;
}

struct RoomCheckStart : LayerGame {
    LayerRuntimeHooks saved;
    void SetUp() override
    {
        LayerGame::SetUp();
        saved = g_LayerRuntimeHooks;
        g_LayerRuntimeHooks.createSequenceInstance = CreateSequenceThatMovesALayer;
        g_LayerRuntimeHooks.destroySequenceInstance = [](int32_t) {};
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_LayerRuntimeHooks = saved;
        LayerGame::TearDown();
    }
};

TEST_F(RoomCheckStart, ALayerMovedWhileTheRoomStartsLeavesNoElementUninstantiated)
{
    // Depths 0, 10, 20, 30: the sequence on one of them moves its own layer
    // to the back, or the back layer to the front.
    const struct {
        int32_t sequenceOn, moved, to;
    } cases[] = {{0, 0, 100}, {1, 1, 100}, {0, 3, -100}, {1, 2, -100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sequence on layer " << c.sequenceOn << ", layer " << c.moved
                                        << " moved to " << c.to);
        Room_FreeLayers(room);
        std::vector<CLayerElementBase*> elements;
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < 4; ++k) {
            CLayer* l = Layer_CreateInRoom(room, k * 10, nullptr);
            ids.push_back(l->m_id);
            CLayerSpriteElement* s = Layer_AllocSpriteElement();
            Layer_AddNewElement(room, l, s, false);
            elements.push_back(s);
            if (k == c.sequenceOn) {
                CLayerSequenceElement* q = Layer_AllocSequenceElement();
                Layer_AddNewElement(room, l, q, false);
                elements.push_back(q);
            }
        }
        s_movedLayer = ids[c.moved];
        s_movedTo = c.to;
        Room_StartLayers(room);
        EXPECT_EQ(Real("layer_get_depth", {Num(ids[c.moved])}), c.to) << "the create event ran";
        for (size_t k = 0; k < elements.size(); ++k)
            EXPECT_TRUE(elements[k]->m_instantiated) << "element " << k << " of type " << elements[k]->m_type;
        Room_ReleaseLayerElements(room);
    }
}

}  // namespace

namespace {

int32_t s_cleanupDestroys = -1;

// A sequence's clean-up event that destroys a layer.
void CleanupThatDestroysALayer(int32_t)
{
    if (s_cleanupDestroys < 0) return;
    const int32_t id = s_cleanupDestroys;
    s_cleanupDestroys = -1;
    RValue r = CallBuiltin("layer_destroy", {Num(id)});
    RValue_Release(&r);
}

TEST_F(RoomCheckStart, RoomEndReleasesEveryElementWhateverACleanUpEventDestroys)
{
    g_LayerRuntimeHooks.createSequenceInstance = [](CRoom*, CLayerSequenceElement*) { return 7; };
    g_LayerRuntimeHooks.destroySequenceInstance = CleanupThatDestroysALayer;
    // The clean-up of the sequence on the front layer destroys its own layer, or the next one.
    for (const int32_t destroyed : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "clean-up destroys layer " << destroyed);
        Room_FreeLayers(room);
        std::vector<int32_t> ids;
        std::vector<std::pair<int32_t, int32_t>> sprites;  // layer index, element id
        for (int32_t k = 0; k < 4; ++k) {
            CLayer* l = Layer_CreateInRoom(room, k * 10, nullptr);
            ids.push_back(l->m_id);
            for (int32_t s = 0; s < 2; ++s)
                sprites.push_back({k, Layer_AddNewElement(room, l, Layer_AllocSpriteElement(), false)});
            if (k == 0) Layer_AddNewElement(room, l, Layer_AllocSequenceElement(), false);
        }
        Room_StartLayers(room);
        s_cleanupDestroys = ids[destroyed];
        Room_ReleaseLayerElements(room);
        EXPECT_EQ(Room_FindLayer(room, ids[destroyed]), nullptr) << "the clean-up event ran";
        for (const auto& [layer, id] : sprites) {
            if (layer == destroyed) continue;
            CLayerElementBase* e = Room_FindElement(room, id, nullptr);
            ASSERT_NE(e, nullptr) << "element " << id;
            EXPECT_FALSE(e->m_instantiated) << "element " << id << " on layer " << layer;
        }
    }
}

}  // namespace

namespace {

// Destroying a sequence element whose clean-up event destroys the element's
// own layer: the element goes back to its pool once, and the layer with it.
TEST_F(RoomCheckStart, ACleanUpEventThatDestroysTheLayerOfItsElement)
{
    g_LayerRuntimeHooks.createSequenceInstance = [](CRoom*, CLayerSequenceElement*) { return 7; };
    g_LayerRuntimeHooks.destroySequenceInstance = CleanupThatDestroysALayer;
    CLayer* l = Layer_CreateInRoom(room, 0, "Seq");
    const int32_t layerId = l->m_id;
    Layer_AddNewElement(room, l, Layer_AllocSpriteElement(), true);
    const int32_t seq = Layer_AddNewElement(room, l, Layer_AllocSequenceElement(), true);
    s_cleanupDestroys = layerId;
    Room_DestroyElement(room, seq, true, false);
    EXPECT_EQ(Room_FindLayer(room, layerId), nullptr) << "the clean-up event ran";
    EXPECT_EQ(Room_FindElement(room, seq, nullptr), nullptr);
    std::set<CLayerElementBase*> handedOut;
    for (int32_t k = 0; k < 4; ++k) {
        CLayerElementBase* e = Layer_AllocSequenceElement();
        EXPECT_TRUE(handedOut.insert(e).second) << "a record handed out twice";
    }
    for (CLayerElementBase* e : handedOut) Layer_FreeElement(e);
}

}  // namespace
