// The flying enemies' own numbers as a player meets them, kind by kind in
// tables: the first step's motion (and where the player's rank changes it),
// what each death pays, the hold while paused, the climb with a scrolling
// camera by stage, the leaving tests at their exact bounds, the fast shot
// speeds above rank 10, what each kind fires with no ship or while the ship
// returns, and the aimed-shot beat of the weaving and swooping wave fliers.
#include <set>
#include <vector>

#include "Flyers2Test.h"

namespace {

class FlyerCheckKinds : public Flyers2Scene {
protected:
    void SetUp() override
    {
        Flyers2Scene::SetUp();
        for (const char* list :
             {"group_wave", "group_wave_secondary", "group_wave_last_enemy_x", "group_wave_last_enemy_y",
              "group_wave_secondary_last_enemy_x", "group_wave_secondary_last_enemy_y"})
            FreshList(list);
    }
    int32_t Enemy(int32_t object, double x, double y) { return CreateOn("enemies", object, x, y); }
};

struct FlyerCheckMove {
    const char* label;
    int32_t object;
    double x, y;
    double rank;
    double dx, dy;
};

// One unpaused step from where each kind starts (the view over the whole
// room, no scrolling, stage 1).
const FlyerCheckMove kFlyerCheckMoves[] = {
    {"6 drops in", obj_enemy_6, 300, 20, 0, 0, 1.5},
    {"9 descends slowly below rank 10", obj_enemy_9, 300, 20, 9.9, 0, 1.5},
    {"9 descends fast at rank 10", obj_enemy_9, 300, 20, 10, 0, 2.5},
    {"3 descends", obj_enemy_3, 300, 20, 0, 0, 2.5},
    {"15 descends", obj_enemy_15, 300, 20, 0, 0, 2.5},
    {"21 slants right", obj_enemy_21, 300, 20, 0, 1, 2.4},
    {"21 slants left", obj_enemy_21, 340, 20, 0, -1, 2.4},
    {"10 flies in from the left, rising", obj_enemy_10, 200, 60, 0, 2, -0.3},
    {"10 flies in from the right", obj_enemy_10, 440, 60, 0, -2, -0.3},
    {"18 sinks", obj_enemy_18, 300, 20, 0, 0, 2},
    {"2 drops in", obj_enemy_2, 300, 20, 0, 0, 2},
    {"24 drops in", obj_enemy_24, 300, 20, 0, 0, 1},
    {"16 slow below rank 10", obj_enemy_16, 200, 20, 9.9, 1.5, 1.5},
    {"16 fast at rank 10", obj_enemy_16, 200, 20, 10, 2.5, 2.5},
    {"16 from the right", obj_enemy_16, 440, 20, 0, -1.5, 1.5},
    {"25 crosses right", obj_enemy_25, 250, 100, 0, 2, 0},
    {"25 right of its turning band turns back at once", obj_enemy_25, 446, 100, 0, -2, 0},
    {"10 born at 320 flies left and dives at once", obj_enemy_10, 320, 60, 0, -2, 1.7},
    {"20 dives", obj_enemy_20, 300, 20, 0, 0, 2.01},
    {"1 sinks, no sway yet", obj_enemy_1, 300, 20, 0, 0, 0.5},
    {"11 sinks, no sway yet", obj_enemy_11, 300, 20, 0, 0, 0.4},
    {"10b enters downwards", obj_enemy_10b, 300, 20, 0, 0, 2},
    {"10b enters upwards", obj_enemy_10b, 300, 300, 0, 0, -2},
    {"5 rises", obj_enemy_5, 300, 300, 0, 0, -2.5},
    {"4 drops in", obj_enemy_4, 300, 20, 0, 0, 2.5},
    {"12 drops in", obj_enemy_12, 300, 20, 0, 0, 1.5},
    {"17 drops in", obj_enemy_17, 300, 20, 0, 0, 2.5},
};

TEST_F(FlyerCheckKinds, FirstStepMovesEachKindByItsOwnSpeed)
{
    for (const FlyerCheckMove& k : kFlyerCheckMoves) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("player_rank", k.rank);
        const int32_t id = Enemy(k.object, k.x, k.y);
        game.Step();
        ASSERT_TRUE(Exists(id));
        EXPECT_NEAR(Get(id, "x") - k.x, k.dx, 1e-4);
        EXPECT_NEAR(Get(id, "y") - k.y, k.dy, 1e-4);
        Remove(id);
    }
}

