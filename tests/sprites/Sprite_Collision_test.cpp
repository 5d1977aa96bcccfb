// Precise collision: the instance tests in both modes, point, rectangle,
// line and ellipse against sprite masks, with their edge cases; place_meeting
// through the built-in table on a ring-shaped mask; the animation step paced
// by the sprite's speed.
#include <algorithm>
#include <cmath>

#include "CollisionGameTest.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "TilemapRoom.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"
#include "runner/Run_Frame.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

// A run-time sprite whose pixels `on` says are opaque.
template <typename F>
int32_t AddSprite(int32_t w, int32_t h, int32_t xo, int32_t yo, F on, int32_t frames = 1)
{
    std::vector<SpriteBitmap> bitmaps;
    for (int32_t f = 0; f < frames; ++f) {
        SpriteBitmap b(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (on(x, y)) b.At(x, y) = 0xFFFFFFFFu;
        bitmaps.push_back(std::move(b));
    }
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), xo, yo);
    return Sprite_Add(s);
}

bool Full(int32_t, int32_t) { return true; }

MaskPlacement Place(int32_t sprite, const float* box, int32_t x, int32_t y, float xs = 1, float ys = 1, float a = 0)
{
    return MaskPlacement{sprite, 0, box, x, y, xs, ys, a, float(x), float(y)};
}

struct PreciseTests : testing::Test {
    void TearDown() override { Sprite_Init(); }
};

TEST_F(PreciseTests, InstanceAgainstInstanceEdgesMirrorsAndZeroScales)
{
    const int32_t block = AddSprite(10, 10, 0, 0, Full);
    const int32_t left = AddSprite(4, 1, 0, 0, [](int32_t x, int32_t) { return x == 0; });
    const int32_t dot = AddSprite(1, 1, 0, 0, Full);
    CSprite* b = Sprite_Data(block);
    CSprite* l = Sprite_Data(left);

    // Boxes touching along x = 10: no column centre lies in [10, 10).
    const float boxA[4] = {0, 0, 10, 10}, boxB[4] = {10, 0, 20, 10};
    EXPECT_FALSE(b->CollisionSprite(Place(block, boxA, 0, 0), b, Place(block, boxB, 10, 0)));
    const float boxC[4] = {9, 0, 19, 10};
    EXPECT_TRUE(b->CollisionSprite(Place(block, boxA, 0, 0), b, Place(block, boxC, 9, 0)));

    // Mirrored: the one set pixel of `left` drawn at x = 10 with scale -1 lies in column 9 in both modes.
    const float mirrorBox[4] = {6, 0, 10, 1};
    for (int32_t column : {9, 10}) {
        const float dotBox[4] = {static_cast<float>(column), 0, static_cast<float>(column + 1), 1};
        const MaskPlacement m = Place(left, mirrorBox, 10, 0, -1, 1), d = Place(dot, dotBox, column, 0);
        EXPECT_EQ(l->CollisionSprite(m, Sprite_Data(dot), d), column == 9) << column;
        EXPECT_EQ(l->CollisionSpriteAlt(m, Sprite_Data(dot), d), column == 9) << column;
    }
    // Scale 0 never collides, in either mode.
    EXPECT_FALSE(b->CollisionSprite(Place(block, boxA, 0, 0, 0, 1), b, Place(block, boxC, 9, 0)));
    EXPECT_FALSE(b->CollisionSpriteAlt(Place(block, boxA, 0, 0, 1, 0), b, Place(block, boxC, 9, 0)));
    EXPECT_FALSE(b->CollisionPoint(Place(block, boxA, 0, 0, 0, 1), 3, 3));
    EXPECT_FALSE(b->CollisionRectangle(Place(block, boxA, 0, 0, 1, 0), 0, 0, 5, 5));
}

