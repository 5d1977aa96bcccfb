// The flying enemies in the test room: the shared pattern as a table of
// deaths and contacts, the enemy shots, and the kinds' own paths and volleys.
#include <cmath>
#include <functional>
#include <set>

#include "FlyersTest.h"
#include "flyers/Flyer_Pattern.h"

namespace {

using testval::Num;

// Puts single enemies and shots in the test room, advances it by whole steps and checks what is
// left: position, score, sounds, explosions and coins. The pattern tests cover what the kinds
// share, the shot tests cover pausing, turning and hits, and the kind tests cover one path or
// volley at a time. Many cases run paused, because contacts and end-step deaths still act then
// while movement does not. Cases in a table share one room, so each of them removes its instances
// and later ones set or restore the globals they need.
constexpr double kFlyersX = 320;
constexpr double kFlyersY = 200;
// Positions and angles are kept in single precision.

// ---------------------------------------------------------------------------
// The pattern

class FlyersPattern : public FlyerScene {};

// What one step of the pattern left behind.
struct FlyersDeath {
    // Whether the enemy no longer exists after the step, for whichever reason; score and
    // explosions tell a kill from a departure.
    bool gone;
    double score;
    int32_t sounds;
    int32_t explosions;
    int32_t coins;
};

// Leaving and being shot both remove the enemy, so each row also fixes the score, the sounds, the
// explosion and the coin.
TEST_F(FlyersPattern, LeavingPaysNothingAndAKillByFireSoundsTwice)
{
    struct Case {
        const char* name;
        int32_t object;
        double y;
        bool shot;  // a main shot over it (the step paused, so only the hit acts)
        FlyersDeath want;
    };
    // The limit is 8 below the view's bottom, at 368. The first row starts past it at 369; the
    // second starts at 365 and is at about 365.5 after its one step, still inside.
    const Case cases[] = {
        {"leaves below the view", obj_enemy_8, 369, false, {true, 0, 0, 0, 0}},
        {"stays at the bottom edge + 8", obj_enemy_8, 368 - 3, false, {false, 0, 0, 0, 0}},
        {"killed by fire, no coin", obj_enemy_8, kFlyersY, true, {true, 50, 2, 1, 0}},
        {"killed by fire, with coin", obj_enemy_6, kFlyersY, true, {true, 100, 2, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A paused step leaves the contacts running, so the enemy is hit exactly where it was
        // placed and the explosion's height can be compared with k.y.
        game.SetGlobal("pause", k.shot ? 1 : 0);
        const int32_t enemy = Enemy(k.object, kFlyersX, k.y);
        Set(enemy, "cur_speed", 0.5);  // the diver falls slowly and surely
        if (k.shot) game.Create("obj_bullet_1", kFlyersX, k.y, -10);
        // The score runs on through the rows, so only the difference over this step counts.
        const double score = Score();
        const int32_t sounds = SoundsDuring([&] { game.Step(); });
        EXPECT_EQ(!Exists(enemy), k.want.gone);
        EXPECT_EQ(Score() - score, k.want.score);
        EXPECT_EQ(sounds, k.want.sounds);
        EXPECT_EQ(game.Count("obj_explosion_big"), k.want.explosions);
        EXPECT_EQ(game.Count("obj_bullet_coin"), k.want.coins);
        for (int32_t id : game.Instances("obj_explosion_big")) EXPECT_FLOAT_EQ(Get(id, "y"), k.y);
        // The second argument 0 skips the Destroy event. A survivor is thus removed without paying
        // a reward or leaving an explosion for the next row.
        GameHarness_Real("instance_destroy", {Num(enemy), Num(0)});
        // The counts above are for the whole room, so leftovers would add to the next row's
        // numbers.
        for (int32_t object : {obj_explosion_big, obj_bullet_coin, obj_bullet_1}) DestroyAll(object);
    }
}

TEST_F(FlyersPattern, PauseFreezesButEndStepStillKills)
{
    const int32_t enemy = Enemy(obj_enemy_8, kFlyersX, kFlyersY);
    game.Step();
    const double speed = Get(enemy, "cur_speed");
    // Makes sure that the enemy had speed before the pause; otherwise the unchanged y below would
    // prove nothing.
    ASSERT_GT(speed, 0.9);
    game.SetGlobal("pause", 1);
    const double y = Get(enemy, "y");
    game.Step(3);
    EXPECT_FLOAT_EQ(Get(enemy, "y"), y);
    // The built-in speed is zeroed as well, since GameMaker would otherwise go on moving the
    // instance by it.
    EXPECT_EQ(Get(enemy, "speed"), 0);
    EXPECT_EQ(Get(enemy, "image_speed"), 0);
    // Death is only marked here and carried out in the end step, which runs in spite of the pause
    // and pays the full reward with both sounds.
    Set(enemy, "is_alive", 0);
    const double score = Score();
    EXPECT_EQ(SoundsDuring([&] { game.Step(); }), 2);
    EXPECT_FALSE(Exists(enemy));
    EXPECT_EQ(Score() - score, 50);
}

// Chooses the contact partner, so one table can hold rows for the ship and for the shield.
enum class FlyersTouch { Ship, Shield };

// A contact that acts kills both sides and pays the enemy's reward; one that does not must leave
// both untouched.
TEST_F(FlyersPattern, ContactsActUnlessRespawnInvincibleOrDying)
{
    struct Case {
        const char* name;
        FlyersTouch touch;
        bool respawn, invincible, dying;
        bool acts;
    };
    // Respawning blocks both contacts. Invincibility and dying block the ship's only: the shield
    // can still be rammed under invincibility.
    const Case cases[] = {
        {"ram the ship", FlyersTouch::Ship, false, false, false, true},
        {"ship while respawning", FlyersTouch::Ship, true, false, false, false},
        {"ship while invincible", FlyersTouch::Ship, false, true, false, false},
        {"ship already dying", FlyersTouch::Ship, false, false, true, false},
        {"ram the shield", FlyersTouch::Shield, false, false, false, true},
        {"shield under invincibility", FlyersTouch::Shield, false, true, false, true},
        {"shield while respawning", FlyersTouch::Shield, true, false, false, false},
    };
    // Paused: nothing moves and the ship's own step stays out; contacts still run.
    game.SetGlobal("pause", 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        game.SetGlobal("respawn", k.respawn);
        game.SetGlobal("invincible", k.invincible);
        const int32_t target = k.touch == FlyersTouch::Ship ? Ship(kFlyersX, kFlyersY)
                                                             : CreateOn("battlefield", obj_player_shield, kFlyersX, kFlyersY);
        // Set by the test, so that a 0 after the step can only come from the contact.
        Set(target, "is_alive", 1);
        // Only the ship's rows use the dying flag; the shield is left as created.
        if (k.touch == FlyersTouch::Ship) Set(target, "is_dying", k.dying);
        const int32_t enemy = Enemy(obj_enemy_6, kFlyersX, kFlyersY);
        const double score = Score();
        game.Step();
        EXPECT_EQ(!Exists(enemy), k.acts);
        // Flags are read back as reals, so 0.5 separates false from true.
        EXPECT_EQ(Get(target, "is_alive") < 0.5, k.acts);
        EXPECT_EQ(Score() - score, k.acts ? 100 : 0);
        EXPECT_EQ(game.Count("obj_explosion_big"), k.acts ? 1 : 0);
        EXPECT_EQ(game.Count("obj_bullet_coin"), k.acts ? 1 : 0);
        // No Destroy events here: a blocked contact leaves both instances alive, and their removal
        // must not pay or explode.
        for (int32_t id : {enemy, target}) GameHarness_Real("instance_destroy", {Num(id), Num(0)});
        for (int32_t object : {obj_explosion_big, obj_bullet_coin}) DestroyAll(object);
    }
}

// Calls the contact handlers directly, with one property reduced at a time, to show which of the
// two each variant looks at.
TEST_F(FlyersPattern, ContactVariantsNeedFullSizeOrFullAlpha)
{
    struct Case {
        FlyerContact contact;
        double xscale, alpha;
        bool acts;
    };
    // FullSize is decided by the scale alone and accepts half alpha; Opaque is decided by the
    // alpha alone and accepts half scale.
    const Case cases[] = {
        {FlyerContact::FullSize, 0.5, 1, false},
        {FlyerContact::FullSize, 1, 0.5, true},
        {FlyerContact::Opaque, 1, 0.5, false},
        {FlyerContact::Opaque, 0.5, 1, true},
    };
    game.SetGlobal("pause", 1);
    for (const Case& k : cases) {
        for (FlyersTouch touch : {FlyersTouch::Ship, FlyersTouch::Shield}) {
            // The target is far from the enemy at 500, 300, and the room is not stepped, so the
            // direct call below is the only contact.
            const int32_t target = touch == FlyersTouch::Ship ? Ship(100, 100)
                                                               : CreateOn("battlefield", obj_player_shield, 100, 100);
            Set(target, "is_alive", 1);
            // A dying ship refuses contacts, which would hide the effect of scale and alpha.
            Set(target, "is_dying", 0);
            const int32_t enemy = Enemy(obj_enemy_8, 500, 300);
            Set(enemy, "image_xscale", k.xscale);
            Set(enemy, "image_alpha", k.alpha);
            // Holds the shield in half of the runs, in spite of its name.
            CInstance* ship = Instance_FindById(target);
            As(enemy, [&](GameCtx& c) {
                // As passes the enemy as both self and other, while a contact needs the target as
                // other, so a second context is built.
                GameCtx touched{c.self, ship};
                if (touch == FlyersTouch::Ship) FlyerPattern_HitShip(touched, k.contact);
                else FlyerPattern_HitShield(touched, k.contact);
            });
            EXPECT_EQ(Get(target, "is_alive") < 0.5, k.acts);
            for (int32_t id : {enemy, target}) GameHarness_Real("instance_destroy", {Num(id), Num(0)});
            DestroyAll(obj_explosion_big);
        }
    }
}

// ---------------------------------------------------------------------------
// The enemy shots

class FlyersShots : public FlyerScene {
protected:
    // A shot as its firer leaves it.
    int32_t Shot(int32_t object, double x, double y, double direction, double speed)
    {
        // The firer sets depth, direction and speed after creation, so the helper does the same
        // and in that order.
        const int32_t id = Enemy(object, x, y);
        Set(id, "depth", -10);
        Set(id, "direction", direction);
        Set(id, "speed", speed);
        // The shot's own copy of its speed. A pause zeroes the built-in one, and this is what it
        // is restored from.
        Set(id, "cur_speed", speed);
        return id;
    }
};

// The two lists differ in what a pause does to the image: these stop animating, while the spinning
// ones below keep their image_speed.
constexpr int32_t kFlyersAnimatedShots[] = {obj_bomb_1, obj_bomb_3, obj_bomb_6, obj_bomb_12};
constexpr int32_t kFlyersSpinningShots[] = {obj_bomb_4, obj_bomb_5, obj_bomb_9, obj_bomb_10};

TEST_F(FlyersShots, PauseHoldsAndCurSpeedRestores)
{
    for (bool animated : {true, false}) {
        // Both lists have four entries and so the same array type, which lets the conditional pick
        // one of them for the loop.
        for (int32_t object : animated ? kFlyersAnimatedShots : kFlyersSpinningShots) {
            SCOPED_TRACE(object);
            const int32_t shot = Shot(object, kFlyersX, 100, 0, 2);
            Set(shot, "image_speed", 0.5);
            // The stored animation speed plays the same part as cur_speed: an animated shot gets
            // its 0.5 back from here.
            Set(shot, "cur_img_speed", 0.5);
            game.SetGlobal("pause", 1);
            game.Step(2);
            EXPECT_FLOAT_EQ(Get(shot, "x"), kFlyersX);
            EXPECT_EQ(Get(shot, "speed"), 0);
            // An animated shot is stopped at 0; a spinning one keeps the 0.5 given above.
            EXPECT_EQ(Get(shot, "image_speed"), animated ? 0 : 0.5);
            game.SetGlobal("pause", 0);
            game.Step();
            // The first step after the pause already moves the full 2 pixels, so the speed must be
            // restored before that step's movement.
            EXPECT_NEAR(Get(shot, "x"), kFlyersX + 2, 1e-3);
            EXPECT_EQ(Get(shot, "speed"), 2);
            EXPECT_EQ(Get(shot, "image_speed"), 0.5);
            DestroyAll(object);
        }
    }
}

TEST_F(FlyersShots, CurveDriftAndSpin)
{
    // Two pairs: the first two shots move and show how a path bends, the other two stand still and
    // show how fast an image turns.
    const int32_t curve = Shot(obj_bomb_10, kFlyersX, 100, 0, 1);
    const int32_t drift = Shot(obj_bomb_9, kFlyersX, 100, 0, 1);
    const int32_t fast = Shot(obj_bomb_5, kFlyersX, 150, 0, 0);
    const int32_t plain = Shot(obj_bomb_4, kFlyersX, 150, 0, 0);
    game.Step();
    // The first turn comes on the step after creation.
    EXPECT_EQ(Get(fast, "image_angle"), 45);
    EXPECT_EQ(Get(plain, "image_angle"), 45);
    game.Step(9);
    // One step above and nine here make ten, at 0.7 degrees each: 7 degrees.
    EXPECT_NEAR(Get(curve, "direction"), 10 * 0.7, 1e-3);
    // The drift is added to y directly, 0.3 a step, so ten steps give 103 while the direction
    // stays 0.
    EXPECT_NEAR(Get(drift, "y"), 100 + 10 * 0.3, 1e-3);
    EXPECT_EQ(Get(drift, "direction"), 0);
    // Ten steps: obj_bomb_5 turned at steps 1, 3, 5, 7, 9; obj_bomb_4 at 1, 6.
    EXPECT_EQ(Get(fast, "image_angle"), 5 * 45);
    EXPECT_EQ(Get(plain, "image_angle"), 2 * 45);
    // Paused: the alarms run on, the images stay.
    game.SetGlobal("pause", 1);
    // Unpaused, the faster shot would have turned three more times in these six steps, at 11, 13
    // and 15.
    game.Step(6);
    EXPECT_EQ(Get(fast, "image_angle"), 5 * 45);
    EXPECT_NEAR(Get(curve, "direction"), 7, 1e-3);
}

TEST_F(FlyersShots, LeaveTheViewAndHitTheShipOrShield)
{
    // Outside the playfield: gone on the first unpaused step.
    const int32_t outside = Shot(obj_bomb_1, 100, 100, 0, 0);
    game.Step();
    EXPECT_FALSE(Exists(outside));

    struct Case {
        const char* name;
        FlyersTouch touch;
        bool invincible;
        bool shotGone;
        bool shipAlive;
        double hits;
    };
    // Invincibility lets a shot pass the ship, and the shot lives on. The shield stops it either
    // way, counts one hit and stays alive.
    const Case cases[] = {
        {"ship", FlyersTouch::Ship, false, true, false, 0},
        {"ship while invincible", FlyersTouch::Ship, true, false, true, 0},
        {"shield", FlyersTouch::Shield, false, true, true, 1},
        {"shield while invincible", FlyersTouch::Shield, true, true, true, 1},
    };
    // Paused shots stay on top of their target, so one step is enough for the contact.
    game.SetGlobal("pause", 1);
    // One shot from the animated list and one from the spinning list.
    for (int32_t object : {obj_bomb_1, obj_bomb_10}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            game.SetGlobal("invincible", k.invincible);
            const int32_t target = k.touch == FlyersTouch::Ship
                                       ? Ship(kFlyersX, kFlyersY)
                                       : CreateOn("battlefield", obj_player_shield, kFlyersX, kFlyersY);
            Set(target, "is_alive", 1);
            // Starts the count at zero, so that the value read below is the number of hits from
            // this one shot.
            Set(target, "hit_count", 0);
            const int32_t shot = Shot(object, kFlyersX, kFlyersY, 270, 2);
            game.Step();
            EXPECT_EQ(!Exists(shot), k.shotGone);
            EXPECT_EQ(Get(target, "is_alive") > 0.5, k.shipAlive);
            // hits has a meaning only in the shield rows; the ship's rows carry a 0 that is not
            // compared.
            if (k.touch == FlyersTouch::Shield) {
                EXPECT_EQ(Get(target, "hit_count"), k.hits);
            }
            for (int32_t id : {shot, target}) GameHarness_Real("instance_destroy", {Num(id), Num(0)});
        }
    }
}

// ---------------------------------------------------------------------------
// The kinds

class FlyersKinds : public FlyerScene {};

// Follows one enemy through its whole life: waiting, flying in, four fans of three shots, and
// leaving. The order matters, since each part starts from the state the last one left.
TEST_F(FlyersKinds, FanEnemyWaitsAboveTheViewAndFiresFourFansOnItsLastFrame)
{
    Ship(kFlyersX, 300);
    // One rank on each side of the limit: above 10 the shots fly at 2.5, at exactly 10 still at
    // 1.5. The slow pass comes last and goes on to the end of the flight.
    for (const double rank : {10.5, 10.0}) {
        SCOPED_TRACE(rank);
        game.SetGlobal("player_rank", rank);
        const int32_t enemy = Enemy(obj_enemy_6, kFlyersX, -30);
        game.Step(10);
        EXPECT_EQ(Get(enemy, "y"), -30);  // spinning in place until the view reaches it
        EXPECT_NE(Get(enemy, "image_angle"), 0);
        // Places the enemy inside the view instead of waiting for the view to reach it.
        Set(enemy, "y", 10);
        int32_t steps = 0;
        // Stops on the step that brings the first fan; the limit keeps an enemy that never fires
        // from hanging the test.
        while (game.Count("obj_bomb_2") == 0 && steps < 1000) {
            game.Step();
            ++steps;
        }
        ASSERT_EQ(game.Count("obj_bomb_2"), 3);
        EXPECT_GE(steps, 60 + 50);  // flown in to 100 below the top, then armed for 50 steps
        // Counts the fans still to come, three after the first of four.
        EXPECT_EQ(Get(enemy, "bomb_turn"), 3);
        const double speed = rank > 10 ? 2.5 : 1.5;
        // The shots are compared in the order of their creation: 230, 275, 320. In GameMaker 270
        // points down the screen, so the fan opens downwards.
        double direction = 230;
        for (int32_t shot : game.Instances("obj_bomb_2")) {
            EXPECT_EQ(Get(shot, "direction"), direction);
            EXPECT_EQ(Get(shot, "speed"), speed);
            EXPECT_EQ(Get(shot, "cur_speed"), speed);
            EXPECT_EQ(Get(shot, "depth"), -10);
            direction += 45;
        }
        if (rank > 10) {
            // The fast pass ends with its first fan; enemy and shots go, so the next pass counts
            // from zero again.
            GameHarness_Real("instance_destroy", {Num(enemy), Num(0)});
            DestroyAll(obj_bomb_2);
            continue;
        }
        // Three more fans, then it climbs out of the top without reward.
        // Shots told apart by id as they come: the first leave the playfield before the last.
        const double score = Score();
        std::vector<int32_t> fan = game.Instances("obj_bomb_2");
        std::set<int32_t> fired(fan.begin(), fan.end());
        // The step count goes on from the first fan, so 3000 bounds the whole flight.
        while (Exists(enemy) && steps < 3000) {
            game.Step();
            ++steps;
            fan = game.Instances("obj_bomb_2");
            fired.insert(fan.begin(), fan.end());
        }
        EXPECT_FALSE(Exists(enemy));
        // Four fans of three. A set keeps a shot that was seen in several steps from counting
        // twice.
        EXPECT_EQ(fired.size(), 12u);
        EXPECT_EQ(Score(), score);
        EXPECT_EQ(game.Count("obj_explosion_big"), 0);
    }
}

// Separates the hit from the death: the hit is counted by the contact, the death is decided in the
// enemy's own step.
TEST_F(FlyersKinds, ArmouredDiverDiesInItsStepOnTheFifthHit)
{
    game.SetGlobal("player_rank", 10);
    game.SetGlobal("bullet_coins", 0);
    game.SetGlobal("pause", 1);
    const int32_t enemy = Enemy(obj_enemy_23, kFlyersX, kFlyersY);
    // Four hits are already in, so the one shot below brings the fifth.
    Set(enemy, "hit_count", 4);
    game.Create("obj_bullet_1", kFlyersX, kFlyersY, -10);
    game.Step();
    EXPECT_EQ(Get(enemy, "hit_count"), 5);
    // Five hits, and still there: the step that would destroy it is held by the pause.
    EXPECT_TRUE(Exists(enemy));
    game.SetGlobal("pause", 0);
    const double score = Score();
    // One sound here, against two for the shared pattern's kill by fire; the reward of 50 is paid
    // all the same.
    EXPECT_EQ(SoundsDuring([&] { game.Step(); }), 1);
    EXPECT_FALSE(Exists(enemy));
    EXPECT_EQ(Score() - score, 50);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
}

TEST_F(FlyersKinds, CrossingEnemyTurnsThirtyBelowTheShip)
{
    Ship(kFlyersX, 250);
    // The turning height is 250 + 30 = 280, which is 15 below the start: ten steps at 1.5.
    const int32_t enemy = Enemy(obj_enemy_9, 250, 265);
    game.Step(10);
    // It has arrived at 280 but not turned yet. The height is tested before the move, so the turn
    // waits for the eleventh step.
    EXPECT_EQ(Get(enemy, "movement"), 0);
    EXPECT_NEAR(Get(enemy, "y"), 280, 1e-3);
    game.Step();
    EXPECT_EQ(Get(enemy, "movement"), 1);
    EXPECT_EQ(Get(enemy, "image_angle"), 90);
    // The step that turns also makes the first sideways move, 1.5 to the right.
    EXPECT_NEAR(Get(enemy, "x"), 251.5, 1e-3);
    EXPECT_NEAR(Get(enemy, "y"), 280, 1e-3);
}

TEST_F(FlyersKinds, SideFlierStopsInsideTheEdgeItCameFrom)
{
    struct Case {
        const char* name;
        double x;
        bool fromLeft;
    };
    for (const Case& k : {Case{"left", 185 - 16, true}, Case{"right", 455 + 16, false}}) {
        SCOPED_TRACE(k.name);
        const int32_t enemy = Enemy(obj_enemy_7, k.x, kFlyersY);
        // A new enemy behaves as one from the left; clearing toggle makes it the one from the
        // right.
        if (!k.fromLeft) Set(enemy, "toggle", 0);
        // Long enough to fly in and stop; the five further steps below prove that it really holds.
        game.Step(150);
        const double x = Get(enemy, "x");
        game.Step(5);
        EXPECT_EQ(Get(enemy, "x"), x);  // holding
        if (k.fromLeft) {
            // From the left the stop depends on the sprite: 201 plus its width. From the right it
            // is a fixed 65 inside the edge, at 390. In both cases the enemy may end up to 1.4
            // past it.
            const double stop = 185 + 16 + Get(enemy, "sprite_width");
            EXPECT_GE(x, stop - 1e-3);
            EXPECT_LT(x, stop + 1.4);
        } else {
            EXPECT_LE(x, 455 - 65 + 1e-3);
            EXPECT_GT(x, 455 - 65 - 1.4);
        }
        GameHarness_Real("instance_destroy", {Num(enemy), Num(0)});
    }
}

TEST_F(FlyersKinds, LooperAtTheMiddleLoopsLeft)
{
    // The exact middle counts as the right half, so this one goes left to about 318, while its
    // neighbour, 0.01 further left, goes right.
    const int32_t middle = Enemy(obj_enemy_22, 320, kFlyersY);
    const int32_t left = Enemy(obj_enemy_22, 319.99, kFlyersY);
    game.Step();
    EXPECT_NEAR(Get(middle, "x"), 320 - 2 * std::cos(0.01), 1e-3);
    EXPECT_NEAR(Get(left, "x"), 319.99 + 2 * std::cos(0.01), 1e-3);
}

TEST_F(FlyersKinds, HomingDiverTurnsOnlyWhileAboveTheShip)
{
    Ship(kFlyersX, 300);
    // Only 10 pixels higher than the ship's 300, yet it no longer homes: it keeps heading straight
    // down at its first speed.
    const int32_t below = Enemy(obj_enemy_14, 250, 290);
    // With 150 pixels left to the ship's row it does home, so its direction leaves 270 within the
    // five steps.
    const int32_t above = Enemy(obj_enemy_14, 250, 150);
    const double speed = Get(below, "cur_speed");
    game.Step(5);
    EXPECT_EQ(Get(below, "direction"), 270);
    EXPECT_EQ(Get(below, "cur_speed"), speed);
    EXPECT_NE(Get(above, "direction"), 270);
    EXPECT_GT(Get(above, "cur_speed"), Get(above, "speed") - 0.06);
}

TEST_F(FlyersKinds, FlameCarrierAnimatesAgainAfterAPause)
{
    const int32_t enemy = Enemy(obj_enemy_25, 250, kFlyersY);
    game.Step(2);
    game.SetGlobal("pause", 1);
    game.Step(2);
    EXPECT_EQ(Get(enemy, "image_speed"), 0);
    EXPECT_EQ(Get(enemy, "speed"), 0);
    game.SetGlobal("pause", 0);
    game.Step();
    // One step brings the animation back to 1, without waiting for another event.
    EXPECT_EQ(Get(enemy, "image_speed"), 1);
    // Flames burning hold the animation still.
    Set(enemy, "is_shooting", 1);
    // Both are set by hand, as if flames were burning, and the step must not start the animation
    // again.
    Set(enemy, "image_speed", 0);
    game.Step();
    EXPECT_EQ(Get(enemy, "image_speed"), 0);
}

// Each shooting kind's volley at rank 10 (the slow speeds): the shot object,
// how many, their speed range and depth, within the steps its trigger needs.
TEST_F(FlyersKinds, VolleysByKind)
{
    struct Case {
        const char* name;
        int32_t kind;
        double x, y;
        std::function<void(int32_t)> prepare;  // after creation; may be empty
        int32_t steps;
        const char* shot;
        int32_t count;
        double low, high;  // speed range
        double depth;      // 0: the shot's own
    };
    // Each of these puts the enemy or the room in the state that a row needs, after creation and
    // before the first step.
    auto bombing = [this](int32_t id) { Set(id, "is_bombing", 1); };
    auto paused = [this](int32_t) { game.SetGlobal("pause", 1); };
    // 10.5 is enough: the rank only has to be above 10.
    auto rank11 = [this](int32_t) { game.SetGlobal("player_rank", 10.5); };
    auto kill = [this](int32_t id) { Set(id, "is_alive", 0); };
    // Rows with count 0 never reach the speed checks, so their ranges are filled with zeros.
    const Case cases[] = {
        {"cross-and-weave, weak player: no shot", obj_enemy_3, 250, 50, nullptr, 2, "obj_bomb_1", 0, 0, 0, -10},
        {"cross-and-weave above rank 10", obj_enemy_3, 250, 50, rank11, 2, "obj_bomb_1", 1, 2, 3, -10},
        {"weaving wave flier above rank 10", obj_enemy_15, 250, 50, rank11, 2, "obj_bomb_1", 1, 2, 3, -10},
        {"swooping wave flier after 60 steps", obj_enemy_10, 250, 50, rank11, 61, "obj_bomb_1", 1, 2.5, 3.5, -10},
        {"side flier holding", obj_enemy_7, 300, 100, bombing, 2, "obj_bomb_9", 1, 1, 2, -10},
        {"sinking armour", obj_enemy_18, 250, 50, nullptr, 2, "obj_bomb_3", 1, 3, 3, -10},
        {"sinking armour, not while paused", obj_enemy_18, 250, 50, paused, 2, "obj_bomb_3", 0, 0, 0, -10},
        {"slanting diver's fan", obj_enemy_21, 250, 128, nullptr, 1, "obj_bomb_1", 3, 2.5, 2.5, -10},
        {"holding shooter's volley", obj_enemy_24, 300, 100, nullptr, 63, "obj_bomb_3", 2, 1.5, 1.5, -10},
        {"easing shooter's drop", obj_enemy_2, 300, 100, nullptr, 20, "obj_bomb_3", 1, 1.5, 1.5, 0},
        {"looper's death burst", obj_enemy_22, 300, 100, kill, 1, "obj_bomb_4", 3, 2, 2, -10},
        {"flame carrier's death shot", obj_enemy_25, 250, 100, kill, 1, "obj_bomb_2", 1, 1.5, 1.5, -10},
    };
    game.SetGlobal("player_rank", 10);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new ship for each row, low in the view, so that one row's contacts cannot affect the
        // next.
        const int32_t ship = Ship(kFlyersX, 330);
        const int32_t enemy = Enemy(k.kind, k.x, k.y);
        // The nullptr rows hold an empty function, and calling one would throw.
        if (k.prepare) k.prepare(enemy);
        game.Step(k.steps);
        const std::vector<int32_t> shots = game.Instances(k.shot);
        EXPECT_EQ(static_cast<int32_t>(shots.size()), k.count);
        for (int32_t shot : shots) {
            // cur_speed is compared, not speed, against both ends of the range; rows with equal
            // ends ask for one exact speed.
            EXPECT_GE(Get(shot, "cur_speed"), k.low - 1e-9);
            EXPECT_LE(Get(shot, "cur_speed"), k.high + 1e-9);
            if (k.depth != 0) {
                EXPECT_EQ(Get(shot, "depth"), k.depth);
            }
        }
        // Takes back what prepare may have changed; a pause left on would hold every later row.
        game.SetGlobal("pause", 0);
        game.SetGlobal("player_rank", 10);
        for (int32_t id : {enemy, ship}) GameHarness_Real("instance_destroy", {Num(id), Num(0)});
        for (int32_t object : {obj_bomb_1, obj_bomb_2, obj_bomb_3, obj_bomb_4, obj_bomb_9, obj_explosion_big,
                               obj_bullet_coin})
            DestroyAll(object);
    }
}

TEST_F(FlyersKinds, DiversSpeedUpOnlyWellBelowTheTop)
{
    struct Case {
        int32_t kind;
        double y;
        bool speedsUp;
    };
    // obj_enemy_8 keeps its speed even at 200, so the height alone does not decide. obj_enemy_13
    // appears twice, at 10 and at 200, to show the height's part.
    const Case cases[] = {
        {obj_enemy_8, 200, false}, {obj_enemy_13, 10, false}, {obj_enemy_13, 200, true}, {obj_enemy_23, 200, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const int32_t enemy = Enemy(k.kind, kFlyersX, k.y);
        // Read from the instance, so the test relies on the gain of 0.25 in five steps and not on
        // a kind's starting speed.
        const double start = Get(enemy, "cur_speed");
        game.Step(5);
        // Up 0.05 a step towards 3 (below 3 at the start, so no step sets it back).
        EXPECT_NEAR(Get(enemy, "cur_speed"), k.speedsUp ? start + 5 * 0.05 : start, 1e-9);
        EXPECT_EQ(Get(enemy, "direction"), 270);
        GameHarness_Real("instance_destroy", {Num(enemy), Num(0)});
    }
}

TEST_F(FlyersKinds, SwoopingFlierFliesInDivesAndTurnsOut)
{
    // Three phases told apart by movement: 0 flies in, 1 dives, 2 turns out. It needs 60 pixels to
    // column 260, which is 30 steps at 2.
    const int32_t enemy = Enemy(obj_enemy_10, 200, 50);
    game.Step(29);
    EXPECT_EQ(Get(enemy, "movement"), 0);
    // One step short of the column: 200 + 29 * 2 = 258.
    EXPECT_NEAR(Get(enemy, "x"), 258, 1e-3);
    EXPECT_NEAR(Get(enemy, "y"), 50 - 29 * 0.3, 1e-3);  // rising with the stage
    game.Step();
    EXPECT_EQ(Get(enemy, "movement"), 1);  // at column 260 it dives at once
    const double y = Get(enemy, "y");
    game.Step(10);
    // The dive goes straight down at 2 a step, with x held at 260.
    EXPECT_NEAR(Get(enemy, "y"), y + 20, 1e-3);
    EXPECT_NEAR(Get(enemy, "x"), 260, 1e-3);
    int32_t steps = 0;
    while (Get(enemy, "movement") < 1.5 && steps++ < 200) game.Step();
    // The turn comes no higher than 90 above the view's bottom, at 270.
    EXPECT_GE(Get(enemy, "y"), 360 - 90);
    const double x = Get(enemy, "x");
    game.Step();
    // After the dive it leaves to the right at 2 a step, with the image turned to 90.
    EXPECT_NEAR(Get(enemy, "x"), x + 2, 1e-3);
    EXPECT_EQ(Get(enemy, "image_angle"), 90);
}

}  // namespace
