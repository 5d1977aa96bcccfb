// What the bosses share around their own attacks: the contact rules by
// member (one body, a row per object: its rule and the counter a contact
// raises), the End Step death check, the hit-flash Draw, the smoke puff, and
// the pieces of Step and Destroy code the boss files call.
#include <algorithm>
#include <cstring>

#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"
#include "core/Code_Link.h"
#include "helpers/Game_HitFlash.h"
#include "helpers/Game_Rows.h"
#include "helpers/Game_ShipFlyingOut.h"

namespace {

// A shared script of the game by its row name, looked up until found; null
// in a game without it.
TCompiledScript BossScript_Find(TCompiledScript& cached, const char* name)
{
    for (int32_t i = 0; i < g_CompiledFunctionCount && cached == nullptr; ++i) {
        const CompiledFunctionEntry& row = g_CompiledFunctions[i];
        if (row.name && row.fn && strcmp(row.name, name) == 0) cached = reinterpret_cast<TCompiledScript>(row.fn);
    }
    return cached;
}

}  // namespace

bool Boss_InsideScreen(GameCtx& c)
{
    static TCompiledScript inside = nullptr;
    return BossScript_Find(inside, "txs_Script_scp_inside_screen") && CallScript(c, inside).Truth();
}

GameValue Boss_Ease(GameCtx& c, const GameValue& t, const GameValue& b, const GameValue& change, const GameValue& d,
                    int32_t kind)
{
    static TCompiledScript ease = nullptr;
    return BossScript_Find(ease, "txs_Script_scp_ease") ? CallScript(c, ease, t, b, change, d, kind) : GameValue();
}

// ---------------------------------------------------------------------------
// Shared Step and Destroy pieces

double Boss_ByRank(GameCtx& c, double low, double high) { return Global<"player_rank">(c) > 10 ? high : low; }

bool Boss_Paused(GameCtx& c)
{
    if (!Global<"pause">(c)) return false;
    // The engine's motion runs through a pause: a charging or diving boss
    // would fly on, out of the view where its own Step no longer runs. Every
    // step that steers it sets its speed again.
    Self<"speed">(c) = 0;
    Self<"image_speed">(c) = 0;
    return true;
}

GameValue Boss_Ship(GameCtx& c) { return Call<"instance_find">(c, obj_player, 0); }

void Boss_FadeFlash(GameCtx& c)
{
    if (Self<"flash_alpha">(c) > 0) Self<"flash_alpha">(c) -= 0.05;
}

void Boss_BurstCount(GameCtx& c, double low, double high)
{
    Self<"check_timer">(c) = Boss_ByRank(c, low, high);
    if (Self<"shooting_timer">(c) >= Self<"check_timer">(c)) Self<"is_shooting">(c) = true;
    else Self<"shooting_timer">(c) += 1;
}

void Boss_BurstEnd(GameCtx& c)
{
    if (Self<"shooting_count">(c) != Self<"shooting_max">(c)) return;
    Self<"is_shooting">(c) = false;
    Self<"shooting_count">(c) = 0;
    Self<"shooting_timer">(c) = 0;
}

bool Boss_BurstReady(GameCtx& c)
{
    return Self<"shooting_count">(c) < Self<"shooting_max">(c) && Self<"shooting_new">(c) <= 0;
}

void Boss_BurstShot(GameCtx& c, double gap)
{
    Self<"speed">(c) = 0;
    Self<"shooting_new">(c) = gap;
    Self<"shooting_count">(c) += 1;
}

void Boss_StandingBursts(GameCtx& c, double low, double high, const BossSpread& s)
{
    Boss_BurstCount(c, low, high);
    if (Self<"is_shooting">(c) && !Global<"respawn">(c) && Global<"y_camera_begin">(c) <= 0 && Boss_BurstReady(c)) {
        Boss_BurstShot(c, 15);
        Boss_FireSpread(c, s);
    }
    Self<"shooting_new">(c) -= 1;
    Boss_BurstEnd(c);
}

