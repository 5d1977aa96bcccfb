// A managed instance whose destruction waits for a confirmed rollback frame
// is gone to the layer's activation built-ins, as to the other deactivation
// built-ins: deactivated, it would leave the active list that the pending
// destructions are taken from, and stay for good.
#include "LayerGame.h"
#include "objects/Function_Instance.h"

using namespace layertest;
using testval::Num;

namespace {

TEST_F(LayerGame, Ck48LayerDeactivationPassesOverAnInstanceWhoseDestructionWaits)
{
    const int32_t layer = static_cast<int32_t>(Real("layer_create", {Num(0), testval::Str("L")}));
    CInstance* waiting = Command_Create(0, 0, 0, 0, nullptr, nullptr, layer);
    CInstance* other = Command_Create(0, 0, 0, 0, nullptr, nullptr, layer);
    UpdateActiveLists();
    const int32_t waitingId = waiting->m_id, otherId = other->m_id;

    // Destroyed while a session runs: the destruction waits for its frame.
    const InstanceBuiltinServices was = g_InstanceBuiltinServices;
    g_InstanceBuiltinServices.rollbackActive = [] { return true; };
    g_InstanceBuiltinServices.rollbackFrame = [] { return int64_t{0}; };
    waiting->m_instanceFlags |= INSTANCE_MANAGED;
    Instance_DestroyOne(waiting, true, false);
    g_InstanceBuiltinServices = was;
    ASSERT_NE(waiting->m_instanceFlags & INSTANCE_DESTROY_PENDING, 0u);

    Real("instance_deactivate_layer", {Num(layer)});
    UpdateActiveLists();
    EXPECT_EQ(waiting->m_instanceFlags & INSTANCE_DEACTIVATED, 0u) << "a waiting destruction is not deactivated";
    EXPECT_NE(other->m_instanceFlags & INSTANCE_DEACTIVATED, 0u);
    Real("instance_activate_layer", {Num(layer)});
    UpdateActiveLists();

    // The frame is confirmed (no session: every frame is): the destruction is done.
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(Instance_FindById(waitingId), nullptr);
    EXPECT_NE(Instance_FindById(otherId), nullptr);
    EXPECT_EQ(room->m_pendingDestroyCount, 0);
}

}  // namespace
