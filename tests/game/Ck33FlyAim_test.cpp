// What each shooting flyer fires at a ship in play, seen in the step its
// shots appear: the shot object, how many, their headings (aimed at the
// ship, fixed fans, fans about the aim), speeds and depth.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Flyers2Test.h"

namespace {

using testval::Num;

// Runs a table of shooters one after another through the same scene, each against a ship at one
// known point. For each row it makes the ship and the enemy, steps until shots of the expected
// object first appear, and checks that volley's count, speed, depth and headings in that same
// step. The row's heading kind picks the reference: the line from the shot to the ship, the line
// from the enemy to the ship, or a list of fixed angles. Everything made for a row is removed at
// its end, because leftovers would be counted in the next one.
enum class Ck33FlyHeading { Aimed, Fixed, AboutAim, FacingShip };

struct Ck33FlyShooter {
    const char* label;
    int32_t object;
    double x, y;
    bool killed;    // shot down before the first step: its death fires
    int32_t limit;  // steps to wait for the first shots
    int32_t shot;
    // Exact size of the first volley. It may exceed the number of angles: the flames row expects 8
    // shots on 4 headings.
    int32_t count;
    Ck33FlyHeading heading;
    std::vector<double> angles;  // Fixed: the headings; AboutAim: offsets from the aim
    // Both ends are inclusive; equal values demand that one speed.
    double low, high;            // speed
    // 0 leaves the depth unchecked.
    double depth;
};

// Expected aims are computed from these constants, not from the ship instance, so they hold only
// while the ship stays at this point.
constexpr double kCk33FlyShipX = 330;
constexpr double kCk33FlyShipY = 330;

// Heading in degrees, counterclockwise from the right, with negatives lifted by 360. From (300,
// 100) to (330, 330) atan2 gives about -82.6, so the result is about 277.4.
double Ck33Fly_Direction(double x1, double y1, double x2, double y2)
{
    // Room y grows downward, hence the negated difference.
    double d = std::atan2(-(y2 - y1), x2 - x1) * 180 / M_PI;
    return d < 0 ? d + 360 : d;
}

// Smallest turn between two headings, 0 to 180, across the wrap: 359 and 1 differ by 358, which
// becomes 2. Sums past 360, such as an aim plus its offset, need no reduction first.
double Ck33Fly_AngleGap(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360);
    return d > 180 ? 360 - d : d;
}

using Ck33FlyAim = Flyers2Scene;

const Ck33FlyShooter kCk33FlyShooters[] = {
    {"6 fans down",
     obj_enemy_6,
     300,
     90,
     false,
     400,
     obj_bomb_2,
     3,
     Ck33FlyHeading::Fixed,
     {230, 275, 320},
     2.5,
     2.5,
     -10},
    {"3 aims", obj_enemy_3, 250, 50, false, 3, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2, 3, -10},
    {"15 aims", obj_enemy_15, 250, 50, false, 3, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2, 3, -10},
    {"10 aims", obj_enemy_10, 200, 60, false, 80, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2.5, 3.5, -10},
    {"1 aims", obj_enemy_1, 300, 40, false, 80, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2, 3.5, -10},
    {"11 aims", obj_enemy_11, 300, 40, false, 80, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2.5, 3.5, -10},
    {"10b aims", obj_enemy_10b, 300, 20, false, 80, obj_bomb_1, 1, Ck33FlyHeading::Aimed, {}, 2.5, 3.5, -10},
    {"7 aims once it holds", obj_enemy_7, 200, 100, false, 700, obj_bomb_9, 1, Ck33FlyHeading::Aimed, {}, 2, 3, -10},
    {"18 fires towards the middle",
     obj_enemy_18,
     250,
     50,
     false,
     3,
     obj_bomb_3,
     1,
     Ck33FlyHeading::Fixed,
     {0},
     4,
     4,
     -10},
    {"21 fans from the aim",
     obj_enemy_21,
     250,
     128,
     false,
     3,
     obj_bomb_1,
     3,
     Ck33FlyHeading::AboutAim,
     {0, 15, 30},
     3.5,
     3.5,
     -10},
    {"24 faces the ship",
     obj_enemy_24,
     300,
     100,
     false,
     80,
     obj_bomb_3,
     2,
     Ck33FlyHeading::FacingShip,
     {},
     2.5,
     2.5,
     -10},
    {"2 drops straight down", obj_enemy_2, 300, 100, false, 40, obj_bomb_3, 1, Ck33FlyHeading::Fixed, {270}, 3, 3, 0},
    {"4 fans down",
     obj_enemy_4,
     300,
     100,
     false,
     80,
     obj_bomb_1,
     3,
     Ck33FlyHeading::Fixed,
     {230, 275, 320},
     2.5,
     2.5,
     -10},
    {"19 fans down",
     obj_enemy_19,
     300,
     100,
     false,
     300,
     obj_bomb_6,
     4,
     Ck33FlyHeading::Fixed,
     {230, 260, 290, 320},
     3.5,
     3.5,
     -20},
    {"12 fans down",
     obj_enemy_12,
     300,
     90,
     false,
     400,
     obj_bomb_2,
     3,
     Ck33FlyHeading::Fixed,
     {230, 275, 320},
     2.5,
     2.5,
     -10},
    {"17 fans down",
     obj_enemy_17,
     300,
     90,
     false,
     400,
     obj_bomb_2,
     4,
     Ck33FlyHeading::Fixed,
     {230, 255, 280, 305},
     3.5,
     3.5,
     -20},
    {"20 parts with an aimed shot",
     obj_enemy_20,
     300,
     100,
     true,
     2,
     obj_bomb_2,
     1,
     Ck33FlyHeading::Aimed,
     {},
     2.5,
     2.5,
     -10},
    {"25 parts with an aimed shot",
     obj_enemy_25,
     250,
     100,
     true,
     2,
     obj_bomb_2,
     1,
     Ck33FlyHeading::Aimed,
     {},
     2.5,
     2.5,
     -10},
    {"25's flames fan almost straight down",
     obj_enemy_25,
     250,
     100,
     false,
     400,
     obj_bomb_1,
     8,
     Ck33FlyHeading::Fixed,
     {260, 264, 268, 272},
     3,
     3,
     -10},
};

