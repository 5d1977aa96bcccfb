// Sprites copied and merged from texture-group pages that cannot be loaded,
// and group page files whose images are larger than a texture can hold,
// driven through the built-in table.
#include <gif_lib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck47SprPageImages {

using testval::Num;
using testval::Str;

constexpr uint32_t kCk47SprGreen = PackRGBA(0, 255, 0), kCk47SprRed = PackRGBA(255, 0, 0),
                   kCk47SprBlack = PackRGBA(0, 0, 0);

// Page 0 (green) beside the file in group "dyn" (loaded by script); page 1
// (red) in the file. One 8 x 8 sprite shows each page whole.
PackGame Ck47SprGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(true, 0, kCk47SprGreen), TextureGroupGame_Page(false, 0, kCk47SprRed)};
    TextureGroupGame_AddSprites(g, {"spr_dyn", "spr_red"});
    g.textureGroups = {PackTextureGroup{"dyn", {}, std::string(".img"), 2, {0}, {0}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {1}, {1}, {}, {}}};
    return g;
}

int Ck47SprGifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A one-colour GIF of w x h on a screen of the same size.
std::vector<uint8_t> Ck47SprGif(int32_t w, int32_t h)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Ck47SprGifWrite, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType palette[2] = {{255, 255, 0}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, palette);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> row(size_t(w), 0);
    for (int32_t y = 0; y < h; ++y) EGifPutLine(gif, row.data(), w);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A JPEG of 16 x 16 whose frame header then claims w x h.
std::vector<uint8_t> Ck47SprJpegClaiming(uint16_t w, uint16_t h)
{
    const uint8_t rgb[3] = {255, 255, 0};
    std::vector<uint8_t> out = MakeJPEG(16, 16, 3, rgb);
    for (size_t i = 2; i + 9 < out.size(); ++i) {
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            out[i + 5] = uint8_t(h >> 8);
            out[i + 6] = uint8_t(h);
            out[i + 7] = uint8_t(w >> 8);
            out[i + 8] = uint8_t(w);
            break;
        }
    }
    return out;
}

class Ck47SprPageImages : public TextureGroupGameTest {
protected:
    double Sprite(const char* name) { return double(Sprite_Find(name)); }
    // Loads the game with page 0's file holding these bytes, or missing.
    void LoadWithPage(const std::vector<uint8_t>* bytes)
    {
        LoadGroupGame(Ck47SprGame(), 0, false, [&](const std::string& bundle) {
            const std::string path = bundle + "/dyn_0.img";
            unlink(path.c_str());
            if (bytes == nullptr) return;
            FILE* f = fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            if (!bytes->empty()) fwrite(bytes->data(), 1, bytes->size(), f);
            fclose(f);
        });
        LoadSave_SetSaveFolder((m_folder + "/save").c_str());
    }
    // The first pixel of a frame written by sprite_save, or nothing when no
    // file was written.
    bool SavedFirstPixel(double sprite, double frame, uint32_t* first)
    {
        const std::string path = m_folder + "/save/frame.png";
        unlink(path.c_str());
        CallBuiltin("sprite_save", {Num(sprite), Num(frame), Str("frame.png")});
        FILE* f = fopen(path.c_str(), "rb");
        if (f == nullptr) return false;
        std::vector<uint8_t> bytes;
        for (int c = fgetc(f); c != EOF; c = fgetc(f)) bytes.push_back(uint8_t(c));
        fclose(f);
        int32_t w = 0, h = 0;
        uint8_t* pixels = GR_DecodePNGUnscaled(bytes.data(), bytes.size(), &w, &h);
        if (pixels == nullptr) return false;
        memcpy(first, pixels, 4);
        MEM_FREE(pixels);
        return true;
    }
};

