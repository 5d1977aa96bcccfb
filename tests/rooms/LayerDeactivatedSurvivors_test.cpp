// Deactivated instances on a layer whose instances are destroyed: the
// destroy leaves them alone (as every destroy does), and they keep a layer,
// so that once activated again they are drawn and listed like the rest.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

void SetActive(CInstance* i, bool active)
{
    i->SetActive(!active);
    g_ActivationChangeList.AddUnique(i);
    UpdateActiveLists();
}

// The layer's element that holds the instance, or null.
const CLayerInstanceElement* HolderOn(const CLayer* layer, const CInstance* i)
{
    for (const CLayerElementBase* e = layer ? layer->m_elementsHead : nullptr; e; e = e->m_next)
        if (e->m_type == eLayerElementType_Instance && static_cast<const CLayerInstanceElement*>(e)->m_instance == i)
            return static_cast<const CLayerInstanceElement*>(e);
    return nullptr;
}

struct Check20Rooms_LayerSurvivors : LayerGame {};

TEST_F(Check20Rooms_LayerSurvivors, DeactivatedInstancesKeepALayerWhenTheirsGoes)
{
    for (const char* how : {"layer_destroy", "layer_destroy_instances"}) {
        SCOPED_TRACE(how);
        const int32_t layerId = static_cast<int32_t>(Real("layer_create", {Num(30), Str("Wave")}));
        CInstance* awake = Command_Create(0, 0, 0, 30, nullptr, nullptr, layerId);
        CInstance* asleep = Command_Create(0, 0, 0, 30, nullptr, nullptr, layerId);
        SetActive(asleep, false);

        Real(how, {Num(layerId)});
        room->RemoveDestroyedInstances(false);

        EXPECT_EQ(Instance_FindById(awake->m_id), nullptr) << "the active instance is destroyed";
        ASSERT_EQ(Instance_FindById(asleep->m_id), asleep);
        EXPECT_FALSE(asleep->m_instanceFlags & INSTANCE_DESTROYED);
        // Still on a layer, which holds it at the end of its list.
        ASSERT_TRUE(asleep->m_instanceFlags & INSTANCE_ON_LAYER);
        CLayer* holder = Room_FindLayer(room, asleep->m_layerId);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(HolderOn(holder, asleep), holder->m_elementsTail);
        if (std::string(how) == "layer_destroy_instances") EXPECT_EQ(holder->m_id, layerId);
        else EXPECT_EQ(holder->m_depth, 30);

        // Activated again, it stands at the head of that layer's list.
        SetActive(asleep, true);
        EXPECT_TRUE(asleep->m_instanceFlags & INSTANCE_ON_LAYER);
        holder = Room_FindLayer(room, asleep->m_layerId);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(HolderOn(holder, asleep), holder->m_elementsHead);

        RValue r = CallBuiltin("instance_destroy", {Num(asleep->m_id)});
        RValue_Release(&r);
        room->RemoveDestroyedInstances(false);
        for (CLayer* l = room->m_layers.first; l;) {
            CLayer* next = l->m_next;
            Room_DestroyLayer(room, l->m_id);
            l = next;
        }
    }
}

}  // namespace
