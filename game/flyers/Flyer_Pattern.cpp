// The flying enemies' shared skeleton: the pause freeze, leaving, the death
// check, the Destroy reward and the two contacts.
#include "flyers/Flyer_Pattern.h"

#include <cstring>

#include "Game_AssetIds.h"

namespace {

// The bound is exclusive: rank 10 still takes the slow value, rank 11 the fast one.
constexpr double kFlyerPatternRankBound = 10;

// A script looked up once by its row name; kept only once found.
struct FlyerPatternScriptSlot {
    const char* row;
    TCompiledScript fn;
};

// A failed lookup is not remembered, so a missing row is searched for again on each call; a found
// one is never searched for again.
TCompiledScript FlyerPattern_SlotScript(FlyerPatternScriptSlot& slot)
{
    if (slot.fn == nullptr) slot.fn = FlyerPattern_Script(slot.row);
    return slot.fn;
}

FlyerPatternScriptSlot g_flyerInsideScreen{"txs_Script_scp_inside_screen", nullptr};
FlyerPatternScriptSlot g_flyerWaveBonus{"txs_Script_scp_show_wave_bonus", nullptr};
FlyerPatternScriptSlot g_flyerWaveBonusSecondary{"txs_Script_scp_show_wave_bonus_secondary", nullptr};

// The variant's own test of a contact: full size or fully opaque.
bool FlyerPattern_VariantHolds(GameCtx& c, FlyerContact contact)
{
    // The exact comparison works for obj_enemy_19 because its growth is clamped to 1 by min; while
    // it grows in or shrinks away it passes through the ship and shield.
    switch (contact) {
    case FlyerContact::Standard: return true;
    case FlyerContact::FullSize: return Self<"image_xscale">(c) == GameValue(1);
    case FlyerContact::Opaque: return Self<"image_alpha">(c) == GameValue(1);
    }
    return true;
}

}  // namespace

// Linear search that skips entries without a name or function. Returns nullptr when nothing
// matches, so test the result before calling it.
TCompiledScript FlyerPattern_Script(const char* row)
{
    for (int32_t i = 0; i < g_CompiledFunctionCount && g_CompiledFunctions; ++i) {
        const CompiledFunctionEntry& entry = g_CompiledFunctions[i];
        if (entry.name && entry.fn && strcmp(entry.name, row) == 0) return reinterpret_cast<TCompiledScript>(entry.fn);
    }
    return nullptr;
}

void FlyerPattern_Create(GameCtx& c)
{
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

// is_out has to be set before instance_destroy, which runs the Destroy event: FlyerPattern_Destroy
// reads it there and pays nothing for an enemy that left.
void FlyerPattern_Leave(GameCtx& c)
{
    Self<"is_out">(c) = true;
    Call<"instance_destroy">(c);
}

// Destroys without setting is_out, so a death found here still pays its reward. True tells the
// caller that the instance is gone.
bool FlyerPattern_CheckAlive(GameCtx& c)
{
    if (Self<"is_alive">(c)) return false;
    Call<"instance_destroy">(c);
    return true;
}

bool FlyerPattern_InsideScreen(GameCtx& c)
{
    const TCompiledScript inside = FlyerPattern_SlotScript(g_flyerInsideScreen);
    // Without the script, every position counts as outside.
    return inside && CallScript(c, inside).Truth();
}

GameValue FlyerPattern_Ship(GameCtx& c) { return Call<"instance_find">(c, obj_player, 0); }

bool FlyerPattern_ShipInPlay(GameCtx& c)
{
    return !Global<"respawn">(c) && FlyerPattern_Ship(c) != GameValue(kFlyerNoone);
}

bool FlyerPattern_RankAbove(GameCtx& c) { return Global<"player_rank">(c) > GameValue(kFlyerPatternRankBound); }

GameValue FlyerPattern_RankSpeed(GameCtx& c, double slow, double fast)
{
    return GameValue(FlyerPattern_RankAbove(c) ? fast : slow);
}

// Runs in the new shot's scope, so Self is the shot and the angle is measured from its position.
// The ship must exist, since its x and y are read.
GameValue FlyerPattern_AimAt(GameCtx& w, const GameValue& ship)
{
    return Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), Of<"x">(w, ship), Of<"y">(w, ship));
}

bool FlyerPattern_LeftHalf(GameCtx& c) { return Self<"x">(c) < GameValue(320); }

GameValue FlyerPattern_LastFrame(GameCtx& c)
{
    // Image count less one step's advance at 60 steps per second: 8 images at 15 per second give
    // 7.75, the last value before the animation wraps.
    return Self<"image_number">(c) - Call<"sprite_get_speed">(c, Self<"sprite_index">(c)) / GameValue(60);
}