struct FlyerCheckDeath {
    const char* label;
    int32_t object;
    bool endStep;  // dies in the End Step of a paused step, with two sounds
    double score;
    bool coin;
};

// What a kill pays, by kind: a kind with the shared End Step dies there
// (sound twice: End Step and Destroy); one without it dies in its next
// unpaused Step (sound once, from Destroy).
const FlyerCheckDeath kFlyerCheckDeaths[] = {
    {"6", obj_enemy_6, true, 100, true},     {"8", obj_enemy_8, true, 50, false},
    {"13", obj_enemy_13, true, 50, false},   {"23", obj_enemy_23, true, 50, false},
    {"9", obj_enemy_9, true, 100, true},     {"3", obj_enemy_3, false, 100, true},
    {"15", obj_enemy_15, false, 100, true},  {"10", obj_enemy_10, true, 150, true},
    {"7", obj_enemy_7, true, 100, true},     {"18", obj_enemy_18, true, 100, true},
    {"25", obj_enemy_25, true, 50, false},   {"2", obj_enemy_2, false, 200, true},
    {"24", obj_enemy_24, true, 100, true},   {"22", obj_enemy_22, true, 150, false},
    {"16", obj_enemy_16, true, 100, true},   {"21", obj_enemy_21, false, 100, true},
    {"14", obj_enemy_14, true, 50, false},   {"20", obj_enemy_20, true, 50, false},
};

TEST_F(FlyerCheckKinds, EachKindsDeathPaysItsScoreCoinAndSounds)
{
    const double battlefield = GameHarness_Real("layer_get_id", {testval::Str("battlefield")});
    for (const FlyerCheckDeath& k : kFlyerCheckDeaths) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("pause", 1);
        const double score = Global("score");
        const int32_t id = Enemy(k.object, 300, 140);
        Set(id, "is_alive", 0);
        int32_t sounds = SoundsOver(1);
        EXPECT_EQ(Exists(id), !k.endStep);
        if (!k.endStep) {
            EXPECT_EQ(sounds, 0);
            game.SetGlobal("pause", 0);
            sounds = SoundsOver(1);
            EXPECT_FALSE(Exists(id));
        }
        EXPECT_EQ(sounds, k.endStep ? 2 : 1);
        EXPECT_EQ(Global("score") - score, k.score);
        EXPECT_EQ(game.Count("obj_explosion_big"), 1);
        const std::vector<int32_t> coins = game.Instances("obj_bullet_coin");
        ASSERT_EQ(coins.size(), k.coin ? 1u : 0u);
        if (k.coin) {
            EXPECT_EQ(Get(coins[0], "layer"), battlefield);
        }
        // No ship in the room: the kinds with a parting shot fire none.
        for (const char* shot : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_4"}) EXPECT_EQ(game.Count(shot), 0) << shot;
        RemoveAll("obj_explosion_big");
        RemoveAll("obj_bullet_coin");
    }
}

struct FlyerCheckRhythm {
    const char* label;
    int32_t object;
    double x, y;
    std::vector<int32_t> steps;
    double low, high;
};

