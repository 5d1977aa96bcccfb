// The console's completion list over the runner's own built-in table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OverlayGame.h"
#include "core/Code_Function.h"
#include "debug/Debug_Log.h"

namespace {

using namespace overlaygame;

struct Ck35LogConCompletion : OverlayGameTest {
    static int TableRows(const char* name)
    {
        int rows = 0;
        for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
            rows += g_BuiltinFunctions[i].name && strcmp(g_BuiltinFunctions[i].name, name) == 0;
        return rows;
    }
};

// The start-up table enters the lighting and alpha-test built-ins in two of
// its areas: the completion popup offered each of them twice.
TEST_F(Ck35LogConCompletion, NamesEnteredTwiceAreOfferedOnce)
{
    for (const char* name : {"draw_set_lighting", "draw_light_enable", "gpu_get_alphatestenable"}) {
        ASSERT_EQ(TableRows(name), 2) << name << ": the table as start-up enters it";
        const std::vector<const char*> list = DebugConsole_FindCompletions(name);
        EXPECT_EQ(std::count_if(list.begin(), list.end(), [name](const char* n) { return strcmp(n, name) == 0; }), 1)
            << name;
        ASSERT_FALSE(list.empty());
        EXPECT_STREQ(list[0], name) << "the exact name sorts first";
    }
    // A shorter word: every entry once, those beginning with it first.
    const std::vector<const char*> list = DebugConsole_FindCompletions("light");
    std::vector<std::string> names(list.begin(), list.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    EXPECT_TRUE(twice == sorted.end()) << *twice << " is offered twice";
    EXPECT_NE(std::find(names.begin(), names.end(), "draw_set_lighting"), names.end());
}

}  // namespace
