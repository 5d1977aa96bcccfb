// Particle systems and their layer elements when the running room's layers
// are built again: a persistent room left and entered again, and a game load
// (which builds the layers without particle elements and gives element ids
// out again).
#include "ParticleGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace parttest;
using testval::Bool;
using testval::Num;

namespace {

// The particle elements on the layer, and how many of them name no system.
struct Check17PartElements {
    int32_t all = 0, unlinked = 0;
};

Check17PartElements Check17Part_Count(const CLayer* layer)
{
    Check17PartElements n;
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
        EXPECT_EQ(Check17Part_Count(sky).all, 3);
        EXPECT_EQ(Check17Part_Count(sky).unlinked, 0);

        // The room ends and, being persistent, keeps its layers and elements
        // for the next visit, as the room change does.
        Particle_RoomEnd();
        EXPECT_FALSE(ParticleSystem_Exists(script));
        EXPECT_EQ(Check17Part_Count(sky).all, 1) << "only the room's own element stays";
        EXPECT_EQ(placed->m_systemId, -1);
        Room_ReleaseLayerElements(room);
        Room_StartLayers(room);
        Particle_RoomStart();
        EXPECT_GE(placed->m_systemId, 0) << "the room's element makes its system again";
        EXPECT_EQ(Check17Part_Count(sky).unlinked, 0);
    }
    EXPECT_EQ(Errors(), "");
}

// The running room saved as a game save holds it, and loaded back as the
// runner's load does: the room's layers built again from the save, without
// particle elements, and element ids given out again from the count the save
// held.
struct Check17PartSavedRoom {
    IBuffer buffer;
    int32_t elementIds = 0;
    void Save(CRoom* room)
    {
        Room_Serialise(room, &buffer);
        elementIds = g_ElementIdCounter;
    }
    void Load(CRoom* room)
    {
        IBuffer in(buffer.Data(), static_cast<int32_t>(buffer.UsedSize()), buffer_fixed, 1, false);
        ASSERT_TRUE(Room_Deserialise(room, &in, true));
        g_ElementIdCounter = elementIds;
    }
};

// A system made after the save loses its element in the load, and the next
// system made takes that element's id. The first system took the second's
// element for its own: its layer was the second's, and moving, clearing or
// destroying it removed the second's element, which then drew nothing. The
// first system now has no layer until it is placed again; the second keeps
// its element whatever is done with the first.
TEST_F(ParticleGame, ASystemWhoseElementALoadDroppedLeavesTheOneThatTookItsIdAlone)
{
    const int32_t skyId = Layer_CreateInRoom(room, 40, "Sky")->m_id;
    const struct {
        const char* builtin;
        std::vector<double> more;  // the arguments after the system
        const char* placed;        // where the first system is then
    } cases[] = {{"part_system_get_layer", {}, "unlinked"},  // its id names the other's element
                 {"part_system_depth", {20}, "dynamic 20"},
                 {"part_system_layer", {static_cast<double>(skyId)}, "40"},
                 {"part_system_clear", {}, "dynamic 0"},
                 {"part_system_destroy", {}, "no system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        Check17PartSavedRoom saved;
        saved.Save(room);
        const int32_t lost = Handle("part_system_create", {});
        saved.Load(room);
        const int32_t other = Handle("part_system_create", {});
        ASSERT_GE(lost, 0);
        ASSERT_GE(other, 0);
        ASSERT_EQ(ParticleSystem_Get(other)->elementId, ParticleSystem_Get(lost)->elementId);
        std::vector<RValue> args = {Num(lost)};
        for (double d : c.more) args.push_back(Num(d));
        const double layer = Real(c.builtin, std::move(args));
        if (std::string(c.builtin) == "part_system_get_layer") {
            EXPECT_EQ(layer, -1);
        }
        UpdateActiveLists();
        EXPECT_EQ(Placement(lost), c.placed);
        EXPECT_EQ(Placement(other), "dynamic 0");
        Particle_ResetAll();
    }
    EXPECT_EQ(Errors(), "");
}

// The effects' systems lose their elements in a load as well, and showed
// nothing: the effects made afterwards went into them (the shared ones until
// the next room). The shared systems go back to their depths, and a layer gets
// a new effect system.
TEST_F(ParticleGame, EffectsAfterALoadAreShown)
{
    const struct {
        const char* builtin;
        int32_t depth;  // of the layer the effect's system is drawn on
    } cases[] = {{"effect_create_above", -15000}, {"effect_create_below", 50}, {"effect_create_depth", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        const bool onLayer = std::string(c.builtin) == "effect_create_depth";
        const auto effect = [&] {
            std::vector<RValue> args = {Num(EFFECT_RING), Num(10), Num(10), Num(1), Num(0xFFFFFF)};
            if (onLayer) args.insert(args.begin(), Num(c.depth));
            Real(c.builtin, std::move(args));
            UpdateActiveLists();
        };
        // The layer at the depth: the below system's, which the load builds again with its id.
        const auto system = [&] {
            if (onLayer) return Effect_LayerSystem(Effect_LayerAtDepth(c.depth));
            return std::string(c.builtin) == "effect_create_above" ? g_EffectsAbove : g_EffectsBelow;
        };
        effect();
        ASSERT_GE(ParticleSystem_GetLayer(system()), 0);
        Check17PartSavedRoom saved;
        saved.Save(room);
        saved.Load(room);
        ParticleSystem_ClearParticles(system());
        effect();
        const int32_t id = system();
        const CLayer* layer = Room_FindLayer(room, ParticleSystem_GetLayer(id));
        ASSERT_NE(layer, nullptr) << "the effect's system is on a layer";
        EXPECT_EQ(layer->m_depth, c.depth);
        EXPECT_EQ(ParticleSystem_CountParticles(id), 1);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
