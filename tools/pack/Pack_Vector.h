// Writer of vector blocks: the data of a "SPRT" record of kind 1 and the
// whole of a ".zbs" file. Head u32 h (top bit set: tables length in the low
// bits, then u32 version; clear: tables length, version 4), the shared JPEG
// tables padded to four bytes, u32 item count and the items, then the
// timeline (u32 kept, u32 frame count, 4 bounds, u32 mask count, mask width,
// height), the frames (u32 object count, 4 bounds, 25 words an object) and
// the run-length masks (u32 length, bytes padded to four). Coordinates are
// in twentieths of a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PackVectorFill {
    int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap; any other kind: a slot without a style
    uint32_t colour = 0;
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t rampEntry = -1;    // version 8: the sprite's page entry of a prepared ramp
    std::vector<std::pair<uint32_t, uint32_t>> stops;  // ratio, colour
    uint32_t bitmapFlags = 0;
    int32_t bitmapId = 0;
    float matrix[6] = {1, 0, 0, 0, 1, 0};  // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5
};

// Points and offsets are x, y pairs; indices 16 bits, three a triangle, two an edge.
struct PackVectorSubShape {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillPoints;
    std::vector<uint16_t> indexPairs;
    std::vector<uint16_t> fillTriangles;
    std::vector<float> linePoints;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;        // version 5 and above
    std::vector<float> fillEdgeOffsets;     // version 5 and above
    std::vector<uint16_t> lineEdges;        // version 6 and above
    std::vector<float> lineEdgeOffsets;     // version 6 and above
};

struct PackVectorGroup {
    std::vector<PackVectorFill> fills;
    std::vector<uint32_t> lines;  // colours
    std::vector<PackVectorSubShape> subShapes;
};

struct PackVectorItem {
    int32_t type = 1;  // 1 shape, 2 bitmap, other: an empty item
    int32_t id = 0;
    float bounds[4] = {};  // shape: left, right, top, bottom
    std::vector<PackVectorGroup> groups;
    int32_t bitmapKind = 6;
    int32_t width = 0, height = 0;
    int32_t pageEntry = -1;  // version 8: the sprite's page entry of the pixels
    std::vector<uint8_t> data, alpha, colourTable;  // below version 8: the inline image
};

struct PackVectorObject {
    int32_t present = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t colourMultiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha; 256 keeps a channel
    int32_t colourAdd[4] = {0, 0, 0, 0};
    float bounds[4] = {};
    float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct PackVectorFrame {
    float bounds[4] = {};
    std::vector<PackVectorObject> objects;
};

struct PackVector {
    int32_t version = 4;  // 4 to 8
    std::vector<uint8_t> jpegTables;
    std::vector<PackVectorItem> items;
    float bounds[4] = {};  // timeline: left, right, top, bottom
    std::vector<PackVectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run-length masks
};

// The block of v; false with the reason when something cannot be written at
// its version (edges below 5 or 6, a version outside 4..8).
bool Pack_VectorBlock(const PackVector& v, std::vector<uint8_t>& out, std::string* error);
