// Saving and loading the whole running game: the game-wide values, the
// globals, the cameras, every room slot with its instances and the on-screen
// virtual keys, as typed buffer values at alignment 1. A load is queued and
// replaces the running game at the start of the next game step; it is
// checked whole first and refused, changing nothing, when any part is damaged.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t GAME_SAVE_MARKER = 852;
constexpr int32_t GAME_SAVE_INITIAL_SIZE = 131072;

// The game-wide values (marker, game id, room, ... draw flag).
void Game_SerialiseState(IBuffer* buffer);
// Writes the whole state into the file of that name in the save area, all or
// nothing (the previous file stays when the write fails). A room with a
// physics world is reported once before anything is written; when the report
// returns the save is written without physics state. False when nothing was
// written.
bool Game_Save(const char* name);
// The whole state at the buffer's position; false when the index names no buffer.
bool Game_SaveBuffer(int32_t index);
// Queues the file (save area first, then the game's folder) for loading at
// the next step; warnings for a null name, a missing file and a second load.
void Game_QueueLoad(const char* name);
bool Game_QueueLoadBuffer(int32_t index);
// Applies the queued load (start of the game step). False when nothing was
// pending or the saved state was refused.
bool Game_ApplyPendingLoad();
// Forgets a queued load, freeing the buffer the engine made for it.
void Game_DropPendingLoad();
