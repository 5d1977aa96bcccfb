// The link record the game hands to the runner: one row per code entry of the
// game's data file, in the same order (Game_LinkRows.txt, which the packer
// writes the data file's code entries from).
#pragma once

#include <cstdint>
#include <vector>

struct CompiledCodeLink;
struct GameFunction;

void Game_FillCompiledLink(CompiledCodeLink* link);

// Every compiled function of the game's folders, named by the row it runs.
void Game_CollectFunctions(std::vector<GameFunction>& functions);

int32_t Game_LinkRowCount();
// The row's function name; null past the rows.
const char* Game_LinkRowName(int32_t row);
