// Flying enemies that cross or hold the screen: the swooping wave flier (10), the
// armoured side fliers (7, 18), the flame carrier (25), the hovering shooters
// (2, 24) and the weaving fliers (22, 16). Each follows the flying-enemy
// pattern with its own values.
#include <cmath>
#include <initializer_list>

#include "Game_AssetIds.h"
#include "flyers/Flyer_Pattern.h"

namespace {

// The first value is the pay. Both rewards are for kinds with a Destroy event of their own, which
// fires shots after the shared part.
constexpr FlyerReward kFlyerRewardCarrier{50, kFlyerNoCoin, FlyerBonus::None};
constexpr FlyerReward kFlyerRewardLooper{150, kFlyerNoCoin, FlyerBonus::None};

// obj_enemy_22 stops its speed and animation while paused and restores only
// its animation.
constexpr GameFreeze kFlyerLooperFreeze{true, true, false, true};

// Stages whose camera holds still for these kinds: 3 and 7 (and 5 for obj_enemy_7).
bool FlyerCross_LevelIs(GameCtx& c, std::initializer_list<int32_t> levels)
{
    // The level has to equal one of the listed numbers. Callers make their upward correction when
    // the answer is false, that is, on stages where the camera moves.
    const GameValue level = Global<"level">(c);
    for (int32_t l : levels)
        if (level == GameValue(l)) return true;
    return false;
}

// Both tests are strict: with the edge at 100 and a margin of 8, x 92 still counts as inside and
// 91 as outside.
bool FlyerCross_OutsideX(GameCtx& c, double margin)
{
    return Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - margin ||
           Self<"x">(c) > Global<"x_camera_playfield_end">(c) + margin;
}

}  // namespace

// ---------------------------------------------------------------------------
// obj_enemy_10: in sideways from its edge, dives at a fixed column, near the
// bottom turns sideways again and flies on. A primary group kind.

namespace {

// The turn animation plays once: held at its last step.
void FlyerSwoop_HoldAnimation(GameCtx& c)
{
    // Worked out anew on each call, so the animation is not stopped for good: once image_index is
    // put back to 0 the speed becomes 1 again and the frames play up to the last one.
    Self<"last_frame">(c) = FlyerPattern_LastFrame(c);
    Self<"image_speed">(c) = Self<"image_index">(c) == Self<"last_frame">(c).Get() ? 0 : 1;
}

// Used in the two sideways phases and not in the dive. On stages other than 3 and 7 it lifts the
// flier 0.3 a step, 15 over 50 steps.
void FlyerSwoop_Rise(GameCtx& c)
{
    if (!FlyerCross_LevelIs(c, {3, 7})) Self<"y">(c) -= 0.3;
}

}  // namespace

void txs_Object_obj_enemy_10_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"movement">(c) = 0;
    // The starting half decides the direction for the whole flight: from the left half it flies
    // right, from the right half left.
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    // The first shot is tried after 60 steps and the alarm then sets itself to 180, so the
    // attempts fall on steps 60, 240, 420 and so on.
    Call<"alarm_set">(c, 0, 60);
    Self<"group_wave">(c) = 0;
}

void txs_Object_obj_enemy_10_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerPattern_AimedShot(c, 2.5);
    Call<"alarm_set">(c, 0, 180);
}

