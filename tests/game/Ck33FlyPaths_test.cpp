// Flying enemies' paths step by step under a scrolling camera, each kind
// against a plain model of its numbers.
#include <cmath>
#include <functional>

#include "Flyers2Test.h"

namespace {

// Flies one enemy of each kind through the engine next to a small hand-written model and compares
// the two after every step. The test moves the view up first, then advances the model, then the
// engine, so both work from the same edges. While the model stays in, the enemy must exist at the
// model's point; once the model sets out, the enemy must be gone after that same step. The model
// then continues from the engine's position but keeps its own phase and counters.
constexpr double kCk33FlyScroll = 0.4;

struct Ck33FlyState {
    double x, y;
    // Edges of the view in room coordinates: top, bottom, left, right. The test rewrites the first
    // two before each model step; the sides stay at 185 and 455.
    double yb, ye, xb, xe;
    double a = 0, b = 0, c = 0, d = 0;  // the kind's own counters
    int32_t m = 0;                      // its phase
    bool out = false;
};

using Ck33FlyModel = std::function<void(Ck33FlyState&)>;

struct Ck33FlyKind {
    const char* label;
    int32_t object;
    // x is a room column, but y is an offset below the view's top edge, which the test adds on
    // creation.
    double x, y;
    // An upper limit: a model that sets out ends its run sooner. Kind 18 has no exit, so it must
    // still exist after all 200 steps, 130 below the view.
    int32_t steps;
    Ck33FlyModel step;
};

const Ck33FlyKind kCk33FlyKinds[] = {
    {"1 sways left and sinks", obj_enemy_1, 300, 40, 400,
     [](Ck33FlyState& s) {
         s.x -= std::sin(s.a * 0.04) * 1.4;
         s.y += 0.5;
         s.a += 0.6;
         // Sinking 0.5 while the view rises 0.4 gains 0.9 a step on the bottom edge, so from 40 it
         // passes 368 on the 365th step, inside the limit of 400.
         if (s.y > s.ye + 8) s.out = true;
     }},
    {"11 sways left and sinks", obj_enemy_11, 300, 40, 450,
     [](Ck33FlyState& s) {
         s.x -= std::sin(s.a * 0.04) * 2;
         s.y += 0.4;
         s.a += 0.5;
         if (s.y > s.ye + 8) s.out = true;
     }},
    {"3 descends and weaves on the view", obj_enemy_3, 250, 10, 400,
     [](Ck33FlyState& s) {
         if (s.m == 0 && s.y < s.yb + 100) s.y += 2.5;
         // Tested after the move, so the step that arrives also makes the first weave step. From
         // 10 to 100 at 2.9 a step relative to the view, that is the 32nd.
         if (s.m == 0 && s.y >= s.yb + 100) s.m = 1;
         if (s.m == 1) {
             s.x += 1;
             s.y = s.yb + 100 + 70 * std::sin(s.a);
             s.a += 0.04;
         }
         if (s.x <= s.xb - 12 || s.x >= s.xe + 12) s.out = true;
     }},
    {"15 descends and weaves on row 200", obj_enemy_15, 250, 10, 400,
     [](Ck33FlyState& s) {
         if (s.m == 0 && s.y < 200) s.y += 2.5;
         // Row 200 belongs to the room, not to the view. The start near 4010 is already past it,
         // so the weave begins in the first step.
         if (s.m == 0 && s.y >= 200) s.m = 1;
         if (s.m == 1) {
             s.x += 1.5;
             s.y = 200 + 70 * std::sin(s.a);
             s.a += 0.04;
         }
         if (s.x <= 173 || s.x >= 467) s.out = true;
     }},
    {"4 drops in, swings, drifts away", obj_enemy_4, 380, 10, 700,
     [](Ck33FlyState& s) {
         // a: life_time, b: angle
         if (s.m == 0 && s.y < s.yb + 100) s.y += 2.5;
         if (s.m == 0 && s.y >= s.yb + 100) s.m = 1;
         // The lifetime also runs during the descent, so the swing gets what is left of the 500
         // steps.
         if (s.a < 500) {
             s.a += 1;
             if (s.m == 1) {
                 s.x -= 1.5 * std::cos(s.b);
                 s.y = s.yb + 100 + 70 * std::sin(s.b);
                 s.b += 0.04;
             }
         } else {
             s.x += 1;
             s.y = s.yb + 100 + 70 * std::sin(s.b);
             s.b += 0.04;
         }
         if (s.m == 1 && (s.x < s.xb - 32 || s.x > s.xe + 32)) s.out = true;  // its sprite is 32 wide
     }},
    {"5 rises, loops and dashes", obj_enemy_5, 300, 300, 400,
     [](Ck33FlyState& s) {
         // a: sec_move_count, b: sin_count; c, d: the dash's speed and direction
         const double line = s.yb + 150;
         // The line rises with the view, so a climb of 2.5 closes only 2.1 of the gap each step.
         if (s.m == 0 && s.y > line) s.y -= 2.5;
         if (s.m == 0 && s.y <= line) s.m = 1;
         if (s.m == 1) {
             if (s.a < 80) {
                 s.b += 1.5;
                 s.x += std::cos(s.b * 0.05) * 5;
                 s.y -= std::sin(s.b * 0.05) * 5;
             } else {
                 s.c = 2;
                 s.d = 45;
             }
         }
         // Counts only steps that end on or above the line; the part of the loop below it does not
         // bring the dash nearer.
         if (s.y <= line) s.a += 1;
         // Tested before the dash motion is added, so a dash across an edge ends the flight one
         // step later.
         if (s.y > s.ye || s.y < s.yb - 40) s.out = true;
         if (s.x <= s.xb - 8 || s.x >= s.xe + 8) s.out = true;
         // the engine's motion after the step
         s.x += s.c * std::cos(s.d * M_PI / 180);
         s.y -= s.c * std::sin(s.d * M_PI / 180);
     }},
    {"16 flies in from the right and weaves", obj_enemy_16, 440, 10, 300,
     [](Ck33FlyState& s) {
         const double h = 1.5;
         if (s.m == 0) {
             s.x -= h;
             if (s.x < 360) s.m = 1;
         }
         if (s.m == 1) {
             s.x -= h * std::sin(s.a * 0.04);
             s.a += 3;
         }
         s.y += h;
         if (s.y > s.ye + 18) s.out = true;
     }},
    {"22 loops rightwards", obj_enemy_22, 250, 100, 400,
     [](Ck33FlyState& s) {
         s.a += 0.5;
         s.x += std::cos(s.a * 0.02) * 2;
         s.y += std::sin(s.a * 0.05) * 2;
         // x swings about 200 either way from 250, so it peaks near 449, short of 463, and leaves
         // past the left edge after some 350 steps.
         if (s.x < s.xb - 8 || s.x > s.xe + 8) s.out = true;
     }},
    {"21 slants, drops, slants back", obj_enemy_21, 250, 10, 300,
     [](Ck33FlyState& s) {
         // a: shooting_timer_max
         if (s.m == 0) {
             s.y += 2.4;
             s.x += 1;
         }
         if (s.m == 0 && s.y >= s.yb + 130) {
             s.m = 1;
             s.a = 20;
         }
         if (s.m == 1) {
             s.y += 2.35;
             // Counting 20 down to 0 takes 20 steps and the 21st changes phase, then also makes
             // the first slant back.
             if (std::fabs(s.a) < 1e-5) s.m = 2;
             else s.a -= 1;
         }
         if (s.m == 2) {
             s.y += 2.4;
             s.x -= 1;
         }
         if (s.x <= s.xb - 12 || s.x >= s.xe + 12) s.out = true;
     }},
    {"10 flies in, dives, flies out", obj_enemy_10, 190, 60, 1200,
     [](Ck33FlyState& s) {
         if (s.m == 0) {
             s.x += 2;
             s.y -= 0.3;
         }
         if (s.m == 0 && s.x >= 260) s.m = 1;
         if (s.m == 1) s.y += 2;
         if (s.m == 1 && s.y >= s.ye - 90) s.m = 2;
         if (s.m == 2) {
             s.x += 2;
             // Climbing 0.3 against a view rising 0.4 slips only 0.1 a step towards the bottom
             // edge, hence the limit of 1200 steps.
             s.y -= 0.3;
         }
         if (s.y > s.ye + 8) s.out = true;
     }},
    {"10b enters down, crosses, leaves down", obj_enemy_10b, 245, 8, 300,
     [](Ck33FlyState& s) {
         if (s.m == 0) s.y += 2;
         if (s.m == 0 && s.y >= s.yb + 180) s.m = 1;
         if (s.m == 1 && s.x >= 380) s.m = 2;
         if (s.m == 1) {
             s.x += 2;
             s.y -= 0.3;
         }
         if (s.m == 2) s.y += 2 - 0.3;
         if (s.x < s.xb - 8) s.out = true;
     }},
    {"9 descends to the bottom line and flies off", obj_enemy_9, 300, 10, 400,
     [](Ck33FlyState& s) {
         if (s.m == 0) {
             // The line is tested before moving, so the flight sideways starts in the step after
             // the one that reached it.
             if (s.y < s.ye - 30) s.y += 1.5;
             else s.m = 1;
         }
         if (s.m == 1) {
             s.x += 1.5;
             s.y -= kCk33FlyScroll;
         }
         if (s.x < s.xb - 12 || s.x > s.xe + 12) s.out = true;
     }},
    {"18 sinks", obj_enemy_18, 300, 10, 200, [](Ck33FlyState& s) { s.y += 2; }},
};

using Ck33FlyPaths = Flyers2Scene;

TEST_F(Ck33FlyPaths, EachKindFollowsItsModelUnderAScrollingCamera)
{
    for (const Ck33FlyKind& k : kCk33FlyKinds) {
        SCOPED_TRACE(k.label);
        double yb = 4000, ye = 4360;
        game.SetGlobal("view_speed", kCk33FlyScroll);
        game.SetGlobal("y_camera_begin", yb);
        game.SetGlobal("y_camera_end", ye);
        const int32_t id = CreateOn("enemies", k.object, k.x, yb + k.y);
        Ck33FlyState s{k.x, yb + k.y, yb, ye, 185, 455};
        int32_t n = 0;
        for (; n < k.steps; ++n) {
            yb -= kCk33FlyScroll;
            ye -= kCk33FlyScroll;
            game.SetGlobal("y_camera_begin", yb);
            game.SetGlobal("y_camera_end", ye);
            s.yb = yb;
            s.ye = ye;
            k.step(s);
            game.Step();
            if (s.out) {
                EXPECT_FALSE(Exists(id)) << "step " << n;
                break;
            }
            ASSERT_TRUE(Exists(id)) << "step " << n;
            // Near 4000 neighbouring floats lie about 0.00024 apart, so the tolerance covers
            // rounding but not a wrong step.
            ASSERT_NEAR(Get(id, "x"), s.x, 1e-3) << "step " << n;
            ASSERT_NEAR(Get(id, "y"), s.y, 1e-3) << "step " << n;
            // Positions are kept in single precision: the model goes on from the engine's.
            s.x = Get(id, "x");
            s.y = Get(id, "y");
        }
        // Clears survivors and dropped bombs so that they cannot touch the next kind's run.
        if (Exists(id)) Remove(id);
        RemoveAll("obj_bomb_1");
        RemoveAll("obj_bomb_2");
        RemoveAll("obj_bomb_3");
    }
}

}  // namespace
