// The codes of the pending room change (g_RoomSwitchCode): a room index from
// 0 up, or one of the negative codes below. Checked after every event batch
// and carried out at the frame's end.
#pragma once

#include <cstdint>

constexpr int32_t ROOM_SWITCH_NONE = -1;
constexpr int32_t ROOM_SWITCH_GAME_END = -100;
constexpr int32_t ROOM_SWITCH_RESTART = -200;
// Load a saved game. Nothing here sets it: game_load queues its buffer and
// the next step applies it. Named so that the code stays taken.
constexpr int32_t ROOM_SWITCH_LOAD = -300;
// End at once: an aborting error, a room change to a room that does not
// exist or past either end of the room order, or a game started by
// game_change that follows this one. Unlike ROOM_SWITCH_GAME_END (game_end,
// after the game-end code) it does not stop the global initialisation code.
constexpr int32_t ROOM_SWITCH_ABORT = -400;

inline bool RoomSwitch_IsRoom(int32_t code) { return code >= 0; }
// Both stop the frame loop, and room changes are refused while either is set.
inline bool RoomSwitch_EndsGame(int32_t code) { return code == ROOM_SWITCH_GAME_END || code == ROOM_SWITCH_ABORT; }
