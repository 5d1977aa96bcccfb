// Particle systems on the named layers of a persistent room that is left and
// entered again: what the room's layers hold after each visit.
#include "ParticleGame.h"

using namespace parttest;
using testval::Bool;
using testval::Num;

namespace {

// The particle elements on the layer, and how many of them name no system.
struct Audit17PartElements {
    int32_t all = 0, unlinked = 0;
};

Audit17PartElements Audit17Part_Count(const CLayer* layer)
{
    Audit17PartElements n;
    for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_ParticleSystem) continue;
        ++n.all;
        if (static_cast<const CLayerParticleElement*>(e)->m_systemId < 0) ++n.unlinked;
    }
    return n;
}

// Each visit of a persistent room makes a system on its named layer, as a
// script (part_system_create_layer) and as a layer effect (effect_create_layer)
// do, beside the element the room's data placed there. At the room's end the
// systems go, not being persistent; the room's own element stays for the
// system it makes on the next visit. The elements made for the scripts' systems
// stayed too, each naming no system and never used again: every visit left two
// more on the layer. They go with their systems, as they do on a dynamic layer.
TEST_F(ParticleGame, SystemsOfAPersistentRoomLeaveOnlyTheRoomsOwnElementOnItsLayer)
{
    room->m_persistent = true;
    CLayer* sky = Layer_CreateInRoom(room, 40, "Sky");
    sky->m_dynamic = false;  // a layer of the room's data
    CLayerParticleElement* placed = Layer_AllocParticleElement();
    placed->m_particleAsset = 0;
    Layer_AddNewElement(room, sky, placed, true);
    ASSERT_GE(placed->m_systemId, 0);

    for (int32_t visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        const int32_t script = Handle("part_system_create_layer", {Num(sky->m_id)});
        ASSERT_GE(script, 0);
        Real("effect_create_layer", {Num(sky->m_id), Num(EFFECT_RING), Num(10), Num(10), Num(1), Num(0xFFFFFF)});
        EXPECT_EQ(Audit17Part_Count(sky).all, 3);
        EXPECT_EQ(Audit17Part_Count(sky).unlinked, 0);

        // The room ends and, being persistent, keeps its layers and elements
        // for the next visit, as the room change does.
        Particle_RoomEnd();
        EXPECT_FALSE(ParticleSystem_Exists(script));
        EXPECT_EQ(Audit17Part_Count(sky).all, 1) << "only the room's own element stays";
        EXPECT_EQ(placed->m_systemId, -1);
        Room_ReleaseLayerElements(room);
        Room_StartLayers(room);
        Particle_RoomStart();
        EXPECT_GE(placed->m_systemId, 0) << "the room's element makes its system again";
        EXPECT_EQ(Audit17Part_Count(sky).unlinked, 0);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
