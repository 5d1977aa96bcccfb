// A particle system put on a layer by a Destroy event that the layer's own
// destruction performs: the going layer takes no new element (what joined it
// would go with it at once, leaving the system drawn nowhere). A system moved
// there stays at its depth in the room; one made there is refused as on a
// layer that does not exist.
#include "ParticleGame.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Kinds.h"

using namespace parttest;
using testval::Num;

namespace Ck44Sprites {

int32_t s_ck44PartDyingLayer = -1;
int32_t s_ck44PartMoved = -1;
double s_ck44PartMade = -2;

void Ck44Sprites_PartOnDestroy(CInstance*, CInstance*)
{
    RValue moved = CallBuiltin("part_system_layer", {Num(s_ck44PartMoved), Num(s_ck44PartDyingLayer)});
    RValue_Release(&moved);
    RValue made = CallBuiltin("part_system_create_layer", {Num(s_ck44PartDyingLayer)});
    s_ck44PartMade = (made.kind & KIND_MASK) == VALUE_REF ? static_cast<double>(static_cast<int32_t>(made.v64 & 0xFFFFFFFF)) : made.val;
    RValue_Release(&made);
}

struct Ck44SpritesDyingLayerSystems : ParticleGame {
    void SetUp() override
    {
        ParticleGame::SetUp();
        if (HasFatalFailure()) return;
        PackGame g = StarGame();
        objtest::Table().clear();
        objtest::Table().push_back(Ck44Sprites_PartOnDestroy);
        g.link.push_back({"txs_Object_victim_1_0"});
        g.objects.back()->name = "victim";
        g.objects.back()->events.push_back({EVENT_DESTROY, 0, 0});
        ASSERT_TRUE(LoadParticleGame(g));
        s_ck44PartMade = -2;
    }
};

TEST_F(Ck44SpritesDyingLayerSystems, ASystemPutOnALayerBeingDestroyedIsNotLostWithIt)
{
    CLayer* field = Layer_CreateInRoom(room, 30, "Field");
    ASSERT_NE(field, nullptr);
    s_ck44PartDyingLayer = field->m_id;
    s_ck44PartMoved = Handle("part_system_create", {});
    ASSERT_GE(s_ck44PartMoved, 0);
    CInstance* victim = Command_Create(0, 0, 0, 30, nullptr, nullptr, field->m_id);
    ASSERT_NE(victim, nullptr);

    Room_DestroyLayer(room, s_ck44PartDyingLayer);

    EXPECT_TRUE(victim->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Room_FindLayer(room, s_ck44PartDyingLayer), nullptr);
    EXPECT_EQ(Placement(s_ck44PartMoved), "dynamic 0") << "the moved system lost its element with the layer";
    EXPECT_NE(Real("part_system_get_layer", {Num(s_ck44PartMoved)}), -1.0);
    EXPECT_EQ(s_ck44PartMade, -1.0) << "a system was made on the going layer";
}

}  // namespace Ck44Sprites
