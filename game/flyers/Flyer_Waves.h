// The two wave channels: their wave tables, the spawner scripts that turn a
// table row into turns of enemies (with the group records of the group
// kinds), and the wave-bonus scripts a group member reports its death to.
//
// A spawner object's Step is FlyerWaves_Step: on each active step (not
// paused, its channel raised, the ship not respawning) it adds 1 to its
// spawn_time and calls FlyerWaves_Run with the channel's wave number;
// the row's ten arguments are evaluated anew on every call, in argument
// order, so rows that read player_skill, the camera or irandom_range follow
// their current values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "helpers/Game_Code.h"

struct RValue;
class CInstance;

enum class FlyerChannel : uint8_t { Primary, Secondary };

// One coordinate of a spawn point: base + offset, or, when `random`, an
// irandom_range between it and the high bound (both taken as integers).
enum class FlyerWaveBase : uint8_t { Room, PlayfieldBegin, PlayfieldEnd, ViewTop, ViewBottom };
struct FlyerWaveCoord {
    FlyerWaveBase base;
    double offset;
    bool random = false;
    FlyerWaveBase highBase = FlyerWaveBase::Room;
    double highOffset = 0;
};

// One row: the ten arguments of the spawner script.
struct FlyerWaveRow {
    int32_t object;        // 0: the enemy object
    FlyerWaveCoord x1;     // 1, 2: the first spawn point
    FlyerWaveCoord y1;
    bool countBySkill;     // 3: enemies per turn, player_skill + countAdd or countAdd
    double countAdd;
    double interval;       // 4: steps between two creations
    bool alternate;        // 5: turns alternate between the two points
    FlyerWaveCoord x2;     // 6, 7: the second spawn point
    FlyerWaveCoord y2;
    double minTurn;        // 8: the shortest turn in steps
    double turns;          // 9: turns of the wave
};

constexpr int32_t kFlyerWaveArgs = 10;

// The row of a wave number (primary 1 to 14, secondary 1 to 10); null for
// any other number.
const FlyerWaveRow* FlyerWaves_Find(FlyerChannel channel, const GameValue& wave);
// The row's ten arguments, evaluated now in argument order.
void FlyerWaves_Args(GameCtx& c, const FlyerWaveRow& row, GameValue (&out)[kFlyerWaveArgs]);
// One call of the channel's spawner script with the row of `wave` (self is
// the spawner); false when the number has no row (nothing is called).
bool FlyerWaves_Run(GameCtx& c, FlyerChannel channel, const GameValue& wave);

// A spawner object's Step for its channel (self is the spawner): nothing
// while paused, while the channel is idle or while the ship respawns.
void FlyerWaves_Step(GameCtx& c, FlyerChannel channel);

// The scripts (script calling form).
RValue* txs_Script_scp_enemy_spawner(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* txs_Script_scp_enemy_spawner_secondary(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args);
RValue* txs_Script_scp_show_wave_bonus(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* txs_Script_scp_show_wave_bonus_secondary(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                 RValue** args);
