// Pages that are not ready yet drawn from a whole data file: the embedded
// fallback image they borrow, whatever the order of the "EMBI" and "TXTR"
// chunks, the fallback texture standing in when the fallback sprite's own
// page cannot load either, and a page whose image data is damaged.
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "data/Form.h"
#include "platform/MemoryManager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr uint32_t kLoadRed = PackRGBA(255, 0, 0), kLoadGreen = PackRGBA(0, 255, 0), kLoadBlue = PackRGBA(0, 0, 255);

// Pages: 0 red and 1 green in the file, 2 and 3 beside it under names no file has
// (texture_2.zbtex, texture_3.zbtex), 4 in the file with its image cut short after
// its header. Entry 0 shows page 1 and is the embedded
// "fallbacktexture"; entry 1 shows page 3, the frame of the sprite "spr_lost".
PackGame LoadingGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kLoadRed), TextureGroupGame_Page(false, 0, kLoadGreen),
                      TextureGroupGame_Page(true, 0, kLoadBlue), TextureGroupGame_Page(true, 0, kLoadBlue),
                      TextureGroupGame_Page(false, 0, kLoadBlue)};
    g.texturePages[4].image.resize(g.texturePages[4].image.size() - 20);
    for (uint32_t page : {1u, 3u}) {
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        e.page = page;
        g.texturePageEntries.push_back(e);
    }
    PackSprite s;
    s.name = "spr_lost";
    s.width = s.height = 8;
    s.frames = {1u};
    g.sprites = {s};
    g.embeddedImages = {{"engine_fallbacktexture", 0}};
    g.textureGroups = {PackTextureGroup{"damaged", {}, {}, 0, {4}, {}, {}, {}}};
    return g;
}

class TextureLoadingFallback : public DisplayTest {
protected:
    void SetUp() override
    {
        LaunchSettings_Reset();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        DisplayTest::SetUp();
        char folder[] = "/tmp/ostrel_texloadingXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        mkdir((m_folder + "/bundle").c_str(), 0755);
        mkdir((m_folder + "/save").c_str(), 0755);
        LoadSave_SetBundleFolder((m_folder + "/bundle").c_str());
        LoadSave_SetSaveFolder((m_folder + "/save").c_str());
        g_TextureLoadManager.m_asynchronous = false;

        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(LoadingGame(), m_file, &error)) << error;
        Run_AttachBuiltins();
        Sprite_RegisterChunkLoader();
        Background_RegisterChunkLoader();
        TextureGroup_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(m_file.data(), uint32_t(m_file.size())));
        ASSERT_TRUE(LoadGameChunks(m_file.data(), uint32_t(m_file.size()))) << capture.error.m_text;
        ASSERT_EQ(g_Render.textures.pageMap.size(), 5u);
    }
    void TearDown() override
    {
        g_TextureLoadManager.Clear();
        g_TextureLoadManager.m_asynchronous = true;
        g_TextureLoadManager.m_fallbackSprite = -1;
        GR_Texture_ClearTable();
        DisplayTest::TearDown();
        RunnerUnloadGame();
        Function_Free();
        Form_ResetChunkLoaders();
        if (!m_folder.empty()) {
            EXPECT_EQ(system(("rm -rf '" + m_folder + "'").c_str()), 0);
        }
    }

    int32_t PageId(size_t page) { return g_Render.textures.pageMap[page]; }

    // The colour the player sees where the page is drawn whole at (20, 20).
    uint32_t DrawnColour(size_t page)
    {
        if (!Start_Frame()) return 0;
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        const bool drawn = GR_Texture_DrawById(PageId(page), 0, 0, 20, 20, 1, 1, 0, 0xFFFFFF, 1.0f);
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> frame = ReadFrame();
        return drawn && !frame.empty() ? frame[size_t(24) * kWidth + 24] : 0;
    }

    std::string m_folder;
    std::vector<uint8_t> m_file;
};

