// The ship flies out of a cleared stage once its boss is destroyed: out of
// the player's hands and out of play, so no enemy body, ground object, boss
// part or shot takes it (one that did cost a life and sent the game back into
// the stage it had won).
#pragma once

#include "helpers/Game_Code.h"

inline bool Game_ShipFlyingOut(GameCtx& c) { return static_cast<bool>(Global<"boss_is_destroyed">(c)); }