void txs_Object_obj_enemy_10_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeNone)) return;
    const bool right = static_cast<bool>(Self<"xpositive">(c));
    // The phases are separate tests in rising order, not else branches, so a step that ends one
    // phase already makes the first move of the next.
    if (Self<"movement">(c) == GameValue(0)) {
        Self<"image_speed">(c) = 0;
        if (right) {
            Self<"x">(c) += 2;
            // Flipping vertically and turning by 180 together give a plain left-to-right mirror,
            // so the sprite faces right without standing on its head.
            Self<"image_yscale">(c) = -1;
            Self<"image_angle">(c) = 180;
        } else {
            Self<"image_angle">(c) = 0;
            Self<"x">(c) -= 2;
        }
        FlyerSwoop_Rise(c);
    }
    // The dive columns are 260 coming from the left and 380 from the right. A flier at 258 moves
    // to 260, changes phase and sinks its first 2 in the same step.
    if (Self<"movement">(c) == GameValue(0) &&
        (right ? Self<"x">(c) >= GameValue(260) : Self<"x">(c) <= GameValue(380)))
        Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"y">(c) += 2;
        FlyerSwoop_HoldAnimation(c);
    }
    if (Self<"movement">(c) == GameValue(1) && Self<"y">(c) >= Global<"y_camera_end">(c) - 90) {
        Self<"movement">(c) = 2;
        // Starts the turn animation over. Without it the index would still be at the last frame
        // from the dive, and FlyerSwoop_HoldAnimation would keep it standing there.
        Self<"image_index">(c) = 0;
    }
    if (Self<"movement">(c) == GameValue(2)) {
        FlyerSwoop_HoldAnimation(c);
        Self<"x">(c) += right ? 2 : -2;
        Self<"image_yscale">(c) = right ? 1 : -1;
        Self<"image_angle">(c) = 90;
        FlyerSwoop_Rise(c);
    }
    // Leaving returns at once, so the death check below does not run for a flier that has gone out
    // at the bottom.
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 8) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_7: slides in from a side, holds its place on the screen firing an
// aimed shot every 300 steps, after 1200 steps slides back out. Armoured.

void txs_Object_obj_enemy_7_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"toggle">(c) = true;
    // The starting x is kept because the Step derives the stop column from it.
    Self<"xpos">(c) = Self<"x">(c);
    Self<"is_bombing">(c) = false;
    Self<"life_time">(c) = 0;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_enemy_7_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    const GameValue ship = FlyerPattern_Ship(c);
    // is_bombing means that the stop column was reached. The alarm runs from the first step, so
    // ticks during the slide in pass without a shot; the flag stays set on the way out, where a
    // tick can still fire.
    if (ship != GameValue(kFlyerNoone) && Self<"is_bombing">(c) && !Global<"pause">(c) && !Global<"respawn">(c))
        FlyerPattern_FireAimed(c, ship, obj_bomb_9, FlyerPattern_RankSpeed(c, 1, 2));
    Call<"alarm_set">(c, 0, 300);
}

void txs_Object_obj_enemy_7_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    // Read on every step, so the stop column follows the playfield edges if they shift.
    const GameValue begin = Global<"x_camera_playfield_begin">(c);
    const GameValue end = Global<"x_camera_playfield_end">(c);
    const bool fromLeft = static_cast<bool>(Self<"toggle">(c));
    // The slide in counts towards the 1200 steps too, so a longer way in leaves less time in
    // place.
    if (Self<"life_time">(c) < GameValue(1200)) {
        Self<"life_time">(c) += 1;
        const GameValue ship = FlyerPattern_Ship(c);
        // The stop column: as far inside as it started outside, plus its width
        // on the left and a fixed 49 on the right.
        const GameValue stop = fromLeft ? begin + (begin - Self<"xpos">(c).Get()) + Self<"sprite_width">(c).Get()
                                        : end - (Self<"xpos">(c).Get() - end) - 49;
        // From the left with begin 100, start 80 and width 40 the stop is 100 + 20 + 40 = 160,
        // reached after 58 steps of 1.4. From the right with end 540 and start 560 it is 540 - 20
        // - 49 = 471. If the column moves ahead of it again, it slides on and holds its fire.
        if (fromLeft ? Self<"x">(c) < stop : Self<"x">(c) > stop) {
            Self<"x">(c) += fromLeft ? 1.4 : -1.4;
            Self<"is_bombing">(c) = false;
        } else if (ship != GameValue(kFlyerNoone) && !Self<"is_bombing">(c)) {
            Self<"is_bombing">(c) = true;
        }
    } else {
        Self<"x">(c) += fromLeft ? -1.4 : 1.4;
        const GameValue width = Self<"sprite_width">(c);
        // It has to be a full sprite width beyond the edge, on either side, before it counts as
        // gone.
        if (Self<"x">(c) < begin - width || Self<"x">(c) > end + width) {
            FlyerPattern_Leave(c);
            return;
        }
    }
    // Taking off the view speed keeps it at the same height on the screen while the camera moves;
    // on the listed stages there is nothing to make up for.
    if (!FlyerCross_LevelIs(c, {3, 5, 7})) Self<"y">(c) -= Global<"view_speed">(c);
    // The limit is 20 hits, or 40 when FlyerPattern_RankAbove holds. It is tested before
    // FlyerPattern_CheckAlive so that the check sees the lowered flag in the same step.
    if (Self<"hit_count">(c) >= GameValue(FlyerPattern_RankAbove(c) ? 40 : 20)) Self<"is_alive">(c) = false;
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_18: sinks 2 a step facing the middle, a horizontal shot towards
// the middle every 20 steps whatever happens. Armoured.

