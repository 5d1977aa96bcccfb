// What the boss files share: each file's list of functions and the pieces of
// boss code more than one boss runs (rank values, bursts, sweeps, spreads of
// shots, the hit limit, the death sequence, the boss Destroy).
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

constexpr int32_t kBossNoone = -4;
constexpr int32_t kBossWhite = 16777215;
constexpr int32_t kBossGrey = 8421504;

struct BossSpread;

void BossFrame_AddFunctions(std::vector<GameFunction>& out);
void BossStage1_AddFunctions(std::vector<GameFunction>& out);
void BossStage2_AddFunctions(std::vector<GameFunction>& out);
void BossSweeper_AddFunctions(std::vector<GameFunction>& out);
void BossStage4_AddFunctions(std::vector<GameFunction>& out);
void BossStage5_AddFunctions(std::vector<GameFunction>& out);
void BossStage7_AddFunctions(std::vector<GameFunction>& out);
void BossFly_AddFunctions(std::vector<GameFunction>& out);
void BossMini_AddFunctions(std::vector<GameFunction>& out);

// The harder value while player_rank is above 10, else the easier one.
double Boss_ByRank(GameCtx& c, double low, double high);
// While paused: speed and image_speed 0, and true (the Step does nothing
// else).
bool Boss_Paused(GameCtx& c);
// The shared scripts: self inside the playfield (false in a game without
// the script); the eased value of (t, b, change, d) by kind (undefined so).
bool Boss_InsideScreen(GameCtx& c);
GameValue Boss_Ease(GameCtx& c, const GameValue& t, const GameValue& b, const GameValue& change, const GameValue& d,
                    int32_t kind);
// The first ship, or -4.
GameValue Boss_Ship(GameCtx& c);
// flash_alpha falls by 0.05 a step while above 0.
void Boss_FadeFlash(GameCtx& c);

// Burst counting: check_timer by rank, then is_shooting once shooting_timer
// has reached it (else shooting_timer counts on).
void Boss_BurstCount(GameCtx& c, double low, double high);
// The burst ends once shooting_count reaches shooting_max.
void Boss_BurstEnd(GameCtx& c);
// A burst's next shot is due: shooting_count below shooting_max and
// shooting_new run out.
bool Boss_BurstReady(GameCtx& c);
// Counts a burst's shot: self stops and waits gap steps for the next.
void Boss_BurstShot(GameCtx& c, double gap);
// The bursts of a boss that stands its ground: counted by rank (low/high),
// each shot a spread 15 steps apart, none while respawning or before the
// camera reaches the top.
void Boss_StandingBursts(GameCtx& c, double low, double high, const BossSpread& s);
// Inside the playfield with the scroll stopped.
bool Boss_Engaged(GameCtx& c);

// Create pieces, in the order the bosses set them: alive, image speed kept
// and the burst counters (shooting_max as given); the eased sweep from y 80
// to dest over duration steps (not started); the flash cleared and alarm 0
// set for the next step.
void Boss_CreateBursts(GameCtx& c, double shootingMax);
void Boss_CreateSweep(GameCtx& c, double dest, double duration);
void Boss_CreateFlash(GameCtx& c);
// One step of a boss that attacks every 300 steps: attack runs once
// attack_timer has run out (not while returning, respawning or dying, nor
// while `held`), else the timer counts down (an attack held on its way stands
// still); while returning it flies back to where the attack began (clearing
// xchange on arrival when asked).
void Boss_AttackStep(GameCtx& c, void (*attack)(GameCtx&), bool clearsXChange, bool held = false);
// The start of an attack: is_attacking, and the place it began remembered.
void Boss_AttackBegin(GameCtx& c);
// movement 0: self comes down 2 a step until y 80, then movement 1.
void Boss_ComeDown(GameCtx& c);

// One step of an eased sweep between start and dest over duration steps,
// with a drift that turns beyond left/right and grows with time / divisor;
// the step after a sweep swaps start and dest.
void Boss_Sweep(GameCtx& c, double left, double right, double divisor, int32_t easeKind);

// Shots from self at (x + dx, y + dy) on "enemies" for i = first, first +
// step, ... while below end (i is self's own variable, read by each shot):
// depth, direction and image_angle i, speed by rank, cur_speed when asked.
struct BossSpread {
    int32_t object;
    double dx, dy;
    double first, step, end;
    double depth;
    double low, high;
    bool curSpeed;
};
void Boss_FireSpread(GameCtx& c, const BossSpread& s);
// A shot straight down from (x, y) on "enemies" at depth -1000 (image_angle
// 270 when angled), its speed by rank kept as cur_speed.
void Boss_DownShot(GameCtx& c, const GameValue& x, const GameValue& y, int32_t object, bool angled);
// Three shots at points level with the ship, i × random_range(-80, 80) to
// its side (i = 1, 2, 3), from (x, y + dy); nothing without a ship.
void Boss_AimedVolley(GameCtx& c, int32_t object, double dy);

// The hit limit: at or above it boss_is_dying, every enemy shot cleared and
// the music stopped (and the blend reset when asked), on every such step.
void Boss_HitLimit(GameCtx& c, int32_t counterId, double low, double high, bool resetBlend);
// One step of the 251-step death sequence while boss_is_dying: frozen and
// grey (speed 0 when asked), an explosion every 20 steps, is_alive false at
// its end.
void Boss_DeathStep(GameCtx& c, bool stopMotion);

// The boss Destroy: screen flash, shots cleared, big explosion, 1500 points,
// boss_is_destroyed. remains >= 0 also leaves that object on "enemiesunder"
// and three smoke puffs before the points.
void Boss_Destroy(GameCtx& c, int32_t remains);
