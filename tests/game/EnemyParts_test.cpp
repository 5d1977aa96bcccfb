// Enemy kinds and ground pieces whose shots, paths and rewards are checked
// against what a player sees: the fan of the slanting diver, the drop of the
// easing hoverer, the death burst of the looper, the horizontal shots of the
// sinking side flier, the volley of the holding shooter, tanks that drive out
// at their hit limit and side cannons that ram.
#include <cmath>
#include <vector>

#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

using testval::Num;

// Fixture for tests that create an enemy or ground piece at a chosen point, step the game by hand
// and read the instance variables back. A test snapshots the ids of a shot object, steps once and
// passes the snapshot to NewOf, which gives the shots born in that step. Aim and Wrap put
// positions and directions into the same 0 to 360 degrees, so a shot's direction can be compared
// with the line to the ship. Counts, scores and sounds are read around the step under test,
// because the scene may already hold some of each.
class EnemyParts : public FlyerScene {
protected:
    // Keeps the current ids that are absent from before, in the order game.Instances gives them.
    // The snapshot has to be taken ahead of the step; taken after it, the new shots would count as
    // old and the result would be empty.
    std::vector<int32_t> NewOf(const char* object, const std::vector<int32_t>& before)
    {
        std::vector<int32_t> out;
        for (int32_t id : game.Instances(object))
            if (std::find(before.begin(), before.end(), id) == before.end()) out.push_back(id);
        return out;
    }
    // Room y grows downwards, so the y difference is negated to get angles that run anticlockwise
    // from the right. atan2 gives -180 to 180 and negatives move up a full turn: from (0, 0) to
    // (0, 10) it yields -90, returned as 270, straight down.
    static double Aim(double x0, double y0, double x1, double y1)
    {
        double d = std::atan2(-(y1 - y0), x1 - x0) * 180.0 / M_PI;
        return d < 0 ? d + 360 : d;
    }
    // fmod keeps the sign of its first argument, so one call would leave negative angles negative.
    // -90 stays -90, becomes 270 with the added turn and is still 270 after the second fmod; 370
    // goes 10, 370, 10.
    static double Wrap(double d) { return std::fmod(std::fmod(d, 360) + 360, 360); }
};

TEST_F(EnemyParts, SlantingDiverFiresOneFanOnTheFirstStepOfItsDrop)
{
    // The two ranks lie on either side of the speed change: 10 still gives the slow shots, 11 the
    // fast ones.
    for (const double rank : {10.0, 11.0}) {
        SCOPED_TRACE(rank);
        game.SetGlobal("player_rank", rank);
        const int32_t ship = Ship(400, 330);
        const int32_t diver = Enemy(obj_enemy_21, 250, 118);
        int32_t fanStep = -1;
        // Runs well past the expected fifth step, so that a second fan would be seen and fail the
        // check on fanStep.
        for (int32_t step = 1; step <= 30 && Exists(diver); ++step) {
            const std::vector<int32_t> before = game.Instances("obj_bomb_1");
            game.Step();
            const std::vector<int32_t> shots = NewOf("obj_bomb_1", before);
            if (shots.empty()) continue;
            EXPECT_EQ(fanStep, -1) << "a second fan";
            fanStep = step;
            ASSERT_EQ(shots.size(), 3u);
            const double aim = Aim(Get(shots[0], "xstart"), Get(shots[0], "ystart"), Get(ship, "x"), Get(ship, "y"));
            for (size_t k = 0; k < shots.size(); ++k) {
                // The fan opens to one side of the aim instead of straddling it: offsets 0, 15 and
                // 30 degrees for the three shots.
                EXPECT_NEAR(Wrap(Get(shots[k], "direction") - aim), 15.0 * k, 0.5);
                // Gives 1.5 + 1 = 2.5 at rank 10 and 2.5 + 1 = 3.5 at rank 11.
                EXPECT_FLOAT_EQ(Get(shots[k], "cur_speed"), (rank > 10 ? 2.5 : 1.5) + 1);
                EXPECT_EQ(Get(shots[k], "depth"), -10);
            }
        }
        // 2.4 a step from y 118 reaches the line in the fifth step.
        EXPECT_EQ(fanStep, 5);
        // Gone without their Destroy events (no group table in this room).
        for (int32_t o : {obj_bomb_1, obj_enemy_21, obj_player}) GameHarness_Real("instance_destroy", {Num(o), Num(0)});
    }
}

