// Game start, room switching, game end and restart: run-time rooms built
// from the asset rooms, the persistent carry list, and the room-change
// commands, which only set g_RoomSwitchCode (carried out at the frame's end).
#pragma once

#include <cstdint>
#include <vector>

// The running room's index and the game-ending flag are members of the
// runner's state record.
#include "runner/Run_State.h"

class CInstance;
class CRoom;

// Called once after loading: starts the frame state and the first room.
void Run_Start();
void Run_StartGame();
void Run_StartRoom(int32_t index, bool first);
void Run_EndRoom(bool gameEnding);
void SwitchRoom(int32_t index);
// True when the main loop must stop.
bool Run_ProcessRoomSwitch();
void Run_EndGame();
// Runs as the game ends, after its rooms' last events: a load the ending game queued
// is not applied to the next one. The runner record fills it with
// Game_DropPendingLoad (runner/Run_SaveGame.cpp), which reads and replaces the
// room slots here: a direct call would close the include cycle
// Run_Room <-> Run_SaveGame. A hook is wiring, not state: outside the run
// state record.
extern void (*g_pRunGameEndHook)();
// Deletes instances still waiting in the carry list (shut-down).
void Run_FreeCarriedInstances();
// The room change the frame will carry out: g_RoomSwitchCode, except while a
// room's end or start runs its event batches with the change under way held
// back, when it is the held change unless the batch's own request replaces it.
int32_t Run_PendingRoomSwitch();
// A persistent instance on its way from the room being left to the next one,
// with the id of the running room's layer of the name it carries (-1: none).
struct CarriedInstance {
    CInstance* instance;
    int32_t layerId;
};
// The carried instances, in carry order (none outside a room change). They
// are in no room's lists: a game saved meanwhile writes them with the
// running room's instances.
std::vector<CarriedInstance> Run_CarriedInstances();
// The run-time room of a room index (null until it is entered).
CRoom* Run_GetRoom(int32_t index);
// The run-time room slots by room index (null: not entered, or left and not
// persistent); the saved game reads and replaces them.
std::vector<CRoom*>& Run_RoomSlots();

void Command_RoomGoto(int32_t index);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_GameRestart();
// False when the game does not end: a restart the debugger asked for is under way.
bool Command_GameEnd();
// The built-in `game_end` (exit code): sets the exit code, ends the game and
// prints "###game_end###<code>" on the release console.
void Run_GameEndBuiltin(int32_t exitCode);
