// The wave spawner scripts as game code calls them, on an instance that
// holds the spawner's variables:
// - with a turn count that is no number: a turn number that cannot be
//   compared with it ends the wave at once, as one past the count does,
//   instead of spawning turn after turn;
// - with player_skill raised during a turn, whose count follows it while the
//   group record keeps the count it was made with: the turn makes the new
//   number of members, and the group pays its bonus at the death that empties
//   the record's count, not at the death of its last member.
#include <vector>

#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

using testval::Num;

class Check29FlySpawner : public FlyerScene {
protected:
    int32_t spawner = -4;

    void SetUp() override
    {
        FlyerScene::SetUp();
        game.SetGlobal("y_camera_begin", 40);
        game.SetGlobal("y_camera_end", 400);
        // An instance with no events of its own holds the spawner's variables.
        spawner = Enemy(obj_boss_1_destroyed, 0, 0);
        for (const char* name : {"wave_id", "spawn_time", "spawn_new", "spawn_count"}) Set(spawner, name, 0);
        Set(spawner, "wave_turn", 1);
        Set(spawner, "enemy_toggle", 0);
        As(spawner, [](GameCtx& c) {
            for (int32_t id : {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id(),
                               GameVar<"group_wave_last_enemy_x">::Id(), GameVar<"group_wave_last_enemy_y">::Id()})
                GameVarRef(g_pGlobalObject, c.self, id) = Call<"array_create">(c, 0);
        });
    }

    double RecordField(int32_t g, const char* field)
    {
        double out = -1;
        As(spawner, [&](GameCtx& c) {
            const GameValue records = GameVar_Get(g_pGlobalObject, c.self, Code_Variable_Find("group_wave"));
            const GameValue value = GameVar_GetOn(c, Call<"array_get">(c, records, g), Code_Variable_Find(field));
            out = value.Kind() == VALUE_ARRAY ? Call<"array_length">(c, value).Real() : value.Real();
        });
        return out;
    }
};

TEST_F(Check29FlySpawner, TurnCountThatIsNoNumberEndsTheWave)
{
    struct Case {
        const char* flag;
        TCompiledScript script;
        int32_t object;
    };
    const Case cases[] = {
        {"is_check_point", &txs_Script_scp_enemy_spawner, obj_enemy_9},
        {"is_check_point_secondary", &txs_Script_scp_enemy_spawner_secondary, obj_enemy_8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flag);
        game.SetGlobal(k.flag, 1);
        Set(spawner, "wave_turn", 3);
        const int32_t before = game.Count("obj_enemy_9") + game.Count("obj_enemy_8");
        // Nine arguments: the tenth, the number of turns, is missing.
        As(spawner, [&](GameCtx& c) {
            CallScript(c, k.script, GameValue(k.object), 200.0, 40.0, 1.0, 15.0, true, 300.0, 40.0, 5.0);
        });
        EXPECT_EQ(game.GlobalReal(k.flag), 0);
        EXPECT_EQ(Get(spawner, "wave_turn"), 1);
        EXPECT_EQ(game.Count("obj_enemy_9") + game.Count("obj_enemy_8"), before);
    }
}

TEST_F(Check29FlySpawner, RaisedSkillMidTurnAddsAMemberTheRecordDoesNotCount)
{
    game.SetGlobal("primary_wave", 1);
    game.SetGlobal("is_check_point", 1);
    // Two members at skill 1 (calls 1 and 21), then skill 2: the turn wants six.
    for (int32_t call = 1; call <= 30; ++call)
        As(spawner, [](GameCtx& c) { FlyerWaves_Step(c, FlyerChannel::Primary); });
    ASSERT_EQ(game.Count("obj_enemy_1"), 2);
    game.SetGlobal("player_skill", 2);
    for (int32_t call = 31; call <= 250; ++call)
        As(spawner, [](GameCtx& c) { FlyerWaves_Step(c, FlyerChannel::Primary); });
    EXPECT_EQ(Get(spawner, "wave_turn"), 2);
    game.SetGlobal("is_check_point", 0);

    const std::vector<int32_t> members = game.Instances("obj_enemy_1");
    ASSERT_EQ(members.size(), 6u);
    EXPECT_EQ(RecordField(0, "max_enemies"), 5);
    EXPECT_EQ(RecordField(0, "enemy_data"), 6);

    // Each death pays the member's 100; the fifth also the group's 400 and its label.
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        const double before = Score();
        const int32_t labels = game.Count("obj_wave_bonus");
        GameHarness_Real("instance_destroy", {Num(members[i]), Num(1)});
        EXPECT_EQ(Score() - before, i == 4 ? 500 : 100);
        EXPECT_EQ(game.Count("obj_wave_bonus") - labels, i == 4 ? 1 : 0);
    }
    EXPECT_EQ(RecordField(0, "max_enemies"), -1);
    EXPECT_EQ(RecordField(0, "enemy_data"), 0);
}

}  // namespace
