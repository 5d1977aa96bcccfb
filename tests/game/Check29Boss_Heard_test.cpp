// What a player hears of the bosses' deaths: every stage boss's death
// sequence sounds an explosion on its steps 1, 21, ... 241 and the big
// explosion when it goes; a cannon of the last boss and a mid-boss go with
// the big explosion, a flyer with the small one.
#include "BossTest.h"

namespace {

struct Check29BossDeath {
    const char* name;
    int32_t object;
    const char* counter;
    double limit;
};
void PrintTo(const Check29BossDeath& k, std::ostream* os) { *os << k.name; }

class Check29BossHeard : public BossScene {
protected:
    // The sounds the next step starts.
    int32_t VoicesOfAStep()
    {
        const double mark = VoiceMark();
        game.Step();
        return static_cast<int32_t>(VoiceMark() - mark - 1);
    }
};

class Check29BossHeardDeaths : public Check29BossHeard, public ::testing::WithParamInterface<Check29BossDeath> {};

TEST_P(Check29BossHeardDeaths, ExplosionsEveryTwentyStepsThenTheBigOne)
{
    const Check29BossDeath& k = GetParam();
    game.SetGlobal("boss_is_alive", 1);
    const int32_t boss = Place(k.object, 320, 100);
    game.Step(2);
    game.SetGlobal(k.counter, k.limit);
    for (int32_t n = 1; n <= 250; ++n) {
        const bool explodes = (n - 1) % 20 == 0 && n <= 241;
        ASSERT_EQ(VoicesOfAStep(), explodes ? 1 : 0) << "step " << n;
        if (n == 1) {
            EXPECT_TRUE(Playing(snd_explosion));
        }
    }
    ASSERT_TRUE(Exists(boss));
    EXPECT_EQ(VoicesOfAStep(), 1);
    EXPECT_FALSE(Exists(boss));
    EXPECT_TRUE(Playing(snd_explosion_big));
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
}

INSTANTIATE_TEST_SUITE_P(Bosses, Check29BossHeardDeaths,
                         ::testing::Values(Check29BossDeath{"StageOne", obj_boss_1, "hit_count_boss_1", 350},
                                           Check29BossDeath{"StageTwo", obj_boss_2, "hit_count_boss_2", 350},
                                           Check29BossDeath{"StageThree", obj_boss_3, "hit_count_boss_3", 350},
                                           Check29BossDeath{"StageFour", obj_boss_4, "hit_count_boss_4", 350},
                                           Check29BossDeath{"StageFive", obj_boss_5, "hit_count_boss_5", 400},
                                           Check29BossDeath{"StageSix", obj_boss_6, "hit_count_boss_6", 450},
                                           Check29BossDeath{"StageSeven", obj_boss_7, "hit_count_boss_7", 500}),
                         [](const ::testing::TestParamInfo<Check29BossDeath>& info) {
                             return std::string(info.param.name);
                         });

// The parts and the mid-bosses go in the step after their limit is reached,
// each with one sound.
TEST_F(Check29BossHeard, PartsAndMidBossesGoWithOneSound)
{
    const int32_t boss = Place(obj_boss_7, 320, 100);
    game.Step();
    const int32_t canon = static_cast<int32_t>(Get(boss, "canon_left"));
    Set(canon, "hit_count", 250);
    EXPECT_EQ(VoicesOfAStep(), 1);
    EXPECT_FALSE(Exists(canon));
    EXPECT_TRUE(Playing(snd_explosion_big));
    DestroyAll(obj_boss_7);
    DestroyAll(obj_boss_7_canon);
    GameHarness_Real("audio_stop_all", {});

    const int32_t fly = Place(obj_boss_7_fly, 320, 100);
    game.Step();
    Set(fly, "hit_count", 5);
    EXPECT_EQ(VoicesOfAStep(), 1);
    EXPECT_FALSE(Exists(fly));
    EXPECT_TRUE(Playing(snd_explosion));
    EXPECT_FALSE(Playing(snd_explosion_big));

    for (int32_t object : {obj_mini_boss_1, obj_mini_boss_2}) {
        GameHarness_Real("audio_stop_all", {});
        const int32_t mini = Place(object, 320, 150);
        Set(mini, "movement", object == obj_mini_boss_1 ? 2 : 1);
        game.Step();
        Set(mini, "hit_count", 50);
        EXPECT_EQ(VoicesOfAStep(), 1) << object;
        EXPECT_FALSE(Exists(mini)) << object;
        EXPECT_TRUE(Playing(snd_explosion_big)) << object;
    }
}

}  // namespace