void txs_Object_obj_enemy_18_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    // The mirrored sprite and toggle come from the same test and have to agree: toggle sends the
    // shots right, the way the flipped sprite faces.
    if (FlyerPattern_LeftHalf(c)) Self<"image_xscale">(c) = -1;
    Self<"toggle">(c) = FlyerPattern_LeftHalf(c);
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_enemy_18_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // Nothing fires while the game is paused: the shots would wait, frozen
    // where they were made, and a long pause would pile them up by the
    // thousand. The timer keeps its period.
    if (Global<"pause">(c)) {
        Call<"alarm_set">(c, 0, 20);
        return;
    }
    const bool right = static_cast<bool>(Self<"toggle">(c));
    const double direction = right ? 0 : 180;
    // The first function gives the shot's direction and the second its speed, both with the shot
    // as Self. With toggle set the shot starts 16 to the right and flies at 0, otherwise 16 to the
    // left and at 180.
    FlyerPattern_Fire(
        c, {obj_bomb_3, Self<"x">(c) + (right ? 16 : -16), Self<"y">(c) + 14},
        [&](GameCtx& w) {
            Self<"image_angle">(w) = direction;
            return GameValue(direction);
        },
        [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 3, 4); });
    Call<"alarm_set">(c, 0, 20);
}

void txs_Object_obj_enemy_18_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    Self<"y">(c) += 2;
    // The limit is 15 hits, or 30 when FlyerPattern_RankAbove holds; reaching it exactly is
    // enough.
    if (Self<"hit_count">(c) >= GameValue(FlyerPattern_RankAbove(c) ? 30 : 15)) Self<"is_alive">(c) = false;
}

// ---------------------------------------------------------------------------
// obj_enemy_25: crosses right with a bob, turns near the right edge and flies
// out left; at the end of an animation pass it lights a pair of flames (six
// pairs); its death removes every flame and fires one aimed shot.

namespace {

// is_shooting bars a further pair while it is set, bomb_turn uses up one of the six, and the zero
// image_speed holds the carrier on the last frame, where the Step called this.
void FlyerCarrier_Flames(GameCtx& c)
{
    Self<"is_shooting">(c) = true;
    Self<"bomb_turn">(c) -= 1;
    Self<"image_speed">(c) = 0;
    for (int32_t side = 0; side < 2; ++side) {
        const GameValue flame = Call<"instance_create_layer">(c, Self<"x">(c) + (side == 0 ? -6 : 6), Self<"y">(c) + 28,
                                                              Str<"enemies">(), obj_enemy_25_fire);
        // Inside With the flame is Self and the carrier Other, so mother_id ties the flame to this
        // carrier and mother_side tells the left one, 0, from the right one, 1.
        With(c, flame, [side](GameCtx& w) {
            Self<"mother_id">(w) = Other<"id">(w);
            Self<"mother_side">(w) = side;
        });
    }
}

}  // namespace

void txs_Object_obj_enemy_25_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_speed">(c) = 2;
    Self<"image_speed">(c) = 1;
    Self<"cur_img_speed">(c) = 0;  // the animation a pause holds
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"move_count">(c) = 0;
    Self<"is_returning">(c) = false;
    Self<"is_shooting">(c) = false;
    Self<"bomb_turn">(c) = 6;
}

