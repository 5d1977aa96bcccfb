// Process signals of the runner: the child signals its start and game_change need.
#pragma once

// Puts child signals back at their default when this process was started with
// them ignored (a launcher may leave them so): ended children would be reaped
// unseen, so that a dialog program's answer, or the end of the game a
// game_change started, could not be read. Programs started afterwards
// inherit the default too.
void Run_KeepChildExitStatuses();