// Above rank 10 the weaving kinds aim a shot on their first step and every
// 180 steps after; the swooping flier 60 steps after creation, then every 180.
TEST_F(FlyerCheckKinds, WaveFliersAimTheirShotsOnTheirBeat)
{
    game.SetGlobal("invincible", 1);
    game.SetGlobal("player_rank", 10.5);
    StillShip(600, 340);
    const FlyerCheckRhythm cases[] = {
        {"3", obj_enemy_3, 200, 40, {1, 181}, 2, 3},
        {"15", obj_enemy_15, 190, 40, {1, 181}, 2, 3},
        {"10", obj_enemy_10, 200, 40, {60, 240}, 2.5, 3.5},
    };
    for (const FlyerCheckRhythm& k : cases) {
        SCOPED_TRACE(k.label);
        const int32_t id = Enemy(k.object, k.x, k.y);
        std::vector<double> speeds;
        std::set<int32_t> seen;
        std::vector<int32_t> at;
        for (int32_t n = 1; n <= 241; ++n) {
            game.Step();
            for (int32_t shot : game.Instances("obj_bomb_1"))
                if (seen.insert(shot).second) {
                    at.push_back(n);
                    speeds.push_back(Get(shot, "cur_speed"));
                    EXPECT_EQ(Get(shot, "depth"), -10);
                }
        }
        ASSERT_TRUE(Exists(id));
        EXPECT_EQ(at, k.steps);
        for (double s : speeds) {
            EXPECT_GE(s, k.low);
            EXPECT_LT(s, k.high);
        }
        Remove(id);
        RemoveAll("obj_bomb_1");
    }
}

// While paused: whether the kind stops its animation (the rest keep playing
// at whatever speed they had) and whether it is moved by speed (held at 0,
// given back from cur_speed by the first free step).
struct FlyerCheckPause {
    const char* label;
    int32_t object;
    double x, y;
    bool stopsAnimation;
    bool bySpeed;
};

const FlyerCheckPause kFlyerCheckPauses[] = {
    {"6", obj_enemy_6, 300, 20, true, false},     {"8", obj_enemy_8, 300, 20, true, true},
    {"13", obj_enemy_13, 300, 20, true, true},    {"23", obj_enemy_23, 300, 20, true, true},
    {"9", obj_enemy_9, 300, 20, true, false},     {"3", obj_enemy_3, 300, 20, false, false},
    {"15", obj_enemy_15, 300, 20, false, false},  {"10", obj_enemy_10, 200, 60, false, false},
    {"7", obj_enemy_7, 170, 100, true, false},    {"18", obj_enemy_18, 300, 20, true, false},
    {"25", obj_enemy_25, 250, 100, true, false},  {"2", obj_enemy_2, 300, 20, true, false},
    {"24", obj_enemy_24, 300, 20, true, false},   {"22", obj_enemy_22, 300, 100, true, false},
    {"16", obj_enemy_16, 200, 20, true, false},   {"21", obj_enemy_21, 300, 20, false, false},
    {"14", obj_enemy_14, 300, 20, true, true},    {"1", obj_enemy_1, 300, 20, true, false},
    {"11", obj_enemy_11, 300, 20, true, false},   {"10b", obj_enemy_10b, 300, 20, false, false},
    {"5", obj_enemy_5, 300, 300, true, false},    {"20", obj_enemy_20, 300, 20, true, false},
    {"4", obj_enemy_4, 300, 20, true, false},     {"19", obj_enemy_19, 300, 150, true, false},
    {"12", obj_enemy_12, 300, 20, true, false},   {"17", obj_enemy_17, 300, 20, true, false},
};

TEST_F(FlyerCheckKinds, PauseHoldsEveryKindInPlace)
{
    for (const FlyerCheckPause& k : kFlyerCheckPauses) {
        SCOPED_TRACE(k.label);
        const int32_t id = Enemy(k.object, k.x, k.y);
        game.Step();
        Set(id, "image_speed", 0.5);
        game.SetGlobal("pause", 1);
        const double x = Get(id, "x"), y = Get(id, "y");
        const double scale = Get(id, "image_xscale");
        game.Step(3);
        ASSERT_TRUE(Exists(id));
        EXPECT_EQ(Get(id, "x"), x);
        EXPECT_EQ(Get(id, "y"), y);
        EXPECT_EQ(Get(id, "image_xscale"), scale);
        EXPECT_EQ(Get(id, "image_speed"), k.stopsAnimation ? 0 : 0.5);
        if (k.bySpeed) {
            EXPECT_EQ(Get(id, "speed"), 0);
        }
        game.SetGlobal("pause", 0);
        game.Step();
        EXPECT_TRUE(Get(id, "x") != x || Get(id, "y") != y || Get(id, "image_xscale") != scale);
        if (k.bySpeed) {
            EXPECT_GT(Get(id, "speed"), 0);
            EXPECT_EQ(Get(id, "speed"), Get(id, "cur_speed"));
        }
        Remove(id);
    }
}

