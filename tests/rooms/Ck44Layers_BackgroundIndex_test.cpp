// layer_background_index reduces the index by the frame count of the sprite
// the background shows when the index is stored: an index argument whose
// conversion runs game code that gives the background another sprite is
// reduced by that sprite's frames, not by those of the sprite it had before.
#include "LayerGame.h"
#include "VRoom7_Converting.h"

using namespace layertest;
using testval::Num;

namespace Ck44Layers {

// Sprite 1 has 3 frames and sprite 2 has 10; no other sprite exists.
bool Ck44LayersSpriteExists(int32_t sprite) { return sprite == 1 || sprite == 2; }
int32_t Ck44LayersFrames(int32_t sprite) { return sprite == 1 ? 3 : sprite == 2 ? 10 : 0; }

struct Ck44LayersBackgroundIndex : LayerGame {
    bool (*savedExists)(int32_t) = nullptr;
    int32_t (*savedFrames)(int32_t) = nullptr;
    void SetUp() override
    {
        LayerGame::SetUp();
        savedExists = g_pSpriteExists;
        savedFrames = g_pSpriteFrameCount;
        g_pSpriteExists = Ck44LayersSpriteExists;
        g_pSpriteFrameCount = Ck44LayersFrames;
    }
    void TearDown() override
    {
        g_pSpriteExists = savedExists;
        g_pSpriteFrameCount = savedFrames;
        LayerGame::TearDown();
    }
};

TEST_F(Ck44LayersBackgroundIndex, TheIndexIsReducedByTheSpriteShownWhenItIsStored)
{
    const int32_t layer = int32_t(Real("layer_create", {Num(10), testval::Str("Back")}));
    const struct {
        int32_t before, after;  // the sprite before and after the conversion
        double index, stored;
    } cases[] = {
        {1, 2, 7, 7},    // 10 frames now: 7 stays
        {2, 1, 7, 1},    // 3 frames now: 7 mod 3
        {1, 2, -4, -4},  // the sign stays
        {1, 1, 7, 1},    // unchanged sprite
        {1, 5, 7, 0},    // no such sprite: no frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << ", index " << c.index);
        const int32_t back = int32_t(Real("layer_background_create", {Num(layer), Num(c.before)}));
        ASSERT_GE(back, 0);
        std::vector<RValue> args;
        args.push_back(Num(back));
        args.push_back(vroom7::Converting(
            [&, after = c.after] { Call("layer_background_sprite", {Num(back), Num(after)}); }, c.index));
        Call("layer_background_index", args);
        EXPECT_EQ(Real("layer_background_get_sprite", {Num(back)}), c.after);
        EXPECT_EQ(Real("layer_background_get_index", {Num(back)}), c.stored);
        Call("layer_background_destroy", {Num(back)});
    }
}

}  // namespace Ck44Layers
