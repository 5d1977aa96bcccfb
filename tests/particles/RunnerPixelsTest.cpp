// Particle systems played by the runner in a real off-screen window and read
// back: across room changes and a game restart (a system on a named room layer
// that asks to persist, one that does not, one made by part_system_create, the
// shared effect systems, and the system a room's own particle element makes
// from an asset), through a game load and an element a script removes, and
// turned by part_system_angle in local and global space.
#include <cstring>

#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "particles/Particle_Main.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kCheck21PartGreen = 0xFF00FF00u;
constexpr uint32_t kCheck21PartRed = 0xFF0000FFu;
constexpr uint32_t kCheck21PartWhite = 0xFFFFFFFFu;
constexpr uint32_t kCheck21PartRoom = 0xFF000000u | runnerroom::kRoomColour;
// Where the first room's own particle element sits.
constexpr int32_t kCheck21PartElementX = 200, kCheck21PartElementY = 100;

// Room 0 has an assets layer "Sky" (depth 100) holding a particle element of
// asset 0, a stream of red squares; room 1 has no layers of its own.
struct Check21Part_Runner : particlerooms::ParticleRoomsTest {
    Check21Part_Runner()
    {
        projectName = "ParticleRooms";
        PackObjectType o;
        o.name = "obj_probe";
        objects = {o};
    }
    void AdjustGame(PackGame& g) override
    {
        PackLayer layer = particlerooms::AssetsLayer("Sky", 2, 100);
        particlerooms::AddRedStream(g, layer, kCheck21PartElementX, kCheck21PartElementY);
        particlerooms::SkyAndPlainRooms(g, layer);
    }
    static const CLayer* LayerNamed(const char* name)
    {
        for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
            if (l->m_name && strcmp(l->m_name, name) == 0) return l;
        return nullptr;
    }
};

// What the player sees of each system after every change: a persistent
// system keeps its particles and its named layer (made in a room without
// one), a non-persistent one goes with its room, part_system_create's system
// is persistent, the shared effects start every room empty and still work,
// and a room element's system comes back with its room, also after a restart.
TEST_F(Check21Part_Runner, SystemsThatPersistAreDrawnInEveryRoomAndAfterARestart)
{
    const double green = GreenSquare();
    const double kept = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    const double roomOnly = Call("part_system_create_layer", {Str("Sky"), Bool(false)});
    const double script = Call("part_system_create", {});
    Call("part_particles_create", {Num(kept), Num(30), Num(30), Num(green), Num(1)});
    Call("part_particles_create", {Num(roomOnly), Num(60), Num(30), Num(green), Num(1)});
    Call("part_particles_create", {Num(script), Num(90), Num(30), Num(green), Num(1)});
    Call("effect_create_above", {Num(6), Num(120), Num(30), Num(1), Num(0xFFFFFF)});  // a star
    Step(2);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(90, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(120, 30), kCheck21PartWhite);
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRed);

    GoTo(1);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen) << "persistent, on a new layer of its layer's name";
    const CLayer* sky = LayerNamed("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->m_depth, 100);
    EXPECT_EQ(Call("part_system_get_layer", {Num(kept)}), sky->m_id);
    EXPECT_EQ(Call("part_system_exists", {Num(roomOnly)}), 0);
    EXPECT_EQ(Pixel(60, 30), kCheck21PartRoom);
    EXPECT_EQ(Pixel(90, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(120, 30), kCheck21PartRoom) << "the effects start the room empty";
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRoom);
    Call("effect_create_above", {Num(6), Num(120), Num(30), Num(1), Num(0xFFFFFF)});
    Step(1);
    EXPECT_EQ(Pixel(120, 30), kCheck21PartWhite);

    GoTo(0);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen);
    EXPECT_EQ(Call("part_system_get_layer", {Num(kept)}), LayerNamed("Sky")->m_id) << "the room's own Sky layer";
    EXPECT_EQ(Pixel(90, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRed);

    Call("game_restart", {});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(90, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRed);
    Call("effect_create_above", {Num(6), Num(120), Num(30), Num(1), Num(0xFFFFFF)});
    Step(1);
    EXPECT_EQ(Pixel(120, 30), kCheck21PartWhite);
    // One system for the element of the room started again, none left over.
    int32_t systems = 0;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) systems += ParticleSystem_Exists(id);
    EXPECT_EQ(systems, 5) << "kept, script, the two effect systems and the element's";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// A game load builds the running room's layers again without particle