TEST_F(Ck33FlyAim, EachShooterFiresItsShotsAtTheShipOrItsFan)
{
    for (const Ck33FlyShooter& k : kCk33FlyShooters) {
        SCOPED_TRACE(k.label);
        // Set before the enemy is made, so it already applies at its creation.
        game.SetGlobal("player_rank", 11);
        const int32_t ship = StillShip(kCk33FlyShipX, kCk33FlyShipY);
        const int32_t enemy = CreateOn("enemies", k.object, k.x, k.y);
        if (k.killed) Set(enemy, "is_alive", 0);
        std::vector<int32_t> shots;
        // Stops at the first step with a matching shot, so later volleys never mix into the count.
        for (int32_t n = 0; n < k.limit && shots.empty(); ++n) {
            game.Step();
            // Shots of another object neither end the wait nor count.
            for (int32_t id : game.Instances("obj_enemy_shot_parent"))
                if (Get(id, "object_index") == k.shot) shots.push_back(id);
        }
        // A wait that runs out fails here too, with 0 shots. Being an assertion, it ends the whole
        // test, so later rows don't run.
        ASSERT_EQ(static_cast<int32_t>(shots.size()), k.count);
        // The enemy may be gone by now; the 0 is then a mere filler, as Aimed rows measure from
        // the shot instead.
        const double ex = Exists(enemy) ? Get(enemy, "x") : 0;
        const double ey = Exists(enemy) ? Get(enemy, "y") : 0;
        std::multiset<double> want(k.angles.begin(), k.angles.end());
        // Negative means not computed yet, which no real heading can be.
        double aim = -1;
        for (int32_t shot : shots) {
            const double dir = Get(shot, "direction");
            const double sx = Get(shot, "x"), sy = Get(shot, "y");
            EXPECT_GE(Get(shot, "cur_speed"), k.low - 1e-9);
            EXPECT_LE(Get(shot, "cur_speed"), k.high + 1e-9);
            if (k.depth != 0) {
                EXPECT_EQ(Get(shot, "depth"), k.depth);
            }
            switch (k.heading) {
            case Ck33FlyHeading::Aimed:
                // Flying straight at the ship, the shot stays on its line.
                EXPECT_LT(Ck33Fly_AngleGap(dir, Ck33Fly_Direction(sx, sy, kCk33FlyShipX, kCk33FlyShipY)), 0.2);
                break;
            // Measured from the enemy, so shots starting beside its centre are expected to fly
            // parallel, not to converge on the ship.
            case Ck33FlyHeading::FacingShip:
                EXPECT_LT(Ck33Fly_AngleGap(dir, Ck33Fly_Direction(ex, ey, kCk33FlyShipX, kCk33FlyShipY)), 1e-3);
                EXPECT_NEAR(Get(shot, "image_angle"), dir, 1e-6);
                break;
            case Ck33FlyHeading::Fixed: {
                auto at =
                    std::find_if(want.begin(), want.end(), [dir](double a) { return Ck33Fly_AngleGap(a, dir) < 1e-6; });
                EXPECT_NE(at, want.end()) << "heading " << dir;
                // With one shot per angle, each angle is used up and a repeated heading fails.
                // With more shots than angles the list stays whole, and only membership is
                // checked.
                if (at != want.end() && k.count == static_cast<int32_t>(k.angles.size())) want.erase(at);
                break;
            }
            case Ck33FlyHeading::AboutAim: {
                // Computed once per volley. An enemy at (250, 128) has an aim of about 291.6, so
                // offsets 0, 15 and 30 expect 291.6, 306.6 and 321.6.
                if (aim < 0) aim = Ck33Fly_Direction(ex, ey, kCk33FlyShipX, kCk33FlyShipY);
                auto at = std::find_if(want.begin(), want.end(),
                                       [dir, aim](double a) { return Ck33Fly_AngleGap(aim + a, dir) < 1e-3; });
                EXPECT_NE(at, want.end()) << "heading " << dir << " aim " << aim;
                if (at != want.end()) want.erase(at);
                break;
            }
            }
        }
        game.SetGlobal("player_rank", 0);
        Remove(ship);
        if (Exists(enemy)) Remove(enemy);
        // Many rows wait for the same shot object, so a survivor would end the next row's wait at
        // its first step.
        for (const char* object : {"obj_enemy_shot_parent", "obj_enemy_25_fire", "obj_explosion_big", "obj_bullet_coin",
                                   "obj_player_shield"})
            RemoveAll(object);
    }
}

}  // namespace
