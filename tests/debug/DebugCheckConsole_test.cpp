// The overlay console's name completion and its command line, as the Log
// window runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OverlayGame.h"
#include "data/Strings.h"
#include "debug/Debug_Log.h"

namespace {

using namespace overlaygame;

struct DebugCheckConsole : OverlayGameTest {
    static int Occurrences(const std::vector<const char*>& list, const char* name)
    {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [name](const char* n) { return std::string(n) == name; }));
    }
};

// Besides built-in functions and variables, completion offers object names
// and the game's strings that can be names, each name once.
TEST_F(DebugCheckConsole, CompletionsOfferObjectsAndTheGamesNames)
{
    std::vector<const char*> list = DebugConsole_FindCompletions("probe");
    EXPECT_EQ(Occurrences(list, "obj_probe"), 1) << "an object's name, also in the string table, once";
    list = DebugConsole_FindCompletions("room_ov");
    EXPECT_EQ(Occurrences(list, "room_overlay"), 1);

    const size_t kept = g_StringTable.size();
    for (const char* s : {"dra_tool_name", "dra with space", "dra@internal", "dra\nline", "draw_self"}) g_StringTable.push_back(s);
    list = DebugConsole_FindCompletions("dra");
    g_StringTable.resize(kept);
    EXPECT_EQ(Occurrences(list, "dra_tool_name"), 1);
    EXPECT_EQ(Occurrences(list, "draw_self"), 1) << "a built-in's name in the string table is not listed twice";
    for (const char* s : {"dra with space", "dra@internal", "dra\nline"}) EXPECT_EQ(Occurrences(list, s), 0) << s;
    // The game's names sort with the others: those beginning with the word first, shorter first.
    const auto at = [&](const char* n) { return std::find_if(list.begin(), list.end(), [n](const char* m) { return std::string(m) == n; }); };
    EXPECT_LT(at("dra_tool_name"), at("draw_sprite_ext"));
    EXPECT_GT(at("dra_tool_name"), at("draw_self"));
}

}  // namespace
