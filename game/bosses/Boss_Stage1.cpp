// The stage-1 boss: it stands where the stage put it and, once inside the
// playfield with the scroll stopped, fires a ring of 16 every 120 steps and
// bursts of five fans of five; it dies into its remains and three smokes.
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

constexpr BossSpread kBoss1Ring{obj_bomb_10, 0, 0, 1, 22.5, 360, -10, 2, 3, true};
constexpr BossSpread kBoss1Fan{obj_bomb_7, 0, 0, 230, 20, 320, -1000, 2, 3, true};

}  // namespace

void txs_Object_obj_boss_1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_CreateBursts(c, 5);
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateFlash(c);
}

void txs_Object_obj_boss_1_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && Boss_InsideScreen(c) && !Global<"respawn">(c) &&
        Global<"view_speed">(c) == GameValue(0) && !Global<"game_over">(c) && !Global<"boss_is_dying">(c))
        Boss_FireSpread(c, kBoss1Ring);
    Call<"alarm_set">(c, 0, 120);
}

void txs_Object_obj_boss_1_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    if (Boss_Engaged(c)) Boss_StandingBursts(c, 200, 300, kBoss1Fan);
    Boss_HitLimit(c, GameVar<"hit_count_boss_1">::Id(), 350, 450, false);
    if (Global<"boss_is_dying">(c)) Boss_DeathStep(c, false);
    else Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_1_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_Destroy(c, obj_boss_1_destroyed);
}

void BossStage1_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_1_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_1_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_boss_1_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_1_Destroy_0),
                          });
}
