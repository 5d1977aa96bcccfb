// Boxes and masks of sprites: the instance box for scales, whole-pixel mode
// and nine-slice; masks built for each shape with the automatic box's
// tolerance; joined masks; run-length masks; box and alpha settings.
#include "SpriteTest.h"
#include "core/Error.h"
#include "data/Header.h"

using namespace spritetest;

namespace {

// A run-time sprite of w x h frames whose pixels `alpha` gives.
template <typename F>
CSprite* MakeSprite(int32_t w, int32_t h, int32_t frames, F alpha, int32_t xo = 0, int32_t yo = 0)
{
    // The frames are white and differ only in alpha, the top byte of a pixel. The sprite is
    // returned outside the sprite table; the tests hand it to Sprite_Add.
    std::vector<SpriteBitmap> bitmaps;
    for (int32_t f = 0; f < frames; ++f) {
        SpriteBitmap b(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) b.At(x, y) = static_cast<uint32_t>(alpha(f, x, y)) << 24 | 0xFFFFFFu;
        bitmaps.push_back(std::move(b));
    }
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), xo, yo);
    return s;
}

struct SpriteBoxes : testing::Test {
    void TearDown() override
    {
        // The option is global and the box test changes it, so it is put back for the tests that
        // follow.
        g_GameOptions.inclusiveBoundingBoxes = false;
        Sprite_Init();
    }
};

TEST_F(SpriteBoxes, ComputeBBoxScalesMirrorsAndWholePixels)
{
    CSprite s;
    s.m_width = s.m_height = 10;
    // The stored right and bottom edges are inclusive: 9 stands for an outer edge of 10, which
    // with origin 5 gives a box from -5 to 5.
    s.m_bboxRight = s.m_bboxBottom = 9;
    s.m_xOrigin = s.m_yOrigin = 5;
    struct Case {
        float sx, sy;
        bool whole;
        SpriteRect expected;
    };
    // At scale -2 the edges -5 and 5 become 10 and -10 and are swapped, so left stays below right.
    // Whole-pixel mode then takes one off right and bottom: 10 becomes 9 and 5 becomes 4. In the
    // last row, 0.5 gives -2.5 to 2.5 across, less one is 1.5; 2 gives -10 to 10 down, less one is
    // 9.
    const Case cases[] = {
        {1, 1, false, {-5, -5, 5, 5}},    {-2, 1, false, {-10, -5, 10, 5}},       {-2, 1, true, {-10, -5, 9, 4}},
        {1, -3, false, {-5, -15, 5, 15}}, {0.5f, 2, true, {-2.5f, -10, 1.5f, 9}},
    };
    for (const Case& c : cases) {
        g_GameOptions.inclusiveBoundingBoxes = c.whole;
        const SpriteRect r = s.ComputeBBox(c.sx, c.sy);
        EXPECT_EQ(r.left, c.expected.left) << c.sx << " " << c.sy << " " << c.whole;
        EXPECT_EQ(r.top, c.expected.top) << c.sx << " " << c.sy << " " << c.whole;
        EXPECT_EQ(r.right, c.expected.right) << c.sx << " " << c.sy << " " << c.whole;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.sx << " " << c.sy << " " << c.whole;
    }
}

TEST_F(SpriteBoxes, NineSliceBoxStretchesTheCentreOnly)
{
    CSprite s;
    s.m_width = s.m_height = 10;
    // Inside the left border of 2, so this edge does not move when the sprite is drawn wider.
    s.m_bboxLeft = 1;
    s.m_bboxRight = 7;  // exclusive edge 8: inside the right border
    s.m_bboxBottom = 9;
    auto nine = std::make_unique<CNineSliceData>();
    nine->left = 2;
    nine->right = 3;
    nine->top = nine->bottom = 2;
    nine->enabled = true;
    s.SetNineSlice(std::move(nine));
    const SpriteRect once = s.ComputeBBox(1, 1);
    EXPECT_EQ(once.left, 1);
    EXPECT_EQ(once.right, 8);
    // Twice the width: the left border stays, the right border moves by the added 10.
    const SpriteRect twice = s.ComputeBBox(2, 1);
    EXPECT_EQ(twice.left, 1);
    EXPECT_EQ(twice.right, 18);
    EXPECT_EQ(twice.bottom, 10);
    // A border wider than the drawn size takes the whole width.
    const SpriteRect tiny = s.ComputeBBox(0.1f, 1);
    EXPECT_FLOAT_EQ(tiny.right, 1.0f);
}