bool Boss_Engaged(GameCtx& c) { return Boss_InsideScreen(c) && Global<"view_speed">(c) == GameValue(0); }

void Boss_CreateBursts(GameCtx& c, double shootingMax)
{
    Self<"is_alive">(c) = true;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"shooting_timer">(c) = 0;
    Self<"is_shooting">(c) = false;
    Self<"shooting_count">(c) = 0;
    Self<"shooting_max">(c) = shootingMax;
    Self<"shooting_new">(c) = 0;
}

void Boss_CreateSweep(GameCtx& c, double dest, double duration)
{
    Self<"movement">(c) = 0;
    Self<"xpositive">(c) = true;
    Self<"start">(c) = 80;
    Self<"dest">(c) = dest;
    Self<"duration">(c) = duration;
    Self<"time">(c) = 0;
}

void Boss_CreateFlash(GameCtx& c)
{
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kBossWhite;
    Call<"alarm_set">(c, 0, 1);
}

void Boss_AttackBegin(GameCtx& c)
{
    Self<"is_attacking">(c) = true;
    if (Self<"get_old_pos">(c)) return;
    Self<"get_old_pos">(c) = true;
    Self<"old_xpos">(c) = Self<"x">(c);
    Self<"old_ypos">(c) = Self<"y">(c);
}

void Boss_AttackStep(GameCtx& c, void (*attack)(GameCtx&), bool clearsXChange, bool held)
{
    if (Self<"attack_timer">(c) <= 0 && !held && !Self<"is_returning">(c) && !Global<"respawn">(c) &&
        !Global<"boss_is_dying">(c)) {
        attack(c);
    } else {
        Self<"attack_timer">(c) -= 1;
        // An attack held on its way out waits where it is: flying on with its
        // last speed it would leave the view and never come back.
        if (Self<"is_attacking">(c) && !Self<"is_returning">(c)) Self<"speed">(c) = 0;
    }
    if (!Self<"is_returning">(c)) return;
    const GameValue d = Call<"point_distance">(c, Self<"x">(c), Self<"y">(c), Self<"old_xpos">(c), Self<"old_ypos">(c));
    if (d != GameValue(0)) {
        Call<"move_towards_point">(c, Self<"old_xpos">(c), Self<"old_ypos">(c), std::min(d.Real(), 2.0));
        return;
    }
    Self<"speed">(c) = 0;
    Self<"is_attacking">(c) = false;
    Self<"get_old_pos">(c) = false;
    Self<"is_returning">(c) = false;
    Self<"attack_timer">(c) = 300;
    if (clearsXChange) Self<"xchange">(c) = false;
}

void Boss_ComeDown(GameCtx& c)
{
    if (Self<"movement">(c) != GameValue(0)) return;
    Self<"y">(c) += 2;
    if (Self<"y">(c) >= 80) Self<"movement">(c) = 1;
}

void Boss_Sweep(GameCtx& c, double left, double right, double divisor, int32_t easeKind)
{
    if (Self<"x">(c) > right) Self<"xpositive">(c) = false;
    else if (Self<"x">(c) < left) Self<"xpositive">(c) = true;
    if (Self<"time">(c) < Self<"duration">(c)) {
        const GameValue start = Self<"start">(c);
        Self<"y">(c) = Boss_Ease(c, Self<"time">(c), start, Self<"dest">(c) - start, Self<"duration">(c), easeKind);
        const GameValue drift = Self<"time">(c) / GameValue(divisor);
        if (Self<"xpositive">(c)) Self<"x">(c) += drift;
        else Self<"x">(c) -= drift;
        Self<"time">(c) += 1;
    } else {
        Self<"temp_start">(c) = Self<"start">(c);
        Self<"start">(c) = Self<"dest">(c);
        Self<"dest">(c) = Self<"temp_start">(c);
        Self<"time">(c) = 0;
    }
}

