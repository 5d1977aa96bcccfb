// The hit flash over a turned, mirrored and scaled obstacle, read back from
// the screen: the overlay covers exactly the pixels the sprite covers.
#include "GamePicture.h"
#include "GroundTest.h"

namespace {

class GroundCheckFlash : public GroundScene {
protected:
    GroundCheckFlash() { m_drawn = true; }
};

constexpr double kFlashX = 320;
constexpr double kFlashY = 180;
constexpr int32_t kFlashReach = 60;  // half the side of the square read
constexpr int32_t kFlashPitch = 3;   // every third pixel of it

// The pixels of the square around the obstacle, row by row.
std::vector<uint32_t> GroundFlash_Square(GameHarness& game)
{
    std::vector<uint32_t> out;
    for (int32_t dy = -kFlashReach; dy <= kFlashReach; dy += kFlashPitch)
        for (int32_t dx = -kFlashReach; dx <= kFlashReach; dx += kFlashPitch)
            out.push_back(GamePicture_Pixel(game, kFlashX + dx, kFlashY + dy));
    return out;
}

}  // namespace

TEST_F(GroundCheckFlash, OverlayCoversTheTurnedSpriteExactly)
{
    constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA, red in the low byte
    game.SetGlobal("pause", 1);             // it holds still; its Draw still runs
    const std::vector<uint32_t> empty = [&] {
        game.Step();
        return GroundFlash_Square(game);
    }();
    for (int32_t object : {obj_asteroid, obj_organism}) {
        SCOPED_TRACE(::testing::Message() << "object " << object);
        const int32_t id = Place(object, kFlashX, kFlashY);
        Set(id, "image_angle", 30);
        Set(id, "image_xscale", -1.5);
        Set(id, "image_yscale", 1.25);
        game.Step();
        const std::vector<uint32_t> plain = GroundFlash_Square(game);
        Set(id, "flash_color", 255);
        Set(id, "flash_alpha", 1);
        game.Step();
        const std::vector<uint32_t> flashed = GroundFlash_Square(game);
        int32_t covered = 0;
        int32_t outside = 0;  // overlay where the sprite is not
        int32_t missed = 0;   // sprite pixels the overlay left
        for (size_t i = 0; i < plain.size(); ++i) {
            const bool sprite = plain[i] != empty[i];
            if (sprite) ++covered;
            if (!sprite && flashed[i] != empty[i]) ++outside;
            if (sprite && (plain[i] >> 24) == 0xFFu && flashed[i] != kRed) ++missed;
        }
        EXPECT_GT(covered, 50);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(missed, 0);
        Remove(id);
    }
}