// A frame whose page file is missing has no pixels to copy: whether or not a
// fallback sprite stands in for it on screen, merging it adds a blank frame
// with a line, and duplicating its sprite keeps the shared page, which has no
// bitmap to save. The fallback sprite's image is never taken as the frame's.
TEST_F(Ck47SprPageImages, AMissingPageGivesNoFallbackPixelsToCopies)
{
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "with a fallback sprite" : "without a fallback sprite");
        LoadWithPage(nullptr);
        CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(fallback ? Sprite("spr_red") : -1)});
        EXPECT_EQ(DrawnAt("spr_dyn"), fallback ? kCk47SprRed : kCk47SprBlack);
        capture.error.m_text.clear();
        const double merged = Call("sprite_duplicate", {Num(Sprite("spr_red"))});
        ASSERT_GE(merged, 0);
        CallBuiltin("sprite_merge", {Num(merged), Num(Sprite("spr_dyn"))});
        EXPECT_EQ(Call("sprite_get_number", {Num(merged)}), 2);
        EXPECT_NE(capture.error.m_text.find("Error duplicating TPE data"), std::string::npos) << capture.error.m_text;
        uint32_t first = 1;
        ASSERT_TRUE(SavedFirstPixel(merged, 1, &first));
        EXPECT_EQ(first, 0u);
        ASSERT_TRUE(SavedFirstPixel(merged, 0, &first));
        EXPECT_EQ(first, kCk47SprRed);

        const double copy = Call("sprite_duplicate", {Num(Sprite("spr_dyn"))});
        ASSERT_GE(copy, 0);
        capture.error.m_text.clear();
        EXPECT_FALSE(SavedFirstPixel(copy, 0, &first));
        EXPECT_NE(capture.error.m_text.find("sprite_save() failed - no bitmap data available"), std::string::npos)
            << capture.error.m_text;
        TearDown();
        SetUp();
    }
}

// A page of the data file whose image is wider or taller than a texture can
// be is refused when the page is first loaded, with a line, and the fallback
// sprite stands in for it from its first draw on, as for any page that cannot
// be read.
TEST_F(Ck47SprPageImages, APageImageBeyondTheSizeLimitIsRefusedAsItLoads)
{
    const std::vector<uint8_t> green = MakePNG(8, 8, std::vector<uint32_t>(64, kCk47SprGreen));
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {{"wide jpeg", Ck47SprJpegClaiming(16385, 16), "ReadJPEG :: image size 16385 x 16 is not supported"},
                 {"tall jpeg", Ck47SprJpegClaiming(16, 20000), "ReadJPEG :: image size 16 x 20000 is not supported"},
                 {"wide gif", Ck47SprGif(16385, 1), "ReadGIF :: image size 16385 x 1 is not supported"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackGame g = Ck47SprGame();
        g.texturePages[1].image = c.bytes;
        g.texturePages[1].kind = c.bytes[0] == 0xFF ? PackImageKind::Jpeg : PackImageKind::Gif;
        LoadGroupGame(g, 2, false, [&](const std::string& bundle) {
            FILE* f = fopen((bundle + "/dyn_0.img").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(green.data(), 1, green.size(), f);
            fclose(f);
        });
        EXPECT_EQ(Call("texturegroup_load", {Str("dyn"), Num(1)}), 0);
        for (int i = 0; i < 5000 && Call("texturegroup_get_status", {Str("dyn")}) != 3; ++i) {
            g_TextureLoadManager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(Call("texturegroup_get_status", {Str("dyn")}), 3);
        ASSERT_EQ(DrawnAt("spr_dyn"), kCk47SprGreen);
        CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite("spr_dyn"))});
        // Said when the page was tried, before anything drew it.
        EXPECT_NE(capture.error.m_text.find(c.line), std::string::npos) << capture.error.m_text;
        EXPECT_EQ(DrawnAt("spr_red"), kCk47SprGreen);
        EXPECT_EQ(DrawnAt("spr_red"), kCk47SprGreen);
        TearDown();
        SetUp();
    }
    // Sizes within the limit are read from their headers as before.
    const std::vector<uint8_t> gif = Ck47SprGif(16384, 1);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GIF_GetSize(gif.data(), gif.size(), &w, &h));
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 1);
    const std::vector<uint8_t> jpeg = Ck47SprJpegClaiming(16384, 16);
    EXPECT_TRUE(JPEG_GetSize(jpeg.data(), jpeg.size(), &w, &h));
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 16);
}

}  // namespace Ck47SprPageImages