void Boss_FireSpread(GameCtx& c, const BossSpread& s)
{
    Self<"i">(c) = s.first;
    while (Self<"i">(c) < s.end) {
        const GameValue shot = Call<"instance_create_layer">(c, Self<"x">(c) + s.dx, Self<"y">(c) + s.dy,
                                                             Str<"enemies">(), s.object);
        With(c, shot, [&](GameCtx& w) {
            Self<"depth">(w) = s.depth;
            Self<"direction">(w) = Other<"i">(w);
            Self<"image_angle">(w) = Other<"i">(w);
            Self<"_tmp_speed">(w) = Boss_ByRank(w, s.low, s.high);
            Self<"speed">(w) = Self<"_tmp_speed">(w);
            if (s.curSpeed) Self<"cur_speed">(w) = Self<"speed">(w);
        });
        Self<"i">(c) += s.step;
    }
}

void Boss_DownShot(GameCtx& c, const GameValue& x, const GameValue& y, int32_t object, bool angled)
{
    With(c, Call<"instance_create_layer">(c, x, y, Str<"enemies">(), object), [angled](GameCtx& w) {
        Self<"depth">(w) = -1000;
        Self<"direction">(w) = 270;
        if (angled) Self<"image_angle">(w) = 270;
        Self<"_tmp_speed">(w) = Boss_ByRank(w, 2, 3);
        Self<"speed">(w) = Self<"_tmp_speed">(w);
        Self<"cur_speed">(w) = Self<"speed">(w);
    });
}

void Boss_AimedVolley(GameCtx& c, int32_t object, double dy)
{
    const GameValue ship = Boss_Ship(c);
    if (ship == GameValue(kBossNoone)) return;
    Self<"i">(c) = 1;
    while (Self<"i">(c) < 4) {
        const GameValue shot =
            Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c) + dy, Str<"enemies">(), object);
        With(c, shot, [&](GameCtx& w) {
            Self<"depth">(w) = -10;
            const GameValue aimX = Of<"x">(w, ship) + Other<"i">(w) * Call<"random_range">(w, -80, 80);
            Self<"direction">(w) = Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), aimX, Of<"y">(w, ship));
            Self<"_tmp_speed">(w) = Boss_ByRank(w, 2, 3);
            Self<"speed">(w) = Self<"_tmp_speed">(w);
            Self<"cur_speed">(w) = Self<"speed">(w);
        });
        Self<"i">(c) += 1;
    }
}

void Boss_HitLimit(GameCtx& c, int32_t counterId, double low, double high, bool resetBlend)
{
    // A counter that does not compare (never set) is below the limit.
    if (!(GameVarRef(g_pGlobalObject, c.self, counterId) >= Boss_ByRank(c, low, high))) return;
    Global<"boss_is_dying">(c) = true;
    Call<"instance_destroy">(c, obj_enemy_shot_parent);
    Call<"audio_stop_sound">(c, Global<"current_song">(c));
    if (resetBlend) Self<"image_blend">(c) = -1;
}

void Boss_DeathStep(GameCtx& c, bool stopMotion)
{
    if (!Global<"boss_is_dying">(c)) return;
    if (stopMotion) Self<"speed">(c) = 0;
    Self<"image_speed">(c) = 0;
    Self<"image_blend">(c) = kBossGrey;
    if (Self<"death_timer">(c) > 0 && Self<"explosion_timer">(c) <= 0) {
        // Two draws, x first.
        const GameValue ex = Self<"x">(c) - Self<"sprite_width">(c) / GameValue(2) + Call<"irandom">(c, 64);
        const GameValue ey = Self<"y">(c) - Self<"sprite_height">(c) / GameValue(2) + Call<"irandom">(c, 64);
        Call<"instance_create_depth">(c, ex, ey, -1, obj_explosion_big);
        Call<"audio_play_sound">(c, snd_explosion, 10, false);
        Self<"explosion_timer">(c) = 20;
    }
    if (Self<"death_timer">(c) == GameValue(0)) {
        Global<"boss_is_dying">(c) = false;
        Self<"is_alive">(c) = false;
    }
    Self<"explosion_timer">(c) -= 1;
    Self<"death_timer">(c) -= 1;
}

