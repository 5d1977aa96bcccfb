// The packed game's texture page images leave memory once the game is loaded
// and are read again from the data file whenever a page goes to the GPU: the
// pages on the GPU hold the file's pixels at their first upload and after a
// flush of every texture, and a data file changed on disk since the start is
// reported on the error console while the game goes on without the page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "data/TexturePages.h"
#include "data/Wad_Back.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

std::vector<uint8_t> PageTest_ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool PageTest_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The texture of the sprite's first frame.
int32_t PageTest_TextureOf(int32_t sprite)
{
    CSprite* s = Sprite_Data(sprite);
    return s && s->GetPageEntry(0) ? s->GetPageEntry(0)->texturePage : -1;
}

// The texture's page decoded from the file's own bytes.
std::vector<uint8_t> PageTest_FilePixels(const std::vector<uint8_t>& file, int32_t texture)
{
    const CTexture* t = GR_Texture_Get(texture, true);
    if (!t || t->pageNumber < 0 || size_t(t->pageNumber) >= g_TexturePages.size()) return {};
    const TexturePageRecord& r = g_TexturePages[size_t(t->pageNumber)];
    if (uint64_t(r.imageOffset) + r.imageLength > file.size()) return {};
    int32_t w = 0, h = 0;
    uint32_t format = 6;
    bool owned = false;
    uint8_t* p = GR_Texture_DecodeBlob(file.data() + r.imageOffset, r.imageLength, (r.flags & 1) != 0, &w, &h, &format,
                                       &owned);
    std::vector<uint8_t> pixels(p, p ? p + size_t(w) * size_t(h) * 4 : p);
    if (owned) MEM_FREE(p);
    return pixels;
}

// The texture's pixels as the GPU holds them (uploaded now when they are not).
std::vector<uint8_t> PageTest_GpuPixels(int32_t texture)
{
    CTexture* t = GR_Texture_Get(texture, false, true, true);
    if (!t || !t->texture) return {};
    GRTexture* native = t->texture;
    uint8_t* p = GR_Texture_ReadPixels(native, 0, 0, native->width, native->height);
    std::vector<uint8_t> pixels(p, p ? p + size_t(native->width) * size_t(native->height) * 4 : p);
    MEM_FREE(p);
    return pixels;
}

}  // namespace

TEST(PageImages, AreReadAgainFromTheDataFileForEveryUpload)
{
    char folder[] = "/tmp/ostrel_pages_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/data.win";
    const std::vector<uint8_t> file = PageTest_ReadFile(OSTREL_GAME_DATA);
    ASSERT_TRUE(PageTest_WriteFile(copy, file));
    {
        GameHarness game;
        ASSERT_TRUE(game.Start(copy));
        ASSERT_TRUE(game.Step(3));
        // Every page image but its first bytes left memory after loading.
        uint64_t images = 0;
        for (const TexturePageRecord& r : g_TexturePages) images += r.imageLength;
        EXPECT_GT(WadBack_GivenBackBytes(), images * 9 / 10);

        // The title's page (drawn), the stage's (not yet) and the shared one.
        const int32_t textures[] = {PageTest_TextureOf(spr_bg_title), PageTest_TextureOf(spr_bg_level_1),
                                    PageTest_TextureOf(spr_enemy_2_left)};
        for (int32_t flush = 0; flush < 2; ++flush) {
            if (flush) GameHarness_Real("draw_texture_flush", {});
            for (int32_t texture : textures) {
                const std::vector<uint8_t> expected = PageTest_FilePixels(file, texture);
                ASSERT_FALSE(expected.empty()) << "texture " << texture;
                EXPECT_TRUE(PageTest_GpuPixels(texture) == expected)
                    << "texture " << texture << (flush ? " after the flush" : "");
            }
        }
        EXPECT_TRUE(game.Step(2));
        EXPECT_EQ(game.ErrorLines(), "");

        // Written again since the start: the page cannot be trusted to be read back.
        ASSERT_TRUE(PageTest_WriteFile(copy, file));
        GameHarness_Real("draw_texture_flush", {});
        EXPECT_TRUE(PageTest_GpuPixels(textures[0]).empty());
        EXPECT_NE(game.ErrorLines().find(" again: changed on disk since it was read\n"), std::string::npos)
            << game.ErrorLines();
        EXPECT_TRUE(game.Step(2));
    }
    unlink(copy.c_str());
    rmdir(folder);
}
