// The data file's program chunks read where the file puts them: their layout
// comes from the header's bytecode version, so the order of the chunks
// matters to what the first pass reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "Pack_Strings.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"

namespace {

struct Ck35Chunks : LoaderFixture {};

enum class Ck35ChunksFirst { Header, Code, Variables };

// A file of one code entry and one variable in the new layout (bytecode
// version 17), with the header written before or after the chunk named.
std::vector<uint8_t> Ck35Chunks_ProgramFile(Ck35ChunksFirst first)
{
    PackForm form;
    const std::vector<PackCodeEntry> entries = {{"txs_a", std::vector<uint8_t>(8, 0), 3, 2, 0, std::nullopt, 0}};
    PackVariables variables;
    variables.globalCount = 1;
    variables.instanceCount = 4;
    variables.variables = {{"score", -1, 0, 0, std::nullopt}};
    PackHeader header;
    header.bytecodeVersion = 17;
    if (first == Ck35ChunksFirst::Header) Pack_WriteGEN8(form, header);
    if (first == Ck35ChunksFirst::Code) Pack_WriteCODE(form, entries, header.bytecodeVersion);
    if (first == Ck35ChunksFirst::Variables) Pack_WriteVARI(form, variables, header.bytecodeVersion);
    if (first != Ck35ChunksFirst::Header) Pack_WriteGEN8(form, header);
    if (first != Ck35ChunksFirst::Code) Pack_WriteCODE(form, entries, header.bytecodeVersion);
    if (first != Ck35ChunksFirst::Variables) Pack_WriteVARI(form, variables, header.bytecodeVersion);
    Pack_WriteSTRG(form);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(form.Finish(file, &error)) << error;
    return file;
}

}  // namespace

// A code or variable chunk before the header was read in the old layout: the
// code entry's bytecode was taken from its own locals and offset fields, with
// no line, and the variables were refused as old-layout records of the wrong
// size. Either is refused as coming before the header; after it both load.
TEST_F(Ck35Chunks, ProgramChunksBeforeTheHeaderAreRefused)
{
    const struct {
        Ck35ChunksFirst first;
        const char* line;  // "" when the file loads
    } cases[] = {
        {Ck35ChunksFirst::Header, ""},
        {Ck35ChunksFirst::Code,
         "Bad CODE chunk: it comes before the header chunk, whose bytecode version gives its layout\n"},
        {Ck35ChunksFirst::Variables,
         "Bad VARI chunk: it comes before the header chunk, whose bytecode version gives its layout\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        UnloadGame();
        errors.Clear();
        const std::vector<uint8_t> file = Ck35Chunks_ProgramFile(c.first);
        const bool loaded = Code_Load(file.data(), static_cast<uint32_t>(file.size()));
        EXPECT_EQ(std::string(errors.Text()), c.line);
        if (*c.line) {
            EXPECT_FALSE(loaded);
            if (c.first == Ck35ChunksFirst::Code) {
                EXPECT_TRUE(g_CodeEntries.empty());
            } else {
                EXPECT_TRUE(g_Variables.variables.empty());
            }
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(g_GameHeader.newLayout);
        ASSERT_EQ(g_CodeEntries.size(), 1u);
        EXPECT_STREQ(g_CodeEntries[0].name, "txs_a");
        EXPECT_EQ(g_CodeEntries[0].length, 8u);
        EXPECT_EQ(g_CodeEntries[0].locals, 3);
        EXPECT_EQ(g_CodeEntries[0].arguments, 2);
        ASSERT_EQ(g_Variables.variables.size(), 1u);
        EXPECT_STREQ(g_Variables.variables[0].name, "score");
        EXPECT_EQ(g_Variables.instanceCount, 4u);
    }
}
