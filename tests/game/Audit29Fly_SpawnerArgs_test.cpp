// The wave spawner scripts called by game code with a turn count that is no
// number: a turn number that cannot be compared with it ends the wave at
// once, as one past the count does, instead of spawning turn after turn.
#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

class Audit29FlySpawnerArgs : public FlyerScene {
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
            for (int32_t id : {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id()})
                GameVarRef(g_pGlobalObject, c.self, id) = Call<"array_create">(c, 0);
        });
    }
};

TEST_F(Audit29FlySpawnerArgs, TurnCountThatIsNoNumberEndsTheWave)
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

}  // namespace