TEST_F(SpriteBoxes, CollisionMaskShapesAndTolerance)
{
    // Faint pixels (alpha 100) at (2, 3) and (7, 8).
    CSprite* s = MakeSprite(
        10, 10, 1, [](int32_t, int32_t x, int32_t y) { return (x == 2 && y == 3) || (x == 7 && y == 8) ? 100 : 0; });
    Sprite_Add(s);
    // With no tolerance set yet, the faint pixels count as visible and bound the box.
    EXPECT_EQ(s->m_bboxLeft, 2);
    EXPECT_EQ(s->m_bboxBottom, 8);

    // The tolerance sits in the top byte, like a pixel's alpha. Alpha 100 is below 128, so no
    // pixel counts and the automatic box falls to zeros.
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, {}, MASK_SHAPE_PRECISE, 128u << 24);
    EXPECT_EQ(s->m_bboxLeft, 0);
    EXPECT_EQ(s->m_bboxRight, 0);
    EXPECT_EQ(s->m_bboxBottom, 0);
    EXPECT_TRUE(s->TestMaskBit(2, 3, s->GetMaskData(0)));  // the tolerance only bounds the box
    EXPECT_FALSE(s->TestMaskBit(3, 3, s->GetMaskData(0)));

    // Now 100 is above 50, so both pixels count and the box runs from (2, 3) to (7, 8).
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, {}, MASK_SHAPE_PRECISE, 50u << 24);
    EXPECT_EQ(s->m_bboxLeft, 2);
    EXPECT_EQ(s->m_bboxTop, 3);
    EXPECT_EQ(s->m_bboxRight, 7);
    EXPECT_EQ(s->m_bboxBottom, 8);
    // The owned page entry is cropped to the visible pixels.
    const TPageEntry* e = s->GetPageEntry(0);
    EXPECT_EQ(e->targetX, 2);
    // Columns 2 to 7 inclusive make 6, and so do rows 3 to 8.
    EXPECT_EQ(e->targetWidth, 6);
    EXPECT_EQ(e->targetHeight, 6);

    struct Case {
        int32_t shape;
        bool centre, corner, hasMask;
    };
    // A rectangle needs no mask: the pointer is null, and a null mask tests as set everywhere. The
    // unknown shape 7 still gets a mask, but with both tested pixels clear.
    const Case cases[] = {{MASK_SHAPE_ELLIPSE, true, false, true},
                          {MASK_SHAPE_DIAMOND, true, false, true},
                          {MASK_SHAPE_RECTANGLE, true, true, false},
                          {7, false, false, true}};
    for (const Case& c : cases) {
        // The manual box reaches from -3 to 20 and is cut to the frame, 0 to 9.
        s->SetCollisionMask(true, BBOX_MODE_MANUAL, SpriteRect{-3, 0, 20, 9}, c.shape, 0);
        EXPECT_EQ(s->m_bboxLeft, 0) << c.shape;
        EXPECT_EQ(s->m_bboxRight, 9) << c.shape;
        const uint8_t* m = s->GetMaskData(0);
        EXPECT_EQ(m != nullptr, c.hasMask) << c.shape;
        EXPECT_EQ(s->TestMaskBit(4, 4, m), c.centre) << c.shape;
        EXPECT_EQ(s->TestMaskBit(0, 0, m), c.corner) << c.shape;
    }
}

TEST_F(SpriteBoxes, JoinedMasksCarryFrameZero)
{
    // Frame 0 shows only (0, 0), frame 1 only (1, 1).
    CSprite* s = MakeSprite(4, 4, 2, [](int32_t f, int32_t x, int32_t y) { return x == f && y == f ? 255 : 0; });
    Sprite_Add(s);
    // Separate masks hold only their own frame's pixels. Joined, frame 1 also takes over the pixel
    // of frame 0, while frame 0 does not get that of frame 1.
    for (bool separate : {true, false}) {
        s->SetCollisionMask(separate, BBOX_MODE_FULL, {}, MASK_SHAPE_PRECISE, 0);
        EXPECT_TRUE(s->TestMaskBit(0, 0, s->GetMaskData(0)));
        EXPECT_FALSE(s->TestMaskBit(1, 1, s->GetMaskData(0)));
        EXPECT_TRUE(s->TestMaskBit(1, 1, s->GetMaskData(1)));
        EXPECT_EQ(s->TestMaskBit(0, 0, s->GetMaskData(1)), !separate);
    }
}

TEST_F(SpriteBoxes, RunLengthMasks)
{
    CSprite s;
    s.m_width = 3;
    s.m_height = 2;
    // Row 0: clear, set, set; row 1: set, clear, clear.
    const uint8_t blob[] = {0x00, 0x82, 0x01};
    const uint8_t* blobs[] = {blob};
    const uint32_t lengths[] = {sizeof blob};
    s.BuildVectorMasks(blobs, lengths, 1);
    const uint8_t* m = s.GetMaskData(0);
    ASSERT_NE(m, nullptr);
    // Rows are unpacked with the leftmost pixel in the highest bit: clear, set, set is 0110 0000.
    // Row 1 starts a new byte, 1000 0000.
    EXPECT_EQ(m[0], 0x60);
    EXPECT_EQ(m[1], 0x80);
}