TEST_F(PreciseTests, UnscaledInstancesMatchAPixelByPixelReference)
{
    // Two rings (radius 4..7 in 16 x 16 frames, origin 8, 8) at many offsets:
    // the answer must be whether any room pixel is set in both frames.
    auto ringPixel = [](int32_t x, int32_t y) {
        const float dx = x + 0.5f - 8, dy = y + 0.5f - 8, d = std::sqrt(dx * dx + dy * dy);
        return d >= 4 && d <= 7;
    };
    const int32_t ring = AddSprite(16, 16, 8, 8, ringPixel);
    CSprite* s = Sprite_Data(ring);
    const float boxA[4] = {42, 42, 57, 57};
    int32_t hits = 0, misses = 0;
    for (int32_t dy = -16; dy <= 16; dy += 3)
        for (int32_t dx = -16; dx <= 16; dx += 2) {
            const int32_t bx = 50 + dx, by = 50 + dy;
            const float boxB[4] = {float(bx - 8), float(by - 8), float(bx + 7), float(by + 7)};
            bool expected = false;
            for (int32_t y = 0; y < 16 && !expected; ++y)
                for (int32_t x = 0; x < 16 && !expected; ++x) {
                    const int32_t ox = x + 50 - 8 - (bx - 8), oy = y + 50 - 8 - (by - 8);
                    expected = ringPixel(x, y) && ox >= 0 && oy >= 0 && ox < 16 && oy < 16 && ringPixel(ox, oy);
                }
            const bool got = s->CollisionSprite(Place(ring, boxA, 50, 50), s, Place(ring, boxB, bx, by));
            EXPECT_EQ(got, expected) << dx << ", " << dy;
            EXPECT_EQ(s->CollisionSpriteAlt(Place(ring, boxA, 50, 50), s, Place(ring, boxB, bx, by)), expected);
            (got ? hits : misses)++;
        }
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
}

// A literal per-sample reference of the instance test: every pixel centre of
// the boxes' overlap mapped into both frames by the inverse placement, the
// pixel looked up in the function that drew the frame.
struct RefInstance {
    const CSprite* s;
    bool (*on)(int32_t, int32_t);
    MaskPlacement m;
};

