// The two wave spawner objects: the same small machine over two channels.
// While its channel's wave runs (and the game is neither paused nor waiting
// for the ship's return) a spawner counts the step and calls its channel's
// spawning script with the row of the current wave number.
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Waves.h"

namespace {

void FlyerSpawner_Create(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Call<"randomize">(c);
    Self<"wave_id">(c) = 0;
    Self<"spawn_time">(c) = 0;
    Self<"spawn_new">(c) = 0;
    Self<"spawn_count">(c) = 0;
    Self<"wave_turn">(c) = 1;
    Self<"enemy_toggle">(c) = false;
}

}  // namespace

void txs_Object_obj_enemy_spawner_primary_Create_0(CInstance* self, CInstance* other)
{
    FlyerSpawner_Create(self, other, __func__);
}

void txs_Object_obj_enemy_spawner_secondary_Create_0(CInstance* self, CInstance* other)
{
    FlyerSpawner_Create(self, other, __func__);
}

// A wave number without a row calls nothing, and its flag stays set.
void txs_Object_obj_enemy_spawner_primary_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerWaves_Step(c, FlyerChannel::Primary);
}

void txs_Object_obj_enemy_spawner_secondary_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerWaves_Step(c, FlyerChannel::Secondary);
}

void FlyerSpawners_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_spawner_primary_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_spawner_primary_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_spawner_secondary_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_spawner_secondary_Step_0),
                          });
}
