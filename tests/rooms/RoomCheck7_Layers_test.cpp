// Layers against game code that runs while the room's layers are cleared: a
// sequence's clean-up event that destroys the layer being cleared.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;

namespace {

struct RoomCheck7Layers : LayerGame {
    LayerRuntimeHooks savedHooks;
    void SetUp() override
    {
        LayerGame::SetUp();
        savedHooks = g_LayerRuntimeHooks;
    }
    void TearDown() override
    {
        g_LayerRuntimeHooks = savedHooks;
        LayerGame::TearDown();
    }
};

int32_t s_check7CleanupDestroys = -1;

void Check7CleanupThatDestroysALayer(int32_t)
{
    if (s_check7CleanupDestroys < 0) return;
    const int32_t id = s_check7CleanupDestroys;
    s_check7CleanupDestroys = -1;
    RValue r = CallBuiltin("layer_destroy", {Num(id)});
    RValue_Release(&r);
}

// Clearing every layer (a loaded game rebuilding the running room) while a
// sequence's clean-up event destroys the layer being cleared, or a later one:
// each layer record goes back to its pool once.
TEST_F(RoomCheck7Layers, ClearingLayersWhoseCleanUpEventDestroysALayer)
{
    g_LayerRuntimeHooks.createSequenceInstance = [](CRoom*, CLayerSequenceElement*) { return 7; };
    g_LayerRuntimeHooks.destroySequenceInstance = Check7CleanupThatDestroysALayer;
    for (const int32_t destroyed : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "the clean-up destroys layer " << destroyed);
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < 3; ++k) {
            CLayer* l = Layer_CreateInRoom(room, k * 10, nullptr);
            ids.push_back(l->m_id);
            Layer_AddNewElement(room, l, Layer_AllocSpriteElement(), true);
            if (k == 0) Layer_AddNewElement(room, l, Layer_AllocSequenceElement(), true);
        }
        s_check7CleanupDestroys = ids[destroyed];
        Room_FreeLayers(room);
        EXPECT_EQ(s_check7CleanupDestroys, -1) << "the clean-up event ran";
        EXPECT_EQ(room->m_layers.first, nullptr);
        EXPECT_EQ(room->m_layers.count, 0);
        std::set<CLayer*> handedOut;
        std::vector<CLayer*> taken;
        for (int32_t k = 0; k < 8; ++k) {
            CLayer* l = Layer_AllocLayer();
            taken.push_back(l);
            EXPECT_TRUE(handedOut.insert(l).second) << "a layer record handed out twice";
        }
        for (CLayer* l : taken) Layer_Free(l);
    }
}

}  // namespace
