// The game's global built-in variables kept by objects and events (score,
// lives, health, captions, the instance count and ids, the running event).
#pragma once

// Attaches their accessors to the built-in variable names.
void Game_RegisterVariables();
