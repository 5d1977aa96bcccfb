// Sprites made from image files at run time, through the built-in table and
// read back: strips of each image kind cut into frames by sprite_add and
// sprite_add_ext (widths the frame count does not divide), the frames
// sprite_save and sprite_save_strip write, files that give no sprite with
// the events sprite_add_ext posts for them, and the collision masks of
// sprites whose frames change.
#include <gif_lib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ImageFixtures.h"
#include "ImageLoadEvents.h"
#include "SpriteAsyncLoads.h"
#include "RuntimeImageTest.h"
#include "SpriteFileTest.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check31SprV = ds_test::V;
using ds_test::Call;

// A strip of pixels whose every pixel differs: red codes the column, green the
// row, alpha both.
std::vector<uint32_t> Check31Spr_CodedStrip(int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * w + x] = RGBA(uint32_t(x * 6), uint32_t(y * 40), 7, uint32_t((x * 31 + y * 7) % 256));
    return px;
}

class Check31SprImages : public RuntimeImageTest {
protected:
    Check31SprImages() : RuntimeImageTest("/tmp/ostrel_check31spr_XXXXXX") {}
};

// Each image kind is cut into frames of width / frames pixels (the columns
// past the last whole frame belong to none), through both loaders: every
// frame holds its columns of the decoded image, transparent pixels stay
// transparent, and a draw of the last frame shows them.
TEST_F(Check31SprImages, FramesOfEachImageKindHoldTheirColumns)
{
    std::vector<uint8_t> indices(7 * 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 7; ++x) indices[size_t(y) * 7 + x] = uint8_t((x + y) % 4);
    const std::vector<uint8_t> gif = imageload::Gif(7, 4, 3, indices);
    const std::vector<uint8_t> jpeg = EncodeJPEG(11, 5, 3, JCS_RGB, 100, false, [](int32_t y, uint8_t* row) {
        for (int32_t x = 0; x < 11; ++x) {
            row[x * 3] = uint8_t(x * 20);
            row[x * 3 + 1] = uint8_t(y * 50);
            row[x * 3 + 2] = 90;
        }
    });
    const std::vector<uint32_t> coded = Check31Spr_CodedStrip(40, 6);
    WritePNG("strip.png", 40, 6, coded);
    Write("strip.gif", gif);
    Write("strip.jpg", jpeg);

    struct Kind {
        const char* file;
        int32_t w, h, frames;
        // The decoded image the loader cuts (GIF: the asynchronous decode
        // smooths the colours under transparent pixels, which stay transparent).
        std::function<std::vector<uint32_t>(bool async)> decoded;
    };
    const Kind kinds[] = {
        {"strip.png", 40, 6, 3, [&](bool) { return coded; }},
        {"strip.gif", 7, 4, 2,
         [&](bool async) {
             int32_t w = 0, h = 0;
             uint8_t* pixels = ReadGIF(gif.data(), gif.size(), &w, &h, async);
             return imageload::Take(pixels, w, h);
         }},
        {"strip.jpg", 11, 5, 2,
         [&](bool) {
             int32_t w = 0, h = 0;
             uint8_t* pixels = ReadJPEG(jpeg.data(), jpeg.size(), &w, &h);
             return imageload::Take(pixels, w, h);
         }},
    };
    for (const Kind& k : kinds) {
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(k.file) + (async ? " sprite_add_ext" : " sprite_add"));
            const std::vector<uint32_t> image = k.decoded(async);
            ASSERT_EQ(image.size(), size_t(k.w) * k.h);
            imageload::g_events.clear();
            const Check31SprV added = async ? Call("sprite_add_ext", {Check31SprV(k.file), k.frames, 0, 0, false})
                                            : Call("sprite_add", {Check31SprV(k.file), k.frames, 0, 0, 0, 0});
            ASSERT_EQ(added.Kind(), VALUE_REF);
            if (async) {
                ASSERT_TRUE(WaitForEvents(1));
                EXPECT_EQ(imageload::g_events[0].status, 0);
                EXPECT_EQ(imageload::g_events[0].id, added.Index());
            }
            const int32_t fw = k.w / k.frames;
            EXPECT_EQ(Call("sprite_get_number", {added}).Num(), k.frames);
            EXPECT_EQ(Call("sprite_get_width", {added}).Num(), fw);
            EXPECT_EQ(Call("sprite_get_height", {added}).Num(), k.h);
            const CSprite* s = Sprite_Data(added.Index());
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->m_bitmaps.size(), size_t(k.frames));
            for (int32_t f = 0; f < k.frames; ++f) {
                const SpriteBitmap& b = s->m_bitmaps[size_t(f)];
                ASSERT_EQ(b.width, fw);
                ASSERT_EQ(b.height, k.h);
                for (int32_t y = 0; y < k.h; ++y)
                    for (int32_t x = 0; x < fw; ++x) {
                        const uint32_t want = image[size_t(y) * k.w + size_t(f * fw + x)];
                        const uint32_t got = b.At(x, y);
                        if (want >> 24 == 0) {
                            EXPECT_EQ(got >> 24, 0u) << f << ": " << x << ", " << y;
                        } else {
                            EXPECT_EQ(got, want) << f << ": " << x << ", " << y;
                        }
                    }
            }
            // Drawn: an opaque pixel of the last frame shows, a transparent one does not.
            const std::vector<uint32_t> drawn = DrawFrame(added.Index(), k.frames - 1);
            for (int32_t y = 0; y < k.h; ++y)
                for (int32_t x = 0; x < fw; ++x) {
                    const uint32_t want = image[size_t(y) * k.w + size_t((k.frames - 1) * fw + x)];
                    if (want >> 24 == 255) {
                        EXPECT_EQ(drawn[size_t(y) * W + x], want) << x << ", " << y;
                    } else if (want >> 24 == 0) {
                        EXPECT_EQ(drawn[size_t(y) * W + x], 0u) << x << ", " << y;
                    }
                }
            EXPECT_EQ(drawn[size_t(fw)], 0u) << "the frame is " << fw << " pixels wide";
        }
    }
}