void txs_Object_obj_enemy_25_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A pause stops its speed and holds its animation; the first free step
    // gives the animation back as the pause found it: running, or held still
    // by burning flames. (Put back by is_shooting alone, a carrier whose
    // flames another carrier's death put out stood still for good.)
    if (Game_PausedHoldingAnimation(c, true)) return;
    // The bob changes y by at most 1.2 a step. A full wave takes about 157 counts, and with a
    // random 1 to 3 added each step that is some 79 steps, so carriers drift out of time with each
    // other.
    Self<"y">(c) += GameValue(1.2) * Call<"sin">(c, GameValue(0.04) * Self<"move_count">(c).Get());
    if (!FlyerCross_LevelIs(c, {3, 7})) Self<"y">(c) -= Global<"view_speed">(c);
    Self<"move_count">(c) += Call<"irandom_range">(c, 1, 3);
    // The turning line is drawn anew on every step. Up to 30 before the edge it does not turn, in
    // the last 10 it surely does, and in between it may. The Step does not clear is_returning, so
    // it turns once.
    if (Self<"x">(c) > Global<"x_camera_playfield_end">(c) - Call<"irandom_range">(c, 10, 30))
        Self<"is_returning">(c) = true;
    // With the cur_speed of 2 from the Create event this is min(2.01, 2) = 2.
    const GameValue step = Call<"min">(c, Self<"cur_speed">(c) + 0.01, 2);
    if (Self<"is_returning">(c)) Self<"x">(c) -= step;
    else Self<"x">(c) += step;
    // The left edge alone is tested, since the turn above keeps it from going out on the right.
    if (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - 16) {
        FlyerPattern_Leave(c);
        return;
    }
    // The animation stands on its last frame after a pair is lit, so without the is_shooting test
    // every following step would light another one.
    if (Self<"image_index">(c) == FlyerPattern_LastFrame(c) && Self<"bomb_turn">(c) > 0 && !Self<"is_shooting">(c) &&
        !Global<"respawn">(c))
        FlyerCarrier_Flames(c);
    FlyerPattern_CheckAlive(c);
}

void txs_Object_obj_enemy_25_Collision_obj_enemy_25(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    static TCompiledScript bounce = nullptr;
    // The script is looked up once and kept. While it is not found the lookup is tried again at
    // the next contact, and the bounce is left out.
    if (bounce == nullptr) bounce = FlyerPattern_Script("txs_Script_scp_bounce_enemies");
    if (bounce) CallScript(c, bounce, Other<"id">(c), 1, Self<"speed">(c));
}

void txs_Object_obj_enemy_25_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // This names the flame object, so the flames of other carriers go as well. It comes before the
    // tests below, so they are removed even when no reward or shot follows.
    With(c, GameValue(obj_enemy_25_fire), [](GameCtx& w) { Call<"instance_destroy">(w); });
    // When the shared part answers false there is no parting shot either.
    if (!FlyerPattern_Destroy(c, kFlyerRewardCarrier)) return;
    const GameValue ship = FlyerPattern_Ship(c);
    // The ship is tested before the aim function uses it; with no ship or during a respawn the
    // carrier goes without a shot.
    if (ship == GameValue(kFlyerNoone) || Global<"respawn">(c)) return;
    FlyerPattern_Fire(
        c, {obj_bomb_2, Self<"x">(c), Self<"y">(c)}, [&](GameCtx& w) { return FlyerPattern_AimAt(w, ship); },
        [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); });
}

// ---------------------------------------------------------------------------
// obj_enemy_2: into the view to 100 below its top, then eases up and down
// between two heights while it drifts sideways, a straight shot every 17 steps.

void txs_Object_obj_enemy_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"movement">(c) = 0;
    Self<"is_bombing">(c) = false;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    // Zero stands for heights not chosen yet; FlyerSwing_Move fills in start and dest on its first
    // run.
    Self<"start">(c) = 0;
    Self<"duration">(c) = 200;
    Self<"time">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
}

