// A compiled function as a row of the link: its name and its address.
#pragma once

#include "link/Game_Functions.h"

template <class F>
GameFunction GameFunction_Of(const char* name, F* fn)
{
    return GameFunction{name, reinterpret_cast<TCompiledFunction>(fn)};
}

// GAME_FUNCTION(txs_Object_obj_pause_Step_0): the row name is the function's name.
#define GAME_FUNCTION(fn) GameFunction_Of(#fn, &fn)