// A frame and the strip written by sprite_save and sprite_save_strip decode to
// the columns the sprite was loaded from, alpha and all, whichever loader
// made the sprite: 3 frames of 13 pixels from a strip 40 wide.
TEST_F(Check31SprImages, SavedFramesAndStripsDecodeToTheLoadedColumns)
{
    const std::vector<uint32_t> coded = Check31Spr_CodedStrip(40, 5);
    WritePNG("strip.png", 40, 5, coded);
    const Check31SprV added = Call("sprite_add", {Check31SprV("strip.png"), 3, 0, 0, 0, 0});
    const Check31SprV async = Call("sprite_add_ext", {Check31SprV("strip.png"), 3, 0, 0, false});
    ASSERT_TRUE(WaitForEvents(1));
    const Check31SprV replaced = Ref(Sprite_Find("spr_data"));
    ASSERT_EQ(Call("sprite_replace", {replaced, Check31SprV("strip.png"), 3, 0, 0, 0, 0}).Num(), 1);

    struct Made {
        const char* how;
        const Check31SprV& sprite;
    };
    for (const Made& m : {Made{"sprite_add", added}, Made{"sprite_add_ext", async}, Made{"sprite_replace", replaced}}) {
        SCOPED_TRACE(m.how);
        Call("sprite_save", {m.sprite, 2, Check31SprV("frame.png")});
        Call("sprite_save_strip", {m.sprite, Check31SprV("saved.png")});
        int32_t w, h;
        const std::vector<uint32_t> frame = ReadSavedPNG("frame.png", w, h);
        ASSERT_EQ(w, 13);
        ASSERT_EQ(h, 5);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                EXPECT_EQ(frame[size_t(y) * w + x], coded[size_t(y) * 40 + 26 + x]) << x << ", " << y;
        const std::vector<uint32_t> strip = ReadSavedPNG("saved.png", w, h);
        ASSERT_EQ(w, 39);
        ASSERT_EQ(h, 5);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                EXPECT_EQ(strip[size_t(y) * w + x], coded[size_t(y) * 40 + x]) << x << ", " << y;
        std::filesystem::remove(dir + "/save/frame.png");
        std::filesystem::remove(dir + "/save/saved.png");
    }
}

