// The ship's guns and force field as a player meets them, with the keys held:
// the armoured carrier shot down by held fire at each power band, each hit
// counted once with its score and its last hit ending it; a kind-1 second
// shot fired beside the main gun, each of its hits counted once too; and
// enemy shots flying into the force field, which takes nineteen without the
// ship coming to harm and ends at the twentieth with its breaking sound,
// after which the next one counts down again from 1500.
#include <vector>

#include "PlayerTest.h"

namespace {

constexpr int32_t kCheck31ShipVkFire = 90;  // "Z"
constexpr int32_t kCheck31ShipVkF2 = 113;
constexpr double kCheck31ShipCarrierLimit = 20;

class Check31Ship : public PlayerScene {
protected:
    int32_t ship = -4;

    void Check31ShipFlyIn()
    {
        ship = CreateOn("battlefield", obj_player, 320, Global("y_camera_begin") + 384);
        ASSERT_GE(ship, 100000);
        int32_t steps = 0;
        while (Get(ship, "is_appearing") > 0.5 && steps < 400) {
            game.Step();
            ++steps;
        }
        ASSERT_LT(steps, 400);
    }
    // The shots of both main kinds made after `after`.
    int32_t Check31ShipNewShots(int32_t after)
    {
        return static_cast<int32_t>(NewIds("obj_bullet_1", after).size() + NewIds("obj_bullet_2", after).size());
    }
};

// What one step of held fire did to the carrier.
struct Check31ShipHit {
    double damage;
    double score;
};

}  // namespace

// Fire held under an armoured carrier: every hit adds its band's damage and
// 10 points in one step, never twice, and the carrier goes once 20 is reached.
TEST_F(Check31Ship, HeldFireWearsTheArmouredCarrierDownByBand)
{
    Check31ShipFlyIn();
    game.SetGlobal("invincible", 1);
    const struct {
        double coins;
        double damage;  // a hit's amount at this band
        int32_t hits;
    } bands[] = {{0, 1, 20}, {30, 1, 20}, {30.5, 2, 10}, {100, 2, 10}, {150, 4, 5}, {200, 4, 5}, {250, 5, 4}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.coins);
        game.SetGlobal("bullet_coins", band.coins);
        DestroyAll(obj_bullet_1);
        DestroyAll(obj_bullet_2);
        Set(ship, "x", 320);
        const int32_t carrier = CreateOn("enemies", obj_power_up_bomb, 320, 120);
        double count = 0;
        double score = Global("score");
        std::vector<Check31ShipHit> hits;
        game.KeyDown(kCheck31ShipVkFire);
        int32_t steps = 0;
        while (Exists(carrier) && steps < 1000) {
            game.Step();
            ++steps;
            if (!Exists(carrier)) break;
            const double now = Get(carrier, "hit_count");
            const double points = Global("score");
            if (now != count || points != score) hits.push_back({now - count, points - score});
            count = now;
            score = points;
        }
        game.KeyUp(kCheck31ShipVkFire);
        EXPECT_FALSE(Exists(carrier));
        ASSERT_EQ(static_cast<int32_t>(hits.size()), band.hits);
        for (const Check31ShipHit& h : hits) {
            EXPECT_DOUBLE_EQ(h.damage, band.damage);
            EXPECT_DOUBLE_EQ(h.score, 10);
        }
        EXPECT_GE(count, kCheck31ShipCarrierLimit);
        EXPECT_LT(count - band.damage, kCheck31ShipCarrierLimit);
        // One volley a hit: the shots fired are the hits and those still
        // on their way when the carrier went.
        EXPECT_LE(Check31ShipNewShots(carrier), 2);
        game.Step(60);
        DestroyAll(obj_power_up_explode);
        DestroyAll(obj_explosion_big);
        DestroyAll(obj_explosion_small);
    }
}

