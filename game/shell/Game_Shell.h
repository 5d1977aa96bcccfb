// The game's shell: start-up and globals, title and coins, the stage intro and
// its font, the fader, continue, pause, the window keys, the credits roll,
// the effect objects and the shared scripts.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of the shell with its row name.
void GameShell_AddFunctions(std::vector<GameFunction>& out);