namespace {

// Runs one stretch from start to dest over duration steps. At its end the two heights trade places
// and time goes back to 0, so the next stretch leads back.
void FlyerSwing_Half(GameCtx& c)
{
    if (Self<"time">(c) < Self<"duration">(c).Get()) {
        static TCompiledScript ease = nullptr;
        if (ease == nullptr) ease = FlyerPattern_Script("txs_Script_scp_ease");
        const GameValue start = Self<"start">(c);
        // Without the script y stays as it is, while the sideways drift and the shots go on.
        if (ease)
            Self<"y">(c) =
                CallScript(c, ease, Self<"time">(c), start, Self<"dest">(c).Get() - start, Self<"duration">(c), 1);
        const bool right = static_cast<bool>(Self<"xpositive">(c));
        // The drift grows with time inside a stretch: 0.2 a step at time 10, 3 at time 150.
        const GameValue drift = Self<"time">(c) / GameValue(50);
        if (right) Self<"x">(c) += drift;
        else Self<"x">(c) -= drift;
        Self<"sprite_index">(c) = right ? spr_enemy_2_right : spr_enemy_2_left;
        Self<"time">(c) += 1;
        // time was raised just before, so 0 does not count and the flag flips at 17, 34 and on to
        // 187, eleven times in 200 steps. FlyerSwing_Move normally fires and clears it in the same
        // step. During a respawn it stays set, and fires late if the respawn ends before the next
        // multiple switches it off.
        if (GameValue(std::fmod(Self<"time">(c).Real(), 17)) == GameValue(0))
            Self<"is_bombing">(c) = !Self<"is_bombing">(c);
    } else {
        Self<"temp_start">(c) = Self<"start">(c);
        Self<"start">(c) = Self<"dest">(c);
        Self<"dest">(c) = Self<"temp_start">(c);
        Self<"time">(c) = 0;
    }
}

void FlyerSwing_Shot(GameCtx& c)
{
    FlyerPattern_Fire(
        c, {obj_bomb_3, Self<"x">(c), Self<"y">(c), GameValue()},
        [](GameCtx& w) {
            // 270 is straight down, for both the picture and the flight.
            Self<"image_angle">(w) = 270;
            return GameValue(270);
        },
        [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 3); });
}

void FlyerSwing_Move(GameCtx& c)
{
    const GameValue top = Global<"y_camera_begin">(c);
    // The heights are fixed from the view's top at this moment and do not follow it later. With
    // the top at 1000, start is 1080 and dest 1050, so the first stretch leads 30 upwards.
    if (Self<"start">(c) == GameValue(0)) {
        Self<"start">(c) = top + 80;
        Self<"dest">(c) = top + 50;
    }
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) < top + 100) Self<"y">(c) += 2;
    // Set ahead of the next test, so the first easing step happens in the step that reaches the
    // height.
    if (Self<"y">(c) >= top + 100) Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) FlyerSwing_Half(c);
    // Cleared as soon as the shot is made, so one flip of the flag gives one shot.
    if (Self<"is_bombing">(c) && !Global<"respawn">(c)) {
        FlyerSwing_Shot(c);
        Self<"is_bombing">(c) = false;
    }
}

}  // namespace

void txs_Object_obj_enemy_2_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    // Outside the screen it neither moves here nor shoots, but the death check at the end still
    // runs.
    if (FlyerPattern_InsideScreen(c)) {
        FlyerSwing_Move(c);
        // The limits are fixed columns and belong to the outside: standing exactly on 185 or 455
        // it leaves.
        if (Self<"x">(c) <= GameValue(185) || Self<"x">(c) >= GameValue(455)) {
            FlyerPattern_Leave(c);
            return;
        }
    }
    FlyerPattern_CheckAlive(c);
}

// Animation end: frames 0 and 1 play only on the first pass.
void txs_Object_obj_enemy_2_Other_7(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    const GameValue sprite = Self<"sprite_index">(c);
    if (sprite == GameValue(spr_enemy_2_left) || sprite == GameValue(spr_enemy_2_right)) Self<"image_index">(c) = 2;
}

// ---------------------------------------------------------------------------
// obj_enemy_24: into the view to 100 below its top, holds its place drifting
// sideways and facing the ship, six volleys of two parallel shots, then climbs
// out of the top. Armoured.

void txs_Object_obj_enemy_24_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"movement">(c) = 0;
    Self<"bomb_timer">(c) = 0;
    Self<"can_shoot">(c) = false;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    // True while it sinks into the view. The first volley turns it false, which makes the same
    // phase 0 climb afterwards and lets the Step remove it at the top.
    Self<"ypositive">(c) = true;
    Self<"bomb_turn">(c) = 6;
}

