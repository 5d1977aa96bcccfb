// The two second shots that are not used up by their hits: the piercing
// shot, which rises under the ship to 24 pixels below the view's top and
// sinks back to it, and the orbiting shot, which swings through an arc 40
// pixels above the ship while its sprite spins. Their hits are in
// Items_Hits.cpp.
#include "Game_AssetIds.h"
#include "helpers/Game_Pause.h"
#include "items/Items_Parts.h"

namespace {

constexpr int32_t kItemsShotNoone = -4;
constexpr double kItemsPiercingSpeed = 2.5;
constexpr double kItemsOrbitRadius = 40;
constexpr double kItemsOrbitTurn = 0.1;

}  // namespace

void txs_Object_obj_bullet_5_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"vspd">(c) = kItemsPiercingSpeed;
    Self<"going_up">(c) = -1;
}

// Without a ship it holds its place until the next ship comes.
void txs_Object_obj_bullet_5_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    const GameValue ship = Call<"instance_find">(c, obj_player, 0);
    if (ship == GameValue(kItemsShotNoone)) return;
    Self<"x">(c) = Of<"x">(c, ship);
    if (Self<"y">(c) <= Global<"y_camera_begin">(c) + 24) Self<"going_up">(c) = 1;
    Self<"vspd">(c) = Call<"sign">(c, Self<"going_up">(c)) * GameValue(kItemsPiercingSpeed);
    Self<"y">(c) += Self<"vspd">(c);
    if (Self<"y">(c) >= Of<"y">(c, ship) && Self<"going_up">(c) == GameValue(1)) Call<"instance_destroy">(c);
}

void txs_Object_obj_bullet_6_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"alarm_set">(c, 0, 1);
    Self<"rot">(c) = 0;
    Self<"ninety">(c) = true;
}

// Stands at the ship plus 40 (cos rot, sin rot), rot swinging between -0.2
// and -3 by 0.1 a step; gone once there is no ship.
void txs_Object_obj_bullet_6_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) return;
    const GameValue ship = Call<"instance_find">(c, obj_player, 0);
    if (ship == GameValue(kItemsShotNoone)) {
        Call<"instance_destroy">(c);
        return;
    }
    const GameValue rot = Self<"rot">(c);
    Self<"x">(c) = Of<"x">(c, ship) + Call<"cos">(c, rot) * GameValue(kItemsOrbitRadius);
    Self<"y">(c) = Of<"y">(c, ship) + Call<"sin">(c, rot) * GameValue(kItemsOrbitRadius);
    if (rot <= GameValue(2) && !Self<"ninety">(c)) Self<"rot">(c) += kItemsOrbitTurn;
    else if (rot <= GameValue(2) && Self<"ninety">(c)) Self<"rot">(c) -= kItemsOrbitTurn;
    if (Self<"rot">(c) <= GameValue(-3)) Self<"ninety">(c) = false;
    else if (Self<"rot">(c) == GameValue(-0.2)) Self<"ninety">(c) = true;
}

void txs_Object_obj_bullet_6_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) Self<"image_angle">(c) += 45;
    Call<"alarm_set">(c, 0, 2);
}

void ItemsSecondShots_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_bullet_5_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_5_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_6_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_6_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_6_Alarm_0),
                          });
}