bool RefCounts(const RefInstance& r, float X, float Y)
{
    const CSprite& s = *r.s;
    const float dx = X - static_cast<float>(r.m.x), dy = Y - static_cast<float>(r.m.y);
    float fx, fy;
    if (r.m.angle < -g_CompareEpsilon || r.m.angle > g_CompareEpsilon) {
        const float a = -r.m.angle * 3.1415927f / 180.0f, sn = std::sin(a), cs = std::cos(a);
        fx = (dy * sn + dx * cs) / r.m.xscale + static_cast<float>(s.m_xOrigin);
        fy = (dy * cs - dx * sn) / r.m.yscale + static_cast<float>(s.m_yOrigin);
    } else {
        fx = dx / r.m.xscale + static_cast<float>(s.m_xOrigin);
        fy = dy / r.m.yscale + static_cast<float>(s.m_yOrigin);
    }
    const float l = std::clamp(static_cast<float>(s.m_bboxLeft), 0.0f, static_cast<float>(s.m_width));
    const float rr = std::clamp(static_cast<float>(s.m_bboxRight + 1), 0.0f, static_cast<float>(s.m_width));
    const float t = std::clamp(static_cast<float>(s.m_bboxTop), 0.0f, static_cast<float>(s.m_height));
    const float b = std::clamp(static_cast<float>(s.m_bboxBottom + 1), 0.0f, static_cast<float>(s.m_height));
    if (!(fx >= l && fx < rr && fy >= t && fy < b)) return false;
    return r.on(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
}

bool RefCollision(const RefInstance& a, const RefInstance& b)
{
    const float xEnd = std::ceil(std::min(a.m.box[2], b.m.box[2])), yEnd = std::ceil(std::min(a.m.box[3], b.m.box[3]));
    for (float Y = std::floor(std::max(a.m.box[1], b.m.box[1])) + 0.5f; Y < yEnd; Y += 1)
        for (float X = std::floor(std::max(a.m.box[0], b.m.box[0])) + 0.5f; X < xEnd; X += 1)
            if (RefCounts(a, X, Y) && RefCounts(b, X, Y)) return true;
    return false;
}

// The box of a placed frame: its four corners turned and scaled about the origin.
void PlacedBox(const CSprite& s, const MaskPlacement& m, float out[4])
{
    const float a = m.angle * 3.1415927f / 180.0f, cs = std::cos(a), sn = std::sin(a);
    out[0] = out[1] = 1e9f;
    out[2] = out[3] = -1e9f;
    for (int32_t k = 0; k < 4; ++k) {
        const float fx = ((k & 1) ? s.m_width : 0) - s.m_xOrigin, fy = ((k & 2) ? s.m_height : 0) - s.m_yOrigin;
        const float px = fx * m.xscale, py = fy * m.yscale;
        const float X = m.x + px * cs + py * sn, Y = m.y - px * sn + py * cs;
        out[0] = std::min(out[0], X);
        out[1] = std::min(out[1], Y);
        out[2] = std::max(out[2], X);
        out[3] = std::max(out[3], Y);
    }
}

TEST_F(PreciseTests, TurnedAndScaledInstancesMatchAPerSampleReference)
{
    // An L shape inside a frame with an empty margin (so the box is smaller
    // than the frame) against a diagonal bar, both with off-centre origins.
    static auto lShape = +[](int32_t x, int32_t y) { return (x >= 2 && x < 5 && y >= 1 && y < 11) || (y >= 8 && y < 11 && x >= 2 && x < 10); };
    static auto bar = +[](int32_t x, int32_t y) { return std::abs(x - y) <= 1; };
    const int32_t ls = AddSprite(12, 12, 3, 5, lShape), bs = AddSprite(9, 9, 1, 7, bar);
    CSprite* l = Sprite_Data(ls);
    CSprite* b = Sprite_Data(bs);
    g_CompareEpsilon = 0.00001;
    struct Pose {
        float xs, ys, angle;
    };
    const Pose poses[] = {{1, 1, 0}, {2, 1, 0}, {-1, 1, 0}, {1, -1.5f, 0}, {1, 1, 30}, {1.5f, 0.75f, 200},
                          {-2, 1, 45}, {0.5f, 0.5f, 90}, {1, 1, 0.00005f}};
    int32_t hits = 0, misses = 0;
    for (const Pose& pa : poses)
        for (const Pose& pb : {Pose{1, 1, 0}, Pose{1.25f, -1, 60}, Pose{-1, -1, 0}, Pose{2, 2, 315}})
            for (int32_t dy = -14; dy <= 14; dy += 4)
                for (int32_t dx = -14; dx <= 14; dx += 3) {
                    MaskPlacement ma{ls, 0, nullptr, 40, 40, pa.xs, pa.ys, pa.angle, 40, 40};
                    MaskPlacement mb{bs,    0,     nullptr,  40 + dx,        40 + dy,
                                     pb.xs, pb.ys, pb.angle, float(40 + dx), float(40 + dy)};
                    float boxA[4], boxB[4];
                    PlacedBox(*l, ma, boxA);
                    PlacedBox(*b, mb, boxB);
                    ma.box = boxA;
                    mb.box = boxB;
                    const bool expected = RefCollision({l, lShape, ma}, {b, bar, mb});
                    EXPECT_EQ(l->CollisionSprite(ma, b, mb), expected)
                        << pa.xs << " " << pa.ys << " " << pa.angle << " / " << pb.xs << " " << pb.ys << " "
                        << pb.angle << " at " << dx << ", " << dy;
                    (expected ? hits : misses)++;
                }
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}

TEST_F(PreciseTests, ShapesAgainstAMask)
{
    // A 10 x 10 frame with only its right half set (columns 5..9), origin (0, 0), at (20, 20).
    const int32_t half = AddSprite(10, 10, 0, 0, [](int32_t x, int32_t) { return x >= 5; });
    CSprite* s = Sprite_Data(half);
    const float box[4] = {20, 20, 29, 29};
    g_CompareEpsilon = 0.00001;
    struct Case {
        const char* what;
        float angle;
        bool point3, point7, rectLeft, rectRight, lineLeft, lineRight, ellipseRight;
    };
    // 0.00005 degrees counts as unrotated in these tests (below 0.0001).
    const Case cases[] = {{"unrotated", 0, false, true, false, true, false, true, true},
                          {"0.00005", 0.00005f, false, true, false, true, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MaskPlacement m = Place(half, box, 20, 20, 1, 1, c.angle);
        EXPECT_EQ(s->CollisionPoint(m, 23, 25), c.point3);
        EXPECT_EQ(s->CollisionPoint(m, 27, 25), c.point7);
        EXPECT_EQ(s->CollisionRectangle(m, 18, 18, 24, 30), c.rectLeft);
        EXPECT_EQ(s->CollisionRectangle(m, 24, 26, 25, 27), c.rectRight);
        EXPECT_EQ(s->CollisionLine(m, 21, 20, 24, 28), c.lineLeft);
        EXPECT_EQ(s->CollisionLine(m, 25, 20, 28, 28), c.lineRight);
        EXPECT_EQ(s->CollisionEllipse(m, 25, 22, 29, 26), c.ellipseRight);
    }
    // A point on the frame's right edge (fx = width) does not collide.
    EXPECT_TRUE(s->CollisionPoint(Place(half, box, 20, 20), 29, 25));
    EXPECT_FALSE(s->CollisionPoint(Place(half, box, 20, 20), 30, 25));
    // A one-pixel-wide vertical line is a degenerate rectangle.
    EXPECT_FALSE(s->CollisionLine(Place(half, box, 20, 20), 24, 18, 24, 30));
    EXPECT_TRUE(s->CollisionLine(Place(half, box, 20, 20), 25, 18, 25, 30));
    // Turned by 180 degrees about its origin the set half lies to the left.
    const float turned[4] = {11, 11, 20, 20};
    EXPECT_TRUE(s->CollisionPoint(Place(half, turned, 20, 20, 1, 1, 180), 13, 15));
    EXPECT_FALSE(s->CollisionPoint(Place(half, turned, 20, 20, 1, 1, 180), 18, 15));
}

TEST_F(PreciseTests, WithoutAMaskTheBoxDecides)
{
    const int32_t plain = AddSprite(4, 4, 0, 0, Full);
    CSprite* s = Sprite_Data(plain);
    s->FreeMasks();
    const float box[4] = {0, 0, 3, 3};
    const MaskPlacement m = Place(plain, box, 0, 0);
    EXPECT_TRUE(s->CollisionRectangle(m, 100, 100, 101, 101));
    EXPECT_TRUE(s->CollisionLine(m, 100, 100, 120, 101));
    EXPECT_TRUE(s->CollisionEllipse(m, 100, 100, 120, 110));
    EXPECT_TRUE(s->CollisionPoint(m, 3, 3));
    EXPECT_FALSE(s->CollisionPoint(m, 4, 3));  // the point must still lie in the frame
}

TEST_F(PreciseTests, TileTestsOfTheSprite)
{
    const float tile[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    EXPECT_TRUE(CSprite::TileCollisionLine(tile, 4, 4, 4, 4));
    EXPECT_FALSE(CSprite::TileCollisionLine(tile, 16, 4, 16, 4));
    EXPECT_TRUE(CSprite::TileCollisionLine(tile, -10, 20, 10, 10));
    EXPECT_FALSE(CSprite::TileCollisionLine(tile, -10, 30, 10, 25));
    EXPECT_TRUE(CSprite::TileCollisionLine(tile, 5, 30, 6, -4));  // steep, ends swapped
    EXPECT_TRUE(CSprite::TileCollisionEllipse(tile, 10, 10, 30, 30));
    EXPECT_FALSE(CSprite::TileCollisionEllipse(tile, 17, 17, 30, 30));
}

// Through the game: instances of two objects, the built-in table, the step.
struct PreciseGame : CollisionGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        StartCollisionGame({ObjectDef{"ring", -1, {{EVENT_OTHER, OTHER_ANIMATION_END, LogEvent}}}, ObjectDef{"dot"}});
    }
    void TearDown() override
    {
        g_GameHeader.version2 = false;
        CollisionGameTest::TearDown();
    }
    double Call(const char* name, std::vector<double> args, CInstance* self)
    {
        RValue result = CallBuiltinOnNumbers(name, args, self);
        const double d = (result.kind & KIND_MASK) == VALUE_NUMBER ? result.val : std::nan("");
        RValue_Release(&result);
        return d;
    }
};

TEST_F(PreciseGame, PlaceMeetingFollowsARingShapedMask)
{
    // A ring: pixels between radius 8 and 14 around the centre of a 32 x 32 frame.
    const int32_t ring = AddSprite(32, 32, 16, 16, [](int32_t x, int32_t y) {
        const float dx = x + 0.5f - 16, dy = y + 0.5f - 16, d = std::sqrt(dx * dx + dy * dy);
        return d >= 8 && d <= 14;
    });
    const int32_t dot = AddSprite(2, 2, 1, 1, Full);
    CInstance* r = Create(0, 100, 100);
    r->SetSpriteIndex(ring);
    CInstance* d = Create(1, 0, 0);
    d->SetSpriteIndex(dot);
    struct Case {
        float x, y;
        bool hit;
    };
    // The hole, the band, outside the ring but inside its box, far away.
    const Case cases[] = {{100, 100, false}, {111, 100, true}, {100, 89, true}, {88, 88, false}, {200, 200, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("place_meeting", {c.x, c.y, 0}, d), c.hit ? 1.0 : 0.0) << c.x << ", " << c.y;
    // The same through the mask sprite's own test when the ring turns: the band stays a band.
    r->SetImageAngle(45);
    EXPECT_EQ(Call("place_meeting", {100, 100, 0}, d), 0.0);
    EXPECT_EQ(Call("place_meeting", {108, 108, 0}, d), 1.0);
}

// A scaled mask at a fractional place is sampled where it is drawn: its
// pixel edges fall between whole pixels, and the rounded place would move
// them across a sample.
TEST_F(PreciseGame, PlaceMeetingSamplesAScaledMaskAtItsUnroundedPlace)
{
    // Four columns, only the second set: scaled by 1.5 at x = 10.4 it covers
    // room x 11.9 to 13.4 (at the rounded x = 10 it would cover 11.5 to 13).
    const int32_t stripe = AddSprite(4, 4, 0, 0, [](int32_t x, int32_t) { return x == 1; });
    const int32_t dot = AddSprite(1, 1, 0, 0, Full);
    CInstance* r = Create(0, 10.4f, 0);
    r->SetSpriteIndex(stripe);
    r->SetImageXScale(1.5f);
    CInstance* d = Create(1, 0, 0);
    d->SetSpriteIndex(dot);
    struct Case {
        bool whole;
        float x;
        bool hit;
    };
    // Sampled at pixel centres, 11.5 maps to the frame's first column (from
    // x = 10 it would map to the set one); in whole pixels pixel 13 maps to
    // (13 - 10.4) / 1.5 = 1.73, the set column (from x = 10 to the third).
    const Case cases[] = {{false, 11, false}, {false, 12, true}, {false, 13, false},
                          {true, 11, false},  {true, 12, true},  {true, 13, true}};
    for (const Case& c : cases) {
        g_GameOptions.inclusiveBoundingBoxes = c.whole;
        r->SetImageXScale(1.5f);  // the box again, in this mode
        EXPECT_EQ(Call("place_meeting", {c.x, 1, 0}, d), c.hit ? 1.0 : 0.0) << c.whole << " at " << c.x;
    }
    g_GameOptions.inclusiveBoundingBoxes = false;
}

TEST_F(PreciseGame, AnimationLandsOnTheLastFrameThenEnds)
{
    g_GameHeader.version2 = true;
    GameSpeed_Set(&g_RunState.gameSpeed, 60);
    struct Case {
        float fps;
        int32_t type;
        float imageSpeed;
    };
    const Case cases[] = {{60, 0, 1}, {30, 0, 1}, {15, 0, 1}, {7.5f, 0, 1}, {0.25f, 1, 1}, {15, 0, 2}};
    for (const Case& c : cases) {
        const int32_t s = AddSprite(2, 2, 0, 0, Full, 8);
        Sprite_Data(s)->m_playbackSpeed = c.fps;
        Sprite_Data(s)->m_playbackSpeedType = c.type;
        CInstance* i = Create(0);
        i->SetSpriteIndex(s);
        i->m_imageSpeed = c.imageSpeed;
        const float step = c.type == 1 ? c.fps * c.imageSpeed : c.fps / 60 * c.imageSpeed;
        const int32_t steps = static_cast<int32_t>(8 / step);
        Log().clear();
        for (int32_t k = 0; k < steps - 1; ++k) Instance_AdvanceAnimation(i);
        EXPECT_EQ(i->m_imageIndex, 8 - step) << c.fps;
        EXPECT_TRUE(Log().empty());
        Instance_AdvanceAnimation(i);
        EXPECT_EQ(i->m_imageIndex, 0) << c.fps;
        EXPECT_EQ(Log().size(), 1u) << c.fps;  // Animation End
    }
}

TEST_F(PreciseGame, MirroredTileReadsTheMirroredColumnOfTheSpriteMask)
{
    // Tile set 8 x 4 of two 4 x 4 images; image 1 shows its pixels (0, 0) and (1, 0).
    AddSprite(8, 4, 0, 0, [](int32_t x, int32_t y) { return y == 0 && (x == 4 || x == 5); });
    static const uint32_t frames[2] = {0, 1};
    TilemapRoom tiles;
    tiles.SetUp(room, {g_pSpriteGetTileSet, g_pSpriteGetCollision, g_pSpriteExists, g_pSpriteFrameCount}, frames, 2);
    CLayerTilemapElement* map = tiles.AddMap(0, 0, 2, 1);
    RValue ref;
    RValue_InitRef(&ref, 0x1000004, map->m_id);
    map->m_cells[1] = 1;  // room pixels 4..7
    EXPECT_TRUE(Tilemap_PointPlace(4, 0, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(7, 0, ref, nullptr));
    map->m_cells[1] = 1 | TILE_MIRROR;
    EXPECT_FALSE(Tilemap_PointPlace(4, 0, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(6, 0, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(7, 0, ref, nullptr));
    tiles.TearDown();
}

}  // namespace
