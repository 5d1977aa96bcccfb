// The main shots as a player fires them in the real stages, with the keys:
// the volleys on the reload beat before and after the rapid-fire capsule and
// through a pause, the shots leaving at the top of a scrolling view, the lost
// ship's explosion playing out on the continue screen, the shots drawn where
// they fly, each stage's boss shot down with fire held, bombs and a pause on
// the way; and in the test room, a target that several shots take down in
// one step paying its death once and a shot over two targets hitting one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "PlayerTest.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace {

using testval::Num;

using namespace stage_play;

class GameCheck28Shots_Play : public StagePlayTest {
protected:
    // The main shots in flight that have passed the top line by more than
    // one step's flight: none, unless the game is paused.
    std::vector<int32_t> Lingering()
    {
        std::vector<int32_t> out;
        const double top = game.GlobalReal("y_camera_begin");
        for (const char* object : {"obj_bullet_1", "obj_bullet_2", "obj_bullet_4"})
            for (int32_t id : game.Instances(object))
                if (Get(id, "y") < top - 16 - Get(id, "cur_speed") - 1) out.push_back(id);
        return out;
    }
    // The frames (from 0) at which new main shots appeared in `frames` steps
    // with fire held, and how many appeared each time.
    std::vector<std::pair<int32_t, int32_t>> Volleys(int32_t frames)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t f = 0; f < frames; ++f) {
            game.Step();
            int32_t fresh = 0;
            for (const char* object : {"obj_bullet_1", "obj_bullet_2"})
                for (int32_t id : game.Instances(object))
                    if (m_seen.insert(id).second) ++fresh;
            if (fresh) out.emplace_back(f, fresh);
            EXPECT_EQ(Lingering().size(), 0u) << "frame " << f;
        }
        return out;
    }
    std::set<int32_t> m_seen;
};

// Fire held in the scrolling first stage: a volley every 20 steps, one every
// 8 once the rapid-fire capsule is taken, three shots a volley past 300
// coins; a pause through "P" holds the beat and the shots in flight and
// fires nothing; every shot leaves once it has passed the top of the
// climbing view; a lost ship's next one is back on the 20-step beat with a
// single shot.
TEST_F(GameCheck28Shots_Play, VolleysOnTheBeatThroughARapidFireAPauseAndALostShip)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("lives", 3);
    // Past the respawn the view climbs.
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") > 0.5; ++i) game.Step();
    game.Step();
    ASSERT_NEAR(game.GlobalReal("view_speed"), 0.4, 1e-9);
    game.KeyDown(kVkFire);
    auto spacing = [](const std::vector<std::pair<int32_t, int32_t>>& v, int32_t beat, int32_t shots) {
        ASSERT_GE(v.size(), 3u);
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].second, shots) << i;
            if (i) {
                EXPECT_EQ(v[i].first - v[i - 1].first, beat) << i;
            }
        }
    };
    spacing(Volleys(100), 20, 1);

    Set(Ship(), "fire_timer", 0);
    game.SetGlobal("fire_hold", 8);
    spacing(Volleys(60), 8, 1);

    game.SetGlobal("bullet_coins", 350);
    spacing(Volleys(60), 8, 3);

    // The pause: no volley, the shots where they were.
    Press(kVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    game.Step();
    std::vector<std::pair<int32_t, double>> held;
    for (int32_t id : game.Instances("obj_bullet_1")) held.emplace_back(id, Get(id, "y"));
    ASSERT_FALSE(held.empty());
    const double timer = Get(Ship(), "fire_timer");
    EXPECT_TRUE(Volleys(50).empty());
    for (const auto& [id, y] : held) EXPECT_EQ(Get(id, "y"), y) << id;
    EXPECT_EQ(Get(Ship(), "fire_timer"), timer);
    // The step of the key that ends the pause is the ship's first again.
    game.KeyDown(kVkPause);
    auto after = Volleys(1);
    game.KeyUp(kVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    for (const auto& [f, n] : Volleys(40)) after.emplace_back(f + 1, n);
    spacing(after, 8, 3);
    for (const auto& [id, y] : held)
        if (Exists(id)) {
            EXPECT_LT(Get(id, "y"), y) << id;
        }

    // A lost ship: the loss takes the rapid fire and cuts the coins to 100.
    game.KeyUp(kVkFire);
    game.SetGlobal("invincible", 0);
    Set(Ship(), "is_alive", 0);
    ASSERT_TRUE(UntilRoom(room_interlude, 400));
    EXPECT_EQ(game.GlobalReal("fire_hold"), 20);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    ASSERT_TRUE(UntilRoom(room_level_1, 400));
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    m_seen.clear();
    game.KeyDown(kVkFire);
    const auto fresh = Volleys(70);
    game.KeyUp(kVkFire);
    spacing(fresh, 20, 1);
    for (int32_t id : game.Instances("obj_bullet_1")) EXPECT_EQ(Get(id, "sprite_index"), spr_bullet_1_lv2) << id;
}

// The last ship lost with a continue left: its explosion plays out on the
// continue screen and is gone, the explosion sound ends the ship, and after
// "yes" the next ship fires from its first control step.
TEST_F(GameCheck28Shots_Play, ExplosionPlaysOutOnTheContinueScreen)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("lives", 1);
    game.SetGlobal("credits", 1);
    game.SetGlobal("continue_times", 1);
    game.SetGlobal("invincible", 0);
    const int32_t ship = Ship();
    const double x = Get(ship, "x");
    Set(ship, "is_alive", 0);
    game.Step();
    const std::vector<int32_t> blasts = game.Instances("obj_explosion_player");
    ASSERT_EQ(blasts.size(), 1u);
    const int32_t blast = blasts.front();
    EXPECT_EQ(Get(blast, "x"), x);
    int32_t shown = 0;
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) {
        game.Step();
        if (Exists(blast)) ++shown;
    }
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_FALSE(Exists(ship));
    for (int32_t i = 0; i < 200 && Exists(blast); ++i, ++shown) game.Step();
    EXPECT_FALSE(Exists(blast));
    EXPECT_GT(shown, 0);
    EXPECT_EQ(game.Room(), room_level_1);
    // Left selects "yes", the confirm takes it.
    Press(kVkLeft);
    game.Step();
    Press(kVkFire);
    ASSERT_TRUE(UntilRoom(room_interlude, 5));
    ASSERT_TRUE(UntilRoom(room_level_1, 400));
    EXPECT_EQ(game.Count("obj_explosion_player"), 0);
    ASSERT_TRUE(ShipReady());
    Set(Ship(), "fire_timer", 0);
    game.KeyDown(kVkFire);
    game.Step();
    game.KeyUp(kVkFire);
    EXPECT_EQ(game.Count("obj_bullet_1"), 1);
}

