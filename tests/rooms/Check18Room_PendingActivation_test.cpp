// instance_deactivate_layer and instance_activate_layer after a single
// instance of the layer was changed earlier in the same step: that one has
// not moved to its end of the layer yet, and the layer's other instances are
// still changed.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;

namespace {

TEST_F(LayerGame, Check18LayerActivationPassesOverInstancesChangedThisStep)
{
    const int32_t layer = static_cast<int32_t>(Real("layer_create", {Num(0), testval::Str("L")}));
    std::vector<CInstance*> made;
    for (int32_t k = 0; k < 4; ++k) made.push_back(Command_Create(0, 0, 0, 0, nullptr, nullptr, layer));
    CLayer* l = Room_FindLayer(room, layer);
    auto deactivatedCount = [&] {
        int32_t n = 0;
        for (CInstance* i : made) n += (i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
        return n;
    };
    // The instance at the head of the layer, deactivated alone first.
    CInstance* head = static_cast<CLayerInstanceElement*>(l->m_elementsHead)->m_instance;
    Real("instance_deactivate_object", {Num(head->m_id)});
    Real("instance_deactivate_layer", {Num(layer)});
    EXPECT_EQ(deactivatedCount(), 4);
    UpdateActiveLists();
    EXPECT_EQ(deactivatedCount(), 4);

    // The instance at the tail, activated alone first.
    CInstance* tail = static_cast<CLayerInstanceElement*>(l->m_elementsTail)->m_instance;
    Real("instance_activate_object", {Num(tail->m_id)});
    Real("instance_activate_layer", {Num(layer)});
    EXPECT_EQ(deactivatedCount(), 0);
    UpdateActiveLists();
    EXPECT_EQ(deactivatedCount(), 0);

    // One activated this step while the rest stay deactivated: deactivating
    // the layer again takes it too.
    Real("instance_deactivate_layer", {Num(layer)});
    UpdateActiveLists();
    tail = static_cast<CLayerInstanceElement*>(l->m_elementsTail)->m_instance;
    Real("instance_activate_object", {Num(tail->m_id)});
    Real("instance_deactivate_layer", {Num(layer)});
    UpdateActiveLists();
    EXPECT_EQ(deactivatedCount(), 4);
}

}  // namespace
