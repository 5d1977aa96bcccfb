// The uses the function and variable chunks name in a file without a code
// chunk: there is no bytecode for them to be words of, so a name with uses is
// refused with a line and no byte of the file changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Pack_Game.h"
#include "UseChainFile.h"
#include "core/Code_Patch.h"
#include "core/Code_Variable.h"
#include "data/Code_Chunks.h"
#include "data/Wad.h"

namespace {

constexpr char kCk36UsesText[] = "hello, world";

struct Ck36DataUses : UseChainFile {

    // The offset of the chunk's tag, or 0.
    uint64_t ChunkAt(const char* tag) const
    {
        for (uint64_t at = 8; at + 8 <= file.size(); at += 8 + Get(at + 4))
            if (memcmp(file.data() + at, tag, 4) == 0) return at;
        return 0;
    }
    uint64_t TextAt() const { return UseChainFile::TextAt(kCk36UsesText); }

    // A game of one bytecode entry whose function or variable chunk names
    // one name with `uses` uses in it (old-layout variable bodies under 32
    // bytes declare nothing: two more names without uses).
    void Build(uint8_t version, bool variables, int32_t uses)
    {
        PackGame g;
        g.header.bytecodeVersion = version;
        g.codeEntries = {{"txs_Script_a", std::vector<uint8_t>(24, 0), 0, 0, 0, std::nullopt, 0}};
        g.stringConstants = {kCk36UsesText};
        const std::optional<PackCodeAddress> first = uses > 0 ? std::optional(PackCodeAddress{0, 0}) : std::nullopt;
        if (variables) {
            g.variables.globalCount = 1;
            g.variables.instanceCount = 2;
            g.variables.variables = {
                {"ck36_x", -1, 0, uses, first}, {"ck36_y", -1, 0, 0, std::nullopt}, {"ck36_z", -1, 0, 0, std::nullopt}};
        } else {
            g.functions = {{"draw_sprite", uses, first}};
        }
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    }
    // Where the first name's first use stands in its record.
    uint64_t FirstUseField(uint8_t version, bool variables) const
    {
        const uint64_t body = ChunkAt(variables ? "VARI" : "FUNC") + 8;
        if (variables) return body + (version >= 15 ? 12 + 16 : 8);
        return body + (version >= 15 ? 4 + 8 : 8);
    }
    bool Patch(uint8_t version, bool variables)
    {
        if (!variables) return Code_PatchFunctionRefs(g_FunctionRefs, version >= 15);
        std::vector<int32_t> ids;
        Code_Variable_NumberChunk(g_Variables, version >= 15, ids);
        return Code_PatchVariableRefs(g_Variables, ids, version >= 15);
    }
};

}  // namespace

// A file whose code chunk was gone (here: its tag changed to one that is
// skipped) had its uses bounded by the file alone: a use at the text "hello,
// world" of the strings wrote its id there and the game loaded. Any use is
// now refused there with a line before a word changes; names without uses
// still load, and the same file with its code chunk patches the bytecode.
TEST_F(Ck36DataUses, UsesInAFileWithoutACodeChunkAreRefused)
{
    const struct {
        const char* what;
        bool codeChunk;
        int32_t uses;
        bool intoText;  // the first use at the strings' text
        bool loads;
    } cases[] = {
        {"with the code chunk", true, 1, false, true},
        {"with the code chunk, a use in the strings", true, 1, true, false},
        {"no code chunk, a use in the strings", false, 1, true, false},
        {"no code chunk, uses where the bytecode was", false, 2, false, false},
        {"no code chunk, no uses", false, 0, false, true},
    };
    for (const auto& c : cases) {
        for (const uint8_t version : {14, 17}) {
            for (const bool variables : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", version " << int(version) << (variables ? ", VARI" : ", FUNC"));
                UnloadGame();
                Code_Variable_Free();
                Build(version, variables, c.uses);
                const uint64_t code = ChunkAt("CODE");
                ASSERT_NE(code, 0u);
                if (!c.codeChunk) memcpy(file.data() + code, "DAFL", 4);
                const uint64_t text = TextAt();
                ASSERT_NE(text, 0u);
                const uint32_t wordAt = variables || version < 15 ? 4 : 0;
                if (c.intoText) Put(FirstUseField(version, variables), static_cast<uint32_t>(text - wordAt));
                ASSERT_TRUE(LoadPasses(file)) << errors.Text();
                EXPECT_EQ(g_CodeChunkSeen, c.codeChunk);
                const std::vector<uint8_t> before = file;
                errors.Clear();

                const bool ok = Patch(version, variables);
                EXPECT_EQ(ok, c.loads) << errors.Text();
                EXPECT_EQ(memcmp(file.data() + text, kCk36UsesText, 12), 0) << "the strings keep their text";
                if (c.loads) {
                    EXPECT_STREQ(errors.Text(), "");
                    if (c.uses > 0) {
                        EXPECT_NE(file, before) << "the bytecode takes the id";
                    }
                    continue;
                }
                EXPECT_EQ(file, before) << "a refused chunk changes no byte";
                const std::string line = errors.Text();
                EXPECT_NE(line.find(variables ? "Bad VARI chunk: " : "Bad FUNC chunk: "), std::string::npos) << line;
                if (!c.codeChunk) {
                    const std::string expected = std::string(variables ? "ck36_x" : "draw_sprite") + " has " +
                                                 std::to_string(c.uses) + " uses, but the file has no code chunk\n";
                    EXPECT_NE(line.find(expected), std::string::npos) << line;
                }
            }
        }
    }
}

// The runner started on such a file (a variable's use in the strings, the
// code chunk's tag changed) stops before the game with the line, and exits
// with 1; it wrote the id into the text and went on before.
TEST_F(Ck36DataUses, TheRunnerRefusesAFileWhoseUsesHaveNoCodeChunk)
{
    Build(17, true, 1);
    const uint64_t code = ChunkAt("CODE");
    ASSERT_NE(code, 0u);
    memcpy(file.data() + code, "DAFL", 4);
    const uint64_t text = TextAt();
    ASSERT_NE(text, 0u);
    Put(FirstUseField(17, true), static_cast<uint32_t>(text - 4));
    std::string folder = std::filesystem::temp_directory_path().string() + "/ostrel_ck36_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string game = folder + "/game.win";
    FILE* f = fopen(game.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
    fclose(f);

    const ChildRun r =
        RunChildProcess(OSTREL_EXECUTABLE, "-headless -noaudio -savedir " + folder + "/save -game " + game);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Bad VARI chunk: ck36_x has 1 uses, but the file has no code chunk\n"
                            "Failed to load the game\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
}