// With the camera scrolling, the kinds that keep their place on the screen
// rise with it, some of them not in stages 3 and 7 where they keep their
// room height: the first step's climb, by kind and stage.
struct FlyerCheckScroll {
    const char* label;
    int32_t object;
    double x, y;
    double level;
    double dy;  // with view_speed 0.5
};

const FlyerCheckScroll kFlyerCheckScrolls[] = {
    {"25, stage 1", obj_enemy_25, 250, 100, 1, -0.5},   {"25, stage 3", obj_enemy_25, 250, 100, 3, 0},
    {"25, stage 5", obj_enemy_25, 250, 100, 5, -0.5},   {"25, stage 7", obj_enemy_25, 250, 100, 7, 0},
    {"20, stage 1", obj_enemy_20, 300, 20, 1, 1.51},    {"20, stage 7", obj_enemy_20, 300, 20, 7, 2.01},
    {"10, stage 5", obj_enemy_10, 200, 60, 5, -0.3},    {"10, stage 3", obj_enemy_10, 200, 60, 3, 0},
    {"12 holding, stage 1", obj_enemy_12, 300, 99, 1, 1}, {"12 holding, stage 3", obj_enemy_12, 300, 99, 3, 1.5},
    {"17 holding, stage 1", obj_enemy_17, 300, 109, 1, 2}, {"17 holding, stage 7", obj_enemy_17, 300, 109, 7, 2},
    {"6 hovering, stage 3", obj_enemy_6, 300, 99, 3, 1},  {"24 holding, stage 7", obj_enemy_24, 300, 99, 7, 0.5},
};

TEST_F(FlyerCheckKinds, ScreenKeepersRiseWithTheCameraByStage)
{
    game.SetGlobal("view_speed", 0.5);
    for (const FlyerCheckScroll& k : kFlyerCheckScrolls) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("level", k.level);
        const int32_t id = Enemy(k.object, k.x, k.y);
        game.Step();
        ASSERT_TRUE(Exists(id));
        EXPECT_NEAR(Get(id, "y") - k.y, k.dy, 1e-4);
        Remove(id);
    }
}

// The leaving tests at their exact bounds (playfield 185 to 455, view 0 to
// 360): where a kind's test is strict it stays on the bound and goes past it;
// where it is not, the bound itself is out. Leaving pays nothing.
struct FlyerCheckEdge {
    const char* label;
    int32_t object;
    double x, y;
    const char* variable;  // set after Create (0 when none)
    double value;
    bool gone;
    bool crossingLeft = false;  // obj_enemy_9 already crossing, towards the left
};