// Each of stages 1 to 6 entered near its boss and played with fire held,
// the ship swinging from side to side, a bomb now and then, the second shot
// taken with F2 and a pause on the way: the boss falls to the shots, the
// score never goes down, no shot lingers above the view, and nothing is
// reported on the consoles.
TEST_F(GameCheck28Shots_Play, EachStageBossFallsToHeldFire)
{
    static const int32_t rooms[] = {room_level_1, room_level_2, room_level_3,
                                    room_level_4, room_level_5, room_level_6};
    for (int32_t level = 1; level <= 6; ++level) {
        SCOPED_TRACE("stage " + std::to_string(level));
        const bool fixed = level == 3 || level == 5;
        const int32_t room = rooms[level - 1];
        StartStage(level, room, fixed ? "spawn_timer_level" : "checkpoint_y", fixed ? 13900 : 900);
        game.SetGlobal("invincible", 1);
        game.SetGlobal("bullet_coins", 350);
        game.SetGlobal("bombs", 9);
        game.KeyDown(kVkFire);
        double score = game.GlobalReal("score");
        bool fell = false;
        for (int32_t f = 0; f < 4000 && game.Room() == room && !fell; ++f) {
            const int32_t beat = f % 120;
            if (beat == 0) game.KeyUp(kVkRight), game.KeyDown(kVkLeft);
            if (beat == 60) game.KeyUp(kVkLeft), game.KeyDown(kVkRight);
            if (f % 500 == 250) game.KeyDown(kVkBomb);
            if (f % 500 == 251) game.KeyUp(kVkBomb);
            if (f == 1000 || f == 1040) game.KeyDown(kVkPause);
            if (f == 1001 || f == 1041) game.KeyUp(kVkPause);
            if (f == 300) game.KeyDown(113);  // F2: the second shot's first kind
            if (f == 301) game.KeyUp(113);
            game.Step();
            if (game.GlobalReal("pause") < 0.5) {
                EXPECT_EQ(Lingering().size(), 0u) << "frame " << f;
            }
            const double now = game.GlobalReal("score");
            EXPECT_GE(now, score) << "frame " << f;
            score = now;
            fell = game.GlobalReal("boss_is_destroyed") > 0.5;
        }
        for (int32_t key : {kVkFire, kVkLeft, kVkRight}) game.KeyUp(key);
        EXPECT_TRUE(fell);
        EXPECT_EQ(game.ErrorLines(), "");
        game.Stop();
    }
}

