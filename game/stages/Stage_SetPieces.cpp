// Set pieces and alarm bodies that several stage controllers share: the
// alarms' first runs, the wall pair and the walls' hold on other set pieces,
// the mini-bosses, the side trio and side pairs, the fixed-camera stages'
// item-carrier alarm and census gate.
#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"

namespace {

constexpr int32_t kPieceNoone = -4;

bool Piece_StrongPlayer(GameCtx& c) { return Global<"player_rank">(c) > 10; }

// Nothing that holds the side set pieces back: a pause, a dying or destroyed
// boss, a ship entering, a game over.
bool Piece_SidesClear(GameCtx& c)
{
    return !Global<"pause">(c) && !Global<"boss_is_dying">(c) && !Global<"boss_is_destroyed">(c) &&
           !Global<"respawn">(c) && !Global<"game_over">(c);
}

// One wall: `mirrored` tells it to put its side cannons out on the other side.
void Piece_Wall(GameCtx& c, int32_t wall, int32_t x, int32_t y, bool mirrored)
{
    const GameValue id = Call<"instance_create_layer">(c, x, y, Str<"enemies">(), wall);
    With(c, id, [mirrored](GameCtx& w) {
        Self<"side_off">(w) = mirrored;
        Self<"image_xscale">(w) = mirrored ? -1 : 1;
    });
}

// One obj_enemy_7 of a trio, its flight mirrored by `toggle`.
void Piece_TrioEnemy(GameCtx& c, const GameValue& x, const GameValue& y, bool toggle)
{
    const GameValue id = Call<"instance_create_layer">(c, x, y, Str<"enemiesover">(), obj_enemy_7);
    With(c, id, [toggle](GameCtx& w) { Self<"toggle">(w) = toggle; });
}

}  // namespace

void StageCreate_Alarms(GameCtx& c, int32_t miniBoss, int32_t side, bool trio, bool carrier)
{
    Call<"alarm_set">(c, 0, miniBoss);
    if (trio) Self<"enemy_7_toggle">(c) = true;
    Call<"alarm_set">(c, 1, side);
    if (carrier) Call<"alarm_set">(c, 2, Piece_StrongPlayer(c) ? 2400 : 1200);
}

bool StageWall_Present(GameCtx& c, const StageDesc& d)
{
    return d.wallObject >= 0 && Call<"instance_find">(c, d.wallObject, 0) != GameValue(kPieceNoone);
}

void StageWall_PlacePair(GameCtx& c, const StageDesc& d)
{
    Piece_Wall(c, d.wallObject, 296, 0, true);
    Piece_Wall(c, d.wallObject, 346, -300, false);
}

void StageMiniBoss_DropIn(GameCtx& c)
{
    const GameValue boss = Call<"instance_create_layer">(c, Global<"x_camera_playfield_begin">(c) + 64,
                                                         Global<"y_camera_begin">(c) - 32, Str<"enemiesover">(),
                                                         obj_mini_boss_2);
    With(c, boss, [](GameCtx& w) { Self<"depth">(w) = -10; });
}

void StageAlarm_GrowInMiniBoss(GameCtx& c, const StageDesc&)
{
    if (!Global<"pause">(c) && Global<"cur_check_point">(c) > 960 && Piece_StrongPlayer(c)) StageMiniBoss_GrowIn(c);
    Call<"alarm_set">(c, 0, Piece_StrongPlayer(c) ? 1800 : 3600);
}

void StageAlarm_DropInMiniBoss(GameCtx& c, const StageDesc& d)
{
    if (!Global<"pause">(c) && !StageWall_Present(c, d) && Global<"spawn_timer_level">(c) < 13000 &&
        Piece_StrongPlayer(c))
        StageMiniBoss_DropIn(c);
    Call<"alarm_set">(c, 0, Piece_StrongPlayer(c) ? 1800 : 2700);
}

void StageAlarm_SideTrio(GameCtx& c, const StageDesc& d)
{
    if (Piece_SidesClear(c) && !StageWall_Present(c, d)) {
        const GameValue top = Global<"y_camera_begin">(c);
        if (Self<"enemy_7_toggle">(c)) {
            const GameValue edge = Global<"x_camera_playfield_begin">(c);
            Piece_TrioEnemy(c, edge - 16, top + 138, true);
            Piece_TrioEnemy(c, edge - 32, top + 160, true);
            Piece_TrioEnemy(c, edge - 16, top + 182, true);
        } else {
            const GameValue edge = Global<"x_camera_playfield_end">(c);
            Piece_TrioEnemy(c, edge + 16, top + 138, false);
            Piece_TrioEnemy(c, edge + 32, top + 160, false);
            Piece_TrioEnemy(c, edge + 16, top + 182, false);
        }
        Self<"enemy_7_toggle">(c) = !Self<"enemy_7_toggle">(c);
    }
    Call<"alarm_set">(c, 1, Piece_StrongPlayer(c) ? 900 : 1800);
}

void StageAlarm_SidePair(GameCtx& c, int32_t object, const GameValue& x0, const GameValue& x1)
{
    if (Piece_SidesClear(c)) {
        Call<"instance_create_layer">(c, x0, Global<"y_camera_begin">(c), Str<"enemiesover">(), object);
        Call<"instance_create_layer">(c, x1, Global<"y_camera_begin">(c), Str<"enemiesover">(), object);
    }
    Call<"alarm_set">(c, 1, Piece_StrongPlayer(c) ? 900 : 1800);
}

void StageAlarm_InnerSidePair(GameCtx& c, const StageDesc&)
{
    StageAlarm_SidePair(c, obj_enemy_18, Global<"x_camera_playfield_begin">(c) + 32,
                        Global<"x_camera_playfield_end">(c) - 32);
}

// None once the boss is destroyed either: the stage is won, the ship can no
// longer shoot one down, and one coming down the middle of the view would ram
// the ship as it climbs out along x 320 and cost it a life.
void StageAlarm_Carrier(GameCtx& c, const StageDesc&)
{
    if (!Global<"pause">(c) && !Global<"boss_is_dying">(c) && !Global<"boss_is_destroyed">(c) &&
        !Global<"respawn">(c) && !Global<"game_over">(c)) {
        Call<"instance_create_layer">(c, 320, Global<"y_camera_begin">(c), Str<"battlefield">(), obj_power_up);
        Call<"instance_create_layer">(c, 320, 0, Str<"battlefield">(), obj_power_up_effect);
    }
    Call<"alarm_set">(c, 2, Piece_StrongPlayer(c) ? 2400 : 1200);
}

bool StageCensus_FixedGate(GameCtx& c, const StageDesc& d)
{
    return !StageWall_Present(c, d) && !Global<"boss_is_alive">(c) && !Global<"boss_is_dying">(c) &&
           !Global<"boss_is_destroyed">(c);
}