const FlyerCheckEdge kFlyerCheckEdges[] = {
    {"9 crossing onto 185 - 12 stays", obj_enemy_9, 174.5, 100, "movement", 1, false, true},
    {"9 crossing past it goes", obj_enemy_9, 174, 100, "movement", 1, true, true},
    {"21 slanting onto 185 - 12 goes", obj_enemy_21, 174, 20, "xpositive", 0, true},
    {"21 slanting to one short of it stays", obj_enemy_21, 175, 20, "xpositive", 0, false},
    {"15 born at column 173 goes", obj_enemy_15, 173, 20, nullptr, 0, true},
    {"15 born just inside it stays", obj_enemy_15, 173.5, 20, nullptr, 0, false},
    {"2 at column 185 goes", obj_enemy_2, 185, 20, nullptr, 0, true},
    {"2 just inside it stays", obj_enemy_2, 185.5, 20, nullptr, 0, false},
    {"10b on 185 - 8 stays", obj_enemy_10b, 177, 20, nullptr, 0, false},
    {"10b past it goes", obj_enemy_10b, 176.5, 20, nullptr, 0, true},
    {"25 onto 185 - 16 stays", obj_enemy_25, 167, 100, nullptr, 0, false},
    {"25 past it goes", obj_enemy_25, 166.5, 100, nullptr, 0, true},
    {"16 sinking onto 360 + 18 stays", obj_enemy_16, 200, 376.5, nullptr, 0, false},
    {"16 sinking past it goes", obj_enemy_16, 200, 377, nullptr, 0, true},
    {"5 rising onto 360 stays", obj_enemy_5, 300, 362.5, nullptr, 0, false},
    {"5 rising to still below it goes", obj_enemy_5, 300, 363, nullptr, 0, true},
};

TEST_F(FlyerCheckKinds, LeavingTestsAtTheirExactBounds)
{
    for (const FlyerCheckEdge& k : kFlyerCheckEdges) {
        SCOPED_TRACE(k.label);
        const int32_t id = Enemy(k.object, k.x, k.y);
        if (k.variable) Set(id, k.variable, k.value);
        if (k.crossingLeft) Set(id, "xpositive", 0);
        const double score = Global("score");
        EXPECT_EQ(SoundsOver(1), 0);
        EXPECT_EQ(Exists(id), !k.gone);
        EXPECT_EQ(Global("score"), score);
        EXPECT_EQ(game.Count("obj_explosion_big"), 0);
        if (Exists(id)) Remove(id);
    }
}

// Above rank 10 every shooting kind takes the faster speed of its pair: the
// first volley of each, its shot object, count and speed (a range where the
// kind draws it).
struct FlyerCheckFast {
    const char* label;
    int32_t object;
    double x, y;
    bool killed;  // the volley is the death's
    const char* shot;
    size_t count;
    double low, high;
};

const FlyerCheckFast kFlyerCheckFasts[] = {
    {"6 fans", obj_enemy_6, 300, 100, false, "obj_bomb_2", 3, 2.5, 2.5},
    {"18 fires sideways", obj_enemy_18, 250, 50, false, "obj_bomb_3", 1, 4, 4},
    {"24 fires pairs", obj_enemy_24, 300, 100, false, "obj_bomb_3", 2, 2.5, 2.5},
    {"2 drops", obj_enemy_2, 300, 100, false, "obj_bomb_3", 1, 3, 3},
    {"21 fans, plus the skill", obj_enemy_21, 250, 128, false, "obj_bomb_1", 3, 3.5, 3.5},
    {"4 fans", obj_enemy_4, 300, 20, false, "obj_bomb_1", 3, 2.5, 2.5},
    {"12 fans", obj_enemy_12, 300, 20, false, "obj_bomb_2", 3, 2.5, 2.5},
    {"17 fans", obj_enemy_17, 300, 20, false, "obj_bomb_2", 4, 3.5, 3.5},
    {"19 fans", obj_enemy_19, 300, 150, false, "obj_bomb_6", 4, 3.5, 3.5},
    {"7 aims", obj_enemy_7, 300, 100, false, "obj_bomb_9", 1, 2, 3},
    {"22 bursts, plus the skill", obj_enemy_22, 300, 100, true, "obj_bomb_4", 3, 3, 3},
    {"25 parts with a shot", obj_enemy_25, 250, 100, true, "obj_bomb_2", 1, 2.5, 2.5},
    {"20 parts with a shot", obj_enemy_20, 300, 100, true, "obj_bomb_2", 1, 2.5, 2.5},
};

