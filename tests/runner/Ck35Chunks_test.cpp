// The data file's chunks read where the file puts them: the program chunks'
// layout comes from the header's bytecode version, and the asset tags name
// assets of chunks that may come after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "Pack_Strings.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_State.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "objects/Object_Class.h"
#include "runner/Run_AssetTags.h"
#include "runner/Run_RoomTable.h"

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

// A tags chunk naming assets the file does not have (an object past the
// table, a sprite of a file without sprites, a type no asset has): their
// references came back from tag_get_asset_ids with no line, naming nothing.
// They are dropped with one line once every chunk is read; the tags of the
// asset that is there stay, and the same tag still goes on at run time.
TEST_F(Ck35Chunks, TagsOfAssetsTheFileDoesNotHaveAreDroppedWithALine)
{
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    PackGame g;
    g.header.roomOrder = {0};
    PackObjectType ship;
    ship.name = "obj_ship";
    g.objects = {ship};
    PackRoom level;
    level.name = "room_level";
    g.rooms = {level};
    g.tags.names = {"enemy"};
    g.tags.assets = {{0, 7, {"enemy"}}, {0, 0, {"enemy"}}, {99, 3, {"enemy"}}, {1, 2, {"enemy"}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    Object_InitTable();
    Object_RegisterChunkLoader();
    Room_RegisterChunkLoader();
    EXPECT_TRUE(LoadPasses(file)) << errors.Text();
    EXPECT_EQ(std::string(errors.Text()),
              "Bad TAGS chunk: 3 tagged assets are not in the file (the first: asset 7 of type 0); their tags are "
              "dropped\n");

    const auto ids = [] {
        std::vector<std::pair<uint32_t, int32_t>> out;
        ds_test::V a = ds_test::Call("tag_get_asset_ids", {ds_test::V("enemy"), ds_test::V(-1)});
        for (int32_t i = 0; a.Kind() == VALUE_ARRAY && i < a.v.pRefArray->length; ++i)
            out.push_back({a.v.pRefArray->items[i].kind & KIND_MASK, a.v.pRefArray->items[i].v32});
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::pair<uint32_t, int32_t>>{{VALUE_REF, 0}}));
    EXPECT_EQ(ds_test::Call("asset_has_tags", {ds_test::V("room_level"), ds_test::V("enemy")}).Num(), 0);
    EXPECT_EQ(ds_test::Call("asset_add_tags", {ds_test::V("room_level"), ds_test::V("enemy")}).Num(), 1);
    EXPECT_EQ(ds_test::Call("asset_has_tags", {ds_test::V("room_level"), ds_test::V("enemy")}).Num(), 1);
    Object_FreeTable();
}

// With the sound off the sound chunk is not read, so its sounds are not
// known to be missing: their tags stay, with no line, while an object the
// file lacks is still reported.
TEST_F(Ck35Chunks, TagsOfSoundsStayWhileTheSoundIsOff)
{
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    PackGame g;
    g.header.roomOrder = {0};
    PackSound boom;
    boom.name = boom.fileName = "snd_boom";
    g.sounds = {boom};
    g.tags.names = {"loud"};
    g.tags.assets = {{2, 0, {"loud"}}, {0, 3, {"loud"}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    const bool audioOff = Audio_IsOff();
    Audio_SetOff(true);
    EXPECT_TRUE(LoadPasses(file)) << errors.Text();
    Audio_SetOff(audioOff);
    EXPECT_EQ(std::string(errors.Text()),
              "Bad TAGS chunk: 1 tagged assets are not in the file (the first: asset 3 of type 0); their tags are "
              "dropped\n");
    const std::vector<const char*>* tags = Tags_Get(0, 2);
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->size(), 1u);
    EXPECT_STREQ((*tags)[0], "loud");
}