TEST_F(SpriteBoxes, DataFileSpritesKeepTheirBoxAndMasks)
{
    // Borrows the loader fixture inside this test. TestBody is pure virtual in the test base class
    // and needs a body before an object can be made; SetUp and TearDown are called by hand, since
    // the framework runs them only for the running test.
    struct Loader : SpriteLoaderTest {
        void TestBody() override {}
    } loader;
    loader.SetUp();
    PackSprite p = Sprite("spr", 8, 8, 1);
    p.bboxLeft = 2;
    p.masks.push_back(Mask(8, 8, [](int32_t x, int32_t) { return x == 3; }));
    ASSERT_TRUE(loader.Load(Game({p})));
    CSprite* s = Sprite_Data(0);
    // Asks for a full box and an ellipse, and neither may take effect: the left edge stays 2
    // instead of 0, column 3 stays set, and (4, 4), which an ellipse would cover, stays clear.
    s->SetCollisionMask(true, BBOX_MODE_FULL, {}, MASK_SHAPE_ELLIPSE, 0);
    EXPECT_EQ(s->m_bboxLeft, 2);
    EXPECT_TRUE(s->TestMaskBit(3, 0, s->GetMaskData(0)));
    EXPECT_FALSE(s->TestMaskBit(4, 4, s->GetMaskData(0)));
    loader.TearDown();
}

TEST_F(SpriteBoxes, BoxModeAndManualBox)
{
    CSprite* s = MakeSprite(8, 8, 1, [](int32_t, int32_t x, int32_t y) { return x >= 2 && x < 5 && y == 4 ? 255 : 0; });
    Sprite_Add(s);
    EXPECT_EQ(s->m_bboxLeft, 2);
    s->SetBBox(-1, -1, 100, 100);  // automatic mode: nothing changes
    EXPECT_EQ(s->m_bboxLeft, 2);
    // Values outside the known modes are refused, and the mode stays as it was.
    for (uint32_t bad : {3u, 0xFFFFFFFFu}) {
        s->SetBBoxMode(bad);
        EXPECT_EQ(s->m_bboxMode, BBOX_MODE_AUTOMATIC);
    }
    s->SetBBoxMode(BBOX_MODE_FULL);
    EXPECT_EQ(s->m_bboxLeft, 0);
    EXPECT_EQ(s->m_bboxRight, 7);
    // A mark set by hand: computing the full box again would turn it back into 7.
    s->m_bboxRight = 3;
    s->SetBBoxMode(BBOX_MODE_FULL);  // the mode it has: no recomputation
    EXPECT_EQ(s->m_bboxRight, 3);
    s->SetBBoxMode(BBOX_MODE_MANUAL);
    s->SetBBox(6, 1, 2, 5);  // stored as given, left past right
    EXPECT_EQ(s->m_bboxLeft, 6);
    EXPECT_EQ(s->m_bboxRight, 2);
}

TEST_F(SpriteBoxes, AlphaFromSpriteBrightness)
{
    // Destination: 4 frames opaque; source: 3 frames of one grey each (0, 255, 90).
    CSprite* dst = MakeSprite(2, 1, 4, [](int32_t, int32_t, int32_t) { return 255; });
    const uint32_t greys[3] = {0x000000, 0xFFFFFF, 0x5A5A5A};
    std::vector<SpriteBitmap> frames;
    // One opaque frame filled with a single grey, so alpha 0 or 90 in the result can only come
    // from the brightness.
    for (uint32_t g : greys) frames.emplace_back(2, 1, 0xFF000000u | g);
    auto* src = new CSprite();
    src->SetBitmapFrames(std::move(frames), 0, 0);
    Sprite_Add(dst);
    Sprite_Add(src);
    dst->SetAlphaFromSprite(src);
    // The source frame is the remainder by its frame count, 3 % 3 = 0 for the last one.
    const uint32_t expected[4] = {0, 255, 90, 0};  // frame 3 takes source frame 0
    for (int32_t f = 0; f < 4; ++f) EXPECT_EQ(dst->m_bitmaps[static_cast<size_t>(f)].Alpha(1, 0), expected[f]) << f;
    // After the pixels changed, the frame must still have a texture page to be drawn from.
    EXPECT_GE(dst->GetTPE(0).entry->texturePage, 0);
}

}  // namespace