TEST_F(FlyerCheckKinds, AboveRankTenEveryShotTakesItsFastSpeed)
{
    game.SetGlobal("player_rank", 10.5);
    game.SetGlobal("invincible", 1);
    for (const FlyerCheckFast& k : kFlyerCheckFasts) {
        SCOPED_TRACE(k.label);
        const int32_t ship = StillShip(320, 330);
        const int32_t id = Enemy(k.object, k.x, k.y);
        if (k.killed) Set(id, "is_alive", 0);
        if (k.object == obj_enemy_7) Set(id, "is_bombing", 1);
        int32_t steps = 0;
        while (game.Count(k.shot) == 0 && steps < 400) {
            game.Step();
            ++steps;
        }
        const std::vector<int32_t> shots = game.Instances(k.shot);
        ASSERT_EQ(shots.size(), k.count);
        for (int32_t shot : shots) {
            EXPECT_GE(Get(shot, "cur_speed"), k.low - 1e-9);
            EXPECT_LE(Get(shot, "cur_speed"), k.high + 1e-9);
        }
        for (int32_t gone : {id, ship})
            if (Exists(gone)) Remove(gone);
        for (const char* object : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_3", "obj_bomb_4", "obj_bomb_6", "obj_bomb_9",
                                   "obj_explosion_big", "obj_bullet_coin", "obj_player_shadow"})
            RemoveAll(object);
    }
}

// Two flame carriers that touch call the bounce with their own speed as its
// cap: 0, since their own events never give them one, so the push of 1 is
// taken back and each goes on 2 a step across.
TEST_F(FlyerCheckKinds, TouchingFlameCarriersDoNotPushEachOther)
{
    const int32_t a = Enemy(obj_enemy_25, 250, 100);
    const int32_t b = Enemy(obj_enemy_25, 252, 100);
    for (int32_t n = 1; n <= 3; ++n) {
        game.Step();
        EXPECT_NEAR(Get(a, "x"), 250 + 2 * n, 1e-4);
        EXPECT_NEAR(Get(b, "x"), 252 + 2 * n, 1e-4);
        for (int32_t id : {a, b}) {
            EXPECT_NEAR(Get(id, "speed"), 0, 1e-9);
            EXPECT_NEAR(Get(id, "hspeed"), 0, 1e-9);
        }
    }
}

// After its fourth fan the fan enemy climbs out at 1.5 a step, and while it
// is still 100 or more below the top it also rides up with the camera.
TEST_F(FlyerCheckKinds, FanEnemyClimbsOutFasterWhileDeepInTheView)
{
    game.SetGlobal("view_speed", 0.5);
    const int32_t id = Enemy(obj_enemy_6, 300, 101.5);
    Set(id, "bomb_turn", 0);
    Set(id, "ypositive", 0);
    game.Step();
    EXPECT_NEAR(Get(id, "y"), 101.5 - 1.5 - 0.5, 1e-4);  // 100 - 0.5 after the climb found it at the line
    game.Step();
    EXPECT_NEAR(Get(id, "y"), 99.5 - 1.5, 1e-4);  // above the line: the climb alone
    const double score = Global("score");
    int32_t steps = 0;
    while (Exists(id) && steps < 100) {
        game.Step();
        ++steps;
    }
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(steps, 66);  // from 98 to 98 - 66 * 1.5 = -1, the first y at most 0
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
}

// With no ship in the room: the kinds that test for it use their volley up
// without shots; the others fire all the same.
struct FlyerCheckNoShip {
    const char* label;
    int32_t object;
    double x, y;
    int32_t steps;
    const char* shot;
    size_t count;
    double bombTurn;  // volleys left afterwards; -1 where the kind keeps no count
};

const FlyerCheckNoShip kFlyerCheckNoShips[] = {
    {"12 uses its volley up", obj_enemy_12, 300, 20, 0, "obj_bomb_2", 0, 3},
    {"24 uses its volley up", obj_enemy_24, 300, 100, 63, "obj_bomb_3", 0, 5},
    {"17 fires anyway", obj_enemy_17, 300, 20, 0, "obj_bomb_2", 4, 3},
    {"19 fires anyway", obj_enemy_19, 300, 150, 241, "obj_bomb_6", 4, 3},
    {"2 drops anyway", obj_enemy_2, 300, 100, 20, "obj_bomb_3", 1, -1},
    {"18 fires anyway", obj_enemy_18, 250, 50, 1, "obj_bomb_3", 1, -1},
    {"4 drops its fan", obj_enemy_4, 300, 20, 80, "obj_bomb_1", 0, -1},
    {"21 fires no fan", obj_enemy_21, 250, 128, 3, "obj_bomb_1", 0, -1},
};