void Boss_Destroy(GameCtx& c, int32_t remains)
{
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_flash_screen);
    Call<"instance_destroy">(c, obj_enemy_shot_parent);
    Call<"audio_play_sound">(c, snd_explosion_big, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
    if (remains >= 0) {
        Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemiesunder">(), remains);
        Self<"i">(c) = 1;
        while (Self<"i">(c) < 4) {
            const GameValue px = Self<"x">(c) - Self<"sprite_width">(c) / GameValue(2) + Call<"irandom">(c, 32);
            const GameValue py = Self<"y">(c) - Self<"sprite_height">(c) / GameValue(2) + Call<"irandom">(c, 32);
            With(c, Call<"instance_create_depth">(c, px, py, -10, obj_smoke),
                 [](GameCtx& w) { Self<"image_speed">(w) = Call<"choose">(w, -1, 1); });
            Self<"i">(c) += 1;
        }
    }
    Global<"score">(c) += 1500;
    Global<"boss_is_destroyed">(c) = true;
}

// ---------------------------------------------------------------------------
// The frame's events by member

namespace {

// Under every rule a ship that is already exploding touches nothing.
enum class BossFrameRule : uint8_t {
    Boss,     // ship: not respawn, invincible or dying; shield: not respawn or dying; the counter += 20
    Cannon,   // either: not respawn, invincible or dying; own hit_count += 20
    Enemy,    // ship: not respawn or invincible; shield: not respawn; self destroyed
    MidFull,  // either: not invincible and at full size; own hit_count += 20
    Mid       // either: not invincible; own hit_count += 20
};

// What a boss or part takes from the frame: its contacts with the ship and
// the shield (by rule and counter), its End Step death check (a boss also
// ends the fight) and its hit-flash drawing.
enum class BossFrameDeath : uint8_t { None, Boss, Part };

struct BossFrameMember {
    const char* object;
    bool contacts;
    BossFrameRule rule;
    int32_t (*counter)();  // a stage boss's global counter; null: own hit_count
    BossFrameDeath death;  // None: neither the death check nor the drawing
};

constexpr BossFrameMember BossFrame_Boss(const char* object, int32_t (*counter)())
{
    return {object, true, BossFrameRule::Boss, counter, BossFrameDeath::Boss};
}

constexpr BossFrameMember kBossFrameMembers[] = {
    {"obj_boss_1", false, BossFrameRule::Boss, nullptr, BossFrameDeath::Boss},
    BossFrame_Boss("obj_boss_2", &GameVar<"hit_count_boss_2">::Id),
    BossFrame_Boss("obj_boss_3", &GameVar<"hit_count_boss_3">::Id),
    {"obj_boss_4", false, BossFrameRule::Boss, nullptr, BossFrameDeath::Boss},
    BossFrame_Boss("obj_boss_5", &GameVar<"hit_count_boss_5">::Id),
    BossFrame_Boss("obj_boss_6", &GameVar<"hit_count_boss_6">::Id),
    BossFrame_Boss("obj_boss_7", &GameVar<"hit_count_boss_7">::Id),
    {"obj_boss_7_canon", true, BossFrameRule::Cannon, nullptr, BossFrameDeath::Part},
    {"obj_boss_7_fly", true, BossFrameRule::Enemy, nullptr, BossFrameDeath::None},
    {"obj_mini_boss_1", true, BossFrameRule::MidFull, nullptr, BossFrameDeath::None},
    {"obj_mini_boss_2", true, BossFrameRule::Mid, nullptr, BossFrameDeath::None},
};

// A contact with a cannon wears the cannon down, never the boss it protects.

bool BossFrame_ContactHolds(GameCtx& c, BossFrameRule rule, bool shield)
{
    // A ship already lost stays, hidden, where it was while it explodes: it
    // rams nothing more (else each step of its explosion over a boss counted
    // another 20, up to the boss's death). Nor does one flying out.
    if (!shield && (Other<"is_dying">(c) || Game_ShipFlyingOut(c))) return false;
    // A pause holds the ship's own Step, which would start that explosion: a
    // ship lost just before it stayed lost but not dying over the target, and
    // rammed it again at every paused step, 20 a step, up to its death.
    if (!shield && Global<"pause">(c) && !Other<"is_alive">(c)) return false;
    switch (rule) {
    case BossFrameRule::Boss:
        return !Global<"respawn">(c) && (shield || !Global<"invincible">(c)) && !Global<"boss_is_dying">(c);
    case BossFrameRule::Cannon:
        return !Global<"respawn">(c) && !Global<"invincible">(c) && !Global<"boss_is_dying">(c);
    case BossFrameRule::Enemy:
        return !Global<"respawn">(c) && (shield || !Global<"invincible">(c));
    case BossFrameRule::MidFull: return !Global<"invincible">(c) && Self<"image_xscale">(c) == GameValue(1);
    case BossFrameRule::Mid: return !Global<"invincible">(c);
    }
    return false;
}

void BossFrame_Contact(GameCtx& c, const BossFrameMember& m, bool shield)
{
    if (!BossFrame_ContactHolds(c, m.rule, shield)) return;
    if (m.rule == BossFrameRule::Enemy) Call<"instance_destroy">(c);
    else if (m.counter) GameVarRef(g_pGlobalObject, c.self, m.counter()) += 20;
    else Self<"hit_count">(c) += 20;
    Other<"is_alive">(c) = false;
}

// A boss also ends its fight: the flag and the music; a part only goes.
void BossFrame_DeathCheck(GameCtx& c, const BossFrameMember& m)
{
    if (Self<"is_alive">(c)) return;
    if (m.death == BossFrameDeath::Boss) {
        Global<"boss_is_alive">(c) = false;
        const GameValue song = Global<"current_song">(c);
        if (Call<"audio_is_playing">(c, song)) Call<"audio_stop_sound">(c, song);
    }
    Call<"instance_destroy">(c);
}

void BossFrame_Draw(GameCtx& c, const BossFrameMember&)
{
    Call<"draw_self">(c);
    if (!Global<"pause">(c) && Self<"flash_alpha">(c) > 0) Game_DrawHitFlash(c);
}

void BossFrame_HitShip(GameCtx& c, const BossFrameMember& m) { BossFrame_Contact(c, m, false); }
void BossFrame_HitShield(GameCtx& c, const BossFrameMember& m) { BossFrame_Contact(c, m, true); }

constexpr bool BossFrame_HasContacts(const BossFrameMember& m) { return m.contacts; }
constexpr bool BossFrame_HasDeath(const BossFrameMember& m) { return m.death != BossFrameDeath::None; }

}  // namespace

// The boss smoke plays where it is put; a pause stops it for good.
void txs_Object_obj_boss_smoke_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

void txs_Object_obj_boss_smoke_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) Self<"image_speed">(c) = 0;
}

void BossFrame_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kBossFrameMembers, BossFrame_HitShip,
                 BossFrame_HasContacts>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player_shield">, kBossFrameMembers, BossFrame_HitShield,
                 BossFrame_HasContacts>(out);
    GameRows_Add<GameRowsByObject<"Step_2">, kBossFrameMembers, BossFrame_DeathCheck, BossFrame_HasDeath>(out);
    GameRows_Add<GameRowsByObject<"Draw_0">, kBossFrameMembers, BossFrame_Draw, BossFrame_HasDeath>(out);
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_smoke_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_smoke_Step_0),
                          });
}
