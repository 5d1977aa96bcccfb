// Placement of sprite frames on texture pages: each frame is trimmed to the
// rectangle of its visible pixels (alpha above 0), the trimmed rectangles are
// packed on shelves of square pages with a one-texel gap, and every frame
// gets a texture-page entry whose target rectangle says where the trimmed
// pixels sit inside the frame. Pages are written as raw RGBA images cut to
// the part in use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pack_Game.h"

// One frame: width x height pixels, red in bits 0-7, alpha in bits 24-31.
struct PackFrameImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Appends the pages and entries to the game; returns the entry index of each
// frame (in order); none, with the reason in `error`, when a frame does not
// fit a page.
std::vector<uint32_t> Pack_PlaceFrames(PackGame& game, const std::vector<PackFrameImage>& frames,
                                       int32_t pageSize = 1024, std::string* error = nullptr);

// A bitmap sprite of the frames (all of the first frame's size): frames
// placed, the automatic box over every frame's visible pixels, and one
// precise mask per frame when its collision kind is precise.
PackSprite Pack_SpriteFromFrames(PackGame& game, const std::string& name, const std::vector<PackFrameImage>& frames,
                                 int32_t originX, int32_t originY, int32_t collisionKind = 1);
// The same for frames already placed (entries[i] is frame i's texture-page
// entry), so that many sprites can share one placement.
PackSprite Pack_SpriteFromPlacedFrames(const std::string& name, const std::vector<PackFrameImage>& frames,
                                       const std::vector<uint32_t>& entries, int32_t originX, int32_t originY,
                                       int32_t collisionKind = 1);