TEST_F(FlyerCheckKinds, WithoutAShipOnlySomeKindsFire)
{
    for (const FlyerCheckNoShip& k : kFlyerCheckNoShips) {
        SCOPED_TRACE(k.label);
        const int32_t id = Enemy(k.object, k.x, k.y);
        if (k.steps > 0) {
            game.Step(k.steps);
        } else {
            // Its volley comes on its animation: until the first volley is spent.
            int32_t steps = 0;
            while (Get(id, "bomb_turn") > 3.5 && steps++ < 600) game.Step();
        }
        ASSERT_TRUE(Exists(id));
        EXPECT_EQ(game.Instances(k.shot).size(), k.count);
        if (k.bombTurn >= 0) {
            EXPECT_EQ(Get(id, "bomb_turn"), k.bombTurn);
        }
        if (k.object == obj_enemy_4) {  // past the bottom of its first swing, where the fan was due
            EXPECT_GT(Get(id, "angle"), 40 * 0.04);
            EXPECT_EQ(Get(id, "can_shoot"), 0);
        }
        Remove(id);
        for (const char* object : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_3", "obj_bomb_6"}) RemoveAll(object);
    }
}

// While the ship returns, a volley that falls due is held and comes in the
// first step after; a death's parting shot is not fired at all.
struct FlyerCheckHeld {
    const char* label;
    int32_t object;
    double x, y;
    int32_t steps;  // until the volley is due; 0: killed instead
    const char* shot;
    size_t count;
};

const FlyerCheckHeld kFlyerCheckHelds[] = {
    {"4's fan", obj_enemy_4, 300, 20, 80, "obj_bomb_1", 3},
    {"19's volley", obj_enemy_19, 300, 150, 241, "obj_bomb_6", 4},
    {"24's pair", obj_enemy_24, 300, 100, 63, "obj_bomb_3", 2},
    {"22's burst", obj_enemy_22, 300, 100, 0, "obj_bomb_4", 3},
    {"25's parting shot", obj_enemy_25, 250, 100, 0, "obj_bomb_2", 1},
    {"20's parting shot", obj_enemy_20, 300, 100, 0, "obj_bomb_2", 1},
};

TEST_F(FlyerCheckKinds, WhileTheShipReturnsVolleysWaitAndPartingShotsAreLost)
{
    game.SetGlobal("invincible", 1);
    for (const FlyerCheckHeld& k : kFlyerCheckHelds) {
        SCOPED_TRACE(k.label);
        const int32_t ship = StillShip(320, 330, true);
        game.SetGlobal("respawn", 1);  // as the ship's own step keeps it
        const int32_t id = Enemy(k.object, k.x, k.y);
        if (k.steps == 0) {
            Set(id, "is_alive", 0);
            game.Step();
            EXPECT_FALSE(Exists(id));
            EXPECT_EQ(game.Count(k.shot), 0);
        } else {
            game.Step(k.steps);
            EXPECT_EQ(game.Count(k.shot), 0);
            EXPECT_EQ(Get(id, "can_shoot"), 1);
            Set(ship, "is_respawn", 0);
            game.SetGlobal("respawn", 0);
            game.Step();
            EXPECT_EQ(game.Instances(k.shot).size(), k.count);
        }
        game.SetGlobal("respawn", 0);
        for (int32_t gone : {id, ship})
            if (Exists(gone)) Remove(gone);
        for (const char* object : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_3", "obj_bomb_4", "obj_bomb_6",
                                   "obj_explosion_big", "obj_bullet_coin", "obj_player_shadow"})
            RemoveAll(object);
    }
}

}  // namespace
