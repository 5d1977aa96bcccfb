// The link record the game hands to the runner: one row per code entry of the
// game's data file, in the same order.
#pragma once

struct CompiledCodeLink;

void Game_FillCompiledLink(CompiledCodeLink* link);
