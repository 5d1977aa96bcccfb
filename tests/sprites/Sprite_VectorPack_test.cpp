// Vector blocks from the packer's writer read back: heads of versions 4, 7
// and 8, shapes, inline bitmaps, ramps and masks; "SPRT" records of kind 1
// loaded with their page entries, and damaged ones refused with the
// loader's chunk error.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Pack_Vector.h"
#include "SpriteTest.h"
#include "data/TexturePages.h"
#include "sprites/Sprite_Vector.h"

using namespace spritetest;

namespace {

PackVectorFill Fill(int32_t kind, uint32_t colour = 0, std::vector<std::pair<uint32_t, uint32_t>> stops = {},
                    int32_t rampEntry = -1, int32_t bitmapId = 0)
{
    PackVectorFill f;
    f.kind = kind;
    f.colour = colour;
    f.stops = std::move(stops);
    f.rampEntry = rampEntry;
    f.bitmapId = bitmapId;
    return f;
}

std::vector<uint8_t> Block(const PackVector& v)
{
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_TRUE(Pack_VectorBlock(v, b, &error)) << error;
    return b;
}

class VectorPackTest : public RenderTest {
protected:
    void TearDown() override
    {
        sprites.clear();
        Sprite_Init();
        RenderTest::TearDown();
    }
    CSprite* Read(const std::vector<uint8_t>& b, bool expectOk = true)
    {
        auto* s = new CSprite();
        s->m_name = "spr_written";
        EXPECT_EQ(s->LoadVectorData(b.data(), b.size(), 2, 1), expectOk);
        sprites.emplace_back(s);
        return s;
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

// Heads: version 4 is the tables length with the top bit clear; the others
// set the top bit and name the version. Edges exist from version 5 on.
TEST_F(VectorPackTest, HeadsAndVersionsReadBack)
{
    struct Case {
        int32_t version;
        size_t tables;
        uint32_t firstWord;
    } cases[] = {{4, 0, 0}, {4, 8, 8}, {5, 0, 0x80000000u}, {7, 16, 0x80000010u}, {8, 0, 0x80000000u}};
    for (const Case& c : cases) {
        PackVector v = TriangleVector(c.version);
        v.jpegTables.assign(c.tables, 0xAA);
        const std::vector<uint8_t> b = Block(v);
        EXPECT_EQ(U32At(b, 0), c.firstWord) << c.version;
        if (c.version > 4) {
            EXPECT_EQ(U32At(b, 4), uint32_t(c.version));
        }
        CSprite* s = Read(b);
        ASSERT_TRUE(s->m_vector) << c.version;
        const VectorData& d = *s->m_vector;
        EXPECT_EQ(d.version, c.version);
        const VectorSubShape& sub = d.items.at(0).groups.at(0).subShapes.at(0);
        EXPECT_EQ(sub.fillTriangles, (std::vector<uint16_t>{0, 1, 2}));
        EXPECT_EQ(sub.fillEdges.size(), c.version >= 5 ? 6u : 0u);
        // No masks, read from a file: box kind, the timeline bounds as the box.
        EXPECT_EQ(s->m_collisionKind, 0);
        EXPECT_EQ(s->m_frameCount, 2);
        EXPECT_EQ(s->m_bboxRight, 32);
        EXPECT_EQ(s->m_bboxBottom, 16);
    }
    // Edges cannot be written below version 5.
    PackVector old = TriangleVector(5);
    old.version = 4;
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_FALSE(Pack_VectorBlock(old, b, &error));
    EXPECT_NE(error.find("edges"), std::string::npos);
}

// Version 7: inline bitmaps become textures, gradients carry no ramp index
// and get their own ramp (pixel 128 of black to white: 127, 127, 127, 254);
// a bitmap fill naming an id only found later gets index -1; masks over the
// timeline make the sprite precise at the mask size.
TEST_F(VectorPackTest, InlineBitmapsRampsAndMasks)
{
    PackVector v = TriangleVector(7, 1);
    PackVectorGroup& g = v.items[0].groups[0];
    g.fills.push_back(Fill(2, 0, {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}}));
    g.fills.push_back(Fill(3, 0, {}, -1, 9));
    g.fills.push_back(Fill(2, 0, {{10, 0xFF00FF00u}}));
    PackVectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 9;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 2;
    bitmap.data.assign(16, 0x7F);
    v.items.push_back(bitmap);
    v.maskWidth = 40;
    v.maskHeight = 20;
    v.masks.push_back({});
    CSprite* s = Read(Block(v));
    ASSERT_TRUE(s->m_vector);
    const VectorData& d = *s->m_vector;
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_GE(d.items[1].textureId, 0);
    EXPECT_EQ(d.items[1].pageEntry, -1);
    const auto& fills = d.items[0].groups[0].fillStyles;
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[1]->rampEntry, -1);
    EXPECT_GE(fills[1]->rampTexture, 0);
    EXPECT_EQ(Vector_RampColour(fills[1]->stops, 128), 0xFE7F7F7Fu);
    EXPECT_EQ(fills[2]->bitmapItem, -1);
    for (int32_t p : {0, 10, 200}) EXPECT_EQ(Vector_RampColour(fills[3]->stops, p), 0xFF00FF00u) << p;
    EXPECT_EQ(s->m_collisionKind, 1);
    EXPECT_EQ(s->m_width, 40);
    EXPECT_EQ(s->m_height, 20);
}

// Damaged writer-built blocks: cut at every word and with a style, item or
// point index out of range; each refused with a console line.
TEST_F(VectorPackTest, DamagedWrittenBlocksAreRefused)
{
    ErrorCapture errors;
    const std::vector<uint8_t> good = Block(TriangleVector(6));
    for (size_t cut = 0; cut + 4 <= good.size(); cut += 4) {
        std::vector<uint8_t> b(good.begin(), good.begin() + ptrdiff_t(cut));
        Read(b, false);
    }
    PackVector badStyle = TriangleVector(6);
    badStyle.items[0].groups[0].subShapes[0].fillStyle = 3;
    PackVector badItem = TriangleVector(6);
    badItem.frames[1].objects[0].item = 4;
    PackVector badPoint = TriangleVector(6);
    badPoint.items[0].groups[0].subShapes[0].fillEdges[3] = 3;
    for (const PackVector* v : {&badStyle, &badItem, &badPoint}) Read(Block(*v), false);
    EXPECT_NE(errors.Text().find("damaged vector data"), std::string::npos);
}

// "SPRT" records of kind 1: version 8 with page entries its bitmaps and
// ramps name, version 6 without; the record's box and origin are kept for a
// box sprite; an entry index beyond the record's list fails the chunk.
TEST_F(SpriteLoaderTest, VectorRecordsLoadWithTheirPageEntries)
{
    PackSprite s = Sprite("spr_vector", 32, 16, 2);
    s.kind = 1;
    s.collisionKind = 0;
    s.originX = 5;
    s.bboxRight = 20;
    s.vector = TriangleVector(8);
    PackVectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 3;
    bitmap.pageEntry = 1;
    s.vector->items.push_back(bitmap);
    s.vector->items[0].groups[0].fills.push_back(Fill(2, 0, {{0, 0xFFFFFFFFu}}, 0));
    PackSprite plain = Sprite("spr_vector6", 1, 1, 0);
    plain.kind = 1;
    plain.vector = TriangleVector(6, 3);
    ASSERT_TRUE(Load(Game({s, plain}))) << errors.Text();

    CSprite* v8 = Sprite_Data(0);
    ASSERT_NE(v8, nullptr);
    EXPECT_EQ(v8->m_kind, SPRITE_KIND_VECTOR);
    ASSERT_TRUE(v8->m_vector);
    EXPECT_EQ(v8->m_vector->version, 8);
    EXPECT_EQ(v8->m_frameCount, 2);
    EXPECT_EQ(v8->m_vector->items.at(1).pageEntry, 1);
    EXPECT_EQ(v8->m_vector->items[0].groups[0].fillStyles.at(1)->rampEntry, 0);
    ASSERT_NE(v8->GetPageEntry(1), nullptr);
    EXPECT_EQ(v8->GetPageEntry(1)->sourceX, 4);
    EXPECT_EQ(v8->m_xOrigin, 5);  // a box sprite keeps its record's origin and box
    EXPECT_EQ(v8->m_bboxRight, 20);
    CSprite* v6 = Sprite_Data(1);
    ASSERT_NE(v6, nullptr);
    ASSERT_TRUE(v6->m_vector);
    EXPECT_EQ(v6->m_frameCount, 3);
    LoaderFixture::UnloadGame();
    Form_ResetChunkLoaders();
    Sprite_RegisterChunkLoader();

    s.vector->items[1].pageEntry = 2;  // the record names two entries
    EXPECT_FALSE(Load(Game({s})));
    EXPECT_NE(std::string(errors.Text()).find("damaged vector data"), std::string::npos) << errors.Text();
}

}  // namespace
