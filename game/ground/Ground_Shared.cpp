// The pieces several ground objects run alike.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "shell/Shell_Scripts.h"

namespace {
constexpr int32_t kGroundNoone = -4;
constexpr int32_t kGroundDeathSound = snd_explosion;
}  // namespace

GameValue Ground_Ship(GameCtx& c) { return Call<"instance_find">(c, obj_player, 0); }

bool Ground_Found(const GameValue& ship) { return ship != GameValue(kGroundNoone); }

bool Ground_Inside(GameCtx& c) { return CallScript(c, &txs_Script_scp_inside_screen).Truth(); }

// Strict comparison: rank 10 still gets the easier values, 11 the harder ones.
bool Ground_Hard(GameCtx& c) { return Global<"player_rank">(c) > GameValue(10); }

GameValue Ground_Shot(GameCtx& c, const GameValue& x, const GameValue& y, int32_t object, const GameValue& direction,
                      double tmpSpeed, bool addSkill)
{
    // The body runs on the new shot as self, so `w` writes to the shot while the firer's values
    // come in through the captures.
    return CreateWith(c, Call<"instance_create_layer">(c, x, y, Str<"enemies">(), object), [&](GameCtx& w) {
        Self<"depth">(w) = -10;
        Self<"direction">(w) = direction;
        Self<"_tmp_speed">(w) = tmpSpeed;
        if (addSkill) Self<"speed">(w) = Self<"_tmp_speed">(w) + Global<"player_skill">(w);
        else Self<"speed">(w) = Self<"_tmp_speed">(w);
        // Copied last, so cur_speed includes player_skill whenever speed does.
        Self<"cur_speed">(w) = Self<"speed">(w);
    });
}

void Ground_TwinVolley(GameCtx& c, const GameValue& aim, bool addSkill)
{
    const GameValue x = Self<"x">(c);
    const GameValue y = Self<"y">(c);
    const double tmpSpeed = Ground_Hard(c) ? 2 : 1;
    for (const double side : {-5.0, 5.0}) {
        // The muzzle offset is taken as an angle and a length so that adding the aim rotates it.
        // With aim 90 (up), the offset (16, -5) becomes (-5, -16).
        const GameValue d = Call<"point_direction">(c, x, y, x + 16, y + side);
        const GameValue r = Call<"point_distance">(c, x, y, x + 16, y + side);
        const GameValue at = d + aim;
        // Both shots get `aim`, not `at`, so they fly parallel instead of spreading.
        Ground_Shot(c, x + Call<"lengthdir_x">(c, r, at), y + Call<"lengthdir_y">(c, r, at), obj_bomb_2, aim, tmpSpeed,
                    addSkill);
    }
}

bool Ground_AimFrame(GameCtx& c)
{
    const GameValue ship = Ground_Ship(c);
    // Without a ship, the last angle and frame stay as they were.
    if (!Ground_Found(ship)) return false;
    Self<"angle">(c) = Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
    // Maps the angle, from 0 to below 360, to a frame: with 8 frames, 100 degrees gives 2.22, so
    // frame 2.
    Self<"image_index">(c) = Call<"floor">(c, Self<"angle">(c) * Self<"image_number">(c) / GameValue(360));
    return true;
}

void Ground_Explode(GameCtx& c)
{
    Call<"audio_play_sound">(c, kGroundDeathSound, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
}

void Ground_Burst(GameCtx& c, int32_t wreck, const RValue* layer)
{
    Ground_Explode(c);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), layer, wreck);
    // The counter is self's own variable `i`, which this overwrites and leaves at 4.
    for (Self<"i">(c) = 1; Self<"i">(c) < GameValue(4); Self<"i">(c) += 1) {
        // irandom includes 32, so a sprite 32 wide puts the smoke between x - 16 and x + 16.
        const GameValue xx = Self<"x">(c) - Self<"sprite_width">(c) / GameValue(2) + Call<"irandom">(c, 32);
        const GameValue yy = Self<"y">(c) - Self<"sprite_height">(c) / GameValue(2) + Call<"irandom">(c, 32);
        With(c, Call<"instance_create_depth">(c, xx, yy, -10, obj_smoke),
             [](GameCtx& w) { Self<"image_speed">(w) = Call<"choose">(w, -1, 1); });
    }
    // Ground_Explode adds no score, so its direct callers add their own.
    Global<"score">(c) += 150;
}