void FlyerPattern_Flap(GameCtx& c)
{
    Self<"last_frame">(c) = FlyerPattern_LastFrame(c);
    // Exact match: the direction flips only in a step where image_index lands on that value.
    if (Self<"image_index">(c) == Self<"last_frame">(c).Get()) {
        Self<"image_toggle">(c) *= GameValue(-1);
        Self<"image_speed">(c) = Call<"sign">(c, Self<"image_toggle">(c));
    }
}

void FlyerPattern_SpeedUp(GameCtx& c)
{
    // Both limits are drawn anew: the starting line on each call, the cap on each call past it. A
    // speed of 3.5 drops back to 3 when the cap comes up 3.
    if (Self<"y">(c) > Global<"y_camera_begin">(c) + Call<"irandom_range">(c, 50, 120))
        Self<"cur_speed">(c) = Call<"min">(c, Self<"cur_speed">(c) + 0.05, Call<"choose">(c, 3, 4));
}

void FlyerPattern_Spin(GameCtx& c)
{
    if (!Global<"pause">(c)) Self<"image_angle">(c) += kFlyerSpinStep;
    // Re-armed even while paused; otherwise the spin would not resume after a pause.
    Call<"alarm_set">(c, 0, 3);
}

void FlyerPattern_Weave(GameCtx& c, double dx, const GameValue& line)
{
    Self<"x">(c) += Self<"xpositive">(c) ? dx : -dx;
    // y is set outright, within 70 pixels of the line, so other changes to y are lost. At 0.04 per
    // call one wave takes about 157 calls.
    Self<"y">(c) = line + GameValue(70) * Call<"sin">(c, Self<"angle">(c));
    Self<"angle">(c) += 0.04;
}

GameValue FlyerPattern_FireAimed(GameCtx& c, const GameValue& ship, int32_t object, const GameValue& tmp)
{
    return FlyerPattern_Fire(
        c, {object, Self<"x">(c), Self<"y">(c)}, [&](GameCtx& w) { return FlyerPattern_AimAt(w, ship); },
        [&](GameCtx&) { return tmp; },
        [](GameCtx& w) {
            const GameValue low = Self<"_tmp_speed">(w);
            return Call<"random_range">(w, low, low + 1);
        });
}

void FlyerPattern_AimedShot(GameCtx& c, double tmp)
{
    if (Global<"pause">(c)) return;
    const GameValue ship = FlyerPattern_Ship(c);
    // The ship is tested first because aiming reads its position.
    if (ship != GameValue(kFlyerNoone) && FlyerPattern_RankAbove(c) && !Global<"respawn">(c))
        FlyerPattern_FireAimed(c, ship, obj_bomb_1, tmp);
}

void FlyerPattern_EndStep(GameCtx& c)
{
    if (Self<"is_alive">(c)) return;
    Call<"audio_play_sound">(c, kFlyerDeathSound, 10, false);
    Call<"instance_destroy">(c);
}

// Returns true only when the death was paid for, so a caller can add its own effects.
bool FlyerPattern_Destroy(GameCtx& c, const FlyerReward& reward)
{
    if (Self<"is_out">(c)) return false;
    Call<"audio_play_sound">(c, kFlyerDeathSound, 10, false);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemies">(), obj_explosion_big);
    // A null coinLayer means no coin.
    if (reward.coinLayer)
        Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), reward.coinLayer(), obj_bullet_coin);
    Global<"score">(c) += reward.score;
    if (reward.bonus != FlyerBonus::None) {
        FlyerPatternScriptSlot& slot =
            reward.bonus == FlyerBonus::Primary ? g_flyerWaveBonus : g_flyerWaveBonusSecondary;
        // The bonus script gets this member's group_wave; if it isn't found, the score still
        // counts.
        if (const TCompiledScript bonus = FlyerPattern_SlotScript(slot)) CallScript(c, bonus, Self<"group_wave">(c));
    }
    return true;
}

void FlyerPattern_HitShip(GameCtx& c, FlyerContact contact)
{
    if (contact == FlyerContact::Opaque && !FlyerPattern_VariantHolds(c, contact)) return;
    if (Global<"respawn">(c) || Global<"invincible">(c) || Other<"is_dying">(c)) return;
    if (Game_ShipFlyingOut(c)) return;
    if (contact == FlyerContact::FullSize && !FlyerPattern_VariantHolds(c, contact)) return;
    // Self is the enemy, Other the ship. is_out stays false, so ramming pays the enemy's normal
    // reward.
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

// Unlike the ship contact, this ignores invincible, is_dying and the fly-out; Other is the shield,
// whose is_alive is cleared.
void FlyerPattern_HitShield(GameCtx& c, FlyerContact contact)
{
    if (contact == FlyerContact::Opaque && !FlyerPattern_VariantHolds(c, contact)) return;
    if (Global<"respawn">(c)) return;
    if (contact == FlyerContact::FullSize && !FlyerPattern_VariantHolds(c, contact)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}