// elements: every system of the room, the script's and the one of the room's
// own element, lost its element and was drawn nowhere until the next room,
// its particles still alive. They go back onto the layers they were on.
TEST_F(Check21Part_Runner, SystemsAreDrawnOnTheirLayersAfterAGameLoad)
{
    const double green = GreenSquare();
    const double script = Call("part_system_create", {});
    const double sky = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    Call("part_particles_create", {Num(script), Num(30), Num(30), Num(green), Num(1)});
    Call("part_particles_create", {Num(sky), Num(60), Num(30), Num(green), Num(1)});
    Step(2);
    const double scriptLayer = Call("part_system_get_layer", {Num(script)});
    const double skyLayer = Call("part_system_get_layer", {Num(sky)});
    ASSERT_GE(scriptLayer, 0);
    EXPECT_EQ(skyLayer, LayerNamed("Sky")->m_id);
    Call("game_save", {Str("particles.sav")});
    Step(2);
    Call("game_load", {Str("particles.sav")});
    Step(2);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck21PartGreen);
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRed) << "the room element's system";
    EXPECT_EQ(Call("part_system_get_layer", {Num(script)}), scriptLayer);
    EXPECT_EQ(Call("part_system_get_layer", {Num(sky)}), LayerNamed("Sky")->m_id);
    // One element each, linked both ways: moved, each leaves nothing behind.
    Call("part_system_depth", {Num(script), Num(-50)});
    Step(1);
    EXPECT_EQ(Pixel(30, 30), kCheck21PartGreen);
    int32_t elements = 0;
    for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
            elements += e->m_type == eLayerElementType_ParticleSystem;
    EXPECT_EQ(elements, 3);
    // A system whose layer a script destroys is not put back anywhere.
    const double temp = Call("layer_create", {Num(20), Str("Temp")});
    Call("part_system_layer", {Num(script), Num(temp)});
    Call("layer_destroy", {Num(temp)});
    Step(2);
    EXPECT_EQ(Call("part_system_get_layer", {Num(script)}), -1);
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// A script that removes a system's element (found by layer_get_all_elements)
// leaves the system alive on no layer: drawn nowhere, not put back on its
// layer at the end of the next event batch, until the script places it.
TEST_F(Check21Part_Runner, ASystemWhoseElementAScriptRemovesStaysOffItsLayer)
{
    const double green = GreenSquare();
    const double sky = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    Call("part_particles_create", {Num(sky), Num(60), Num(30), Num(green), Num(1)});
    Step(1);
    ASSERT_EQ(Pixel(60, 30), kCheck21PartGreen);
    const CLayer* layer = LayerNamed("Sky");
    ASSERT_NE(layer, nullptr);
    // The element of this system: the layer also holds the room's own one.
    int32_t element = -1;
    for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_type == eLayerElementType_ParticleSystem &&
            static_cast<const CLayerParticleElement*>(e)->m_systemId == static_cast<int32_t>(sky))
            element = e->m_id;
    ASSERT_GE(element, 0);
    Call("layer_sprite_destroy", {Num(element)});
    Step(3);
    EXPECT_EQ(Call("part_system_exists", {Num(sky)}), 1);
    EXPECT_EQ(Pixel(60, 30), kCheck21PartRoom) << "the removed element came back";
    EXPECT_EQ(Pixel(kCheck21PartElementX, kCheck21PartElementY), kCheck21PartRed) << "the room's own system";
    Call("part_system_layer", {Num(sky), Num(layer->m_id)});
    Step(1);
    EXPECT_EQ(Pixel(60, 30), kCheck21PartGreen);
}

// The system's angle turns its particles about the system's position,
// counter-clockwise on the screen. A particle emitted in global space while
// the system is turned is placed turned and then stays where it was emitted
// when the angle goes back; a local one turns back with the system.
TEST_F(Check21Part_Runner, TheAngleTurnsLocalParticlesAndGlobalOnesStayWhereEmitted)
{
    const double green = GreenSquare();
    const double ps = Call("part_system_create", {});
    Call("part_system_position", {Num(ps), Num(100), Num(100)});
    Call("part_particles_create", {Num(ps), Num(20), Num(0), Num(green), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(120, 100), kCheck21PartGreen);
    EXPECT_EQ(Pixel(100, 80), kCheck21PartRoom);
    Call("part_system_angle", {Num(ps), Num(90)});
    Step(1);
    EXPECT_EQ(Pixel(120, 100), kCheck21PartRoom);
    EXPECT_EQ(Pixel(100, 80), kCheck21PartGreen) << "20 right of the system turned to 20 above it";
    EXPECT_EQ(Pixel(100, 120), kCheck21PartRoom);

    const double global = Call("part_system_create", {});
    Call("part_system_position", {Num(global), Num(100), Num(100)});
    Call("part_system_angle", {Num(global), Num(90)});
    Call("part_system_global_space", {Num(global), Bool(true)});
    Step(1);  // the element's transform reaches the system when it is drawn
    const double e = Call("part_emitter_create", {Num(global)});
    Call("part_emitter_region", {Num(global), Num(e), Num(40), Num(40), Num(0), Num(0), Num(0), Num(0)});
    Call("part_emitter_burst", {Num(global), Num(e), Num(green), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(100, 60), kCheck21PartGreen) << "emitted turned: 40 above the system";
    EXPECT_EQ(Pixel(140, 100), kCheck21PartRoom);
    Call("part_system_angle", {Num(global), Num(0)});
    Call("part_system_angle", {Num(ps), Num(0)});
    Step(1);
    EXPECT_EQ(Pixel(100, 60), kCheck21PartGreen) << "a global particle stays where it was emitted";
    EXPECT_EQ(Pixel(140, 100), kCheck21PartRoom);
    EXPECT_EQ(Pixel(120, 100), kCheck21PartGreen) << "a local one turns back";
    EXPECT_EQ(Pixel(100, 80), kCheck21PartRoom);
}

}  // namespace
