// Ready-made effects, particle drawing and layer placement as a game played
// by the runner in an off-screen window shows them, read back pixel by pixel.
#include <cstring>
#include <string>

#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "particles/Particle_Main.h"

namespace Ck41PartFx {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kCk41PartFxGreen = 0xFF00FF00u;
constexpr uint32_t kCk41PartFxRed = 0xFF0000FFu;
constexpr int32_t kCk41PartFxStar = 6;

// Room 0 "room_sky" has an assets layer "Sky" (id 2, depth 100); room 1
// "room_plain" has an assets layer "Over" of the same id at depth -100.
struct Ck41PartFxRooms : particlerooms::ParticleRoomsTest {
    Ck41PartFxRooms() { projectName = "Ck41PartFx"; }
    void AdjustGame(PackGame& g) override
    {
        particlerooms::SkyAndPlainRooms(g, particlerooms::AssetsLayer("Sky", 2, 100),
                                        {particlerooms::AssetsLayer("Over", 2, -100)});
    }
    // A green square of a system at depth 50: between Sky and the depth-0 layer.
    static void SquareAtDepth50(int32_t x, int32_t y)
    {
        const double ps = Call("part_system_create", {});
        Call("part_system_depth", {Num(ps), Num(50)});
        Call("part_particles_create", {Num(ps), Num(x), Num(y), Num(GreenSquare()), Num(1)});
    }
};

// An effect on a layer of another room, named while that room is the layer
// target, does not become the effect system of the running room's layer that
// has the same id: an effect on Sky afterwards is drawn on Sky, under the
// square at depth 50, not on the layer the other room's effect system was
// put on.
TEST_F(Ck41PartFxRooms, ALayerOfAnotherRoomWithTheSameIdKeepsItsOwnEffectSystem)
{
    Step(1);
    SquareAtDepth50(60, 60);
    Call("layer_set_target_room", {Num(1)});
    Call("effect_create_layer", {Str("Over"), Num(kCk41PartFxStar), Num(200), Num(60), Num(2), Num(0x0000FF)});
    Call("layer_reset_target_room", {});
    Call("effect_create_layer", {Str("Sky"), Num(kCk41PartFxStar), Num(60), Num(60), Num(2), Num(0x0000FF)});
    Step(1);
    EXPECT_EQ(Pixel(60, 60), kCk41PartFxGreen) << "the Sky star is under the square";
    EXPECT_EQ(Pixel(70, 60), kCk41PartFxRed) << "the Sky star beside the square";
    EXPECT_EQ(Pixel(200, 60), kCk41PartFxRed) << "the other room's effect is shown in this room";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// A system on a scrolled layer is drawn at its place plus the layer's offset;
// after a game load puts it back on that layer it is drawn there still, not
// moved on by the offset a second time.
TEST_F(Ck41PartFxRooms, ASystemOnAScrolledLayerStaysInPlaceThroughAGameLoad)
{
    Step(1);
    const double sky = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    Call("part_particles_create", {Num(sky), Num(60), Num(30), Num(GreenSquare()), Num(1)});
    Call("layer_x", {Str("Sky"), Num(40)});
    Step(2);
    ASSERT_EQ(Pixel(100, 30), kCk41PartFxGreen);
    Call("game_save", {Str("scrolled.sav")});
    Step(2);
    Call("game_load", {Str("scrolled.sav")});
    Step(2);
    EXPECT_EQ(Pixel(100, 30), kCk41PartFxGreen) << "at its place plus the offset";
    EXPECT_NE(Pixel(140, 30), kCk41PartFxGreen) << "moved by the offset twice";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

}  // namespace Ck41PartFx
