// The particle element a persistent room's data places on a layer, through a
// game save made in another room and loaded: played by the runner in an
// off-screen window and read back.
#include "../particles/ParticleRoomsGame.h"
#include "core/Array.h"

namespace Ck42RoomSave {

using testval::Str;

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kElementX = 200, kElementY = 100;

// Room 0 is persistent with an assets layer "Sky" holding a particle element
// of asset 0, a stream of red squares; room 1 has no layers of its own.
struct Ck42RoomSave_PlacedParticles : particlerooms::ParticleRoomsTest {
    Ck42RoomSave_PlacedParticles() { projectName = "Ck42PlacedParticles"; }
    void AdjustGame(PackGame& g) override
    {
        PackLayer layer = particlerooms::AssetsLayer("Sky", 2, 100);
        particlerooms::AddRedStream(g, layer, kElementX, kElementY);
        particlerooms::SkyAndPlainRooms(g, layer).persistent = true;
    }
    // The elements on "Sky", and the particle systems that exist.
    static double SkyElements()
    {
        RValue r = CallBuiltin("layer_get_all_elements", {Str("Sky")});
        const double n = (r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray ? r.pRefArray->length : -1;
        RValue_Release(&r);
        return n;
    }
    static int32_t Systems()
    {
        int32_t n = 0;
        for (int32_t id = 0; id < 64; ++id) n += Call("part_system_exists", {testval::Num(id)}) != 0;
        return n;
    }
};

// Saved in room 1 and loaded there, or from room 0 itself (which the load
// leaves for room 1).
TEST_F(Ck42RoomSave_PlacedParticles, APersistentRoomLeftKeepsItsParticlesThroughASaveMadeElsewhere)
{
    for (const bool loadInRoom0 : {false, true}) {
        SCOPED_TRACE(loadInRoom0 ? "loaded in room 0" : "loaded in room 1");
        Step(2);
        ASSERT_EQ(Pixel(kElementX, kElementY), kRed);
        GoTo(1);
        Call("game_save", {Str("away.sav")});
        Step(1);
        if (loadInRoom0) GoTo(0);
        Call("game_load", {Str("away.sav")});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, 1);
        EXPECT_EQ(Pixel(kElementX, kElementY), kRoom);
        GoTo(0);
        EXPECT_EQ(Pixel(kElementX, kElementY), kRed) << "the persistent room's own particles";
        EXPECT_EQ(SkyElements(), 1);
        EXPECT_EQ(Systems(), 1);
    }
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// Saved in room 0 and loaded from room 1: the loaded room runs with its own
// system, and keeps it over later visits.
TEST_F(Ck42RoomSave_PlacedParticles, ALoadFromAnotherRoomBringsTheSavedRoomsParticlesBack)
{
    Step(2);
    ASSERT_EQ(Pixel(kElementX, kElementY), kRed);
    Call("game_save", {Str("here.sav")});
    Step(1);
    GoTo(1);
    Call("game_load", {Str("here.sav")});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Pixel(kElementX, kElementY), kRed) << "the loaded room's own particles";
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Pixel(kElementX, kElementY), kRed) << "and again after the room is left";
    EXPECT_EQ(SkyElements(), 1);
    EXPECT_EQ(Systems(), 1);
}

// A load made in the room itself keeps the room's system: the element the
// load puts back takes it, and no second one is made beside it.
TEST_F(Ck42RoomSave_PlacedParticles, ALoadInTheRoomKeepsOneSystemForTheRoomsElement)
{
    Step(2);
    Call("game_save", {Str("same.sav")});
    Step(1);
    Call("game_load", {Str("same.sav")});
    Step(2);
    EXPECT_EQ(Pixel(kElementX, kElementY), kRed);
    EXPECT_EQ(SkyElements(), 1);
    EXPECT_EQ(Systems(), 1);
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Pixel(kElementX, kElementY), kRed);
    EXPECT_EQ(SkyElements(), 1);
    EXPECT_EQ(Systems(), 1);
}

}  // namespace Ck42RoomSave