namespace {

// Both shots copy the flier's angle, which makes them parallel. Inside the function Other is the
// flier and Self the shot. The offsets of 10 stay level and do not turn with the angle.
void FlyerHold_Volley(GameCtx& c)
{
    for (double dx : {-10.0, 10.0}) {
        FlyerPattern_Fire(
            c, {obj_bomb_3, Self<"x">(c) + dx, Self<"y">(c) + 10},
            [](GameCtx& w) {
                const GameValue angle = Other<"image_angle">(w);
                Self<"image_angle">(w) = angle;
                return angle;
            },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); });
    }
}

void FlyerHold_Move(GameCtx& c)
{
    // Phase 0 serves both ways: coming in it sinks 1 a step, and after the volleys it climbs 1 a
    // step. The animation is held on frame 0 in both cases.
    if (Self<"movement">(c) == GameValue(0)) {
        Self<"y">(c) += Self<"ypositive">(c) ? 1 : -1;
        Self<"image_speed">(c) = 0;
        Self<"image_index">(c) = 0;
    }
    if (Self<"y">(c) >= Global<"y_camera_begin">(c) + 100) Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"x">(c) += Self<"xpositive">(c) ? 0.5 : -0.5;
        Self<"y">(c) -= Global<"view_speed">(c);
        // Sixty steps of counting and one that sets can_shoot make a volley every 61 steps, about
        // 366 for the six. While can_shoot waits for a respawn to end the timer is held at 0.
        if (Self<"bomb_timer">(c) < GameValue(60) && !Self<"can_shoot">(c)) {
            Self<"bomb_timer">(c) += 1;
        } else {
            Self<"can_shoot">(c) = true;
            Self<"bomb_timer">(c) = 0;
            Self<"image_speed">(c) = 1;
        }
    }
    // The angle is renewed before the volley below, so the shots take this step's aim. With no
    // ship the last angle stays.
    const GameValue ship = FlyerPattern_Ship(c);
    const bool found = ship != GameValue(kFlyerNoone);
    if (found)
        Self<"image_angle">(c) =
            Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
    // A volley due without a ship is used up without firing, so bomb_turn still reaches 0 and the
    // flier can leave. During a respawn nothing is used up.
    if (Self<"can_shoot">(c) && Self<"bomb_turn">(c) > GameValue(0) && !Global<"respawn">(c)) {
        Self<"bomb_turn">(c) -= 1;
        Self<"can_shoot">(c) = false;
        Self<"ypositive">(c) = false;
        if (found) FlyerHold_Volley(c);
    }
    // With the volleys spent it keeps drifting until it is within 32 of the edge it is heading
    // for, and only then goes back to phase 0 to climb.
    if (Self<"bomb_turn">(c) == GameValue(0)) {
        const bool right = static_cast<bool>(Self<"xpositive">(c));
        if ((right && Self<"x">(c) >= Global<"x_camera_playfield_end">(c) - 32) ||
            (!right && Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) + 32))
            Self<"movement">(c) = 0;
    }
}

}  // namespace

void txs_Object_obj_enemy_24_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    if (FlyerPattern_InsideScreen(c)) FlyerHold_Move(c);
    // The ypositive test matters on the way in: a flier still sinking from above the view would
    // otherwise be removed at once.
    if (Self<"y">(c) <= Global<"y_camera_begin">(c) && !Self<"ypositive">(c)) {
        FlyerPattern_Leave(c);
        return;
    }
    // Twenty hits, or 40 when FlyerPattern_RankAbove holds, lower the flag just before the check
    // that reads it.
    if (Self<"hit_count">(c) >= GameValue(FlyerPattern_RankAbove(c) ? 40 : 20)) Self<"is_alive">(c) = false;
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_22: loops on a cosine and a sine of one phase counter; shot down,
// it fires three shots spread around the ship.

void txs_Object_obj_enemy_22_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"sin_count">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
}

void txs_Object_obj_enemy_22_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kFlyerLooperFreeze)) return;
    // Half a count a step, with angles in radians, gives the sideways wave a length of about 628
    // steps and the vertical one about 251. It sets off inwards at nearly 2 a step, turns sideways
    // after some 157 steps, and sinks for the first 126.
    Self<"sin_count">(c) += 0.5;
    const GameValue dx = Call<"cos">(c, Self<"sin_count">(c) * GameValue(0.02)) * GameValue(2);
    if (Self<"xpositive">(c)) Self<"x">(c) += dx;
    else Self<"x">(c) -= dx;
    Self<"y">(c) += Call<"sin">(c, Self<"sin_count">(c) * GameValue(0.05)) * GameValue(2);
    // The sides alone are tested, with 8 to spare; going above or below the view does not remove
    // it here.
    if (FlyerCross_OutsideX(c, 8)) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