// F2 once: the kind-1 shot leaves every 6 steps beside the main gun's beat of
// 20. Each of its hits on the carrier adds 0.2 and, after its shot is gone,
// 2 points; each main shot adds 1 and 10 points.
TEST_F(Check31Ship, KindOneBesideTheMainGunCountsEachHitOnce)
{
    Check31ShipFlyIn();
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bullet_coins", 0);
    game.KeyDown(kCheck31ShipVkF2);
    game.Step();
    game.KeyUp(kCheck31ShipVkF2);
    ASSERT_EQ(Get(ship, "second_bullet"), 1);
    Set(ship, "x", 320);
    const int32_t carrier = CreateOn("enemies", obj_power_up_bomb, 320, 120);
    double count = 0;
    double score = Global("score");
    int32_t mainHits = 0, secondHits = 0;
    game.KeyDown(kCheck31ShipVkFire);
    for (int32_t steps = 0; steps < 400 && Exists(carrier); ++steps) {
        game.Step();
        if (!Exists(carrier)) break;
        const double now = Get(carrier, "hit_count");
        const double points = Global("score");
        const double damage = now - count;
        const double gained = points - score;
        // A step's hits: at most one main shot and one second shot.
        const struct {
            double score, damage;
            int32_t main, second;
        } outcomes[] = {{0, 0, 0, 0}, {2, 0.2, 0, 1}, {10, 1, 1, 0}, {12, 1.2, 1, 1}};
        bool known = false;
        for (const auto& o : outcomes) {
            if (gained != o.score) continue;
            known = true;
            EXPECT_NEAR(damage, o.damage, 1e-9) << steps;
            mainHits += o.main;
            secondHits += o.second;
        }
        EXPECT_TRUE(known) << steps << ": " << gained;
        count = now;
        score = points;
    }
    game.KeyUp(kCheck31ShipVkFire);
    EXPECT_FALSE(Exists(carrier));
    // 20 reached; not by more than one step's hits.
    EXPECT_GE(count, 20 - 1e-5);
    EXPECT_LT(count, 21.2 + 1e-9);
    EXPECT_GT(secondHits, 3 * mainHits);
    EXPECT_GT(mainHits, 0);
}

// Twenty enemy shots flying at the ship with its force field up: each is
// used up on the field and the ship lives; the twentieth ends the field with
// its breaking sound, and the next field waits 1500 counted steps again.
TEST_F(Check31Ship, ForceFieldTakesTwentyShotsFlyingIn)
{
    Check31ShipFlyIn();
    game.SetGlobal("bullet_coins", 400);
    Set(ship, "shield_timer", 0);
    game.Step();
    ASSERT_EQ(game.Count("obj_player_shield"), 1);
    const int32_t shield = game.Instances("obj_player_shield").front();
    EXPECT_EQ(Get(ship, "shield_count"), 2);
    for (int32_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Coming down at 4 pixels a step from 60 above, across the ship's width.
        const int32_t shot = game.Create("obj_bomb_1", Get(ship, "x") + (i % 5 - 2) * 6, Get(ship, "y") - 60, -10);
        Set(shot, "direction", 270);
        Set(shot, "speed", 4);
        Set(shot, "cur_speed", 4);
        Set(shot, "cur_img_speed", 1);
        const double mark = VoiceMark();
        game.Step(12);
        EXPECT_FALSE(Exists(shot));
        EXPECT_EQ(Get(ship, "is_alive"), 1);
        if (i < 19) {
            ASSERT_TRUE(Exists(shield));
            EXPECT_EQ(Get(shield, "hit_count"), i + 1);
            EXPECT_DOUBLE_EQ(Get(shield, "x"), Get(ship, "x"));
            EXPECT_DOUBLE_EQ(Get(shield, "y"), Get(ship, "y"));
        } else {
            EXPECT_FALSE(Exists(shield));
            EXPECT_GT(VoiceMark() - mark, 1);  // the breaking sound
        }
    }
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
    // Counting again from 1500 since the field went.
    const double timer = Get(ship, "shield_timer");
    EXPECT_GT(timer, 1500 - 12);
    EXPECT_LT(timer, 1500);
    game.Step(10);
    EXPECT_DOUBLE_EQ(Get(ship, "shield_timer"), timer - 10);
    EXPECT_EQ(Get(ship, "shield_count"), 2);
}
