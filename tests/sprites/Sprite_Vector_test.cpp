// The vector block reader: block heads of versions 4, 7 and 8, shapes, inline
// bitmaps, gradient ramps, the timeline and the sprite settings taken from it,
// and damaged blocks (cut at every word, huge counts, indices out of range)
// refused with a console line.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "VectorBlockWriter.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Vector.h"

namespace {

struct VectorShapeSpec {
    int32_t version = 4;
    uint32_t points = 3;
    uint32_t triangleIndex = 2;  // the last index of the one fill triangle
    int32_t fillStyle = 0;
    int32_t objectItem = 0;
    uint32_t masks = 0;
    int32_t maskWidth = 32, maskHeight = 16;
    float timelineRight = 640;  // twentieths
};

// Head, one shape item (one group, one solid fill, one sub-shape with one
// triangle) and a timeline of two frames showing it; bounds 0..640 x 0..320
// twentieths (32 x 16 pixels).
VectorBlockWriter VectorShapeBlock(const VectorShapeSpec& s)
{
    VectorBlockWriter b;
    if (s.version == 4) b.U(0);
    else b.U(0x80000000u).U(uint32_t(s.version));
    b.U(1);                                     // items
    b.U(VECTOR_ITEM_SHAPE).U(7).F(0).F(640).F(0).F(320);
    b.U(1);                                     // groups
    b.U(1).U(0).U(1);                           // fills, lines, sub-shapes
    b.U(VECTOR_FILL_SOLID).U(0xFF0000FFu);
    b.U(0).U(uint32_t(s.fillStyle)).U(uint32_t(-1));
    b.U(s.points).U(0).U(1).U(0).U(0);          // Pf, Eo, Tf, Pl, Tl
    if (s.version >= 5) b.U(0).U(0);            // Ef, Of
    if (s.version >= 6) b.U(0).U(0);            // El, Ol
    for (uint32_t k = 0; k < s.points; ++k) b.F(float(k)).F(float(k % 2));
    b.U(0).U(1).U(s.triangleIndex);
    b.U(0).U(2).F(0).F(s.timelineRight).F(0).F(320).U(s.masks).U(uint32_t(s.maskWidth)).U(uint32_t(s.maskHeight));  // timeline
    for (int f = 0; f < 2; ++f) {
        b.U(1).F(0).F(640).F(0).F(320);
        b.U(1).U(uint32_t(s.objectItem)).U(1).U(0);
        for (int k = 0; k < 8; ++k) b.F(1);
        for (int k = 0; k < 4; ++k) b.F(0);
        b.F(1).F(0).F(40).F(0).F(1).F(20).F(0).F(0).F(1);
    }
    for (uint32_t k = 0; k < s.masks; ++k) b.U(0);  // empty run-length masks
    return b;
}

class VectorReadTest : public RenderTest {
protected:
    void TearDown() override
    {
        sprites.clear();  // their textures go while the device is there
        Sprite_Init();
        RenderTest::TearDown();
    }
    CSprite* Load(const VectorBlockWriter& b, bool expectOk = true)
    {
        auto* s = new CSprite();
        s->m_name = "spr_vector";
        const bool ok = s->LoadVectorData(b.bytes.data(), b.bytes.size(), 3, 4);
        EXPECT_EQ(ok, expectOk);
        sprites.emplace_back(s);
        return s;
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

TEST_F(VectorReadTest, VersionsShapesTimelineAndSettings)
{
    for (const int32_t version : {4, 5, 6, 7}) {
        CSprite* s = Load(VectorShapeBlock({.version = version}));
        ASSERT_TRUE(s->m_vector) << version;
        const VectorData& d = *s->m_vector;
        EXPECT_EQ(d.version, version);
        ASSERT_EQ(d.items.size(), 1u);
        const VectorSubShape& sub = d.items[0].groups.at(0).subShapes.at(0);
        EXPECT_EQ(sub.fillPoints.size(), 6u) << version;
        EXPECT_EQ(sub.fillTriangles, (std::vector<uint16_t>{0, 1, 2})) << version;
        EXPECT_EQ(d.items[0].groups[0].fillStyles.at(0)->colour, 0xFF0000FFu);
        ASSERT_EQ(d.timeline.frames.size(), 2u);
        const VectorObject& o = d.timeline.frames[1].objects.at(0);
        EXPECT_FLOAT_EQ(o.matrix[12], 2.0f);  // placement offsets in pixels
        EXPECT_FLOAT_EQ(o.matrix[13], 1.0f);
        // No masks, not from the data file: box kind, the timeline bounds as box and size.
        EXPECT_EQ(s->m_kind, SPRITE_KIND_VECTOR);
        EXPECT_EQ(s->m_frameCount, 2);
        EXPECT_EQ(s->m_collisionKind, 0);
        EXPECT_EQ(s->m_width, 32);
        EXPECT_EQ(s->m_height, 16);
        EXPECT_EQ(s->m_bboxRight, 32);
        EXPECT_EQ(s->m_bboxBottom, 16);
        EXPECT_EQ(s->m_xOrigin, 3);
        EXPECT_EQ(s->m_cornerDistance, int32_t(std::hypot(29.0f, 12.0f)));
    }
    // With a mask the size is the mask's and the sprite is precise.
    CSprite* masked = Load(VectorShapeBlock({.masks = 1}));
    EXPECT_EQ(masked->m_collisionKind, 1);
    EXPECT_EQ(masked->m_width, 32);
}

TEST_F(VectorReadTest, TablesInlineBitmapsAndFills)
{
    VectorBlockWriter b;
    b.U(0x80000000u | 16).U(7);
    for (int k = 0; k < 4; ++k) b.U(0xAAAAAAAAu);  // 16 bytes of JPEG tables
    b.U(3);
    // A shape whose bitmap fill names id 9, which only comes later, and a gradient of one stop.
    b.U(VECTOR_ITEM_SHAPE).U(1).F(0).F(20).F(0).F(20).U(1).U(2).U(0).U(0);
    b.U(VECTOR_FILL_BITMAP).U(0).U(9).Matrix();
    b.U(VECTOR_FILL_GRADIENT).U(0).Matrix().U(1).U(10).U(0xFF00FF00u);
    // Bitmap id 9: kind 6, 2 x 1 pixels inline; then a shape filling from it.
    b.U(VECTOR_ITEM_BITMAP).U(9).U(6).U(2).U(1).U(8).U(0).U(0);
    b.U(0x04030201u).U(0x08070605u);
    b.U(VECTOR_ITEM_SHAPE).U(2).F(0).F(20).F(0).F(20).U(1).U(1).U(0).U(0);
    b.U(VECTOR_FILL_BITMAP).U(1).U(9).Matrix();
    b.U(0).U(0).F(0).F(20).F(0).F(20).U(0).U(1).U(1);  // timeline without frames
    CSprite* s = Load(b);
    ASSERT_TRUE(s->m_vector);
    const VectorData& d = *s->m_vector;
    EXPECT_EQ(d.version, 7);
    EXPECT_EQ(d.items[0].groups[0].fillStyles[0]->bitmapItem, -1);
    EXPECT_EQ(d.items[2].groups[0].fillStyles[0]->bitmapItem, 1);
    const VectorFillStyle& ramp = *d.items[0].groups[0].fillStyles[1];
    EXPECT_EQ(ramp.rampEntry, -1);
    EXPECT_GE(ramp.rampTexture, 0);
    EXPECT_EQ(d.items[1].width, 2);
    EXPECT_GE(d.items[1].textureId, 0);
    // One stop: one colour everywhere.
    for (int32_t p : {0, 10, 200, 255}) EXPECT_EQ(Vector_RampColour(ramp.stops, p), 0xFF00FF00u) << p;
}

TEST_F(VectorReadTest, RampColourFloorsEachTerm)
{
    const std::vector<uint32_t> stops = {0, 0xFF000000u, 255, 0xFFFFFFFFu};
    EXPECT_EQ(Vector_RampColour(stops, 128), 127u | 127u << 8 | 127u << 16 | 254u << 24);
    EXPECT_EQ(Vector_RampColour(stops, 0), 0xFF000000u);
    EXPECT_EQ(Vector_RampColour(stops, 300), 0xFFFFFFFFu);
}

// A corner farther from the origin than an int holds counts as the farthest
// an int holds (the visibility test then always draws the sprite).
TEST_F(VectorReadTest, CornerPastAnIntIsTheLargestInt)
{
    const VectorBlockWriter b = VectorShapeBlock({.timelineRight = 4.0e10f});  // 2e9 pixels
    auto* s = new CSprite();
    sprites.emplace_back(s);
    ASSERT_TRUE(s->LoadVectorData(b.bytes.data(), b.bytes.size(), -2000000000, 4));
    EXPECT_EQ(s->m_width, 2000000000);
    EXPECT_EQ(s->m_cornerDistance, INT32_MAX);
}

// Every cut of a good block, huge counts and indices out of range fail the
// load with a line and leave the sprite as it was.
TEST_F(VectorReadTest, DamagedBlocksAreRefused)
{
    const VectorBlockWriter good = VectorShapeBlock({.version = 6});
    ErrorCapture errors;
    for (size_t cut = 0; cut < good.bytes.size(); cut += 4) {
        VectorBlockWriter b;
        b.bytes.assign(good.bytes.begin(), good.bytes.begin() + long(cut));
        CSprite* s = Load(b, false);
        EXPECT_FALSE(s->m_vector) << cut;
        EXPECT_EQ(s->m_kind, SPRITE_KIND_BITMAP);
    }
    EXPECT_NE(errors.Text().find("Vector sprite spr_vector: damaged vector data (cut short)\n"), std::string::npos);

    struct Case {
        VectorBlockWriter block;
        const char* why;
    };
    VectorBlockWriter huge = VectorShapeBlock({});
    memset(huge.bytes.data() + 4, 0xFF, 4);  // item count
    const Case cases[] = {
        {huge, "count too large"},
        {VectorShapeBlock({.points = 2}), "point index out of range"},
        {VectorShapeBlock({.triangleIndex = 70000}), "point index out of range"},  // only the low 16 bits count: 4464
        {VectorShapeBlock({.fillStyle = 1}), "style index out of range"},
        {VectorShapeBlock({.objectItem = 1}), "item index out of range"},
        // The timeline's right and bottom bounds become the size in pixels.
        {VectorShapeBlock({.timelineRight = 7.1e22f}), "timeline bounds past the range of whole pixels"},
        {VectorShapeBlock({.timelineRight = NAN}), "timeline bounds past the range of whole pixels"},
        {VectorShapeBlock({.version = 8}), ""},  // a good block of version 8 without page entries is fine
        // The masks are built at their stated size, however short their data.
        {VectorShapeBlock({.masks = 1, .maskWidth = INT32_MAX, .maskHeight = 1}), "mask size out of range"},
        {VectorShapeBlock({.masks = 1, .maskWidth = 1 << 30, .maskHeight = 1 << 30}), "mask size out of range"},
        {VectorShapeBlock({.masks = 1, .maskWidth = -32, .maskHeight = 16}), "mask size out of range"},
        {VectorShapeBlock({.masks = 1, .maskWidth = 16, .maskHeight = -1}), "mask size out of range"},
        {VectorShapeBlock({.masks = 1, .maskWidth = 8192, .maskHeight = 8192}), ""},
        {VectorShapeBlock({.masks = 0, .maskWidth = -1, .maskHeight = -1}), ""},  // unused without masks
    };
    for (const Case& c : cases) {
        const char* why = nullptr;
        const std::unique_ptr<VectorData> d = Vector_Read(c.block.bytes.data(), c.block.bytes.size(), 0, &why);
        if (c.why[0] == 0) {
            EXPECT_TRUE(d);
            continue;
        }
        EXPECT_FALSE(d) << c.why;
        EXPECT_STREQ(why ? why : "", c.why);
    }
    // A mask too large to build leaves the sprite as it was.
    CSprite* wide = Load(VectorShapeBlock({.masks = 1, .maskWidth = INT32_MAX, .maskHeight = 1}), false);
    EXPECT_FALSE(wide->m_vector);
    EXPECT_EQ(wide->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_NE(errors.Text().find("damaged vector data (mask size out of range)"), std::string::npos);
    // Version 8 page-entry indices are checked against the sprite's entries.
    VectorBlockWriter ramp;
    ramp.U(0x80000000u).U(8).U(1).U(VECTOR_ITEM_BITMAP).U(1).U(6).U(1).U(1).U(2);
    ramp.U(0).U(0).F(0).F(20).F(0).F(20).U(0).U(1).U(1);
    const char* why = nullptr;
    EXPECT_FALSE(Vector_Read(ramp.bytes.data(), ramp.bytes.size(), 2, &why));
    EXPECT_STREQ(why, "page entry out of range");
    EXPECT_TRUE(Vector_Read(ramp.bytes.data(), ramp.bytes.size(), 3, &why));
}

}  // namespace
