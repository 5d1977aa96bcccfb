// The moving bosses over whole fights, step by step against a model of their
// rules written here: where the boss is, which sprite it shows, which phase
// it is in and how many shots of each kind it made in that step. The stage-2
// boss sways, bursts and charges seven times; the stage-3 boss comes down,
// sweeps and fires pairs spread by its frame; the stage-5 boss bobs, fires
// its crosses and dives through random pauses; the last boss sweeps, bursts
// and, once its cannons are gone, halts to launch its flyers.
#include <cmath>
#include <string>
#include <utility>

#include "BossTest.h"

namespace {

// Each test places one boss and advances a plain C++ copy of its rules beside it, one pass of the
// loop for one game step. A body holds the copy's position and motion, a sweep holds the path that
// three of the bosses share, and local timers and flags hold the phases. After each step the
// fixture compares position, sprite, phase flag and new shots, then removes those shots so that
// the next step counts afresh. A mismatch there ends the loop, since a copy that has strayed once
// would fail on the following steps too.
constexpr double kCk35BossesPi = 3.14159265358979323846;
// The engine keeps positions, speeds and directions in single precision: a
// path flown for a while strays from the model by a fraction of a pixel.
constexpr double kCk35BossesNear = 1e-2;

// Decides arrivals and turning points inside the model, so it is far tighter than the tolerance
// for positions: a wider one would end a flight a step early.
bool Ck35BossesEq(double a, double b) { return std::fabs(a - b) <= 1e-5; }

// What move_towards_point and the engine's motion do to a position.
struct Ck35BossesBody {
    double x, y;
    double speed = 0;
    double direction = 0;

    double DistanceTo(double tx, double ty) const { return std::hypot(tx - x, ty - y); }
    // Only sets the course; Move does the travelling. Screen y grows downward, so dy is negated to
    // get degrees counted anticlockwise from the right: a target straight below gives -90, stored
    // as 270.
    void MoveTowards(double tx, double ty, double s)
    {
        direction = std::atan2(-(ty - y), tx - x) * 180 / kCk35BossesPi;
        if (direction < 0) direction += 360;
        speed = s;
    }
    // Runs after the step's rules, so a course set in a step already counts in it. The speed stays
    // until a rule changes it; callers cap it at the distance left, which makes the last move land
    // on the target instead of passing it.
    void Move()
    {
        if (speed == 0) return;
        x += speed * std::cos(direction * kCk35BossesPi / 180);
        y -= speed * std::sin(direction * kCk35BossesPi / 180);
    }
};

// The eased sweep of the bosses of stages 3 and 5 (kind 2) and the even one
// of the last boss (kind 1), with its drift and the swap step.
struct Ck35BossesSweep {
    // The time counts steps within one leg, and start and dest trade places after each leg, so the
    // same formula serves both ways.
    double start = 80, dest, duration, time = 0;
    bool xpositive = true;

