// The flying enemies' shared skeleton: the pause freeze, leaving, the death
// check, the Destroy reward and the two contacts.
#include "flyers/Flyer_Pattern.h"

#include <cstring>

#include "Game_AssetIds.h"

namespace {

constexpr double kFlyerPatternRankBound = 10;

// A script looked up once by its row name; kept only once found.
struct FlyerPatternScriptSlot {
    const char* row;
    TCompiledScript fn;
};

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
    switch (contact) {
    case FlyerContact::Standard: return true;
    case FlyerContact::FullSize: return Self<"image_xscale">(c) == GameValue(1);
    case FlyerContact::Opaque: return Self<"image_alpha">(c) == GameValue(1);
    }
    return true;
}

}  // namespace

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

bool FlyerPattern_Paused(GameCtx& c, const FlyerFreeze& freeze)
{
    if (Global<"pause">(c)) {
        if (freeze.stopSpeed) Self<"speed">(c) = 0;
        if (freeze.stopImage) Self<"image_speed">(c) = 0;
        return true;
    }
    if (freeze.restoreSpeed) Self<"speed">(c) = Self<"cur_speed">(c);
    if (freeze.restoreImage) Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    return false;
}

void FlyerPattern_Leave(GameCtx& c)
{
    Self<"is_out">(c) = true;
    Call<"instance_destroy">(c);
}

bool FlyerPattern_CheckAlive(GameCtx& c)
{
    if (Self<"is_alive">(c)) return false;
    Call<"instance_destroy">(c);
    return true;
}

bool FlyerPattern_InsideScreen(GameCtx& c)
{
    const TCompiledScript inside = FlyerPattern_SlotScript(g_flyerInsideScreen);
    return inside && CallScript(c, inside).Truth();
}

GameValue FlyerPattern_Ship(GameCtx& c) { return Call<"instance_find">(c, obj_player, 0); }

bool FlyerPattern_ShipInPlay(GameCtx& c)
{
    return !Global<"respawn">(c) && FlyerPattern_Ship(c) != GameValue(kFlyerNoone);
}

GameValue FlyerPattern_RankSpeed(GameCtx& c, double slow, double fast)
{
    return GameValue(Global<"player_rank">(c) > GameValue(kFlyerPatternRankBound) ? fast : slow);
}

GameValue FlyerPattern_AimAt(GameCtx& w, const GameValue& ship)
{
    return Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), Of<"x">(w, ship), Of<"y">(w, ship));
}

void FlyerPattern_EndStep(GameCtx& c)
{
    if (Self<"is_alive">(c)) return;
    Call<"audio_play_sound">(c, kFlyerDeathSound, 10, false);
    Call<"instance_destroy">(c);
}

bool FlyerPattern_Destroy(GameCtx& c, const FlyerReward& reward)
{
    if (Self<"is_out">(c)) return false;
    Call<"audio_play_sound">(c, kFlyerDeathSound, 10, false);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemies">(), obj_explosion_big);
    if (reward.coinLayer) Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), reward.coinLayer(), obj_bullet_coin);
    Global<"score">(c) += reward.score;
    if (reward.bonus != FlyerBonus::None) {
        FlyerPatternScriptSlot& slot =
            reward.bonus == FlyerBonus::Primary ? g_flyerWaveBonus : g_flyerWaveBonusSecondary;
        if (const TCompiledScript bonus = FlyerPattern_SlotScript(slot)) CallScript(c, bonus, Self<"group_wave">(c));
    }
    return true;
}

void FlyerPattern_HitShip(GameCtx& c, FlyerContact contact)
{
    if (contact == FlyerContact::Opaque && !FlyerPattern_VariantHolds(c, contact)) return;
    if (Global<"respawn">(c) || Global<"invincible">(c) || Other<"is_dying">(c)) return;
    if (contact == FlyerContact::FullSize && !FlyerPattern_VariantHolds(c, contact)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void FlyerPattern_HitShield(GameCtx& c, FlyerContact contact)
{
    if (contact == FlyerContact::Opaque && !FlyerPattern_VariantHolds(c, contact)) return;
    if (Global<"respawn">(c)) return;
    if (contact == FlyerContact::FullSize && !FlyerPattern_VariantHolds(c, contact)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}
