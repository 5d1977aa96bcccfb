// Every stage played from the title with random keys: moves, the main gun,
// bombs, the second shot's F2, the developer keys F3 and F4 and a pause now
// and then, with an invincible ship (F1 once in control), and a coin and
// start pressed every so often for the continue and the title after the
// credits. No script error on the way, whatever the ship meets: the second
// shots, the blast, the capsules and coins, carriers, stage ends and the
// rooms after them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "GameHarness.h"

namespace {

constexpr int32_t kRandomPlayVkCoin = 53;   // "5"
constexpr int32_t kRandomPlayVkStart = 49;  // "1"
constexpr int32_t kRandomPlayVkF1 = 112;
constexpr int32_t kRandomPlayVkFire = 90;   // "Z"
constexpr int32_t kRandomPlayVkBomb = 88;   // "X"
constexpr int32_t kRandomPlayVkPause = 80;  // "P"
constexpr int32_t kRandomPlayVkF2 = 113;
constexpr int32_t kRandomPlayVkF3 = 114;
constexpr int32_t kRandomPlayVkF4 = 115;

constexpr int32_t kRandomPlayLevelFrame = 10;  // on the title, before the start
constexpr int32_t kRandomPlayControlFrame = 560;
constexpr int32_t kRandomPlayKeysFrom = 600;
constexpr int32_t kRandomPlayKeyEvery = 5;
constexpr int32_t kRandomPlayCoinEvery = 997;
constexpr int32_t kRandomPlayFrames = 15000;

// The key toggled next: mostly moves and fire; bombs, F2, F3, F4 and the
// pause seldom, so that stretches of play run between them.
int32_t RandomPlay_Key(std::mt19937& rng)
{
    constexpr int32_t common[] = {37, 38, 39, 40, kRandomPlayVkFire};
    constexpr int32_t rare[] = {kRandomPlayVkBomb, kRandomPlayVkF2, kRandomPlayVkF3, kRandomPlayVkF4,
                                kRandomPlayVkPause};
    if (rng() % 16 == 0) return rare[rng() % std::size(rare)];
    return common[rng() % std::size(common)];
}

void RandomPlay_Tap(GameHarness& game, int32_t frame, int32_t at, int32_t key)
{
    if (frame == at) game.KeyDown(key);
    if (frame == at + 1) game.KeyUp(key);
}

class GameCheck22_RandomPlay : public testing::TestWithParam<int32_t> {};

TEST_P(GameCheck22_RandomPlay, NoScriptErrorThroughTheStage)
{
    const int32_t level = GetParam();
    std::mt19937 rng(static_cast<uint32_t>(level));
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    bool down[256] = {};
    for (int32_t frame = 0; frame < kRandomPlayFrames; ++frame) {
        if (frame == kRandomPlayLevelFrame) game.SetGlobal("level", level);
        RandomPlay_Tap(game, frame, 15, kRandomPlayVkCoin);
        RandomPlay_Tap(game, frame, 20, kRandomPlayVkStart);
        RandomPlay_Tap(game, frame, kRandomPlayControlFrame, kRandomPlayVkF1);
        RandomPlay_Tap(game, frame % kRandomPlayCoinEvery, 0, kRandomPlayVkCoin);
        RandomPlay_Tap(game, frame % kRandomPlayCoinEvery, 5, kRandomPlayVkStart);
        if (frame >= kRandomPlayKeysFrom && frame % kRandomPlayKeyEvery == 0) {
            const int32_t key = RandomPlay_Key(rng);
            if (down[key]) game.KeyUp(key);
            else game.KeyDown(key);
            down[key] = !down[key];
        }
        ASSERT_TRUE(game.Step()) << "frame " << frame;
        ASSERT_EQ(game.ErrorLines(), "") << "frame " << frame << " in " << game.RoomName();
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, GameCheck22_RandomPlay, testing::Range(1, 8));

}  // namespace
