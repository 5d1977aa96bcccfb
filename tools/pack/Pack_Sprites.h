// Writer of the sprite chunk "SPRT": {u32 n, n x u32 record offset (0: empty
// slot)}, then the records. Without records the chunk is written empty (zero
// length, which the loader skips).
//
// Record head: u32 name string, i32 width, height, box left, right, bottom,
// top (in that order), transparent, smooth, preload, box mode, collision
// kind, origin x, origin y, then the frame count (legacy form) or -1
// (extended form: i32 record version, i32 kind; with version-2 data f32
// speed, i32 speed type, from version 2 a u32 sequence offset, from version 3
// a u32 nine-slice offset), then the kind block. The bitmap frame block: u32 frame count (extended
// form with version-2 data; legacy form only when its count is 0 with
// version-2 data), frame count x u32 texture-page entry offsets, u32 mask
// count, the masks ((width + 7) >> 3 bytes a row, height rows each).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"
#include "Pack_Animation.h"
#include "Pack_Vector.h"

struct PackNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};  // left, top, right, bottom, centre
};

// Kind 2: the skeleton JSON and atlas texts (written scrambled with the
// engine's skeleton text key) and the size of each atlas page; page i is
// drawn from the sprite's page entry i (`frames`). Kind block: u32 entry
// count and entries, u32 version, u32 0, u32 JSON length, u32 atlas length;
// versions 0 and 1: u32 0, page width, page height of the one page, then the
// texts; versions 2 and 3: u32 page count, the texts, then per page u32
// width, height, 0.
struct PackSkeleton {
    int32_t version = 3;
    std::string json, atlas;
    std::vector<std::pair<int32_t, int32_t>> pages;
};

struct PackSprite {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;       // 0 automatic, 1 full image, 2 manual
    int32_t collisionKind = 1;  // 0 box, 1 precise, 2 rotated rectangle
    int32_t originX = 0, originY = 0;
    bool extended = true;  // the extended form (frame count word -1)
    int32_t version = 3;   // record version of the extended form
    int32_t kind = 0;      // 0 bitmap, 1 vector, 2 skeleton (extended form only)
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;                // 0 frames per second, 1 frames per game frame
    std::vector<std::optional<uint32_t>> frames;  // texture-page entry per frame (none: a null entry)
    std::vector<std::vector<uint8_t>> masks;      // none, one shared, or one per frame
    std::optional<PackNineSlice> nineSlice;       // record version 3 and above
    // Record version 2 and above: the sprite's own sequence (its frames track
    // first), written after the frames as a u32 1 and a sequence record.
    std::optional<PackSequence> sequence;
    // Kind 1: the vector data. Its kind block: u32 version, from version 8 u32
    // count and the page entries of `frames` (those its bitmaps and ramps name),
    // then the vector block.
    std::optional<PackVector> vector;
    std::optional<PackSkeleton> skeleton;  // kind 2 (extended form only)
};

// The size of one mask of a width x height frame.
inline size_t Pack_MaskSize(int32_t width, int32_t height)
{
    return static_cast<size_t>((width + 7) >> 3) * static_cast<size_t>(height < 0 ? 0 : height);
}

// version2: the header's major version is 2 or more (the extended fields exist).
void Pack_WriteSPRT(PackForm& form, const std::vector<std::optional<PackSprite>>& sprites = {}, bool version2 = true);
