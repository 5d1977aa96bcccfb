/*
 * Builds the runner's link table by matching the functions the game folders hand over to the fixed
 * list of row names. Game_FillCompiledLink collects the functions, indexes them by name, then
 * walks the rows in order, so a function's place in the table comes from its row and not from when
 * it was added.
 */
#include "Game_Link.h"

#include <iterator>
#include <string_view>
#include <unordered_map>

#include "Game_Functions.h"
#include "core/Code_Link.h"
#include "core/StackTrace.h"
#include "helpers/Game_Refs.h"
#include "bosses/Game_Bosses.h"
#include "flyers/Game_Flyers.h"
#include "ground/Game_Ground.h"
#include "items/Game_Items.h"
#include "player/Game_Player.h"
#include "shell/Game_Shell.h"
#include "stages/Game_Stages.h"

namespace {

// The rows in code-entry order, generated from Game_LinkRows.txt.
const char* const kGameLinkRows[] = {
#include "Game_LinkRows.inc"
};
constexpr int32_t kGameLinkRowCount = static_cast<int32_t>(std::size(kGameLinkRows));

// Static because the link keeps a pointer to this array after Game_FillCompiledLink has returned.
CompiledFunctionEntry s_gameFunctions[kGameLinkRowCount];

}  // namespace

void Game_CollectFunctions(std::vector<GameFunction>& functions)
{
    // Each folder of game code adds its functions here.
    GameShell_AddFunctions(functions);
    GamePlayer_AddFunctions(functions);
    GameStages_AddFunctions(functions);
    GameItems_AddFunctions(functions);
    GameFlyers_AddFunctions(functions);
    GameGround_AddFunctions(functions);
    GameBosses_AddFunctions(functions);
}

int32_t Game_LinkRowCount() { return kGameLinkRowCount; }

const char* Game_LinkRowName(int32_t row)
{
    // The lower bound matters too: a negative row also gives null.
    return row >= 0 && row < kGameLinkRowCount ? kGameLinkRows[row] : nullptr;
}

void Game_FillCompiledLink(CompiledCodeLink* link)
{
    std::vector<GameFunction> functions;
    Game_CollectFunctions(functions);
    std::unordered_map<std::string_view, TCompiledFunction> byName;
    // The keys only view the names held by the functions. emplace keeps the first function under a
    // name and drops later duplicates.
    for (const GameFunction& f : functions) byName.emplace(f.name, f.fn);
    for (int32_t row = 0; row < kGameLinkRowCount; ++row) {
        auto found = byName.find(kGameLinkRows[row]);
        // A row no function claims runs nothing.
        s_gameFunctions[row] = {kGameLinkRows[row], found != byName.end() ? found->second : nullptr, nullptr};
    }
    link->functionCount = kGameLinkRowCount;
    link->functions = s_gameFunctions;
    link->functionRefs = GameRefs_FunctionRefs();
    link->variableRefs = GameRefs_VariableRefs();
    link->variableNameCount = GameRefs_VariableNameCount();
    // Copies the count set just above, so this must stay below it.
    link->instanceVariableCount = link->variableNameCount;
    link->stackTraceHead = &g_StackTraceHead;
}