void txs_Object_obj_enemy_22_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!FlyerPattern_Destroy(c, kFlyerRewardLooper)) return;
    const GameValue ship = FlyerPattern_Ship(c);
    // Tested before the loop, whose aim function reads the ship's position.
    if (ship == GameValue(kFlyerNoone) || Global<"respawn">(c)) return;
    // The counter is a variable of the flier and not a local because the aim function reads it
    // through Other while the shot is Self.
    for (Self<"i">(c) = 1; Self<"i">(c) < 4; Self<"i">(c) += 1) {
        FlyerPattern_Fire(
            c, {obj_bomb_4, Self<"x">(c), Self<"y">(c)},
            [&](GameCtx& w) {
                // The spread widens with the counter: the first shot aims within 80 of the ship's
                // x, the second within 160, the third within 240. Each draws its own random value.
                const GameValue spread = Other<"i">(w).Get() * Call<"random_range">(w, -80, 80);
                return Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), Of<"x">(w, ship).Get() + spread,
                                               Of<"y">(w, ship));
            },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1, 2); },
            [](GameCtx& w) { return Self<"_tmp_speed">(w) + Global<"player_skill">(w).Get(); });
    }
}

// ---------------------------------------------------------------------------
// obj_enemy_16: in sideways towards the middle, then weaves on a sine while it
// sinks; never shoots.

void txs_Object_obj_enemy_16_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"movement">(c) = 0;
    // Starting from 0 makes the weave begin with no sideways jump, since the sine of 0 is 0.
    Self<"move_count">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"image_toggle">(c) = 1;
}

void txs_Object_obj_enemy_16_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    // Chosen anew on each step, so a change of rank takes effect in mid-flight: 1.5 below rank 10,
    // 2.5 from 10 on. It drives the way in, the weave and the sinking alike.
    Self<"hspd">(c) = Global<"player_rank">(c) < GameValue(10) ? 1.5 : 2.5;
    const GameValue hspd = Self<"hspd">(c);
    if (Self<"movement">(c) == GameValue(0)) {
        if (Self<"xpositive">(c)) {
            Self<"x">(c) += hspd;
            Self<"image_angle">(c) = 90;
            // From the left the weave begins at 300 or beyond, from the right below 360, so the
            // two sides weave around different columns.
            if (Self<"x">(c) >= GameValue(300)) Self<"movement">(c) = 1;
        } else {
            Self<"x">(c) -= hspd;
            Self<"image_angle">(c) = -90;
            if (Self<"x">(c) < GameValue(360)) Self<"movement">(c) = 1;
        }
    }
    if (Self<"movement">(c) == GameValue(1)) {
        // The phase grows 0.12 a step, so a full weave takes about 52 steps and goes left first.
        // From one side to the other it covers about 25 at speed 1.5 and 42 at 2.5.
        Self<"x">(c) -= hspd * Call<"sin">(c, Self<"move_count">(c) * GameValue(0.04));
        Self<"move_count">(c) += 3;
        Self<"image_angle">(c) = 0;
    }
    // Outside the phase tests, so it already sinks on the way in and enters on a slant.
    Self<"y">(c) += hspd;
    FlyerPattern_Flap(c);
    // Past the bottom by more than 18 it leaves, and the return skips the death check.
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 18) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

// The kinds' own events; their contacts, End Step and Destroy (but the own
// Destroy of 25 and 22) are their rows in the kinds' table.
void FlyerKindsCross_AddFunctions(std::vector<GameFunction>& out)
{
    // Added at the end of the list, so entries that are already in it keep their places.
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_10_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_10_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_10_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_7_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_7_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_7_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_18_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_18_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_18_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_Collision_obj_enemy_25),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_2_Other_7),
                              GAME_FUNCTION(txs_Object_obj_enemy_24_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_24_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_22_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_22_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_22_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_16_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_16_Step_0),
                          });
}
