// The ship flown with the arrows to every edge and corner of its field, in a
// climbing stage and in a fixed-camera one, at the normal speed and at the
// speed item's: each first step moves max_speed on each held axis (a
// diagonal on both, unnormalised), and a long hold ends on the fixed x limits
// 200 and 440 and 20 below the view's top or 16 above its bottom, the shadow
// 10 pixels right of and below the ship.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace Ck38Ship {

using namespace stage_play;

// The ship's place on the screen: y against the view top of its own Step.
constexpr double kCk38ShipPlace = 1e-3;
constexpr double kCk38ShipSpeeds[2] = {1.7, 2.7};

struct Ck38ShipHeading {
    const char* name;
    int32_t dx;  // -1 left, 1 right
    int32_t dy;  // -1 up, 1 down
};

constexpr Ck38ShipHeading kCk38ShipHeadings[] = {
    {"right", 1, 0},     {"left", -1, 0},     {"up", 0, -1},        {"down", 0, 1},
    {"up-right", 1, -1}, {"up-left", -1, -1}, {"down-right", 1, 1}, {"down-left", -1, 1},
};

struct Ck38ShipStage {
    int32_t level;
    int32_t room;
    double scroll;  // the view's climb a step while the ship has control
};

class Ck38ShipBounds : public StagePlayTest, public ::testing::WithParamInterface<Ck38ShipStage> {
protected:
    double Top() { return game.GlobalReal("y_camera_begin"); }
    void Hold(const Ck38ShipHeading& h, bool down)
    {
        const int32_t keys[2] = {h.dx > 0 ? kVkRight : kVkLeft, h.dy > 0 ? kVkDown : kVkUp};
        const bool used[2] = {h.dx != 0, h.dy != 0};
        for (int32_t k = 0; k < 2; ++k)
            if (used[k]) down ? game.KeyDown(keys[k]) : game.KeyUp(keys[k]);
    }
};

TEST_P(Ck38ShipBounds, EveryEdgeAndCornerAtBothSpeeds)
{
    const Ck38ShipStage stage = GetParam();
    StartStage(stage.level, stage.room);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("lives", 9);
    // Past the blinking entry, with the view climbing again where it climbs.
    game.Step(320);
    const int32_t ship = Ship();
    ASSERT_NE(ship, kNoone);
    ASSERT_NEAR(game.GlobalReal("view_speed"), stage.scroll, 1e-9);
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    for (double speed : kCk38ShipSpeeds) {
        game.SetGlobal("max_speed", speed);
        for (const Ck38ShipHeading& h : kCk38ShipHeadings) {
            SCOPED_TRACE(std::string(h.name) + " at " + std::to_string(speed));
            Set(ship, "x", 320);
            Set(ship, "y", Top() + 180);
            game.Step();
            const double x0 = Get(ship, "x");
            const double y0 = Get(ship, "y") - Top();
            Hold(h, true);
            game.Step();
            EXPECT_NEAR(Get(ship, "x") - x0, h.dx * speed, kCk38ShipPlace);
            EXPECT_NEAR(Get(ship, "y") - Top() - y0, h.dy * speed, kCk38ShipPlace);
            game.Step(300);
            Hold(h, false);
            ASSERT_EQ(Ship(), ship);
            const double x = Get(ship, "x");
            const double y = Get(ship, "y") - Top();
            EXPECT_NEAR(x, h.dx > 0 ? 440 : (h.dx < 0 ? 200 : 320), kCk38ShipPlace);
            EXPECT_NEAR(y, h.dy > 0 ? 344 : (h.dy < 0 ? 20 : 180), kCk38ShipPlace);
            EXPECT_NEAR(Get(shadow, "x"), Get(ship, "x") + 10, kCk38ShipPlace);
            EXPECT_NEAR(Get(shadow, "y"), Get(ship, "y") + 10, kCk38ShipPlace);
        }
    }
    game.Stop();
}

INSTANTIATE_TEST_SUITE_P(Stages, Ck38ShipBounds,
                         ::testing::Values(Ck38ShipStage{1, room_level_1, 0.4}, Ck38ShipStage{3, room_level_3, 0}),
                         [](const ::testing::TestParamInfo<Ck38ShipStage>& info) {
                             return "Stage" + std::to_string(info.param.level);
                         });

}  // namespace Ck38Ship
