// A persistent room's own particle element through a game load made in that
// room: played by the runner in an off-screen window and read back.
#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kCheck23PrtRed = 0xFF0000FFu;
constexpr uint32_t kCheck23PrtRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kCheck23PrtElementX = 200, kCheck23PrtElementY = 100;

// Room 0 is persistent with an assets layer "Sky" holding a particle element
// of asset 0, a stream of red squares; room 1 has no layers of its own.
struct Check23Prt_PersistentElement : particlerooms::ParticleRoomsTest {
    Check23Prt_PersistentElement() { projectName = "ParticleRoomElement"; }
    void AdjustGame(PackGame& g) override
    {
        PackLayer layer = particlerooms::AssetsLayer("Sky", 2, 100);
        particlerooms::AddRedStream(g, layer, kCheck23PrtElementX, kCheck23PrtElementY);
        particlerooms::SkyAndPlainRooms(g, layer).persistent = true;
    }
};

// The element's system goes back onto the room's layer after a load made in
// the room; the element it gets there must still name the room's asset, or
// the persistent room comes back without its particles once left.
TEST_F(Check23Prt_PersistentElement, TheRoomsOwnParticlesComeBackAfterALoadAndARoomChange)
{
    Step(2);
    EXPECT_EQ(Pixel(kCheck23PrtElementX, kCheck23PrtElementY), kCheck23PrtRed);
    Call("game_save", {Str("element.sav")});
    Step(1);
    Call("game_load", {Str("element.sav")});
    Step(2);
    EXPECT_EQ(Pixel(kCheck23PrtElementX, kCheck23PrtElementY), kCheck23PrtRed);
    GoTo(1);
    EXPECT_EQ(Pixel(kCheck23PrtElementX, kCheck23PrtElementY), kCheck23PrtRoom);
    GoTo(0);
    EXPECT_EQ(Pixel(kCheck23PrtElementX, kCheck23PrtElementY), kCheck23PrtRed) << "the persistent room's own particles";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

}  // namespace
