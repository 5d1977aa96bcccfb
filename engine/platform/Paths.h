// Start-up platform services: the program path, the game's folder, the
// per-game save folder, the temporary folder and the timer resolution of the
// frame wait. Folders end with a "/".
#pragma once

#include <cstdint>
#include <string>

// The executable's full path (cached).
const char* GetProgramPath();

// The game data file whose folder is the game directory (the launch settings'
// game file once it is absolute); clears the cached folder.
void Paths_SetGameFile(const char* gameFile);
// Folder of the game file: up to the last "/", else the last "\", plus "/";
// "./" when the name has no folder; "" while no game file is known.
const char* GetGameDirectory();
std::string Paths_GameDirectoryOf(const char* gameFile);

// The header's project name and whether it asks for the roaming data folder
// (window-flag bit 13; Linux has one per-user data folder for both).
void Paths_SetProject(const char* projectName, bool roaming);
// Save folder: the folder the command line chose, else "<data folder>/<project
// name>/", the data folder being $XDG_DATA_HOME (absolute) or else
// ~/.local/share (a relative HOME taken from the current folder), in its plain
// absolute form. Cached once made; empty while there is no project name or no
// data folder.
const char* GetSavePrePend();
// The folder the command line chose for saves (made absolute); null or empty
// goes back to the per-game folder.
void Paths_SetSaveFolderOverride(const char* folder);
// A restart forgets the save folder, the project name and the chosen folder.
void Paths_ResetSavePrePend();
// The rule behind GetSavePrePend, from the environment values (null = unset).
// False when no folder can be made.
bool Paths_SaveFolderFor(const char* xdgDataHome, const char* home, const char* projectName, std::string* out);

// Timer resolution of the frame wait. Linux sleeps have no system-wide timer
// period, so the period is only recorded: its range is 1 to 1,000,000 ms.
// Setting one saves the sleep margin (g_SleepMargin) and lowers it to the
// period; ending it gives the saved margin back.
constexpr int32_t TIMING_MIN_PERIOD = 1;
constexpr int32_t TIMING_MAX_PERIOD = 1000000;
void Timing_SetSchedulerResolution(int32_t period);
int32_t Timing_GetSchedulerResolution();  // -1 when no period is in force
