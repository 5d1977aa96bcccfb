// Fuzz target: the vector block reader (sprite records of kind 1 and ".zbs"
// files), with four page entries for the indices of version 8 blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Pack_Vector.h"
#include "VectorBlockWriter.h"
#include "objects/Geometry.h"
#include "platform/Console.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Vector.h"

namespace {

struct FuzzVectorQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

// Version 4, 7 or 8: a shape with solid, gradient and bitmap fills, one
// sub-shape of each count, a bitmap item, a two-frame timeline with a clip
// object and one mask.
std::vector<uint8_t> FuzzVector_Seed(uint32_t version)
{
    VectorBlockWriter b;
    if (version == 4) b.U(0);
    else b.U(0x80000000u | 8).U(version).U(0x11111111u).U(0x22222222u);
    b.U(2);
    b.U(2).U(5).U(6).U(1).U(1);  // bitmap item id 5: one raw pixel
    if (version >= 8) b.U(1);
    else b.U(4).U(0).U(0).U(0xFF0000FFu);
    b.U(1).U(1).F(0).F(200).F(0).F(200).U(1).U(3).U(1).U(1);
    b.U(1).U(0xFF00FF00u);
    b.U(2).U(1);
    if (version >= 8) b.U(uint32_t(-1));
    b.Matrix().U(2).U(0).U(0xFF000000u).U(255).U(0xFFFFFFFFu);
    b.U(3).U(0).U(5).Matrix();
    b.U(0xFF000000u);  // one line style
    b.U(0).U(1).U(0);
    b.U(3).U(1).U(1).U(2).U(0);
    if (version >= 5) b.U(1).U(1);
    if (version >= 6) b.U(1).U(1);
    b.F(0).F(0).F(10).F(0).F(0).F(10);
    b.U(0).U(1);
    b.U(0).U(1).U(2);
    b.F(0).F(0).F(1).F(1);
    if (version >= 5) b.U(0).U(1).F(1).F(0);
    if (version >= 6) b.U(0).U(1).F(0).F(1);
    b.U(0).U(2).F(0).F(200).F(0).F(200).U(1).U(10).U(10);
    for (uint32_t frame = 0; frame < 2; ++frame) {
        b.U(2).F(0).F(200).F(0).F(200);
        for (uint32_t o = 0; o < 2; ++o) {
            b.U(1).U(o).U(1 + o).U(o == 0 ? 3 : 0);
            for (int k = 0; k < 8; ++k) b.F(1);
            for (int k = 0; k < 4; ++k) b.F(0);
            b.Matrix();
        }
    }
    b.U(3).U(0x00FF0102u);
    return b.bytes;
}

// The packer's block of the version: a square shape with a solid, a gradient
// and a bitmap fill and an outline, edges from version 5 on, a bitmap item,
// one frame whose first object masks the second, and one mask.
std::vector<uint8_t> FuzzVector_Written(int32_t version)
{
    PackVector v;
    v.version = version;
    PackVectorItem shape;
    shape.id = 1;
    PackVectorGroup g;
    PackVectorFill solid, gradient, bitmap;
    solid.colour = 0xFF0000FFu;
    gradient.kind = 2;
    gradient.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    bitmap.kind = 3;
    bitmap.bitmapId = 2;
    g.fills = {solid, gradient, bitmap};
    g.lines = {0xFF00FF00u};
    PackVectorSubShape s;
    s.fillStyle = 0;
    s.lineStyle = 0;
    s.fillPoints = {0, 0, 200, 0, 200, 200, 0, 200};
    s.fillTriangles = {0, 1, 2, 0, 2, 3};
    s.linePoints = s.fillPoints;
    s.lineTriangles = s.fillTriangles;
    if (version >= 5) {
        s.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
        s.fillEdgeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    }
    if (version >= 6) {
        s.lineEdges = s.fillEdges;
        s.lineEdgeOffsets = s.fillEdgeOffsets;
    }
    g.subShapes = {s};
    shape.groups = {g};
    PackVectorItem picture;
    picture.type = 2;
    picture.id = 2;
    picture.width = picture.height = 1;
    picture.pageEntry = 1;
    picture.data = {1, 2, 3, 4};
    v.items = {shape, picture};
    PackVectorFrame frame;
    frame.objects.resize(2);
    frame.objects[0].clipDepth = 3;
    frame.objects[1].depth = 2;
    v.frames = {frame};
    v.maskWidth = v.maskHeight = 10;
    v.masks = {{2, 0, 0xFF, 1}};
    std::vector<uint8_t> out;
    Pack_VectorBlock(v, out, nullptr);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzVectorQuiet quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    // One copy of exactly the input, so that a read past its end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const char* why = nullptr;
    Vector_Read(bytes.empty() ? nullptr : bytes.data(), size, 4, &why);
    // Taken into a sprite: its masks built from the run-length data, then
    // each frame's mask tested under a few placements over its corner (a
    // small box: the masks may be thousands of pixels across).
    CSprite sprite;
    sprite.m_name = "fuzz";
    if (!sprite.LoadVectorData(bytes.empty() ? nullptr : bytes.data(), size, 1, 1)) return 0;
    const float box[4] = {-4, -4, 12, 12};
    for (int32_t frame = -1; frame <= 2; ++frame)
        for (const float angle : {0.0f, 45.0f}) {
            const MaskPlacement m{-1, frame, box, 0, 0, 1.5f, -1, angle, 0.25f, 0};
            sprite.CollisionPoint(m, 1, 1);
            sprite.CollisionRectangle(m, -2, -2, 6, 6);
            sprite.CollisionEllipse(m, -2, -2, 6, 6);
            sprite.CollisionLine(m, -2, -2, 6, 9);
            sprite.CollisionSprite(m, &sprite, m);
            sprite.CollisionSpriteAlt(m, &sprite, m);
        }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (uint32_t version : {4u, 7u, 8u}) seeds.push_back(FuzzVector_Seed(version));
    for (int32_t version : {4, 7, 8}) seeds.push_back(FuzzVector_Written(version));
    return seeds;
}