TEST_F(EnemyParts, SinkingSideFlierShootsTowardsTheMiddleButNotWhilePaused)
{
    // One flier on each side of the middle column 320, so both mirrored forms are covered at once.
    const int32_t left = Enemy(obj_enemy_18, 250, 100);
    const int32_t right = Enemy(obj_enemy_18, 400, 100);
    EXPECT_EQ(Get(left, "image_xscale"), -1);
    EXPECT_EQ(Get(right, "image_xscale"), 1);
    game.Step();  // alarm 0 rings one step after creation
    std::vector<int32_t> shots = game.Instances("obj_bomb_3");
    ASSERT_EQ(shots.size(), 2u);
    for (int32_t shot : shots) {
        const bool fromLeft = Get(shot, "xstart") < 320;
        // The shot starts 16 pixels inward of its flier: 250 + 16 = 266 on the left, 400 - 16 =
        // 384 on the right.
        EXPECT_FLOAT_EQ(Get(shot, "xstart"), fromLeft ? 266 : 384);
        EXPECT_FLOAT_EQ(Get(shot, "ystart"), 114);
        EXPECT_EQ(Get(shot, "direction"), fromLeft ? 0 : 180);
        EXPECT_EQ(Get(shot, "image_angle"), fromLeft ? 0 : 180);
        EXPECT_EQ(Get(shot, "cur_speed"), 3);
    }
    DestroyAll(obj_bomb_3);
    // The tick that falls in a pause fires nothing and keeps the period.
    game.SetGlobal("pause", 1);
    // These are steps 2 to 21 since creation. The 19 after the pause reach step 40 without a shot
    // and the pair comes on step 41, two beats of 20 after the first on step 1. A beat restarted
    // by the pause would come at another step.
    game.Step(20);
    EXPECT_EQ(game.Count("obj_bomb_3"), 0);
    // Two pixels below its start after 21 steps, of which just the first ran unpaused: the pause
    // holds the flier as well as its fire.
    EXPECT_FLOAT_EQ(Get(left, "y"), 102);
    game.SetGlobal("pause", 0);
    game.Step(19);
    EXPECT_EQ(game.Count("obj_bomb_3"), 0);
    game.Step();
    EXPECT_EQ(game.Count("obj_bomb_3"), 2);
}

TEST_F(EnemyParts, LooperDeathBurstsThreeShotsAtTheShipsRow)
{
    const int32_t ship = Ship(320, 330);
    const int32_t looper = Enemy(obj_enemy_22, 300, 150);
    game.Step();
    const double score = Score();
    // Clearing is_alive stands in for a kill; the next step removes the looper, pays the score and
    // releases the burst.
    Set(looper, "is_alive", 0);
    game.Step();
    EXPECT_FALSE(Exists(looper));
    EXPECT_EQ(Score() - score, 150);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
    const std::vector<int32_t> shots = game.Instances("obj_bomb_4");
    ASSERT_EQ(shots.size(), 3u);
    for (size_t k = 0; k < shots.size(); ++k) {
        // Aimed at a point on the ship's row within (k + 1) * 80 of it.
        const double x0 = Get(shots[k], "xstart");
        const double y0 = Get(shots[k], "ystart");
        const double dir = Get(shots[k], "direction") * M_PI / 180.0;
        // Follows the shot's line to the ship's row. Along the direction x changes by cos and y by
        // -sin, so the row is (ship y - y0) / -sin lengths away. From y0 150 to row 330 a shot at
        // 270 lands on x0, one at 315 lands 180 to its right. This needs a shot that is not
        // horizontal, since sin would then be 0.
        const double rowX = x0 + std::cos(dir) * (Get(ship, "y") - y0) / -std::sin(dir);
        // The limit widens with the shot's index: 80, 160 and 240 pixels either side of the ship,
        // plus half a pixel of tolerance.
        EXPECT_LE(std::fabs(rowX - Get(ship, "x")), 80.0 * (k + 1) + 0.5);
        EXPECT_FLOAT_EQ(Get(shots[k], "cur_speed"), 2);
    }
}

