// Every group wave of both channels in a stage room, with the stage's own
// spawner objects and tables, each member shot down as it comes: the wave
// makes all its turns and members, goes idle, and each turn's group pays one
// bonus label, in whatever order the earlier waves left the records.
#include <algorithm>

#include "StagesTest.h"

namespace {

class GameCheck26Flyers_StageWaves : public StageScene {};

struct FlyerStageGroupWave {
    bool primary;
    int32_t wave;
    const char* kind;
    int32_t turns;
    int32_t perTurn;  // at player_skill 1
};

// In table order, so that each wave's first turn takes the record the wave
// before it left registered.
const FlyerStageGroupWave kFlyerStageGroupWaves[] = {
    {true, 1, "obj_enemy_1", 4, 5},     {true, 2, "obj_enemy_1", 2, 5},   {true, 3, "obj_enemy_3", 2, 5},
    {true, 4, "obj_enemy_3", 4, 5},     {true, 7, "obj_enemy_11", 6, 5},  {true, 8, "obj_enemy_10", 4, 5},
    {true, 9, "obj_enemy_10b", 4, 5},   {true, 10, "obj_enemy_15", 4, 5}, {true, 12, "obj_enemy_21", 4, 6},
    {true, 13, "obj_enemy_21", 2, 6},   {false, 1, "obj_enemy_5", 4, 5},  {false, 5, "obj_enemy_14", 4, 10},
};

TEST_F(GameCheck26Flyers_StageWaves, EachGroupTurnShotDownAsItComesPaysOneLabel)
{
    Enter(3, 100);
    ClearWaveFlags();
    game.SetGlobal("player_rank", 1);
    ASSERT_EQ(game.GlobalReal("player_skill"), 1);
    std::vector<int32_t> labels;
    for (const FlyerStageGroupWave& w : kFlyerStageGroupWaves) {
        SCOPED_TRACE(testing::Message() << (w.primary ? "primary " : "secondary ") << w.wave);
        const char* flag = w.primary ? "is_check_point" : "is_check_point_secondary";
        game.SetGlobal(w.primary ? "primary_wave" : "secondary_wave", w.wave);
        game.SetGlobal(flag, 1);
        std::vector<int32_t> members;
        int32_t paid = 0;
        for (int32_t frame = 0;
             frame < 4000 && (game.GlobalReal(flag) > 0.5 || !game.Instances(w.kind).empty()); ++frame) {
            Play();
            for (int32_t id : game.Instances(w.kind)) {
                if (std::find(members.begin(), members.end(), id) != members.end()) continue;
                members.push_back(id);
                SetVar(id, "is_alive", 0);
            }
            for (int32_t id : game.Instances("obj_wave_bonus")) {
                if (std::find(labels.begin(), labels.end(), id) != labels.end()) continue;
                labels.push_back(id);
                ++paid;
            }
        }
        EXPECT_EQ(game.GlobalReal(flag), 0);
        EXPECT_TRUE(game.Instances(w.kind).empty());
        EXPECT_EQ(members.size(), static_cast<size_t>(w.turns * w.perTurn));
        EXPECT_EQ(paid, w.turns);
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace
