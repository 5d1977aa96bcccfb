// Images given to sprite_add read back from the sprite's frames: background
// removal and edge smoothing over a decoded PNG, files cut at every length and
// a header that declares a size no data holds.
#include <gif_lib.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ImageFixtures.h"
#include "SpriteFileTest.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check32ImgV = ds_test::V;
using ds_test::Call;

int Check32Img_GifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A GIF of a sw x sh screen whose one image is w x h at (left, top), coloured
// from four colours (red, green, blue, white) by the indices given.
std::vector<uint8_t> Check32Img_Gif(int32_t sw, int32_t sh, int32_t left, int32_t top, int32_t w, int32_t h,
                                    const std::vector<uint8_t>& indices)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Check32Img_GifWrite, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, palette);
    EGifPutScreenDesc(gif, sw, sh, 8, 0, map);
    EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
    for (int32_t y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(&indices[size_t(y) * w]), w);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

class Check32ImgSpriteAdd : public SpriteFileTest {
protected:
    Check32ImgSpriteAdd() : SpriteFileTest("/tmp/ostrel_check32img_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 1)})
    {
    }

    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void WritePNG(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& px)
    {
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/" + name).c_str(), reinterpret_cast<const uint8_t*>(px.data()), w, h));
    }
    // sprite_add (file, 1 frame, remove background, smooth, origin 0, 0).
    int32_t Add(const std::string& name, bool removeBackground, bool smooth)
    {
        const Check32ImgV added =
            Call("sprite_add", {Check32ImgV(name.c_str()), 1, removeBackground ? 1 : 0, smooth ? 1 : 0, 0, 0});
        return added.Kind() == VALUE_NUMBER ? int32_t(added.Num()) : added.Index();
    }
};

}  // namespace

