// A ram followed by a pause: the ship is lost once and the boss, part or
// mid-boss it touched takes the 20 once, however long the pause lasts.
#include "BossTest.h"

namespace {

struct Check32BossRamMember {
    const char* name;
    int32_t object;
    const char* counter;  // the global a ram raises; null: the member's own hit_count
};

const Check32BossRamMember kCheck32BossRamMembers[] = {
    {"obj_boss_2", obj_boss_2, "hit_count_boss_2"}, {"obj_boss_3", obj_boss_3, "hit_count_boss_3"},
    {"obj_boss_5", obj_boss_5, "hit_count_boss_5"}, {"obj_boss_6", obj_boss_6, "hit_count_boss_6"},
    {"obj_boss_7", obj_boss_7, "hit_count_boss_7"}, {"obj_boss_7_canon", obj_boss_7_canon, nullptr},
    {"obj_mini_boss_1", obj_mini_boss_1, nullptr},  {"obj_mini_boss_2", obj_mini_boss_2, nullptr},
};

class Check32BossPausedRam : public BossScene {};

// The pause holds the ship's own Step, which starts its loss; the ship stays
// lost but not yet exploding over the member through the whole pause.
TEST_F(Check32BossPausedRam, OneRamCountsOnceThroughAPause)
{
    for (const Check32BossRamMember& m : kCheck32BossRamMembers) {
        SCOPED_TRACE(m.name);
        game.SetGlobal("pause", 1);
        const int32_t member = Place(m.object, 320, 180);
        // The last boss's cannons stand apart from it; only the member touches.
        if (m.object == obj_boss_7) DestroyAll(obj_boss_7_canon);
        const int32_t ship = Ship(320, 180);
        Set(ship, "is_alive", 1);
        Set(ship, "is_dying", 0);
        game.SetGlobal("invincible", 0);
        auto counter = [&]() { return m.counter ? game.GlobalReal(m.counter) : Get(member, "hit_count"); };
        const double before = counter();
        game.Step(30);
        EXPECT_EQ(Get(ship, "is_alive"), 0);
        EXPECT_EQ(counter() - before, 20);
        game.SetGlobal("pause", 0);
        game.Step(2);
        EXPECT_EQ(Get(ship, "is_dying"), 1);
        ASSERT_TRUE(Exists(member));
        EXPECT_EQ(counter() - before, 20);
        EXPECT_EQ(Global("boss_is_dying"), 0);
        // Taken away without their Destroy events (the ship's would leave the room).
        GameHarness_Real("instance_destroy", {testval::Num(obj_player), testval::Num(0)});
        GameHarness_Real("instance_destroy", {testval::Num(m.object), testval::Num(0)});
        DestroyAll(obj_boss_7_canon);
        DestroyAll(obj_enemy_shot_parent);
        if (m.counter) game.SetGlobal(m.counter, 0);
        game.SetGlobal("boss_is_dying", 0);
        game.Step();
    }
}

}  // namespace
