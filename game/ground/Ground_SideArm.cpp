// The side arm on its wall: it drifts down with the wall and, once in view,
// strokes every 120 steps, 2 pixels a step out to its far point (a clunk
// there) and 50 pixels back. Its contacts are shared with the other obstacles.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

constexpr double kArmDrift = 0.5;
constexpr int32_t kArmStroke = 2;
constexpr int32_t kArmReach = 50;
constexpr int32_t kArmStrokeSteps = 120;
constexpr int32_t kArmScore = 150;

// One step of a stroke of an arm of one side: `sense` +1 strokes right (to
// x_dest_right), -1 left (to x_dest_left).
template <GameName Dest, GameName Returning>
void GroundArm_Stroke(GameCtx& c, int32_t sense)
{
    const GameValue dest = Self<Dest>(c);
    const GameValue rest = dest - GameValue(sense * kArmReach);
    const GameValue x = Self<"x">(c);
    if (Self<Returning>(c)) {
        Self<"x">(c) = sense > 0 ? Call<"max">(c, x - GameValue(kArmStroke), rest)
                                 : Call<"min">(c, x + GameValue(kArmStroke), rest);
    } else {
        Self<"x">(c) = sense > 0 ? Call<"min">(c, x + GameValue(kArmStroke), dest)
                                 : Call<"max">(c, x - GameValue(kArmStroke), dest);
    }
    if (Self<"x">(c) == dest) {
        if (!Call<"audio_is_playing">(c, snd_arm_clunk)) Call<"audio_play_sound">(c, snd_arm_clunk, 10, false);
        Self<Returning>(c) = true;
    } else if ((dest - Self<"x">(c)) * GameValue(sense) == GameValue(kArmReach)) {
        Self<Returning>(c) = false;
        Self<"can_move">(c) = false;
    }
}

}  // namespace

void txs_Object_obj_side_arm_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"can_move">(c) = false;
    Self<"is_returning_left">(c) = false;
    Self<"is_returning_right">(c) = false;
    Self<"x_dest_left">(c) = Global<"x_camera_playfield_begin">(c) + GameValue(111);
    Self<"x_dest_right">(c) = Global<"x_camera_playfield_end">(c) - GameValue(109);
    Call<"alarm_set">(c, 0, 1);
}

// A stroke starts only in view with the ship not respawning; once started it ends on its own.
void txs_Object_obj_side_arm_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && Ground_Inside(c) && !Global<"respawn">(c) && !Self<"can_move">(c))
        Self<"can_move">(c) = true;
    Call<"alarm_set">(c, 0, kArmStrokeSteps);
}

void txs_Object_obj_side_arm_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = 1;
    Self<"y">(c) += kArmDrift;
    if (Self<"image_xscale">(c) == GameValue(-1) && Self<"can_move">(c))
        GroundArm_Stroke<"x_dest_left", "is_returning_left">(c, -1);
    if (Self<"image_xscale">(c) == GameValue(1) && Self<"can_move">(c))
        GroundArm_Stroke<"x_dest_right", "is_returning_right">(c, 1);
    if (Self<"hit_count">(c) >= GameValue(Ground_Hard(c) ? 80 : 50)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

void txs_Object_obj_side_arm_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Explode(c);
    Global<"score">(c) += kArmScore;
}

void GroundSideArm_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_side_arm_Create_0),
                              GAME_FUNCTION(txs_Object_obj_side_arm_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_side_arm_Step_0),
                              GAME_FUNCTION(txs_Object_obj_side_arm_Destroy_0),
                          });
}
