// A ship that rams a boss, a cannon of the last boss or a mid-boss is lost
// and the target takes 20 for the ram; the ship then explodes, hidden, where
// it was, and that adds nothing more however long it stays over the target.
#include "BossTest.h"

namespace {

struct BossCheckRam {
    const char* name;
    int32_t object;
    double x, y;          // where the target stands
    const char* counter;  // a stage boss's global; null: the target's own hit_count
    bool cannon;          // the target is the last boss's left cannon
};
void PrintTo(const BossCheckRam& k, std::ostream* os) { *os << k.name; }

class BossCheckRams : public BossScene, public ::testing::WithParamInterface<BossCheckRam> {};

TEST_P(BossCheckRams, OneRamCountsTwentyOnce)
{
    const BossCheckRam& k = GetParam();
    int32_t target = Place(k.object, k.x, k.y);
    if (k.object == obj_mini_boss_2) Set(target, "movement", 1);  // waiting in place
    if (k.cannon) target = static_cast<int32_t>(Get(target, "canon_left"));
    const int32_t ship = Ship(k.cannon ? k.x - 70 : k.x, k.y + 4);
    game.SetGlobal("invincible", 0);
    game.Step(2);
    ASSERT_EQ(Get(ship, "is_dying"), 1);
    for (int32_t n = 0; n < 30 && Exists(ship); ++n) game.Step();
    const double taken = k.counter ? Global(k.counter) : Get(target, "hit_count");
    EXPECT_EQ(taken, 20);
    EXPECT_TRUE(Exists(target));
    EXPECT_EQ(Global("boss_is_dying"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BossCheckRams,
    ::testing::Values(BossCheckRam{"StageSixBossBeforeTheFight", obj_boss_6, 320, 100, "hit_count_boss_6", false},
                      BossCheckRam{"LastBossWithItsCannons", obj_boss_7, 320, 80, "hit_count_boss_7", false},
                      BossCheckRam{"CannonOfTheLastBoss", obj_boss_7, 320, 80, nullptr, true},
                      BossCheckRam{"SecondMidBossWaiting", obj_mini_boss_2, 250, 150, nullptr, false}),
    [](const ::testing::TestParamInfo<BossCheckRam>& info) { return std::string(info.param.name); });

}  // namespace