TEST_F(EnemyParts, HoldingShooterFiresParallelPairsTowardsTheShip)
{
    const int32_t ship = Ship(250, 330);
    const int32_t shooter = Enemy(obj_enemy_24, 300, 99);
    // In at 100 below the top; 60 steps counted, the 61st is due.
    int32_t steps = 0;
    // The cap of 120 ends the loop if no volley comes, and the assertion after it then reports the
    // failure.
    while (game.Count("obj_bomb_3") == 0 && steps < 120) {
        game.Step();
        ++steps;
    }
    ASSERT_EQ(game.Count("obj_bomb_3"), 2);
    const std::vector<int32_t> shots = game.Instances("obj_bomb_3");
    const double angle = Get(shooter, "image_angle");
    // The pair is spaced 20 pixels along x with equal y, whatever way the shooter is turned. Both
    // shots take its angle, which makes their paths parallel.
    EXPECT_NEAR(Get(shots[0], "xstart") - Get(shots[1], "xstart"), -20, 1e-4);
    EXPECT_FLOAT_EQ(Get(shots[0], "ystart"), Get(shots[1], "ystart"));
    for (int32_t shot : shots) {
        EXPECT_FLOAT_EQ(Get(shot, "direction"), angle);
        EXPECT_FLOAT_EQ(Get(shot, "image_angle"), angle);
        EXPECT_FLOAT_EQ(Get(shot, "cur_speed"), 1.5);
    }
    EXPECT_NEAR(angle, Aim(Get(shooter, "x"), Get(shooter, "y"), Get(ship, "x"), Get(ship, "y")), 0.5);
    // One volley of six is spent.
    EXPECT_EQ(Get(shooter, "bomb_turn"), 5);
    EXPECT_EQ(Get(shooter, "ypositive"), 0);
}

TEST_F(EnemyParts, EasingHovererDropsStraightShotsEverySeventeenSteps)
{
    // Inside the view from the start: its swing is fixed at 80 and 50 below the top.
    const int32_t hover = Enemy(obj_enemy_2, 200, 98);
    game.Step();
    EXPECT_EQ(Get(hover, "start"), 80);
    EXPECT_EQ(Get(hover, "dest"), 50);
    EXPECT_EQ(Get(hover, "movement"), 1);
    int32_t shotsSeen = 0;
    for (int32_t t = 1; t < 100 && Exists(hover); ++t) {
        const std::vector<int32_t> before = game.Instances("obj_bomb_3");
        game.Step();
        for (int32_t shot : NewOf("obj_bomb_3", before)) {
            ++shotsSeen;
            EXPECT_EQ(Get(shot, "direction"), 270);
            EXPECT_EQ(Get(shot, "image_angle"), 270);
            EXPECT_EQ(Get(shot, "cur_speed"), 1.5);
        }
    }
    // The loop runs 99 steps, which hold five full beats of 17 (85 steps).
    EXPECT_GE(shotsSeen, 5);
}

TEST_F(EnemyParts, SideWeaverStepsBackOnceAtItsLastFrameThenRunsOn)
{
    const int32_t weaver = Enemy(obj_enemy_16, 100, 20);
    // Frames per step: the sprite's speed per second divided by 60 steps. A speed of 15 would give
    // 0.25, and with 8 frames the last index before the wrap would be 7.75.
    const double advance = GameHarness_Real("sprite_get_speed", {Num(Get(weaver, "sprite_index"))}) / 60;
    const double last = Get(weaver, "image_number") - advance;
    std::vector<double> frames;
    for (int32_t step = 0; step < 80 && Exists(weaver); ++step) {
        game.Step();
        frames.push_back(Get(weaver, "image_index"));
    }
    // The frames the player sees around each end of a pass: last, back one, last, then the start.
    int32_t ends = 0;
    for (size_t k = 0; k + 3 < frames.size(); ++k) {
        if (std::fabs(frames[k] - last) > 1e-4 ||
            (k > 0 && std::fabs(frames[k - 1] - last + advance) < 1e-4 && std::fabs(frames[k - 2] - last) < 1e-4))
            continue;
        ++ends;
        EXPECT_NEAR(frames[k + 1], last - advance, 1e-4) << k;
        EXPECT_NEAR(frames[k + 2], last, 1e-4) << k;
        EXPECT_NEAR(frames[k + 3], 0, 1e-4) << k;
        // Together with the loop's own increment this resumes behind the matched four frames: a
        // match at 10 covers 10 to 13 and the search goes on at 14.
        k += 3;
    }
    // Without a match none of the checks in the loop would have run, so at least one end of a pass
    // must have been found.
    EXPECT_GE(ends, 1);
}

