// The two mid-bosses. The first rises from below the view while growing and
// fading in, settles, crosses the playfield firing fans of three and leaves
// through the top with at most two rings of eight; the second comes down,
// waits 300 steps and drifts out at the side, firing pairs straight down.
// Shot down they are worth 500 and a 1000-point label.
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

// The end angle is exclusive, so 321 lets in 230, 275 and 320 and stops before 365: three shots
// around straight down (270). An end of 320 would lose the last one.
constexpr BossSpread kMini1Fan{obj_bomb_6, 0, 25, 230, 45, 321, -10, 2, 3, true};
// Angles run 1, 46, 91 and so on up to 316; the next, 361, is not below 360, which leaves eight
// shots.
constexpr BossSpread kMini1Ring{obj_bomb_8, 0, 10, 1, 45, 360, -10, 1, 2, true};

bool Mini_Phase(GameCtx& c, int32_t phase) { return Self<"movement">(c) == GameValue(phase); }

// The limit by rank ends it in the same step.
void Mini_Health(GameCtx& c)
{
    if (Self<"hit_count">(c) >= Boss_ByRank(c, 50, 80)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

void Mini_Out(GameCtx& c)
{
    // Has to be set before instance_destroy, because the Destroy event runs inside that call and
    // Mini_Destroy reads is_out to skip the explosion and score.
    Self<"is_out">(c) = true;
    Call<"instance_destroy">(c);
}

void Mini_PairShot(GameCtx& c, double dx)
{
    // The position is worked out with the boss as self; inside the With body self is the new shot,
    // so every field set there belongs to the shot.
    With(c,
         Call<"instance_create_layer">(c, Self<"x">(c) + dx, Self<"y">(c) + 10, Str<"enemies">(), obj_bomb_9),
         [](GameCtx& w) {
             Self<"depth">(w) = -10;
             Self<"direction">(w) = 270;
             Self<"_tmp_speed">(w) = Boss_ByRank(w, 2, 3);
             Self<"speed">(w) = Self<"_tmp_speed">(w);
             Self<"cur_speed">(w) = Self<"speed">(w);
         });
}

// Takes the event's name from the caller, since __func__ in here would give Mini_Destroy to the
// frame instead.
void Mini_Destroy(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    if (Self<"is_out">(c)) return;
    Call<"audio_play_sound">(c, snd_explosion_big, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
    Global<"score">(c) += 500;
    // The 1000 is added in the label's With body, on top of the 500 above, so a kill brings 1500
    // in all.
    With(c, Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_wave_bonus),
         [](GameCtx& w) {
             Self<"depth">(w) = -10;
             Self<"image_index">(w) = 3;
             Global<"score">(w) += 1000;
         });
}

}  // namespace

void txs_Object_obj_mini_boss_1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_out">(c) = false;
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"movement">(c) = 0;
    Self<"xpositive">(c) = false;
    Self<"alarmed">(c) = false;
    Self<"bomb_turn">(c) = 2;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

void txs_Object_obj_mini_boss_1_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A pause or respawn skips the shot without using up a bomb_turn; the alarm is still set again
    // below, so the 60-step rhythm goes on.
    if (!Global<"pause">(c) && !Global<"respawn">(c)) {
        if (Mini_Phase(c, 2)) {
            Boss_FireSpread(c, kMini1Fan);
        } else if (Self<"bomb_turn">(c) > 0) {
            Self<"bomb_turn">(c) -= 1;
            Boss_FireSpread(c, kMini1Ring);
        }
    }
    Call<"alarm_set">(c, 0, 60);
}