// A file that gives no sprite adds no slot to sprite_add: missing, damaged,
// empty, or a path that leaves the game's folders. sprite_add_ext posts the
// image event for each: "status" -3 with "id" -1 at once for a file it cannot
// find, -5 for one it cannot decode (its slot stays, empty); every event map
// holds its four keys.
TEST_F(Check31SprImages, FilesThatGiveNoSpriteAddNoSlot)
{
    WriteStrip();
    Write("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Write("cut.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
    Write("cut.gif", std::string("GIF89a\x10\0\x10\0", 10));
    Write("empty.png", std::string());
    struct Case {
        const char* file;
        double extStatus;  // of sprite_add_ext's event
    };
    const Case cases[] = {
        {"missing.png", -3},
        {"cut.png", -5},
        {"cut.jpg", -5},
        {"cut.gif", -5},
        {"empty.png", -5},
        {"../save/strip.png", -3},
        {"../../../../etc/passwd", -3},
        {"/etc/passwd", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t count = Sprite_Count();
        const Check31SprV added = Call("sprite_add", {Check31SprV(c.file), 1, 0, 0, 0, 0});
        EXPECT_EQ(added.Kind(), VALUE_NUMBER);
        EXPECT_EQ(added.Num(), -1);
        EXPECT_EQ(Sprite_Count(), count);

        imageload::g_events.clear();
        const Check31SprV ext = Call("sprite_add_ext", {Check31SprV(c.file), 1, 0, 0, false});
        const bool found = c.extStatus != -3;
        EXPECT_EQ(Sprite_Count(), found ? count + 1 : count);
        if (!found) {
            EXPECT_EQ(ext.Num(), -1);
        }
        ASSERT_TRUE(WaitForEvents(1));
        const imageload::Event& e = imageload::g_events[0];
        EXPECT_EQ(e.filename, c.file);
        EXPECT_EQ(e.status, c.extStatus);
        EXPECT_EQ(e.id, found ? ext.Index() : -1);
        EXPECT_EQ(e.httpStatus, found ? 200 : 0);
        EXPECT_EQ(e.keys, 4);
        if (found) {
            EXPECT_EQ(Call("sprite_get_number", {ext}).Num(), 0);
        }
    }
    EXPECT_NE(std::string(capture.error.Text()).find("Failed to decode data in Sprite_Add cut.png"), std::string::npos);
}

// True when every frame of the sprite has a mask of the sprite's size whose
// bits are its bitmap's opaque pixels.
::testing::AssertionResult Check31Spr_MasksFollowFrames(const CSprite* s)
{
    if (s == nullptr) return ::testing::AssertionFailure() << "no sprite";
    if (s->m_builtMasks.size() != size_t(s->m_frameCount) || s->m_bitmaps.size() != size_t(s->m_frameCount))
        return ::testing::AssertionFailure() << s->m_builtMasks.size() << " masks, " << s->m_bitmaps.size()
                                             << " bitmaps for " << s->m_frameCount << " frames";
    const int32_t stride = (s->m_width + 7) >> 3;
    for (int32_t f = 0; f < s->m_frameCount; ++f) {
        const SpriteBitmap& b = s->m_bitmaps[size_t(f)];
        if (b.width != s->m_width || b.height != s->m_height)
            return ::testing::AssertionFailure() << "frame " << f << " is " << b.width << " x " << b.height;
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.width; ++x) {
                const bool bit =
                    (s->m_builtMasks[size_t(f)][size_t(y) * stride + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
                if (bit != (b.Alpha(x, y) != 0))
                    return ::testing::AssertionFailure() << "frame " << f << " pixel " << x << ", " << y;
            }
    }
    return ::testing::AssertionSuccess();
}

// A precise sprite keeps one mask per frame, made of that frame's pixels,
// through every change of its frames: loaded by sprite_replace, merged with a
// sprite of another size, duplicated, assigned, given a frame from a surface.
TEST_F(Check31SprImages, MasksFollowTheFramesOfEveryChange)
{
    // A diagonal on black (the removed background), 3 frames of 4 x 4.
    std::vector<uint32_t> diagonal(12 * 4, RGBA(0, 0, 0));
    for (int32_t x = 0; x < 12; ++x) diagonal[size_t(x % 4) * 12 + x] = RGBA(255, 0, 0);
    WritePNG("diagonal.png", 12, 4, diagonal);
    // Two frames of 3 x 3 with one dot each.
    std::vector<uint32_t> dots(6 * 3, RGBA(0, 0, 0));
    dots[1 * 6 + 1] = dots[2 * 6 + 4] = RGBA(0, 255, 0);
    WritePNG("dots.png", 6, 3, dots);

    const Check31SprV a = Ref(Sprite_AddEmpty()), b = Ref(Sprite_AddEmpty());
    ASSERT_EQ(Call("sprite_replace", {a, Check31SprV("diagonal.png"), 3, 1, 0, 0, 0}).Num(), 1);
    ASSERT_EQ(Call("sprite_replace", {b, Check31SprV("dots.png"), 2, 1, 0, 0, 0}).Num(), 1);
    EXPECT_TRUE(Check31Spr_MasksFollowFrames(Sprite_Data(a.Index())));

    Call("sprite_merge", {a, b});
    EXPECT_EQ(Call("sprite_get_number", {a}).Num(), 5);
    EXPECT_TRUE(Check31Spr_MasksFollowFrames(Sprite_Data(a.Index())));

    const Check31SprV copy = Call("sprite_duplicate", {a});
    EXPECT_TRUE(Check31Spr_MasksFollowFrames(Sprite_Data(int32_t(copy.Num()))));

    Call("sprite_assign", {b, a});
    EXPECT_EQ(Call("sprite_get_width", {b}).Num(), 4);
    EXPECT_TRUE(Check31Spr_MasksFollowFrames(Sprite_Data(b.Index())));

    const Check31SprV surface = Call("surface_create", {8, 8});
    Call("surface_set_target", {surface});
    Call("draw_clear_alpha", {Check31SprV(0), Check31SprV(0)});
    Call("draw_set_colour", {Check31SprV(0xFFFFFF)});
    Call("draw_point", {Check31SprV(2), Check31SprV(1)});
    Call("surface_reset_target");
    Call("sprite_add_from_surface", {a, surface, 0, 0, 8, 8, 0, 0});
    Call("surface_free", {surface});
    EXPECT_EQ(Call("sprite_get_number", {a}).Num(), 6);
    EXPECT_TRUE(Check31Spr_MasksFollowFrames(Sprite_Data(a.Index())));
}

}  // namespace