TEST_F(EnemyParts, RingCannonRestsThroughAPauseThatFoundItReady)
{
    const int32_t cannon = CreateOn("enemies", obj_cannon_2, 320, 200);
    // Run until a Step finds it in frames 3 to 7, then pause.
    for (int32_t step = 0; step < 400 && Get(cannon, "can_shoot") < 0.5; ++step) game.Step();
    ASSERT_EQ(Get(cannon, "can_shoot"), 1);
    game.SetGlobal("pause", 1);
    // Clears rings fired while waiting for the cannon to be ready, so the count after the pause
    // covers the paused steps alone.
    DestroyAll(obj_bomb_5);
    game.Step(60);
    EXPECT_EQ(game.Count("obj_bomb_5"), 0);
    // It rings again after the pause.
    game.SetGlobal("pause", 0);
    for (int32_t step = 0; step < 400 && game.Count("obj_bomb_5") == 0; ++step) game.Step();
    // The loop stops on the first step that shows a shot, so eight here means the whole ring left
    // in one step.
    EXPECT_EQ(game.Count("obj_bomb_5"), 8);
    for (int32_t shot : game.Instances("obj_bomb_5")) EXPECT_EQ(Get(shot, "cur_speed"), 1.5);
}

TEST_F(EnemyParts, CrossingEnemyWithoutAShipTurnsThirtyAboveTheBottom)
{
    game.SetGlobal("player_rank", 10);  // the fast descent, 2.5 a step
    const int32_t left = Enemy(obj_enemy_9, 250, 300);
    const int32_t right = Enemy(obj_enemy_9, 400, 300);
    game.Step(12);  // 300 to 330 in twelve steps, the turn in the thirteenth
    EXPECT_EQ(Get(left, "movement"), 0);
    game.Step();
    for (const int32_t id : {left, right}) {
        EXPECT_EQ(Get(id, "movement"), 1);
        EXPECT_FLOAT_EQ(Get(id, "y"), 330);
    }
    EXPECT_NEAR(Wrap(Get(left, "image_angle")), 90, 1e-4);
    // Wrap makes the check independent of how the turn is stored: -90 and 270 both pass.
    EXPECT_NEAR(Wrap(Get(right, "image_angle")), 270, 1e-4);
    // Read after the turning step, so the next two steps measure pure sideways travel at 1.5 each.
    const double x = Get(left, "x");
    game.Step(2);
    EXPECT_FLOAT_EQ(Get(left, "x"), x + 3);
}

TEST_F(EnemyParts, WeaverLeavesExactlyTwelveBeyondThePlayfield)
{
    const int32_t weaver = Enemy(obj_enemy_3, 175, 100);
    // Movement and direction are set by hand to put the weaver on its way out to the left at once,
    // without its earlier path.
    Set(weaver, "movement", 1);
    Set(weaver, "xpositive", 0);
    const double score = Score();
    game.Step(2);  // 175 - 1 = 174, then 173 = 185 - 12: out
    EXPECT_FALSE(Exists(weaver));
    // Unchanged score and no explosion tell leaving apart from being shot.
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
}

