// Data files with sprites for the sprite tests: the writer packs them, the
// loader reads them back through both chunk passes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "Pack_Vector.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace spritetest {

// A mask of w x h with the pixels for which `set` answers true.
template <typename F>
std::vector<uint8_t> Mask(int32_t w, int32_t h, F set)
{
    std::vector<uint8_t> m(Pack_MaskSize(w, h));
    const int32_t stride = (w + 7) >> 3;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (set(x, y)) m[static_cast<size_t>(y) * stride + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    return m;
}

inline PackSprite Sprite(const std::string& name, int32_t w, int32_t h, uint32_t frames)
{
    PackSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.bboxRight = w - 1;
    s.bboxBottom = h - 1;
    for (uint32_t i = 0; i < frames; ++i) s.frames.push_back(i % 4);
    return s;
}

// A game with four page entries on one 16 x 16 page and the given sprites.
inline PackGame Game(std::vector<std::optional<PackSprite>> sprites, uint32_t majorVersion = 2)
{
    PackGame g;
    g.header.majorVersion = majorVersion;
    for (int16_t i = 0; i < 4; ++i) {
        PackTPageEntry e;
        e.sourceX = static_cast<int16_t>(4 * i);
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 4;
        g.texturePageEntries.push_back(e);
    }
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(16, 16, 0, std::vector<uint8_t>(16 * 16 * 4, 0xFF));
    g.texturePages.push_back(page);
    g.sprites = std::move(sprites);
    return g;
}

inline std::vector<uint8_t> Pack(const PackGame& g)
{
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

// The body offset of the first chunk with the tag; 0 when there is none.
inline uint32_t ChunkBody(const std::vector<uint8_t>& f, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= f.size();) {
        uint32_t length;
        memcpy(&length, f.data() + at + 4, 4);
        if (memcmp(f.data() + at, tag, 4) == 0) return at + 8;
        at += 8 + length;
    }
    return 0;
}

inline uint32_t U32At(const std::vector<uint8_t>& f, uint32_t at)
{
    uint32_t v;
    memcpy(&v, f.data() + at, 4);
    return v;
}

inline void PutU32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }

// The record offset of sprite i in a packed file.
inline uint32_t RecordOffset(const std::vector<uint8_t>& f, uint32_t i)
{
    return U32At(f, ChunkBody(f, "SPRT") + 4 + 4 * i);
}

// A triangle shape (id 1) with one solid fill and, when asked, edges; a
// timeline of `frames` frames of one object each; bounds 0..640 x 0..320.
inline PackVector TriangleVector(int32_t version, uint32_t frames = 2)
{
    PackVector v;
    v.version = version;
    PackVectorItem shape;
    shape.id = 1;
    shape.bounds[1] = 640;
    shape.bounds[3] = 320;
    PackVectorGroup g;
    PackVectorFill fill;
    fill.kind = 1;
    fill.colour = 0xFF0000FFu;
    g.fills.push_back(fill);
    PackVectorSubShape s;
    s.fillStyle = 0;
    s.fillPoints = {0, 0, 640, 0, 0, 320};
    s.fillTriangles = {0, 1, 2};
    if (version >= 5) {
        s.fillEdges = {0, 1, 1, 2, 2, 0};
        s.fillEdgeOffsets = {-1, -1, 1, -1, -1, 1};
    }
    g.subShapes.push_back(s);
    shape.groups.push_back(g);
    v.items.push_back(shape);
    v.bounds[1] = 640;
    v.bounds[3] = 320;
    for (uint32_t f = 0; f < frames; ++f) {
        PackVectorFrame fr;
        fr.objects.push_back({});
        fr.objects.back().item = 0;
        v.frames.push_back(fr);
    }
    return v;
}

// A vector block of one frame of one solid 32 x 32 square (twentieths of a pixel).
inline std::vector<uint8_t> SquareVectorBlock()
{
    PackVector v;
    v.version = 7;
    PackVectorItem shape;
    shape.id = 1;
    shape.bounds[1] = shape.bounds[3] = 640;
    PackVectorGroup group;
    PackVectorFill fill;
    fill.kind = 1;
    fill.colour = 0xFFFFFFFFu;
    group.fills.push_back(fill);
    PackVectorSubShape sub;
    sub.fillStyle = 0;
    sub.fillPoints = {0, 0, 640, 0, 640, 640, 0, 640};
    sub.fillTriangles = {0, 1, 2, 0, 2, 3};
    sub.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    sub.fillEdgeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    group.subShapes.push_back(sub);
    shape.groups.push_back(group);
    v.items.push_back(shape);
    v.bounds[1] = v.bounds[3] = 640;
    PackVectorFrame frame;
    frame.bounds[1] = frame.bounds[3] = 640;
    frame.objects.push_back({});
    v.frames.push_back(frame);
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
    return block;
}

// A game whose one sprite has a 4 x 4 frame at (8, 8) of a 16 x 16 page
// whose texels code their place: red 16 x, green 16 y, blue 200.
inline PackGame PlaceCodedPageGame(const char* spriteName)
{
    PackGame g;
    g.header.majorVersion = 2;
    PackTPageEntry e;
    e.sourceX = e.sourceY = 8;
    e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 4;
    g.texturePageEntries.push_back(e);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = uint32_t(16 * x) | uint32_t(16 * y) << 8 | 200u << 16 | 255u << 24;
            memcpy(&pixels[(size_t(y) * 16 + x) * 4], &c, 4);
        }
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(16, 16, 0, pixels);
    g.texturePages.push_back(page);
    g.sprites = {Sprite(spriteName, 4, 4, 1)};
    return g;
}

struct SpriteLoaderTest : LoaderFixture {
    std::vector<uint8_t> file;  // stays loaded while the test runs

    void SetUp() override
    {
        LoaderFixture::SetUp();
        Sprite_RegisterChunkLoader();
    }
    bool Load(const PackGame& g)
    {
        file = Pack(g);
        return LoadPasses(file);
    }
};

}  // namespace spritetest