// The packer writes "EMBI" before "TXTR": the embedded entry must still name the
// texture of its page, not the id that happens to carry the page's number.
TEST_F(TextureLoadingFallback, AMissingPageShowsTheEmbeddedFallbackImage)
{
    const EmbeddedImage* image = EmbeddedImage_Find("fallbacktexture", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->entry->texturePage, PageId(1));
    EXPECT_EQ(g_Render.textures.fallbackId, PageId(1));
    EXPECT_EQ(DrawnColour(0), kLoadRed);
    EXPECT_EQ(DrawnColour(2), kLoadGreen);
    EXPECT_NE(g_Render.textures.table[PageId(2)]->loadFailed, 0);
    EXPECT_TRUE(g_Render.textures.table[PageId(2)]->borrowed);
}

// A fallback sprite whose own page cannot load leaves the fallback texture to stand in.
TEST_F(TextureLoadingFallback, AFallbackSpriteThatCannotLoadLeavesItToTheFallbackTexture)
{
    CallBuiltin("texturegroup_set_mode", {testval::Num(0), testval::Num(0), testval::Num(Sprite_Find("spr_lost"))});
    ASSERT_EQ(g_TextureLoadManager.m_fallbackSprite, Sprite_Find("spr_lost"));
    EXPECT_EQ(DrawnColour(2), kLoadGreen);
    EXPECT_NE(g_Render.textures.table[PageId(3)]->loadFailed, 0);
}

// Only the header of a page is read at load; an image whose data then does not
// decode fails the page and its group once, and it draws as a missing page does.
TEST_F(TextureLoadingFallback, APageWhoseImageDoesNotDecodeDrawsAsAMissingOne)
{
    capture.error.m_text.clear();
    EXPECT_EQ(CallBuiltin("texture_prefetch", {testval::Str("damaged")}).val, -1);
    EXPECT_EQ(CallBuiltin("texturegroup_get_status", {testval::Str("damaged")}).val, 0);
    EXPECT_TRUE(g_Render.textures.groups[0].loadError);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawnColour(4), kLoadGreen) << frame;
    const std::string& errors = capture.error.m_text;
    const size_t first = errors.find("ReadPNG :: a PNG error occured");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("ReadPNG :: a PNG error occured", first + 1), std::string::npos) << errors;
    EXPECT_NE(g_Render.textures.table[PageId(4)]->loadFailed, 0);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {testval::Num(PageId(4))}).val, 0);
    EXPECT_EQ(DrawnColour(0), kLoadRed);
}

int LoadingGifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A 2 x 1 GIF of indices 0 and 1 with a screen colour table (red, blue), and an
// image colour table (green, white) when `local`.
std::vector<uint8_t> LoadingGif(bool local)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, LoadingGifWrite, &error);
    if (!gif) return out;
    const GifColorType screen[2] = {{255, 0, 0}, {0, 0, 255}}, image[2] = {{0, 255, 0}, {255, 255, 255}};
    ColorMapObject* screenMap = GifMakeMapObject(2, screen);
    ColorMapObject* imageMap = GifMakeMapObject(2, image);
    EGifPutScreenDesc(gif, 2, 1, 8, 0, screenMap);
    EGifPutImageDesc(gif, 0, 0, 2, 1, false, local ? imageMap : nullptr);
    GifPixelType row[2] = {0, 1};
    EGifPutLine(gif, row, 2);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(screenMap);
    GifFreeMapObject(imageMap);
    return out;
}

// An image's own colour table is the one its indices name; the screen's table
// serves images without one.
TEST(TextureLoadingDecode, AGifImageWithItsOwnColourTableUsesIt)
{
    const struct {
        bool local;
        uint32_t left, right;
    } cases[] = {{false, PackRGBA(255, 0, 0), PackRGBA(0, 0, 255)}, {true, PackRGBA(0, 255, 0), PackRGBA(255, 255, 255)}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> gif = LoadingGif(c.local);
        int32_t w = 0, h = 0;
        uint8_t* pixels = ReadGIF(gif.data(), gif.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << c.local;
        ASSERT_EQ(w, 2);
        ASSERT_EQ(h, 1);
        uint32_t p[2];
        memcpy(p, pixels, 8);
        MEM_FREE(pixels);
        EXPECT_EQ(p[0], c.left) << c.local;
        EXPECT_EQ(p[1], c.right) << c.local;
    }
}

}  // namespace
