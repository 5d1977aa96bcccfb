// The bosses of stages 2 to 7 met in their own stage rooms at each moment of
// their fights: beaten while coming down, charging, diving, flying back,
// firing a burst or launching flyers, each dies in 251 steps without moving,
// pays 1500 once and ends its stage; and a screen bomb thrown in a phase
// wears the boss down, except the last boss while a cannon stands, where the
// cannons take it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "StagesTest.h"

namespace {

constexpr int32_t kCk34BossVkBomb = 88;  // "X"
constexpr int32_t kCk34BossDeathSteps = 251;
constexpr double kCk34BossBeaten = 5000;

struct Ck34BossCase {
    int32_t level;
    const char* boss;
    const char* counter;
    const char* state;  // the boss's own variable that marks the phase
    double value;
    bool entering;  // still coming down: the entry goes on through the death
};

class Ck34BossPhases : public StageScene {
protected:
    // The stage entered just before its boss, played until the boss is there
    // (and its fight announced when asked); the boss's id or -4.
    int32_t Ck34BossReach(int32_t level, const char* boss, bool announced)
    {
        const bool fixed = level == 3 || level == 5 || level == 7;
        Enter(level, fixed ? 14100 : 960, {{"lives", 3}, {"bombs", 5}});
        Play(fixed ? 1 : 320);
        for (int32_t i = 0;
             i < 4000 && !(game.Count(boss) > 0 && (!announced || game.GlobalReal("boss_is_alive") > 0.5)); ++i)
            Play();
        const std::vector<int32_t> ids = game.Instances(boss);
        return ids.empty() ? -4 : ids.front();
    }
    // Plays until the boss's `state` holds `value` (at most `limit` steps).
    bool Ck34BossUntil(const char* object, int32_t boss, const char* state, double value, int32_t limit)
    {
        for (int32_t i = 0; i < limit && game.Count(object) > 0; ++i) {
            if (std::fabs(Var(boss, state) - value) < 1e-5) return true;
            Play();
        }
        return false;
    }
};

TEST_F(Ck34BossPhases, BeatenInAnyPhaseDiesInPlaceAndEndsTheStageOnce)
{
    const Ck34BossCase cases[] = {
        {2, "obj_boss_2", "hit_count_boss_2", "is_shooting", 1, false},
        {2, "obj_boss_2", "hit_count_boss_2", "is_attacking", 1, false},
        {2, "obj_boss_2", "hit_count_boss_2", "is_returning", 1, false},
        {3, "obj_boss_3", "hit_count_boss_3", "movement", 0, true},
        {3, "obj_boss_3", "hit_count_boss_3", "is_shooting", 1, false},
        {4, "obj_boss_4", "hit_count_boss_4", "is_shooting", 1, false},
        {5, "obj_boss_5", "hit_count_boss_5", "movement", 0, true},
        {5, "obj_boss_5", "hit_count_boss_5", "is_shooting", 1, false},
        {5, "obj_boss_5", "hit_count_boss_5", "is_attacking", 1, false},
        {5, "obj_boss_5", "hit_count_boss_5", "is_returning", 1, false},
        {6, "obj_boss_6", "hit_count_boss_6", "is_shooting", 1, false},
        {7, "obj_boss_7", "hit_count_boss_7", "movement", 0, true},
        {7, "obj_boss_7", "hit_count_boss_7", "is_launching", 1, false},
    };
    for (const Ck34BossCase& k : cases) {
        SCOPED_TRACE(std::string(k.boss) + " " + k.state);
        game.Stop();
        const int32_t boss = Ck34BossReach(k.level, k.boss, !k.entering);
        ASSERT_GE(boss, 0);
        // The last boss launches only once both cannons are down.
        if (std::string(k.state) == "is_launching") {
            for (int32_t id : game.Instances("obj_boss_7_canon")) SetVar(id, "hit_count", 1000);
            Play(2);
            ASSERT_EQ(game.Count("obj_boss_7_canon"), 0);
        }
        ASSERT_TRUE(Ck34BossUntil(k.boss, boss, k.state, k.value, 6000));
        const double score = game.GlobalReal("score");
        game.SetGlobal(k.counter, kCk34BossBeaten);
        Play();
        ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1);
        const double x = Var(boss, "x");
        const double y = Var(boss, "y");
        int32_t steps = 1;
        for (; steps < 600 && game.GlobalReal("boss_is_destroyed") < 0.5; ++steps) {
            Play();
            if (game.Count(k.boss) == 0) continue;
            EXPECT_EQ(game.Count("obj_bomb_2") + game.Count("obj_bomb_7") + game.Count("obj_bomb_9") +
                          game.Count("obj_bomb_4") + game.Count("obj_bomb_11") + game.Count("obj_bomb_8") +
                          game.Count("obj_bomb_5") + game.Count("obj_bomb_12") + game.Count("obj_bomb_laser"),
                      0);
            if (k.entering) continue;
            EXPECT_DOUBLE_EQ(Var(boss, "x"), x);
            EXPECT_DOUBLE_EQ(Var(boss, "y"), y);
        }
        EXPECT_EQ(steps, kCk34BossDeathSteps);
        EXPECT_EQ(game.Count(k.boss), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 0);
        EXPECT_EQ(game.GlobalReal("score") - score, 1500);
        const double paid = game.GlobalReal("score");
        const int32_t room = game.Room();
        for (int32_t i = 0; i < 900 && game.Room() == room; ++i) Run();
        EXPECT_NE(game.Room(), room);
        EXPECT_LT(game.GlobalReal("score") - paid, 1500);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

TEST_F(Ck34BossPhases, BombInAPhaseWearsTheBossOrItsCannons)
{
    const struct {
        int32_t level;
        const char* boss;
        const char* counter;
        int32_t wait;  // steps into the announced fight
        bool cannons;
    } cases[] = {{2, "obj_boss_2", "hit_count_boss_2", 100, false}, {3, "obj_boss_3", "hit_count_boss_3", 200, false},
                 {4, "obj_boss_4", "hit_count_boss_4", 100, false}, {5, "obj_boss_5", "hit_count_boss_5", 100, false},
                 {5, "obj_boss_5", "hit_count_boss_5", 300, false}, {6, "obj_boss_6", "hit_count_boss_6", 100, false},
                 {7, "obj_boss_7", "hit_count_boss_7", 100, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.boss) + " " + std::to_string(k.wait));
        game.Stop();
        const int32_t boss = Ck34BossReach(k.level, k.boss, true);
        ASSERT_GE(boss, 0);
        Play(k.wait);
        const double bombs = game.GlobalReal("bombs");
        double canonsBefore = 0;
        for (int32_t id : game.Instances("obj_boss_7_canon")) canonsBefore += Var(id, "hit_count");
        game.KeyDown(kCk34BossVkBomb);
        Play();
        game.KeyUp(kCk34BossVkBomb);
        Play(200);
        ASSERT_EQ(game.GlobalReal("bombs"), bombs - 1);
        double canonsAfter = 0;
        for (int32_t id : game.Instances("obj_boss_7_canon")) canonsAfter += Var(id, "hit_count");
        if (k.cannons) {
            EXPECT_EQ(game.GlobalReal(k.counter), 0);
            EXPECT_EQ(game.Count("obj_boss_7_canon"), 2);
            EXPECT_GT(canonsAfter, canonsBefore);
        } else {
            EXPECT_GT(game.GlobalReal(k.counter), 0);
        }
        EXPECT_EQ(game.Count(k.boss), 1);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

}  // namespace
