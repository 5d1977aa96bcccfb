// The uses the function and variable chunks name, patched with their ids
// after the chunks load: every use is a word of the code chunk, taken by one
// use alone; a damaged chain is refused with a line before any word changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Pack_Game.h"
#include "UseChainFile.h"
#include "core/Code_Patch.h"
#include "core/Code_Variable.h"
#include "data/Code_Chunks.h"
#include "data/Wad.h"

namespace {

// Where the damaged chain goes.
enum class Ck35PatchBreak {
    None,            // two uses inside the bytecode
    IntoStrings,     // the first use's distance leads to the text "hello, world"
    FirstInStrings,  // the first use itself is the text
    SameWordTwice,   // a distance of 0: the second use is the first's word
    TwoNamesOneWord  // a second name whose first use is the first name's
};

struct Ck35PatchCase {
    const char* what;
    Ck35PatchBreak damage;
    const char* line;  // part of the error console's line; null: loads
};

constexpr uint32_t kCk35PatchWord0 = 4, kCk35PatchWord1 = 12;  // patched words, from the bytecode's start
constexpr char kCk35PatchText[] = "hello, world";

struct Ck35PatchChains : UseChainFile {

    // A game of one bytecode entry whose chunk names one function or
    // variable with two uses (three records where a second name shares them).
    void Build(uint8_t version, bool variables, bool twoNames)
    {
        PackGame g;
        g.header.bytecodeVersion = version;
        g.codeEntries = {{"txs_Script_a", std::vector<uint8_t>(24, 0), 0, 0, 0, std::nullopt, 0}};
        g.stringConstants = {kCk35PatchText};
        const PackCodeAddress first{0, kCk35PatchWord0 - WordAt(version, variables)};
        if (variables) {
            g.variables.globalCount = 1;
            g.variables.instanceCount = 2;
            // Old-layout bodies under 32 bytes declare nothing: three records.
            g.variables.variables = {
                {"ck35_x", -1, 0, 2, first},
                {"ck35_y", -1, 0, twoNames ? 1 : 0, twoNames ? std::optional(first) : std::nullopt},
                {"ck35_z", -1, 0, 0, std::nullopt}};
        } else {
            g.functions = {{"draw_sprite", 2, first}};
            if (twoNames) g.functions.push_back({"draw_self", 1, first});
        }
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    }
    static uint32_t WordAt(uint8_t version, bool variables) { return variables || version < 15 ? 4 : 0; }

    uint64_t TextAt() const { return UseChainFile::TextAt(kCk35PatchText); }

    bool Patch(uint8_t version, bool variables)
    {
        if (!variables) return Code_PatchFunctionRefs(g_FunctionRefs, version >= 15);
        std::vector<int32_t> ids;
        Code_Variable_NumberChunk(g_Variables, version >= 15, ids);
        return Code_PatchVariableRefs(g_Variables, ids, version >= 15);
    }
};

}  // namespace

// A chain into another chunk wrote ids over its bytes: the string table's
// "hello, world" came out as garbage and the game loaded. Two uses of one
// word patched it twice, the second walk reading the first id as a distance.
TEST_F(Ck35PatchChains, UsesOutsideTheCodeChunkOrOnATakenWordAreRefusedBeforeAnyWrite)
{
    const Ck35PatchCase cases[] = {
        {"two uses in the bytecode", Ck35PatchBreak::None, nullptr},
        {"a distance into the strings", Ck35PatchBreak::IntoStrings, "use 2 of"},
        {"a first use in the strings", Ck35PatchBreak::FirstInStrings, "use 1 of"},
        {"one word twice", Ck35PatchBreak::SameWordTwice, "use 2 of"},
        {"two names on one word", Ck35PatchBreak::TwoNamesOneWord, "use 1 of"},
    };
    for (const Ck35PatchCase& c : cases) {
        for (const uint8_t version : {14, 17}) {
            for (const bool variables : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", version " << int(version) << (variables ? ", VARI" : ", FUNC"));
                UnloadGame();
                Code_Variable_Free();
                Build(version, variables, c.damage == Ck35PatchBreak::TwoNamesOneWord);
                ASSERT_TRUE(LoadPasses(file)) << errors.Text();
                ASSERT_EQ(g_CodeEntries.size(), 1u);
                const uint64_t code = g_CodeEntries[0].bytecodeOffset;
                const uint64_t word0 = code + kCk35PatchWord0, word1 = code + kCk35PatchWord1;
                const uint64_t text = TextAt();
                ASSERT_NE(text, 0u);
                const uint32_t wordAt = WordAt(version, variables);
                uint32_t distance = kCk35PatchWord1 - kCk35PatchWord0;
                if (c.damage == Ck35PatchBreak::IntoStrings) distance = static_cast<uint32_t>(text - word0);
                if (c.damage == Ck35PatchBreak::SameWordTwice) distance = 0;
                if (variables && c.damage == Ck35PatchBreak::IntoStrings) {
                    // The variable distance has 28 (29) bits: the text must lie within reach.
                    ASSERT_LT(text - word0, 1u << 27);
                }
                Put(word0, distance);
                if (c.damage == Ck35PatchBreak::FirstInStrings) {
                    const int32_t first = static_cast<int32_t>(text - wordAt);
                    if (variables) g_Variables.variables[0].firstAddress = first;
                    else g_FunctionRefs[0].firstAddress = first;
                }
                const std::vector<uint8_t> before = file;
                errors.Clear();

                const bool ok = Patch(version, variables);
                EXPECT_EQ(ok, c.line == nullptr) << errors.Text();
                if (c.line == nullptr) {
                    EXPECT_STREQ(errors.Text(), "");
                    EXPECT_NE(Get(word0), distance);
                    EXPECT_EQ(Get(word0) & 0x07FFFFFFu, Get(word1) & 0x07FFFFFFu) << "both uses take the one id";
                    EXPECT_EQ(memcmp(file.data() + text, kCk35PatchText, 12), 0);
                    continue;
                }
                const std::string line = errors.Text();
                EXPECT_NE(line.find(variables ? "Bad VARI chunk: " : "Bad FUNC chunk: "), std::string::npos) << line;
                EXPECT_NE(line.find(c.line), std::string::npos) << line;
                const bool outside =
                    c.damage == Ck35PatchBreak::IntoStrings || c.damage == Ck35PatchBreak::FirstInStrings;
                EXPECT_NE(line.find(outside ? "lies outside the code chunk" : "another use has already taken"),
                          std::string::npos)
                    << line;
                EXPECT_TRUE(file == before) << "a refused chunk changes no byte of the file";
            }
        }
    }
}