void txs_Object_obj_mini_boss_1_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    // Undoes the image_speed of 0 that Boss_Paused leaves behind, using the value saved in Create.
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    const GameValue view = Global<"view_speed">(c);
    // The phases are separate ifs in rising order, so a phase set by one block already runs in the
    // next block of the same step.
    if (Mini_Phase(c, 0)) {
        // Only image_xscale ends this phase. From a scale of 0.4 it would take 400 steps, in which
        // image_alpha gains at most 0.8.
        if (Self<"image_xscale">(c) < 1) {
            Self<"y">(c) -= view + GameValue(0.3);
            Self<"image_xscale">(c) = Call<"min">(c, Self<"image_xscale">(c) + GameValue(0.0015), 1);
            Self<"image_yscale">(c) = Call<"min">(c, Self<"image_yscale">(c) + GameValue(0.0015), 1);
            Self<"image_alpha">(c) = Call<"min">(c, Self<"image_alpha">(c) + GameValue(0.002), 1);
        } else {
            Self<"movement">(c) = 1;
        }
    }
    if (Mini_Phase(c, 1)) {
        Self<"y">(c) -= view + GameValue(0.5);
        if (Self<"y">(c) <= Global<"y_camera_begin">(c) + GameValue(150)) Self<"movement">(c) = 2;
    }
    if (Mini_Phase(c, 2)) {
        // A true xpositive means left here, the reverse of the second boss; Create sets it false,
        // so this one heads right.
        if (Self<"xpositive">(c)) Self<"x">(c) -= 0.5;
        else Self<"x">(c) += 0.5;
        Self<"y">(c) -= view;
        // Starts the alarm once only. Phase 2 is entered again later, and setting the alarm each
        // time would break the 60-step rhythm.
        if (!Self<"alarmed">(c)) {
            Self<"alarmed">(c) = true;
            Call<"alarm_set">(c, 0, 1);
        }
        if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) + GameValue(48) ||
            Self<"x">(c) >= Global<"x_camera_playfield_end">(c) - GameValue(48))
            Self<"movement">(c) = 3;
    }
    if (Mini_Phase(c, 3)) {
        Self<"y">(c) -= view + GameValue(0.2);
        // Back in phase 2, x is still past the side margin, so phase 3 is set again at once. From
        // then on both blocks run each step: y falls by twice view plus 0.2 while x moves on by
        // 0.5, until the test below removes the boss.
        if (Self<"y">(c) <= Global<"y_camera_begin">(c) + GameValue(50)) Self<"movement">(c) = 2;
    }
    // Tested before the hit limit, so a boss that leaves on the step its limit is reached counts
    // as out and scores nothing.
    if (Self<"y">(c) < Global<"y_camera_begin">(c) - GameValue(32)) Mini_Out(c);
    Mini_Health(c);
}

void txs_Object_obj_mini_boss_1_Destroy_0(CInstance* self, CInstance* other) { Mini_Destroy(self, other, __func__); }

void txs_Object_obj_mini_boss_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_out">(c) = false;
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"movement">(c) = 0;
    // Chosen once from the starting side so that it later drifts across the middle: from x 100 it
    // goes right, from x 500 left.
    Self<"xpositive">(c) = Self<"x">(c) < 320;
    Self<"check_timer">(c) = 300;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_mini_boss_2_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // The alarm runs from creation, but pairs are fired only in phase 1, so the first one comes at
    // the first alarm after the descent ends.
    if (!Global<"pause">(c) && !Global<"respawn">(c) && Mini_Phase(c, 1)) {
        Mini_PairShot(c, -10);
        Mini_PairShot(c, 10);
    }
    Call<"alarm_set">(c, 0, 60);
}

void txs_Object_obj_mini_boss_2_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    if (Mini_Phase(c, 0)) {
        Self<"y">(c) += Global<"view_speed">(c) + GameValue(0.5);
        if (Self<"y">(c) >= Global<"y_camera_begin">(c) + GameValue(80)) Self<"movement">(c) = 1;
    }
    if (Mini_Phase(c, 1)) {
        // Paused steps return earlier and do not count towards the 300.
        if (Self<"check_timer">(c) > 0) Self<"check_timer">(c) -= 1;
        else if (Self<"xpositive">(c)) Self<"x">(c) += 0.5;
        else Self<"x">(c) -= 0.5;
        const GameValue level = Global<"level">(c);
        // On levels 3 and 7 y is left alone in this phase; elsewhere it moves by view_speed each
        // step.
        if (level != GameValue(3) && level != GameValue(7)) Self<"y">(c) -= Global<"view_speed">(c);
    }
    // Checked in every phase, so a boss placed more than 16 outside the playfield is removed on
    // its first unpaused step, without score.
    if (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - GameValue(16) ||
        Self<"x">(c) > Global<"x_camera_playfield_end">(c) + GameValue(16))
        Mini_Out(c);
    Mini_Health(c);
}

void txs_Object_obj_mini_boss_2_Destroy_0(CInstance* self, CInstance* other) { Mini_Destroy(self, other, __func__); }

void BossMini_AddFunctions(std::vector<GameFunction>& out)
{
    // Appends, keeping what out already holds; an event function added to this file must be listed
    // here too.
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_mini_boss_1_Create_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_1_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_1_Step_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_1_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_2_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_mini_boss_2_Destroy_0),
                          });
}
