// The game's compiled functions by row name. Each folder of game code hands
// its functions to the link, which attaches them to the rows of the same
// name; a row no function claims runs nothing.
#pragma once

#include <vector>

#include "core/Code_Link.h"

struct GameFunction {
    const char* name;  // "txs_Object_<object>_<event>", "txs_Script_<name>", "txs_GlobalScript_<name>"
    TCompiledFunction fn;
};
