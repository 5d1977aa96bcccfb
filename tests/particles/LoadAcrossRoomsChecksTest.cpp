// Particle systems through a game load that brings back another room than the
// one running: a room change for the particles. Played by the runner in an
// off-screen window and read back.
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

constexpr uint32_t kCheck23PrtLoadGreen = 0xFF00FF00u;
constexpr uint32_t kCheck23PrtLoadWhite = 0xFFFFFFFFu;
constexpr uint32_t kCheck23PrtLoadRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kCheck23PrtEffectStar = 6;

// Room 0 has an assets layer "Sky" (id 2, depth 100); room 1 has an unrelated
// assets layer "Ground" with the same id (depth -100), which a system of the
// room left must not land on.
struct Check23Prt_LoadRooms : particlerooms::ParticleRoomsTest {
    bool skyPersistent = false;

    Check23Prt_LoadRooms() { projectName = "ParticleLoads"; }
    void AdjustGame(PackGame& g) override
    {
        using particlerooms::AssetsLayer;
        particlerooms::SkyAndPlainRooms(g, AssetsLayer("Sky", 2, 100), {AssetsLayer("Ground", 2, -100)}).persistent =
            skyPersistent;
    }
    static void Load(const char* file, int32_t room)
    {
        Call("game_load", {Str(file)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    static int32_t Systems()
    {
        int32_t n = 0;
        for (int32_t id = 0; id < ParticleSystem_Count(); ++id) n += ParticleSystem_Exists(id);
        return n;
    }
    // Particle elements in the running room.
    static int32_t Elements()
    {
        int32_t n = 0;
        for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
            for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
                n += e->m_type == eLayerElementType_ParticleSystem;
        return n;
    }
    std::string Errors() const { return consoles.error.Text(); }
};

struct Check23Prt_LoadPersistentRoom : Check23Prt_LoadRooms {
    Check23Prt_LoadPersistentRoom() { skyPersistent = true; }
};

// A persistent system (a star field made by part_system_create) is drawn in
// the loaded room, and a system of the room left goes with that room instead
// of living on, or being put on the loaded room's layer of the same id.
TEST_F(Check23Prt_LoadRooms, ALoadOfAnotherRoomMovesPersistentSystemsAndEndsTheOthers)
{
    const double green = GreenSquare();
    const double kept = Call("part_system_create", {});
    Call("part_particles_create", {Num(kept), Num(30), Num(30), Num(green), Num(1)});
    GoTo(1);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    Call("game_save", {Str("rooms.sav")});
    Step(1);
    GoTo(0);
    const double roomOnly = Call("part_system_create_layer", {Str("Sky"), Bool(false)});
    Call("part_particles_create", {Num(roomOnly), Num(60), Num(30), Num(green), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck23PrtLoadGreen);

    Load("rooms.sav", 1);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen) << "the persistent system is drawn in the loaded room";
    EXPECT_GE(Call("part_system_get_layer", {Num(kept)}), 0);
    EXPECT_EQ(Pixel(60, 30), kCheck23PrtLoadRoom) << "not on the loaded room's layer of the same id";
    EXPECT_EQ(Call("part_system_exists", {Num(roomOnly)}), 0) << "a system of the room left goes with it";
    EXPECT_EQ(Systems(), 1);
    EXPECT_EQ(Elements(), 1);

    // The loaded room is left and entered as any other.
    GoTo(0);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Elements(), 1);
    EXPECT_EQ(Errors().find("part_"), std::string::npos) << Errors();
}

// The ready-made effects: the shared systems start the loaded room empty as
// at a room change, and a layer's effect system goes with its room, so an
// effect on the loaded room's layer of the same id gets a system of its own.
TEST_F(Check23Prt_LoadRooms, EffectsStartTheLoadedRoomEmptyAndLayerEffectsGoWithTheirRoom)
{
    GoTo(1);
    Call("game_save", {Str("effects.sav")});
    Step(1);
    GoTo(0);
    Call("effect_create_above", {Num(kCheck23PrtEffectStar), Num(120), Num(30), Num(1), Num(0xFFFFFF)});
    Call("effect_create_layer", {Str("Sky"), Num(kCheck23PrtEffectStar), Num(150), Num(30), Num(1), Num(0xFFFFFF)});
    Step(1);
    EXPECT_EQ(Pixel(120, 30), kCheck23PrtLoadWhite);
    EXPECT_EQ(Pixel(150, 30), kCheck23PrtLoadWhite);
    const int32_t before = Systems();
    EXPECT_EQ(before, 3) << "the two shared systems and Sky's";

    Load("effects.sav", 1);
    EXPECT_EQ(Pixel(120, 30), kCheck23PrtLoadRoom) << "the shared systems start the room empty";
    EXPECT_EQ(Pixel(150, 30), kCheck23PrtLoadRoom) << "Sky's effects went with their room";
    EXPECT_EQ(Systems(), 2);

    Call("effect_create_above", {Num(kCheck23PrtEffectStar), Num(120), Num(30), Num(1), Num(0xFFFFFF)});
    Call("effect_create_layer", {Str("Ground"), Num(kCheck23PrtEffectStar), Num(150), Num(30), Num(1), Num(0xFFFFFF)});
    Step(1);
    EXPECT_EQ(Pixel(120, 30), kCheck23PrtLoadWhite);
    EXPECT_EQ(Pixel(150, 30), kCheck23PrtLoadWhite);
    EXPECT_EQ(Systems(), 3) << "one effect system for Ground, none left over";
    EXPECT_EQ(Elements(), 3);
    EXPECT_EQ(Errors().find("part_"), std::string::npos) << Errors();
}

// A load gives element ids out again from the saved count: a script's system
// that takes the slot of a layer's effect system gone with its room, and an
// element of the same id, is not taken for that layer's effect system.
TEST_F(Check23Prt_LoadRooms, AScriptsSystemInAnEffectSystemsSlotKeepsItsOwnParticles)
{
    GoTo(1);
    Call("game_save", {Str("reuse.sav")});
    Step(1);
    GoTo(0);
    // Element ids used up after the save.
    for (int32_t k = 0; k < 8; ++k) Call("part_system_destroy", {Num(Call("part_system_create", {}))});
    Call("effect_create_layer", {Str("Sky"), Num(kCheck23PrtEffectStar), Num(150), Num(30), Num(1), Num(0xFFFFFF)});
    const double sky = Call("layer_get_id", {Str("Sky")});
    int32_t effects = -1;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id)
        if (ParticleSystem_Exists(id) && Call("part_system_get_layer", {Num(id)}) == sky) effects = id;
    ASSERT_GE(effects, 0);
    const int32_t element = ParticleSystem_Get(effects)->elementId;

    Load("reuse.sav", 1);
    const double script = Call("part_system_create", {});
    ASSERT_EQ(script, effects) << "the freed slot";
    // Moved until its element has the id the effect system's had.
    for (int32_t depth = 1; ParticleSystem_Get(effects)->elementId < element && depth < 100; ++depth) {
        Call("part_system_depth", {Num(script), Num(depth)});
        Step(1);
    }
    ASSERT_EQ(ParticleSystem_Get(effects)->elementId, element);
    Call("effect_create_layer", {Str("Ground"), Num(kCheck23PrtEffectStar), Num(150), Num(30), Num(1), Num(0xFFFFFF)});
    EXPECT_EQ(Call("part_particles_count", {Num(script)}), 0) << "the effect went into the script's system";
    EXPECT_EQ(Systems(), 4) << "the shared two, the script's and Ground's";
}

// Through a persistent room both ways: saved in it and loaded from the other
// room, and saved in the other room and loaded from it. Each system is drawn
// once, on one element, and a room left and entered again gains none.
TEST_F(Check23Prt_LoadPersistentRoom, SystemsCrossAPersistentRoomOnceEachWay)
{
    const double green = GreenSquare();
    const double kept = Call("part_system_create", {});
    const double skyKept = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    Call("part_particles_create", {Num(kept), Num(30), Num(30), Num(green), Num(1)});
    Call("part_particles_create", {Num(skyKept), Num(60), Num(30), Num(green), Num(1)});
    Step(1);
    Call("game_save", {Str("sky.sav")});
    Step(1);
    GoTo(1);
    Call("game_save", {Str("plain.sav")});
    Step(1);
    const double roomOnly = Call("part_system_create_layer", {Str("Ground"), Bool(false)});
    Call("part_particles_create", {Num(roomOnly), Num(90), Num(30), Num(green), Num(1)});

    Load("sky.sav", 0);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Pixel(90, 30), kCheck23PrtLoadRoom);
    const CLayer* sky = Room_FindLayerByName(g_RunRoom, "Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(Call("part_system_get_layer", {Num(skyKept)}), sky->m_id) << "back on its named layer";
    EXPECT_EQ(Systems(), 2);
    EXPECT_EQ(Elements(), 2);

    Load("plain.sav", 1);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Elements(), 2);
    GoTo(0);
    EXPECT_EQ(Pixel(30, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Pixel(60, 30), kCheck23PrtLoadGreen);
    EXPECT_EQ(Call("part_system_get_layer", {Num(skyKept)}), Room_FindLayerByName(g_RunRoom, "Sky")->m_id);
    EXPECT_EQ(Elements(), 2) << "the persistent room kept no element of its last visit";
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Elements(), 2);
    EXPECT_EQ(Systems(), 2);
    EXPECT_EQ(Errors().find("part_"), std::string::npos) << Errors();
}

}  // namespace
