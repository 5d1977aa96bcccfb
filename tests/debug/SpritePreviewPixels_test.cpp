// A debug view's sprite preview as the player sees it: the frame's pixels
// read back from the screen, for a frame on a texture page of the game's data
// and for a frame with a texture of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Builtins.h"
#include "OverlayGame.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

constexpr int32_t kPage = 64, kFrame = 16, kFrameX = 32, kFrameY = 16;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The colours a preview shows, counted over the screen.
struct PreviewPixels {
    int red = 0, green = 0, blue = 0;
    int redRight = -1, greenLeft = 1 << 30;  // the red column furthest right, the green one furthest left
};

struct Check24Dbg_SpritePreview : OverlayGameTest {
    // Sprite 0: one 16 x 16 frame at (32, 16) of a 64 x 64 page, its left
    // half red and its right half green; the rest of the page is blue.
    void AdjustGame(PackGame& g) override
    {
        PackTPageEntry e;
        e.sourceX = kFrameX;
        e.sourceY = kFrameY;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = kFrame;
        g.texturePageEntries.push_back(e);
        std::vector<uint8_t> pixels(size_t(kPage) * kPage * 4);
        for (int y = 0; y < kPage; ++y)
            for (int x = 0; x < kPage; ++x) {
                const bool inFrame = x >= kFrameX && x < kFrameX + kFrame && y >= kFrameY && y < kFrameY + kFrame;
                const uint32_t c = 0xFF000000u | (!inFrame ? kBlue : x < kFrameX + kFrame / 2 ? kRed : kGreen);
                memcpy(&pixels[(size_t(y) * kPage + x) * 4], &c, 4);
            }
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(kPage, kPage, 0, pixels);
        g.texturePages.push_back(page);
        PackSprite s;
        s.name = "spr_ship";
        s.width = s.height = kFrame;
        s.bboxRight = s.bboxBottom = kFrame - 1;
        s.frames.push_back(0);
        g.sprites = {s};
    }
    static PreviewPixels Read()
    {
        PreviewPixels out;
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(0, 0, kRoomW, kRoomH, &format);
        EXPECT_NE(p, nullptr);
        if (!p) return out;
        for (int y = 0; y < kRoomH; ++y)
            for (int x = 0; x < kRoomW; ++x) {
                const uint8_t* q = p + 4 * (size_t(y) * kRoomW + x);
                const uint32_t c = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
                if (c == kRed) {
                    ++out.red;
                    out.redRight = std::max(out.redRight, x);
                } else if (c == kGreen) {
                    ++out.green;
                    out.greenLeft = std::min(out.greenLeft, x);
                } else if (c == kBlue) {
                    ++out.blue;
                }
            }
        MEM_FREE(p);
        return out;
    }
};

// The preview's texture coordinates were the frame's pixel positions times
// the texture's used fraction (1), not its texel size: a frame on a page
// showed a stretch of the page's edge, one of its own texture one column of
// its pixels. Each now shows its frame, red left of green, nothing else of
// the page.
TEST_F(Check24Dbg_SpritePreview, PreviewShowsTheFramesOwnPixels)
{
    SpriteBitmap own(kFrame, kFrame, 0xFF000000u | kRed);
    for (int y = 0; y < kFrame; ++y)
        for (int x = kFrame / 2; x < kFrame; ++x) own.At(x, y) = 0xFF000000u | kGreen;
    std::vector<SpriteBitmap> frames;
    frames.push_back(own);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t ownIndex = Sprite_Add(sprite);
    ASSERT_NE(Sprite_Data(0), nullptr);

    for (const int32_t index : {0, ownIndex}) {
        Discard(CallBuiltin("variable_global_set", {Str("spr"), Num(index)}));
        Discard(CallBuiltin("variable_global_set", {Str("frm"), Num(0)}));
        RValue view = CallBuiltin("dbg_view", {Str("Sprite"), testval::Bool(true), Num(0), Num(20), Num(320), Num(200)});
        Discard(CallBuiltin("dbg_sprite", {CallBuiltin("ref_create", {GlobalScope(), Str("spr")}),
                                           CallBuiltin("ref_create", {GlobalScope(), Str("frm")})}));
        ShowOverlay(true);
        Step(3);
        const PreviewPixels seen = Read();
        const int half = kFrame * kFrame / 2;
        EXPECT_EQ(seen.red, half) << "sprite " << index;
        EXPECT_EQ(seen.green, half) << "sprite " << index;
        EXPECT_EQ(seen.blue, 0) << "sprite " << index;
        EXPECT_EQ(seen.redRight + 1, seen.greenLeft) << "sprite " << index;
        Discard(CallBuiltin("dbg_view_delete", {view}));
        ShowOverlay(false);
        Step(1);
    }
}

}  // namespace
