// Function and variable uses written into a hand-made file image, as start-up
// patches them after the chunks load: chains that together walk more words
// than the file has.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Code_Function.h"
#include "core/Code_Patch.h"
#include "data/Wad.h"

namespace {

struct Ck33QuadChainsCase {
    const char* what;
    bool ownWords;  // each name one use at a word of its own; else all on one chain
    int32_t extra;  // names beyond what the file's words allow (negative: fewer)
    bool loads;
};

}  // namespace

// Each use is a word of its own, so a chunk's uses together are no more than
// the file's words. Each chain was bounded alone: many names walking one
// chain whose words, once patched, lead along it again (a built-in's row as
// the distance) cost names x file words, 1.2 s for a 320 KB file. Uses more
// than the file's words together are refused with a line.
TEST(Ck33QuadChains, UsesTogetherMoreThanTheFileHasWordsAreRefused)
{
    if (Function_FindBuiltin("abs") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    const int32_t row = Function_FindBuiltin("abs");
    ASSERT_GT(row, 0);
    const uint32_t d = static_cast<uint32_t>(row);
    constexpr int32_t kUses = 8;
    // Old layout: the word 4 bytes after each use holds the distance to the
    // next; a chain from 16 in steps of d, as long as kUses.
    const uint32_t size = (16 + kUses * d + 64) & ~3u;
    const int32_t words = static_cast<int32_t>(size / 4);
    const Ck33QuadChainsCase cases[] = {
        {"uses of their own", true, -1, true},
        {"one chain, together the file's words", false, 0, true},
        {"one chain, together beyond the file's words", false, 1, false},
        {"one chain, many times the file's words", false, 4 * words, false},
    };
    const WadFile saved = g_WadFile;
    for (const Ck33QuadChainsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t uses = c.ownWords ? 1 : kUses;
        const int32_t names = words / uses + c.extra;
        for (const bool variables : {false, true}) {
            SCOPED_TRACE(variables ? "VARI" : "FUNC");
            std::vector<uint8_t> file(size, 0);
            if (!c.ownWords)
                for (int32_t k = 0; k < kUses; ++k) memcpy(file.data() + 20 + k * d, &d, 4);
            g_WadFile = {file.data(), size};
            std::vector<FunctionRefRecord> functions;
            VariableTable table;
            std::vector<int32_t> ids;
            for (int32_t i = 0; i < names; ++i) {
                const int32_t first = c.ownWords ? 4 * i : 16;
                functions.push_back({"abs", uses, first});
                table.variables.push_back({"speed", 0, 0, uses, first});
                ids.push_back(row);
            }
            ConsoleCapture capture;
            const bool ok =
                variables ? Code_PatchVariableRefs(table, ids, false) : Code_PatchFunctionRefs(functions, false);
            EXPECT_EQ(ok, c.loads) << capture.error.m_text;
            if (c.loads) {
                EXPECT_EQ(capture.error.m_text, "");
                uint32_t word = 0;
                memcpy(&word, file.data() + (c.ownWords ? 4 * names : 20 + (kUses - 1) * d), 4);
                EXPECT_EQ(word, d);
            } else {
                char line[160];
                snprintf(line, sizeof line,
                         "Bad %s chunk: the uses of its names up to %s are more than the file has words\n",
                         variables ? "VARI" : "FUNC", variables ? "speed" : "abs");
                EXPECT_NE(capture.error.m_text.find(line), std::string::npos) << capture.error.m_text;
            }
        }
    }
    g_WadFile = saved;
}
