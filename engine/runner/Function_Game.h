// The runner's built-ins: the game and room functions (game_end, room_goto,
// sleep, ...), txs_release_mode and the built-in variables of the room order,
// the frame clock and the folders (room, room_speed, fps, delta_time,
// game_save_id, ...).
#pragma once

#include <cstdint>

struct RValue;

// Attaches their bodies and accessors to the built-in names.
void Run_RegisterBuiltins();
// txs_release_mode; also puts the release-mode flag back to its start.
void ReleaseMode_RegisterBuiltins();

// Direct entry for compiled code: the same as game_end.
void Game_End(int32_t argc, RValue** args);
