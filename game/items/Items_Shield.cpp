// The force field: it counts the hits its touchers give it and ends at 20
// or when a toucher breaks it, with its breaking sound. The ship raises it
// and keeps it on its own position.
#include "Game_AssetIds.h"
#include "items/Items_Parts.h"

void txs_Object_obj_player_shield_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
}

void txs_Object_obj_player_shield_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"hit_count">(c) >= GameValue(20)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

void txs_Object_obj_player_shield_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_shield_break, 10, false);
}

void ItemsShield_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_player_shield_Create_0),
                              GAME_FUNCTION(txs_Object_obj_player_shield_Step_0),
                              GAME_FUNCTION(txs_Object_obj_player_shield_Destroy_0),
                          });
}