// The key is the bottom-left pixel: a 2 x 2 image whose bottom-left and
// top-right pixels share a colour loses both; the other two stay opaque, or
// end at 191 when smoothed (each touches two transparent pixels). Without
// removal the file's own alpha is kept, smoothing or not.
TEST_F(Check32ImgSpriteAdd, BackgroundRemovalAndSmoothingOverADecodedPng)
{
    const uint32_t key = RGBA(9, 8, 7, 255);
    WritePNG("square.png", 2, 2, {RGBA(200, 0, 0, 100), key, key, RGBA(0, 200, 0, 255)});
    struct Case {
        bool remove, smooth;
        uint32_t alpha[4];
    };
    const Case cases[] = {
        {false, false, {100, 255, 255, 255}},
        {false, true, {100, 255, 255, 255}},
        {true, false, {255, 0, 0, 255}},
        {true, true, {191, 0, 0, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remove ? "removed" : "kept") + (c.smooth ? ", smoothed" : ""));
        const int32_t index = Add("square.png", c.remove, c.smooth);
        ASSERT_GE(index, 0) << capture.error.Text();
        const CSprite* s = Sprite_Data(index);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->m_bitmaps.size(), 1u);
        const SpriteBitmap& b = s->m_bitmaps[0];
        ASSERT_EQ(b.width, 2);
        ASSERT_EQ(b.height, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Alpha(i % 2, i / 2), c.alpha[i]) << "pixel " << i;
        // Colours are the file's; removed pixels take a visible neighbour's.
        EXPECT_EQ(b.At(0, 0) & 0xFFFFFF, RGBA(200, 0, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(b.At(1, 1) & 0xFFFFFF, RGBA(0, 200, 0, 0) & 0xFFFFFF);
    }
}

// Every cut of a PNG, a GIF and a JPEG: sprite_add either refuses it (-1, no
// slot left behind, a line on the error console) or gives the image's whole
// size; a header declaring far more pixels than the file holds is refused
// before its memory is taken.
TEST_F(Check32ImgSpriteAdd, CutAndOversizeImagesGiveNoSprite)
{
    std::vector<uint32_t> px(5 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = RGBA(uint32_t(i * 17), uint32_t(i * 5), 3, uint32_t(255 - i));
    const uint8_t grey[5 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } kinds[] = {
        {"cut.png", MakePNG(5, 3, px)},
        {"cut.gif", Check32Img_Gif(5, 3, 0, 0, 5, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2})},
        {"cut.jpg", MakeJPEG(5, 3, 1, grey)},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_GT(k.bytes.size(), 16u);
        for (size_t n = 0; n <= k.bytes.size(); ++n) {
            Write(k.name, k.bytes.data(), n);
            const int32_t count = Sprite_Count();
            capture.error.m_text.clear();
            const int32_t index = Add(k.name, n % 2 == 0, n % 3 == 0);
            if (index < 0) {
                EXPECT_EQ(Sprite_Count(), count) << n << " bytes";
                EXPECT_FALSE(capture.error.m_text.empty()) << n << " bytes";
                continue;
            }
            const CSprite* s = Sprite_Data(index);
            ASSERT_NE(s, nullptr) << n << " bytes";
            EXPECT_EQ(s->m_width, 5) << n << " bytes";
            EXPECT_EQ(s->m_height, 3) << n << " bytes";
            EXPECT_TRUE(Call("sprite_delete", {Check32ImgV::Ref(REFTYPE_SPRITE, index)}).Num() != 0);
        }
        // The whole file loads.
        Write(k.name, k.bytes.data(), k.bytes.size());
        EXPECT_GE(Add(k.name, false, false), 0) << capture.error.Text();
    }
    // A PNG header claiming 100000 x 100000 pixels over one pixel of data.
    std::vector<uint8_t> huge = MakePNG(1, 1, {RGBA(1, 2, 3, 255)});
    ASSERT_GT(huge.size(), 33u);
    for (size_t at : {size_t(16), size_t(20)}) {
        const uint32_t side = 100000;
        for (int i = 0; i < 4; ++i) huge[at + size_t(i)] = uint8_t(side >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    Write("huge.png", huge.data(), huge.size());
    const int32_t count = Sprite_Count();
    capture.error.m_text.clear();
    EXPECT_EQ(Add("huge.png", false, false), -1);
    EXPECT_EQ(Sprite_Count(), count);
    EXPECT_NE(capture.error.m_text.find("ReadPNG :: image size 100000 x 100000 is not supported"), std::string::npos)
        << capture.error.m_text;
}

// sprite_replace with a file that does not decode answers 0 and keeps the
// frames the sprite had; a good file then replaces them.
TEST_F(Check32ImgSpriteAdd, AReplaceThatCannotDecodeKeepsTheFrames)
{
    WritePNG("first.png", 6, 2, std::vector<uint32_t>(12, RGBA(40, 50, 60, 255)));
    WritePNG("second.png", 4, 3, std::vector<uint32_t>(12, RGBA(1, 2, 3, 255)));
    const std::vector<uint8_t> whole = MakePNG(4, 3, std::vector<uint32_t>(12, RGBA(7, 7, 7, 255)));
    Write("cut.png", whole.data(), whole.size() / 2);
    const int32_t index = Add("first.png", false, false);
    ASSERT_GE(index, 0);
    const Check32ImgV ref = Check32ImgV::Ref(REFTYPE_SPRITE, index);
    EXPECT_EQ(Call("sprite_replace", {ref, Check32ImgV("cut.png"), 2, 0, 0, 0, 0}).Num(), 0);
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 6);
    EXPECT_EQ(s->m_height, 2);
    EXPECT_EQ(Call("sprite_get_number", {ref}).Num(), 1);
    ASSERT_EQ(s->m_bitmaps.size(), 1u);
    EXPECT_EQ(s->m_bitmaps[0].At(5, 1), RGBA(40, 50, 60, 255));
    EXPECT_EQ(Call("sprite_replace", {ref, Check32ImgV("second.png"), 2, 0, 0, 0, 0}).Num(), 1);
    s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 2);
    EXPECT_EQ(s->m_height, 3);
    EXPECT_EQ(Call("sprite_get_number", {ref}).Num(), 2);
}
