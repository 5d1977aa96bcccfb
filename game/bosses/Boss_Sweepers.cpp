// The bosses of stages 3 and 6: they come down to y 80, sweep between 80 and
// 130 on an eased curve while drifting sideways, fire an aimed volley of
// three every 120 steps and bursts of five pairs spread by their frame. One
// body; a row per boss for what differs (the stage-6 boss also waits for the
// fight to be announced).
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"
#include "helpers/Game_Rows.h"

namespace {

struct BossSweeperKind {
    const char* object;
    int32_t (*counter)();
    bool waitsForFight;  // nothing moves or fires until boss_is_alive
    double volleyDy;
    int32_t pairShot;
    double pairDy;
    int32_t burstSprite, restSprite;
    double limitLow, limitHigh;
    bool resetBlend;  // the hit limit also resets image_blend
    bool spawnReset;  // the Destroy also sets spawn_timer_level to 0
};

constexpr BossSweeperKind kBossSweeper3{"obj_boss_3",
                                        &GameVar<"hit_count_boss_3">::Id,
                                        false,
                                        0,
                                        obj_bomb_4,
                                        20,
                                        spr_boss_3_burst,
                                        spr_boss_3,
                                        350,
                                        450,
                                        false,
                                        false};
constexpr BossSweeperKind kBossSweeper6{"obj_boss_6",
                                        &GameVar<"hit_count_boss_6">::Id,
                                        true,
                                        15,
                                        obj_bomb_9,
                                        25,
                                        spr_boss_6_burst,
                                        spr_boss_6,
                                        450,
                                        550,
                                        true,
                                        true};
constexpr BossSweeperKind kBossSweepers[] = {kBossSweeper3, kBossSweeper6};

// One shot of a pair, `side` 1 to the right and -1 to the left, its offset and
// angle widened by the boss's frame.
void BossSweeper_PairShot(GameCtx& c, const BossSweeperKind& k, double side)
{
    const GameValue frame = Self<"image_index">(c);
    const GameValue x = Self<"x">(c) + GameValue(side) * (GameValue(20) + frame);
    With(c, Call<"instance_create_layer">(c, x, Self<"y">(c) + k.pairDy, Str<"enemies">(), k.pairShot),
         [&](GameCtx& w) {
             Self<"depth">(w) = -10;
             Self<"direction">(w) = GameValue(270) + GameValue(side) * Other<"image_index">(w);
             Self<"_tmp_speed">(w) = Boss_ByRank(w, 2, 3);
             Self<"speed">(w) = Self<"_tmp_speed">(w);
             Self<"cur_speed">(w) = Self<"speed">(w);
         });
}

void BossSweeper_Fight(GameCtx& c, const BossSweeperKind& k)
{
    Boss_ComeDown(c);
    if (Self<"movement">(c) != GameValue(1) || Global<"boss_is_dying">(c)) return;
    Boss_Sweep(c, 220, 420, 100, 2);
    Boss_BurstCount(c, 200, 300);
    if (Self<"is_shooting">(c) && !Global<"respawn">(c)) {
        if (Boss_BurstReady(c)) {
            Boss_BurstShot(c, 15);
            Self<"sprite_index">(c) = k.burstSprite;
            BossSweeper_PairShot(c, k, 1);
            BossSweeper_PairShot(c, k, -1);
        }
    } else {
        Self<"sprite_index">(c) = k.restSprite;
    }
    Self<"shooting_new">(c) -= 1;
    Boss_BurstEnd(c);
}

void BossSweeper_Create(GameCtx& c, const BossSweeperKind&)
{
    Boss_CreateBursts(c, 5);
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateSweep(c, 130, 300);
    Boss_CreateFlash(c);
}

void BossSweeper_Alarm(GameCtx& c, const BossSweeperKind& k)
{
    if (!Global<"pause">(c) && !Global<"respawn">(c) && !Global<"game_over">(c) && !Global<"boss_is_dying">(c) &&
        (!k.waitsForFight || Global<"boss_is_alive">(c)))
        Boss_AimedVolley(c, obj_bomb_11, k.volleyDy);
    Call<"alarm_set">(c, 0, 120);
}

void BossSweeper_Step(GameCtx& c, const BossSweeperKind& k)
{
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    if (!k.waitsForFight || Global<"boss_is_alive">(c)) BossSweeper_Fight(c, k);
    Boss_HitLimit(c, k.counter(), k.limitLow, k.limitHigh, k.resetBlend);
    Boss_DeathStep(c, true);
    Boss_FadeFlash(c);
}

void BossSweeper_Destroy(GameCtx& c, const BossSweeperKind& k)
{
    Boss_Destroy(c, -1);
    if (k.spawnReset) Global<"spawn_timer_level">(c) = 0;
}

}  // namespace

void BossSweeper_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Create_0">, kBossSweepers, BossSweeper_Create>(out);
    GameRows_Add<GameRowsByObject<"Alarm_0">, kBossSweepers, BossSweeper_Alarm>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kBossSweepers, BossSweeper_Step>(out);
    GameRows_Add<GameRowsByObject<"Destroy_0">, kBossSweepers, BossSweeper_Destroy>(out);
}
