// The game and room built-ins (game_end, room_goto, sleep, ...) and the game
// area's registrar, which enters every built-in of the area in its fixed order.
#pragma once

#include <cstdint>

struct RValue;

// Enters the built-ins of the game area into the built-in table.
void InitGameFunctions();

// Direct entry for compiled code: the same as game_end.
void Game_End(int32_t argc, RValue** args);
