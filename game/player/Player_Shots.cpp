// The ship's three main shots in flight: the power level obj_bullet_1 takes
// from the coins, the speed restored after a pause, and the way out at the top
// of the view (obj_bullet_4 also at the playfield's sides).
#include "Game_AssetIds.h"
#include "player/Player_Parts.h"

namespace {

// Frozen while paused; false once the shot has gone above the view.
bool PlayerShots_Fly(GameCtx& c)
{
    if (Global<"pause">(c)) {
        Self<"speed">(c) = 0;
        return false;
    }
    Self<"speed">(c) = Self<"cur_speed">(c);
    if (Self<"y">(c) <= Global<"y_camera_begin">(c) - 16) {
        Call<"instance_destroy">(c);
        return false;
    }
    return true;
}

}  // namespace

// The level is the sprite: 30 coins or fewer keep the object's own.
void txs_Object_obj_bullet_1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    const GameValue coins = Global<"bullet_coins">(c);
    if (coins > 30 && coins <= 100) Self<"sprite_index">(c) = spr_bullet_1_lv2;
    else if (coins > 100 && coins <= 200) Self<"sprite_index">(c) = spr_bullet_1_lv3;
    else if (coins > 200) Self<"sprite_index">(c) = spr_bullet_1_lv4;
}

void txs_Object_obj_bullet_1_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    PlayerShots_Fly(c);
}

void txs_Object_obj_bullet_2_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    PlayerShots_Fly(c);
}

void txs_Object_obj_bullet_4_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!PlayerShots_Fly(c)) return;
    if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) + 8 ||
        Self<"x">(c) >= Global<"x_camera_playfield_end">(c) - 8)
        Call<"instance_destroy">(c);
}

void PlayerShots_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_bullet_1_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_1_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_4_Step_0),
                          });
}
