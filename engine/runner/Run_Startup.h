// Start-up: pre-initialisation, the start-up sequence that loads the game and
// registers every built-in, and the steps that prepare and start the game.
#pragma once

#include <cstdint>

#include "core/Code_Link.h"
// Run_AttachBuiltins and the run state come with start-up.
#include "runner/Run_Modules.h"
#include "runner/Run_State.h"

// "Zabro Works Runner v<year>.<month>(<build>)[r<revision>]": the start-up
// banner and crash reports name the runner with it.
const char* Run_VersionText();

bool Run_PreInit();
void Run_Initialise();
bool GR_D3D_Init();
bool LoadGameData();
bool PrepareGame();
// The skeletons of the data file that could not be read, reported as one
// script error (nothing when all were read).
void Run_ReportSkeletonErrors();
// The memory manager's report of an allocation failure: a script error
// report (a try block may catch it), as start-up sets it.
void Run_ReportAllocationFailure(const char* format, ...);

// The compiled game's link record source: every code entry of the data file
// runs the row of the same position.
void Run_SetCompiledLinkSource(TFillCompiledLink fill);
TFillCompiledLink Run_GetCompiledLinkSource();

// Finds and reads the game data file (and options.ini beside it). False when no
// game could be read (the caller ends the process with exit code 1).
bool RunnerLoadGame();