TEST_F(EnemyParts, ACarriersDeathPutsOutAnotherCarriersFlamesAndFreesItsAnimation)
{
    const int32_t dying = Enemy(obj_enemy_25, 250, 150);
    const int32_t other = Enemy(obj_enemy_25, 350, 150);
    // The other carrier is mid-attack: its sprite held, its two flames lit.
    Set(other, "is_shooting", 1);
    Set(other, "image_speed", 0);
    for (int32_t side = 0; side < 2; ++side) {
        // The flames sit 6 pixels left and right of the carrier's x 350 and 28 below its y 150,
        // side 0 on the left.
        const int32_t flame = CreateOn("enemies", obj_enemy_25_fire, 350 + (side ? 6 : -6), 178);
        Set(flame, "mother_id", other);
        Set(flame, "mother_side", side);
    }
    const double score = Score();
    // With no second argument instance_destroy also runs the Destroy event, where the effects
    // checked below come from. Passing 0, as the clean-up calls do, would skip it.
    GameHarness_Real("instance_destroy", {Num(dying)});
    EXPECT_EQ(game.Count("obj_enemy_25_fire"), 0);
    EXPECT_EQ(game.Count("obj_bomb_1"), 0);  // put out, the flames fire nothing
    // Its animation runs again although its attack flag stays set.
    EXPECT_EQ(Get(other, "image_speed"), 1);
    EXPECT_EQ(Get(other, "is_shooting"), 1);
    EXPECT_EQ(Score() - score, 50);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
    // No ship: no death shot.
    EXPECT_EQ(game.Count("obj_bomb_2"), 0);
}

TEST_F(EnemyParts, EasingHovererPlaysItsFirstTwoFramesOnlyOnTheFirstPass)
{
    const int32_t hover = Enemy(obj_enemy_2, 200, 98);
    std::vector<double> frames;
    for (int32_t step = 0; step < 140 && Exists(hover); ++step) {
        game.Step();
        frames.push_back(Get(hover, "image_index"));
    }
    size_t wrap = 0;
    // Finds the first step at which the frame index falls, which is the start of the second pass.
    // wrap stays 0 when there is none, a value the search cannot produce because k starts at 1.
    for (size_t k = 1; k < frames.size() && wrap == 0; ++k)
        if (frames[k] < frames[k - 1]) wrap = k;
    ASSERT_GT(wrap, 0u);
    for (size_t k = wrap; k < frames.size(); ++k) EXPECT_GE(frames[k], 2) << k;
}

// ---------------------------------------------------------------------------
// Ground pieces

TEST_F(EnemyParts, TankDrivenOutAtItsHitLimitGivesNothing)
{
    // With the playfield's end at 200, the tank at 328.2 is due to leave on the same step that
    // finds its hit count at the limit; leaving has to win over the reward.
    game.SetGlobal("x_camera_playfield_end", 200);
    const int32_t tank = CreateOn("enemies", obj_tank, 328.2, 200);
    // The gun is a separate instance. Its id is read now because the tank's variables are gone
    // once the step has removed it.
    const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
    ASSERT_TRUE(Exists(gun));
    Set(tank, "hit_count", 10);
    const double score = Score();
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(tank));
    EXPECT_FALSE(Exists(gun));
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
    EXPECT_EQ(game.Count("obj_tank_destroyed"), 0);
    EXPECT_EQ(game.Count("obj_smoke"), 0);
}

TEST_F(EnemyParts, SideCannonThatRamsTheShipStillPays)
{
    const int32_t ship = Ship(320, 300);
    // Placed on the ship's own point, so the two overlap from the first step. The ship dies and
    // the cannon still pays its 150.
    const int32_t cannon = CreateOn("enemies", obj_side_cannon, 320, 300);
    const double score = Score();
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(cannon));
    EXPECT_EQ(Score() - score, 150);
    EXPECT_EQ(game.Count("obj_explosion_big"), 1);
    EXPECT_GE(sounds, 1);
    EXPECT_EQ(Get(ship, "is_alive"), 0);
}