    void Step(Ck35BossesBody& b, double left, double right, double divisor, bool eased)
    {
        if (b.x > right) xpositive = false;
        else if (b.x < left) xpositive = true;
        // The eased leg follows a quarter circle, fast at first and flat at the end: from 80 to
        // 130 in 300 steps, time 150 gives t = -0.5 and y = 80 + 50 * 0.866 = 123.3. The sideways
        // drift grows with time and starts again from zero on each leg.
        if (time < duration) {
            const double t = time / duration - 1;
            b.y = eased ? (dest - start) * std::sqrt(1 - t * t) + start : (dest - start) * time / duration + start;
            b.x += xpositive ? time / divisor : -time / divisor;
            time += 1;
        } else {
            // The swap takes a step of its own without movement, so a leg of 300 costs 301 steps.
            // The next step, at time 0, puts y exactly on the new start.
            std::swap(start, dest);
            time = 0;
        }
    }
};

class Ck35BossesModel : public BossScene {
protected:
    // The boss against the model after step n; false once it strays.
    bool Ck35BossesMatches(int32_t n, int32_t boss, const Ck35BossesBody& b, int32_t sprite, bool phase,
                           const char* phaseVar, const std::vector<std::pair<const char*, int32_t>>& shots)
    {
        // Collects every difference of the step, so one failure message shows them together.
        std::string off;
        if (std::fabs(Get(boss, "x") - b.x) > kCk35BossesNear || std::fabs(Get(boss, "y") - b.y) > kCk35BossesNear)
            off += " at (" + std::to_string(Get(boss, "x")) + ", " + std::to_string(Get(boss, "y")) + ") not (" +
                   std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
        // A negative sprite means the caller does not model it in this step.
        if (sprite >= 0 && Get(boss, "sprite_index") != sprite)
            off += " sprite " + std::to_string(Get(boss, "sprite_index"));
        if ((Get(boss, phaseVar) > 0.5) != phase) off += std::string(" ") + phaseVar;
        for (const auto& [object, made] : shots) {
            const int32_t seen = static_cast<int32_t>(Fresh(object).size());
            if (seen != made)
                off += std::string(" ") + object + " " + std::to_string(seen) + " not " + std::to_string(made);
            // Each step counts its own: the shots are taken away once seen.
            DestroyAll(static_cast<int32_t>(GameHarness_Real("asset_get_index", {testval::Str(object)})));
        }
        if (off.empty()) return true;
        ADD_FAILURE() << "step " << n << ":" << off;
        return false;
    }
};

TEST_F(Ck35BossesModel, StageTwoBossSwaysBurstsAndChargesByItsRules)
{
    Ship(300, 300);
    const int32_t boss = Place(obj_boss_2, 320, 100);
    Ck35BossesBody b{320, 100};
    double shootingTimer = 0, shootingCount = 0, shootingNew = 0, attackTimer = 300, oldX = 0, oldY = 0, toX = 0,
           toY = 0;
    bool goingRight = true, shooting = false, xchange = false, xpositive = false, attacking = false, returning = false,
         saved = false;
    // An alarm of 1 goes off in the first step and then every 120 steps.
    int32_t sprite = spr_boss_2, alarm = 1, charges = 0;
    // The frame the Step sees: the last one read, advanced by the animation.
    double image = Get(boss, "image_index");
    int32_t imageSprite = sprite;
    for (int32_t n = 1; n <= 4000; ++n) {
        int32_t pairs = 0, ring = 0;
        if (--alarm == 0) {
            // A charge swallows the ring but not the alarm, which is set again either way. The
            // flag still has its value from the step before, because the alarm is handled ahead of
            // the step's rules.
            ring = attacking ? 0 : 16;
            alarm = 120;
        }
        game.Step();
        // The animation moves on by a quarter frame a step and wraps at the sprite's length: in
        // the eight-frame attack 7.75 becomes 0, so 7.75 is the highest frame seen there.
        const double frames = imageSprite == spr_boss_2_attack ? 8 : 1;
        const double seen = image + 0.25 >= frames ? image + 0.25 - frames : image + 0.25;
        image = Get(boss, "image_index");
        imageSprite = static_cast<int32_t>(Get(boss, "sprite_index"));
        if (!attacking && !shooting) {
            sprite = spr_boss_2;
            b.x += goingRight ? 0.5 : -0.5;
            b.y += (goingRight ? -1.5 : 1.5) * std::sin(b.x * 0.14);
            if (b.x > 455 - 32) goingRight = false;
            if (b.x < 185 + 32) goingRight = true;
        }
        // The timer needs 200 steps to fill, and the next step starts the burst and fires at once.
        // The gap of 15 is already lowered in the firing step, so pairs come 15 steps apart:
        // without a charge between, at steps 201, 216, 231, 246 and 261. A charge freezes these
        // counters where they stand.
        if (!attacking) {
            if (shootingTimer >= 200) shooting = true;
            else shootingTimer += 1;
            if (shooting && shootingCount < 5 && shootingNew <= 0) {
                b.speed = 0;
                shootingNew = 15;
                shootingCount += 1;
                pairs = 2;
            }
            shootingNew -= 1;
            if (shootingCount == 5) shooting = false, shootingCount = 0, shootingTimer = 0;
        }
        if (attackTimer <= 0 && !returning) {
            if (!attacking) ++charges;
            attacking = true;
            // Remembers where the charge began, once per charge, because the return must end at
            // that very point.
            if (!saved) saved = true, oldX = b.x, oldY = b.y;
            double d = 0;
            if (sprite == spr_boss_2) {
                toY = 360 - 32;
                // The side is chosen once. Chosen anew each step, it would flip as the boss
                // crosses x = 320 and the boss would never arrive. From x = 300 it flies to 391,
                // from 340 to 249.
                if (!xchange) xchange = true, xpositive = b.x < 320;
                toX = xpositive ? 455 - 64 : 185 + 64;
                d = b.DistanceTo(toX, toY);
            }
            // Once the attack sprite shows, the distance stays at its initial 0, so this branch is
            // skipped although the boss slides away from the target point.
            if (!Ck35BossesEq(d, 0)) {
                b.MoveTowards(toX, toY, std::min(d, 3.0));
            } else {
                b.speed = 0;
                if (sprite == spr_boss_2) sprite = spr_boss_2_attack;
                // The right side is round(7.75) = 8, which the frame first matches at 7.5; the
                // charge then turns back in the same step.
                if (std::round(seen) == std::round(8 - 15.0 / 60) && sprite == spr_boss_2_attack) {
                    sprite = spr_boss_2;
                    returning = true;
                }
                b.x += xpositive ? -1 : 1;
            }
        } else {
            attackTimer -= 1;
        }
        if (returning) {
            const double d = b.DistanceTo(oldX, oldY);
            if (Ck35BossesEq(d, 0)) {
                b.speed = 0;
                attacking = saved = returning = xchange = false;
                // Set after the countdown above, which also runs during the flight back, so the
                // next charge waits the full 300 steps.
                attackTimer = 300;
            } else {
                b.MoveTowards(oldX, oldY, std::min(d, 2.0));
            }
        }
        b.Move();
        if (!Ck35BossesMatches(n, boss, b, sprite, attacking, "is_attacking",
                               {{"obj_bomb_9", pairs}, {"obj_bomb_5", ring}}))
            break;
    }
    // Shows that the run was long enough to exercise the charge and its return repeatedly.
    EXPECT_EQ(charges, 7);
}

TEST_F(Ck35BossesModel, StageThreeBossComesDownSweepsAndFiresByItsRules)
{
    Ship(300, 300);
    const int32_t boss = Place(obj_boss_3, 320, -32);
    Ck35BossesBody b{320, -32};
    Ck35BossesSweep sweep{80, 130, 300};
    double shootingTimer = 0, shootingCount = 0, shootingNew = 0;
    bool shooting = false, fighting = false;
    int32_t sprite = spr_boss_3, alarm = 1;
    for (int32_t n = 1; n <= 3000; ++n) {
        int32_t pairs = 0, volley = 0;
        if (--alarm == 0) {
            volley = n == 1 ? 0 : 3;  // the first one, fired above the view, is gone in its own first step
            alarm = 120;
        }
        if (!fighting) {
            b.y += 2;
            // From -32 to 80 at 2 pixels a step takes 56 steps, and the sweep and the burst timer
            // start within the 56th.
            fighting = b.y >= 80;
        }
        if (fighting) {
            sweep.Step(b, 220, 420, 100, true);
            if (shootingTimer >= 200) shooting = true;
            else shootingTimer += 1;
            if (shooting) {
                if (shootingCount < 5 && shootingNew <= 0) {
                    shootingNew = 15;
                    shootingCount += 1;
                    // The burst sprite stays through the gaps between pairs and through the step
                    // of the fifth pair; the step after it restores the plain one.
                    sprite = spr_boss_3_burst;
                    pairs = 2;
                }
            } else {
                sprite = spr_boss_3;
            }
            shootingNew -= 1;
            if (shootingCount == 5) shooting = false, shootingCount = 0, shootingTimer = 0;
        }
        game.Step();
        const std::vector<int32_t> made = Fresh("obj_bomb_4");
        // The right-hand shot is made first. At frame 3 the pair starts 23 pixels to either side,
        // heading 273 and 267 degrees.
        if (made.size() == 2) {
            // Spread by the frame, in place and in angle.
            const double frame = Get(boss, "image_index");
            EXPECT_NEAR(Get(made[0], "xstart") - Get(boss, "x"), 20 + frame, 1e-3) << n;
            EXPECT_NEAR(Get(made[1], "xstart") - Get(boss, "x"), -20 - frame, 1e-3) << n;
            EXPECT_NEAR(Get(made[0], "direction"), 270 + frame, 1e-3) << n;
            EXPECT_NEAR(Get(made[1], "direction"), 270 - frame, 1e-3) << n;
        }
        // Counted here and not in the common check, because the shots have to be measured before
        // they are destroyed.
        if (static_cast<int32_t>(made.size()) != pairs) ADD_FAILURE() << "step " << n << ": pairs " << made.size();
        DestroyAll(obj_bomb_4);
        if (!Ck35BossesMatches(n, boss, b, sprite, shooting, "is_shooting", {{"obj_bomb_11", volley}})) break;
    }
}

TEST_F(Ck35BossesModel, StageFiveBossBobsFiresAndDivesByItsRulesThroughPauses)
{
    const double shipX = 300, shipY = 300;
    Ship(shipX, shipY);
    const int32_t boss = Place(obj_boss_5, 320, -32);
    Ck35BossesBody b{320, -32};
    Ck35BossesSweep sweep{80, 130, 300};
    double shootingTimer = 0, shootingCount = 0, shootingNew = 0, curDir = 0, attackTimer = 300, oldX = 0, oldY = 0;
    bool shooting = false, whichShoot = false, fighting = false, attacking = false, returning = false, saved = false;
    int32_t sprite = static_cast<int32_t>(Get(boss, "sprite_index")), alarm = 1, dives = 0, pauses = 0;
    // A fixed seed makes the pauses fall on the same steps in each run, so a failure can be
    // repeated. Unsigned arithmetic wraps by definition, which the generator relies on.
    uint32_t seed = 5;
    bool paused = false;
    for (int32_t n = 1; n <= 6000; ++n) {
        seed = seed * 1103515245u + 12345u;
        // About 8 steps in 1000 switch the pause on or off, so a stretch lasts some 125 steps on
        // average.
        if ((seed >> 16) % 1000 < 8) {
            paused = !paused;
            pauses += paused;
        }
        game.SetGlobal("pause", paused);
        int32_t volley = 0, cross = 0;
        if (--alarm == 0) {
            // The alarm counts on through a pause: a volley that falls due then is lost, not
            // postponed.
            volley = n == 1 || paused ? 0 : 3;
            alarm = 120;
        }
        if (paused) {
            b.speed = 0;  // a dive waits where the pause found it
        } else {
            const bool wasAttacking = attacking;
            if (!wasAttacking && !shooting) {
                if (!fighting) {
                    b.y += 2;
                    fighting = b.y >= 80;
                }
                if (fighting) sweep.Step(b, 220, 420, 100, true);
            }
            if (!wasAttacking) {
                if (shootingTimer < 200) {
                    shootingTimer += 1;
                } else {
                    shooting = true;
                    // Flips on each step of a burst, and crosses leave only while it is false. The
                    // gap of 10 is even, so it does not delay them further. The step after the
                    // tenth cross flips it to true and ends the burst; left true, it lets later
                    // bursts fire on their first step, while the very first burst fires on its
                    // second.
                    whichShoot = !whichShoot;
                }
                if (shooting && !whichShoot && shootingCount < 10 && shootingNew <= 0) {
                    sprite = spr_boss_5_fire;
                    b.speed = 0;
                    shootingNew = 10;
                    shootingCount += 1;
                    cross = 4;
                } else {
                    sprite = spr_boss_5_burst;
                }
                shootingNew -= 1;
                if (whichShoot && shootingCount == 10) shooting = false, shootingCount = 0, shootingTimer = 0;
                curDir += 2;
                // 360 itself is kept and only 362 becomes 0, so a turn takes 181 steps, not 180.
                if (curDir > 360) curDir = 0;
            }
            if (attackTimer <= 0 && !returning) {
                if (!attacking) ++dives;
                attacking = true;
                if (!saved) saved = true, oldX = b.x, oldY = b.y;
                // The dive ends by height, not by arrival: with the ship at y = 300 the boss turns
                // back once it is at 284 or lower, and the return below starts in that same step.
                if (b.y < shipY - 16) b.MoveTowards(shipX, shipY, std::min(b.DistanceTo(shipX, shipY), 3.0));
                else returning = true;
            } else {
                attackTimer -= 1;
            }
            if (returning) {
                const double d = b.DistanceTo(oldX, oldY);
                if (Ck35BossesEq(d, 0)) {
                    b.speed = 0;
                    attacking = saved = returning = false;
                    attackTimer = 300;
                } else {
                    b.MoveTowards(oldX, oldY, std::min(d, 2.0));
                }
            }
            b.Move();
        }
        game.Step();
        if (!paused && !Ck35BossesEq(Get(boss, "cur_dir"), curDir)) {
            ADD_FAILURE() << "step " << n << ": cur_dir " << Get(boss, "cur_dir") << " not " << curDir;
            break;
        }
        // The sprite is not compared during a pause, while position, phase and shots still are.
        if (!Ck35BossesMatches(n, boss, b, paused ? -1 : sprite, attacking, "is_attacking",
                               {{"obj_bomb_4", volley}, {"obj_bomb_2", cross}}))
            break;
    }
    // Both minimums make sure the run really met dives and pauses; a quiet run would prove little.
    EXPECT_GE(dives, 5);
    EXPECT_GE(pauses, 10);
}

TEST_F(Ck35BossesModel, LastBossSweepsBurstsAndLaunchesByItsRules)
{
    Ship(300, 300);
    const int32_t boss = Place(obj_boss_7, 320, -32);
    const int32_t left = static_cast<int32_t>(Get(boss, "canon_left"));
    Ck35BossesBody b{320, -32};
    Ck35BossesSweep sweep{80, 280, 400};
    double shootingTimer = 0, shootingCount = 0, shootingNew = 0, launchTime = 0, launchCount = 0, launchNew = 0;
    bool shooting = false, launching = false, fighting = false, canons = true;
    int32_t launched = 0;
    for (int32_t n = 1; n <= 4000; ++n) {
        // Taken away in the middle of a leg, so the model also shows that the launch waits until
        // the boss is back at the top.
        if (n == 700) {
            DestroyAll(obj_boss_7_canon);
            canons = false;
        }
        int32_t pairs = 0, flyers = 0;
        if (!fighting) {
            b.y += 2;
            fighting = b.y >= 80;
        }
        if (fighting && !launching) sweep.Step(b, 280, 360, 200, false);
        if (shootingTimer >= 200) shooting = true;
        else shootingTimer += 1;
        // The burst timer goes on during a launch, but the pairs wait until it is over.
        if (shooting && !launching && shootingCount < 5 && shootingNew <= 0) {
            shootingNew = 20;
            shootingCount += 1;
            pairs = 2;
        }
        shootingNew -= 1;
        if (shootingCount == 5) shooting = false, shootingCount = 0, shootingTimer = 0;
        // The height is exactly 80 only at time 0 of a downward leg; the upward leg stops at 80.5.
        // After a launch the sweep resumes at time 1, again 80.5, so the same visit cannot start a
        // second launch.
        if (Ck35BossesEq(b.y, 80) && !launching && !canons) launching = true;
        if (launching) {
            launchTime += 1;
            // Four flyers leave 25 steps apart, within the 200 steps for which the sweep stands
            // still.
            if (launchCount < 4 && launchNew <= 0) {
                launchCount += 1;
                launchNew = 25;
                flyers = 1;
                ++launched;
            }
            launchNew -= 1;
        }
        if (launchTime >= 200) launchTime = 0, launching = false, launchCount = 0;
        const double y = Get(boss, "y");
        game.Step();
        // The cannons go where the boss was at the start of the step.
        if (canons && Get(left, "y") != y) ADD_FAILURE() << "step " << n << ": cannon at " << Get(left, "y");
        // These shots have no rule in the model and are removed uncounted.
        DestroyAll(obj_bomb_12);
        if (!Ck35BossesMatches(n, boss, b, -1, launching, "is_launching",
                               {{"obj_bomb_7", pairs}, {"obj_boss_7_fly", flyers}}))
            break;
    }
    // Launches start at steps 858, 1859, 2860 and 3861, with four flyers each; the last flyer
    // leaves at step 3936, inside the 4000.
    EXPECT_EQ(launched, 16);
}

}  // namespace
