// The stage-4 boss: a fixed emplacement that fights while in view with the
// camera still: one beam at a time every 180 steps, and about every 900
// steps a burst of three rings of eight once the camera is at the top. It
// dies into its wreck and three smokes.
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

// The ring shots keep no cur_speed of their own.
constexpr BossSpread kBoss4Ring{obj_bomb_8, 0, 10, 1, 45, 360, -10, 3, 4, false};

}  // namespace

void txs_Object_obj_boss_4_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_CreateBursts(c, 3);
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateFlash(c);
}

// The beam gets only its depth and angle; its own events aim and move it.
void txs_Object_obj_boss_4_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && !Self<"is_shooting">(c) && Boss_Engaged(c) && !Global<"respawn">(c) &&
        !Global<"game_over">(c) && !Global<"boss_is_dying">(c)) {
        const GameValue ship = Boss_Ship(c);
        if (!Call<"instance_exists">(c, obj_bomb_laser) && ship != GameValue(kBossNoone)) {
            With(c,
                 Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemies">(), obj_bomb_laser),
                 [&](GameCtx& w) {
                     Self<"depth">(w) = -10;
                     Self<"image_angle">(w) = Call<"point_direction">(w, Self<"x">(w), Self<"y">(w),
                                                                       Of<"x">(w, ship), Of<"y">(w, ship));
                 });
        }
    }
    Call<"alarm_set">(c, 0, 180);
}

void txs_Object_obj_boss_4_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    if (Boss_Engaged(c)) Boss_StandingBursts(c, 900, 1000, kBoss4Ring);
    Boss_HitLimit(c, GameVar<"hit_count_boss_4">::Id(), 350, 450, false);
    Boss_DeathStep(c, false);
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_4_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_Destroy(c, obj_boss_4_destroyed);
    Global<"spawn_timer_level">(c) = 0;
}

void BossStage4_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_4_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_4_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_boss_4_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_4_Destroy_0),
                          });
}