TEST_F(EnemyParts, OrganismBurstsOnTheShipEvenUnderInvincibility)
{
    for (const bool invincible : {false, true}) {
        SCOPED_TRACE(invincible);
        game.SetGlobal("invincible", invincible ? 1 : 0);
        const int32_t ship = Ship(320, 300);
        const int32_t organism = CreateOn("enemies", obj_organism, 320, 300);
        const double score = Score();
        // Counted as a difference, since the explosion of the first round may still be on screen
        // in the second.
        const int32_t explosions = game.Count("obj_explosion_big");
        game.Step();
        EXPECT_FALSE(Exists(organism));
        EXPECT_EQ(Score() - score, 100);
        EXPECT_EQ(game.Count("obj_explosion_big") - explosions, 1);
        if (Exists(ship)) {
            EXPECT_EQ(Get(ship, "is_alive"), invincible ? 1 : 0);
        }
        // An object index takes every instance of it, so the next round has just its own new ship.
        GameHarness_Real("instance_destroy", {Num(obj_player), Num(0)});
    }
}

// ---------------------------------------------------------------------------
// A group member that dies in a room whose controller made no group tables

TEST_F(EnemyParts, AGroupMemberDyingWithoutGroupTablesStillPaysItsOwnReward)
{
    const int32_t holder = Enemy(obj_boss_1_destroyed, 0, 0);  // no events of its own: game code runs as it
    As(holder, [](GameCtx& c) {
        for (int32_t id : {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id()})
            GameVarRef(g_pGlobalObject, c.self, id) = GameValue();
    });
    for (const int32_t object : {obj_enemy_21, obj_enemy_14}) {
        SCOPED_TRACE(object);
        const int32_t member = Enemy(object, 320, 200);
        const double score = Score();
        const int32_t explosions = game.Count("obj_explosion_big");
        // Runs the Destroy event, which has to pay the member's own score and explosion even
        // though neither channel has a table to look its group up in.
        GameHarness_Real("instance_destroy", {Num(member)});
        EXPECT_FALSE(Exists(member));
        EXPECT_EQ(Score() - score, object == obj_enemy_21 ? 100 : 50);
        EXPECT_EQ(game.Count("obj_explosion_big") - explosions, 1);
        EXPECT_EQ(game.Count("obj_wave_bonus"), 0);
    }
}

TEST_F(EnemyParts, SecondaryDiverGroupPaysTheTopBonusWhereItsLastMemberDied)
{
    const int32_t spawner = Enemy(obj_boss_1_destroyed, 0, 0);  // no events of its own: holds the spawner's variables
    for (const char* name : {"wave_id", "spawn_time", "spawn_new", "spawn_count", "enemy_toggle"})
        Set(spawner, name, 0);
    Set(spawner, "wave_turn", 1);
    As(spawner, [](GameCtx& c) {
        // Fresh empty arrays for the secondary channel make the registered group record 0, the one
        // fetched below.
        for (int32_t id :
             {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id(),
              GameVar<"group_wave_secondary_last_enemy_x">::Id(), GameVar<"group_wave_secondary_last_enemy_y">::Id()})
            GameVarRef(g_pGlobalObject, c.self, id) = Call<"array_create">(c, 0);
        FlyerWaves_Run(c, FlyerChannel::Secondary, GameValue(5));
        // One member left to go in the group the call registered.
        GameValue record =
            Call<"array_get">(c, GameVarRef(g_pGlobalObject, c.self, GameVar<"group_wave_secondary">::Id()).Get(), 0);
        EXPECT_EQ(Of<"enemy">(c, record).Get(), GameValue(7));
        // The next member's death brings the count to 0, and that is the death that pays the group
        // bonus.
        Of<"max_enemies">(c, record) = 1;
    });
    const std::vector<int32_t> made = game.Instances("obj_enemy_14");
    ASSERT_EQ(made.size(), 1u);
    // Moved away from where it was created, so the label's position shows that it follows the
    // place of death.
    Set(made[0], "x", 300);
    Set(made[0], "y", 150);
    const double score = Score();
    GameHarness_Real("instance_destroy", {Num(made[0])});
    // 50 for the member itself and 800 for the group.
    EXPECT_EQ(Score() - score, 50 + 800);
    const std::vector<int32_t> labels = game.Instances("obj_wave_bonus");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(Get(labels[0], "image_index"), 2);
    EXPECT_EQ(Get(labels[0], "depth"), -10);
    EXPECT_FLOAT_EQ(Get(labels[0], "x"), 300);
    EXPECT_FLOAT_EQ(Get(labels[0], "y"), 150);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
}

}  // namespace
