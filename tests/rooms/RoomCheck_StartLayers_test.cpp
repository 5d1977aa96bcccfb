// Room start instantiates every element of every layer even when game code
// run by an instantiation (a sequence's create event) moves a layer to
// another depth, and so to another place in the room's list, meanwhile.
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
