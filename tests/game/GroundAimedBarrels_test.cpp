// What the player sees of the aiming ground guns, read back from the screen:
// the twin-barrelled cannon and the tank's turret turn their drawn barrels
// towards the ship.
#include <array>

#include "GamePicture.h"
#include "GroundTest.h"

namespace {

class GameCheck26Ground_AimedBarrels : public GroundScene {
protected:
    GameCheck26Ground_AimedBarrels() { m_drawn = true; }
};

constexpr double kAimLookGunX = 320;
constexpr double kAimLookGunY = 180;
constexpr double kAimLookShipReach = 120;
constexpr int32_t kAimLookNear = 12;  // the stretch read, from the origin: past the round body
constexpr int32_t kAimLookFar = 14;
constexpr int32_t kAimLookHalf = 1;  // half its width across

// The pixels of the strip from the gun's origin along `direction` (0 right, 90 up).
std::vector<uint32_t> GroundAim_Strip(GameHarness& game, int32_t direction)
{
    const double rad = direction * M_PI / 180;
    const double ax = std::cos(rad), ay = -std::sin(rad);
    std::vector<uint32_t> out;
    for (int32_t along = kAimLookNear; along <= kAimLookFar; ++along)
        for (int32_t across = -kAimLookHalf; across <= kAimLookHalf; ++across)
            out.push_back(GamePicture_Pixel(game, kAimLookGunX + ax * along - ay * across,
                                            kAimLookGunY + ay * along + ax * across));
    return out;
}

int32_t GroundAim_Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

// With the ship to the right, above, to the left and below, the barrels are
// drawn in that direction and in none of the other three.
TEST_F(GameCheck26Ground_AimedBarrels, BarrelsPointAtTheShip)
{
    game.Step();
    std::array<std::vector<uint32_t>, 4> empty;
    for (int32_t d = 0; d < 4; ++d) empty[static_cast<size_t>(d)] = GroundAim_Strip(game, d * 90);
    const int32_t ship = StillShip(kAimLookGunX + kAimLookShipReach, kAimLookGunY);
    for (int32_t object : {obj_cannon_1, obj_tank_gun}) {
        const int32_t gun =
            Place(object, kAimLookGunX, kAimLookGunY, object == obj_tank_gun ? "enemiesover" : "enemies");
        for (int32_t aim = 0; aim < 360; aim += 90) {
            SCOPED_TRACE(::testing::Message() << "object " << object << " aim " << aim);
            const double rad = aim * M_PI / 180;
            Set(ship, "x", kAimLookGunX + std::round(std::cos(rad) * kAimLookShipReach));
            Set(ship, "y", kAimLookGunY - std::round(std::sin(rad) * kAimLookShipReach));
            game.Step(2);
            ASSERT_NEAR(Get(gun, "angle"), aim, 1e-9);
            // One paused frame without the shots: the gun keeps its frame.
            RemoveAll(obj_bomb_2);
            game.SetGlobal("pause", 1);
            game.Step();
            game.SetGlobal("pause", 0);
            for (int32_t d = 0; d < 4; ++d) {
                const int32_t drawn = GroundAim_Changed(GroundAim_Strip(game, d * 90), empty[static_cast<size_t>(d)]);
                if (d * 90 == aim) {
                    EXPECT_GE(drawn, 6) << "no barrel towards " << d * 90;
                } else {
                    EXPECT_EQ(drawn, 0) << "a barrel towards " << d * 90;
                }
            }
        }
        Remove(gun);
    }
}
