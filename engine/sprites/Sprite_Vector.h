// Vector sprite data: a library of items (shapes already cut into triangles
// and edge strips, and bitmaps) and a timeline of frames, each a display list
// of placed items. Read from the vector block of a "SPRT" record of kind 1 or
// from a ".zbs" file; coordinates in the block are in twentieths of a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

struct VectorFillStyle {
    int32_t kind = 0;
    uint32_t colour = 0;  // solid: red in bits 0-7, alpha in 24-31
    // Gradient.
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t rampEntry = -1;    // page entry of a prepared ramp, -1 none
    std::vector<uint32_t> stops;  // ratio, colour pairs
    int32_t rampTexture = -1;
    // Bitmap.
    uint32_t bitmapFlags = 0;
    int32_t bitmapId = 0;
    int32_t bitmapItem = -1;  // the item index of that id among the items before, -1 none
    float matrix[16] = {};    // gradient and bitmap fills: shape space to fill space
};

// Every index is 16 bits; points and offsets are x, y float pairs.
struct VectorSubShape {
    std::vector<float> fillPoints;
    std::vector<uint16_t> indexPairs;
    std::vector<uint16_t> fillTriangles;
    std::vector<float> linePoints;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;
    std::vector<float> fillEdgeOffsets;
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineEdgeOffsets;
    uint32_t kept = 0;
    int32_t fillStyle = -1, lineStyle = -1;
};

struct VectorStyleGroup {
    std::vector<VectorSubShape> subShapes;
    std::vector<std::unique_ptr<VectorFillStyle>> fillStyles;  // null: a kind without a style
    std::vector<uint32_t> lineStyles;
};

struct VectorItem {
    int32_t type = 0;  // 0: an empty item
    int32_t id = 0;
    // Shape.
    std::vector<VectorStyleGroup> groups;
    float bounds[4] = {};  // left, right, top, bottom in twentieths
    // Bitmap.
    int32_t bitmapKind = 0;
    int32_t textureId = -1;
    int32_t pageEntry = -1;
    int32_t width = 0, height = 0;
};

struct VectorObject {
    int32_t present = 0, item = 0, depth = 0, clipDepth = 0;
    int32_t colourMultiply[4] = {};  // red, green, blue, alpha; 256 keeps a channel
    int32_t colourAdd[4] = {};
    int32_t edgeColourAdd[4] = {};
    float bounds[4] = {};  // pixels
    float matrix[16] = {};
};

struct VectorFrame {
    std::vector<VectorObject> objects;
    float bounds[4] = {};  // pixels
};

struct VectorTimeline {
    std::vector<VectorFrame> frames;
    uint32_t kept = 0;
    float bounds[4] = {};  // left, right, top, bottom in pixels
};

// Everything read from one block; frees the textures it made when it goes.
struct VectorData {
    std::vector<VectorItem> items;
    VectorTimeline timeline;
    int32_t version = 4;
    // Run-length masks of the block (pointing into it while it is read).
    std::vector<const uint8_t*> maskBlobs;
    std::vector<uint32_t> maskLengths;
    int32_t maskWidth = 0, maskHeight = 0;

    VectorData() = default;
    VectorData(const VectorData&) = delete;
    VectorData& operator=(const VectorData&) = delete;
    ~VectorData();
};

// The ramp colour of gradient stops (ratio, colour pairs) at position p.
uint32_t Vector_RampColour(const std::vector<uint32_t>& stops, int32_t p);

// Reads a block of `length` bytes; null with the reason in `why` when any
// count, length, offset or index does not fit. pageEntries: the entries the
// sprite's record names (indices at version 8 are checked against it).
std::unique_ptr<VectorData> Vector_Read(const uint8_t* block, size_t length, int32_t pageEntries, const char** why);

class CSprite;

// Draws frame `frame` (wrapped into the timeline) of a vector sprite with its
// origin at (x, y); anti-aliasing strips `level` pixels wide when antiAlias.
// The number of triangles written.
int32_t Vector_DrawFrame(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha, bool antiAlias, float level);
// The same at the anti-aliasing the draw built-ins set (the sprite draws' vector frames).
void Vector_DrawSpriteFrame(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y,
                            float xScale, float yScale, float angle, uint32_t colour, float alpha);
// Copies of a frame repeated over the region (left, top, width, height) on the tiled axes.
void Vector_DrawTiled(CSprite* sprite, int32_t frame, float x, float y, float xScale, float yScale, bool tileX,
                      bool tileY, float left, float top, float width, float height, uint32_t colour, float alpha);
// The width in shape units of an edge strip `level` pixels wide on screen for
// shapes placed by m under the current world, view and projection.
float Vector_EdgeWidth(const float m[16], float level);