// What the player sees of the shots in the first stage, drawn: each level-1
// shot shows its pale yellow core where it is in the climbing view, also
// while the game is paused and it stands still.
TEST_F(GameCheck28Shots_Play, ShotsAreSeenWhereTheyFly)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(UntilRoom(room_title, 10));
    game.Step();
    game.SetGlobal("level", 1);
    game.SetGlobal("game_starting", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(UntilRoom(room_level_1, 400));
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    auto core = [](uint32_t p) {
        const uint32_t r = p & 0xFFu, g = (p >> 8) & 0xFFu, b = (p >> 16) & 0xFFu;
        return r > 0xF0u && g > 0xE8u && b > 0xA0u && b < 0xD0u;
    };
    auto seen = [&](int32_t& shots) {
        const double camera = GameHarness_Real("view_get_camera", {Num(0)});
        const double left = GameHarness_Real("camera_get_view_x", {Num(camera)});
        const double top = GameHarness_Real("camera_get_view_y", {Num(camera)});
        int32_t lit = 0;
        shots = 0;
        for (int32_t id : game.Instances("obj_bullet_1")) {
            const double x = Get(id, "x") - left, y = Get(id, "y") - top;
            if (y < 8 || y > 352) continue;
            ++shots;
            if (core(GamePicture_Pixel(game, x, y))) ++lit;
        }
        return lit;
    };
    game.KeyDown(kVkFire);
    game.Step(70);
    int32_t shots = 0;
    EXPECT_EQ(seen(shots), shots);
    EXPECT_GE(shots, 2);
    Press(kVkPause);
    game.Step(10);
    EXPECT_EQ(seen(shots), shots);
    EXPECT_GE(shots, 2);
    Press(kVkPause);
    game.KeyUp(kVkFire);
}

// Several shots over one target in one step: each is used up, and the
// target's death pays its score and leaves its coin once; a shot that scores
// on the target (obj_enemy_18 at its limit) adds its 10 each.
class GameCheck28Shots_Together : public PlayerScene {};

TEST_F(GameCheck28Shots_Together, ATargetTakenDownByShotsAtOncePaysOnce)
{
    struct Case {
        int32_t target;
        bool atLimit;      // its hit_count past any limit before the shots
        double perShot;    // what each shot's own hit scores
    };
    const Case cases[] = {
        {obj_enemy_1, false, 0}, {obj_enemy_3, false, 0}, {obj_power_up, false, 0}, {obj_enemy_18, true, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        double first = 0;
        for (int32_t shots = 1; shots <= 3; ++shots) {
            const int32_t t = CreateOn("enemies", k.target, 320, 180);
            game.Step();
            if (k.atLimit) Set(t, "hit_count", 1000);
            const double score = Global("score");
            const int32_t drops = game.Count("obj_bullet_coin") + game.Count("obj_power_up_coin");
            std::vector<int32_t> made;
            for (int32_t i = 0; i < shots; ++i) {
                made.push_back(game.Create("obj_bullet_2", Get(t, "x"), Get(t, "y"), -10));
                Set(made.back(), "cur_speed", 0);
            }
            game.Step(3);
            EXPECT_FALSE(Exists(t));
            for (int32_t id : made) EXPECT_FALSE(Exists(id));
            EXPECT_EQ(game.Count("obj_bullet_coin") + game.Count("obj_power_up_coin") - drops, 1) << shots;
            const double paid = Global("score") - score - k.perShot * shots;
            if (shots == 1) first = paid;
            EXPECT_EQ(paid, first) << shots;
            DestroyAll(obj_bullet_coin);
            DestroyAll(obj_power_up_coin);
            game.Step();
        }
        EXPECT_GT(first, 0);
    }
}

// One shot over two targets in one step is used up by the first it hits:
// one target takes its damage, the score and the spark come once.
TEST_F(GameCheck28Shots_Together, AShotOverTwoTargetsHitsOne)
{
    game.SetGlobal("pause", 1);  // nothing moves; the collisions still run
    for (int32_t object : {obj_enemy_18, obj_cannon_2, obj_boss_7_fly}) {
        SCOPED_TRACE(object);
        const int32_t a = CreateOn("enemies", object, 320, 180);
        const int32_t b = CreateOn("enemies", object, 320, 180);
        for (int32_t id : {a, b}) Set(id, "hit_count", 0);
        const double score = Global("score");
        const int32_t shot = game.Create("obj_bullet_2", 320, 180, -10);
        Set(shot, "cur_speed", 0);
        game.Step();
        EXPECT_FALSE(Exists(shot));
        EXPECT_EQ(Get(a, "hit_count") + Get(b, "hit_count"), 5);
        EXPECT_EQ(Global("score") - score, 10);
        EXPECT_EQ(game.Count("obj_explosion_small"), 1);
        for (int32_t id : {a, b}) GameHarness_Real("instance_destroy", {Num(id), Num(0)});
        DestroyAll(obj_explosion_small);
    }
}

}  // namespace
