// Unloading a game empties every table its load filled, so that the next game
// loaded in the same process finds nothing of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "SmallGames.h"
#include "objects/Path.h"
#include "platform/IniFile.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_TextureTable.h"
#include "runner/Run_Options.h"
#include "runner/Run_RoomTable.h"

namespace {

// Appends an "EMBI" chunk with one embedded image whose name and page entry
// lie inside the chunk itself (the writer's own "EMBI" is empty).
void AppendEmbeddedImage(std::vector<uint8_t>& file, const std::string& name)
{
    std::vector<uint8_t> body;
    auto u32 = [&](uint32_t v) { body.insert(body.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    const uint32_t bodyAt = static_cast<uint32_t>(file.size()) + 8;
    const uint32_t nameAt = bodyAt + 20;  // version, count, name, entry, then the name's length word
    u32(1);
    u32(1);
    u32(nameAt);
    u32(nameAt + static_cast<uint32_t>(name.size()) + 1);
    u32(static_cast<uint32_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    body.resize(body.size() + 22, 0);  // the page entry
    file.insert(file.end(), {'E', 'M', 'B', 'I'});
    const uint32_t length = static_cast<uint32_t>(body.size());
    file.insert(file.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t formLength = static_cast<uint32_t>(file.size()) - 8;
    memcpy(&file[4], &formLength, 4);
}

struct UnloadTest : LoaderFixture {
    std::string path = "/tmp/ostrel_unload_" + std::to_string(getpid()) + ".win";

    void SetUp() override
    {
        LoaderFixture::SetUp();
        Room_RegisterChunkLoader();
        Path_RegisterChunkLoader();
        GR_Texture_RegisterChunkReaders();
    }
    void TearDown() override
    {
        unlink(path.c_str());
        LoaderFixture::TearDown();
    }

    // Reads the file as the runner does (the block belongs to the loader) and
    // runs both passes over it.
    void Load(const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        ASSERT_TRUE(Runner_ReadGameFile(path.c_str()));
        EXPECT_TRUE(Code_Load(g_WadFile.data, g_WadFile.size)) << errors.Text();
        EXPECT_TRUE(LoadGameChunks(g_WadFile.data, g_WadFile.size)) << errors.Text();
    }
};

TEST_F(UnloadTest, NothingOfAnUnloadedGameRemainsForTheNext)
{
    std::vector<uint8_t> first = smallgames::SmallGame();
    AppendEmbeddedImage(first, "spr_embedded");
    Load(first);
    ASSERT_EQ(Room_Count(), 2);
    ASSERT_EQ(Path_CountUsed(), 1);
    ASSERT_NE(EmbeddedImage_Find("spr_embedded", false), nullptr);
    IniFile ini;
    ini.OpenFromString("[DEFAULT]\nOrientPortrait=False\n");
    Options_LoadIni(ini);
    ASSERT_FALSE(Options_Orientations().portrait);

    RunnerUnloadGame();
    EXPECT_EQ(g_WadFile.data, nullptr);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Path_GetCount(), 0);
    // Its name lay in the freed file: the sanitizer build would catch a read.
    EXPECT_EQ(EmbeddedImage_Find("spr_embedded", false), nullptr);
    EXPECT_TRUE(Options_Orientations().portrait);

    // The next game has no room chunk; its room order still names room 0.
    Load(smallgames::GameWithoutRooms());
    EXPECT_EQ(Room_First(), 0);
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Path_GetCount(), 0);
}

}  // namespace
