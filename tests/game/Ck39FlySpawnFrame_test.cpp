// Wave members that die in the frame the spawner makes them: shot down by a
// main shot waiting at the spawn point, or rammed into a force field there.
// Each still counts once for its group, leaves its group's member list, pays
// its own reward with both death sounds, and the group's last such death pays
// the wave bonus where it died.
#include "Builtins.h"
#include "Flyers2Test.h"

namespace Ck39FlySpawnFrame {

using testval::Num;
using testval::Str;

class Ck39FlySpawnFrame : public Flyers2Scene {
protected:
    void SetUp() override
    {
        Flyers2Scene::SetUp();
        for (const char* list : {"group_wave", "group_wave_secondary", "group_wave_last_enemy_x",
                                 "group_wave_last_enemy_y", "group_wave_secondary_last_enemy_x",
                                 "group_wave_secondary_last_enemy_y"})
            FreshList(list);
        for (const char* flag : {"is_check_point", "is_check_point_secondary"}) game.SetGlobal(flag, 0);
    }
    RValue Record(int32_t index)
    {
        RValue groups = CallBuiltin("variable_global_get", {Str("group_wave")});
        return CallBuiltin("array_get", {groups, Num(index)});
    }
    double MaxEnemies(int32_t index) { return GameHarness_Real("variable_struct_get", {Record(index), Str("max_enemies")}); }
    double Members(int32_t index)
    {
        RValue data = CallBuiltin("variable_struct_get", {Record(index), Str("enemy_data")});
        return GameHarness_Real("array_length", {data});
    }
};

// What waits at the first turn's spawn point (220, the view's top) for each new member.
enum class Ck39FlyCatcher { MainShot, Shield };

struct Ck39FlySpawnCase {
    const char* label;
    Ck39FlyCatcher catcher;
};

const Ck39FlySpawnCase kCk39FlySpawnCases[] = {
    {"shot down by a main shot", Ck39FlyCatcher::MainShot},
    {"rammed into the force field", Ck39FlyCatcher::Shield},
};

TEST_F(Ck39FlySpawnFrame, AMemberGoneInItsFirstFrameCountsOnceForItsGroup)
{
    for (const Ck39FlySpawnCase& k : kCk39FlySpawnCases) {
        SCOPED_TRACE(k.label);
        RemoveAll("obj_enemy_1");
        RemoveAll("obj_wave_bonus");
        FreshList("group_wave");
        FreshList("group_wave_last_enemy_x");
        FreshList("group_wave_last_enemy_y");
        const int32_t spawner = CreateOn("battlefield", obj_enemy_spawner_primary, 16, 16);
        const int32_t field = k.catcher == Ck39FlyCatcher::Shield ? Shield(220, 8) : -4;
        game.SetGlobal("primary_wave", 2);
        game.SetGlobal("is_check_point", 1);
        // The first turn: five members one every 20 steps, at the first step of each.
        const double score = Global("score");
        int32_t deaths = 0;
        for (int32_t step = 1; step <= 81; ++step) {
            if (k.catcher == Ck39FlyCatcher::MainShot && game.Count("obj_bullet_1") == 0) {
                const int32_t shot = CreateOn("battlefield", obj_bullet_1, 220, 8);
                Set(shot, "speed", 0);
                Set(shot, "cur_speed", 0);
            }
            if (field >= 0) Set(field, "is_alive", 1);
            const int32_t sounds = SoundsOver(1);
            if ((step - 1) % 20 != 0) {
                EXPECT_EQ(sounds, 0) << "step " << step;
                continue;
            }
            ++deaths;
            SCOPED_TRACE(deaths);
            EXPECT_EQ(game.Count("obj_enemy_1"), 0);
            // Shot down: the death check's sound and the Destroy's; rammed: the Destroy's.
            EXPECT_EQ(sounds, k.catcher == Ck39FlyCatcher::MainShot ? 2 : 1);
            EXPECT_EQ(MaxEnemies(0), 5 - deaths);
            EXPECT_EQ(Members(0), 0);
            EXPECT_EQ(game.Count("obj_wave_bonus"), deaths == 5 ? 1 : 0);
        }
        ASSERT_EQ(deaths, 5);
        EXPECT_EQ(Global("score") - score, 5 * 100 + 400);
        const std::vector<int32_t> labels = game.Instances("obj_wave_bonus");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(Get(labels[0], "x"), 220);
        EXPECT_EQ(Get(labels[0], "image_index"), 0);
        game.SetGlobal("is_check_point", 0);
        if (field >= 0) Remove(field);
        Remove(spawner);
        RemoveAll("obj_bullet_1");
    }
}

}  // namespace Ck39FlySpawnFrame
