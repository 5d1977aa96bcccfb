// Frames placed on texture pages by the packer: trimmed to their visible
// pixels, packed on shelves, new pages when one is full, pages cut to the
// part in use, and a frame larger than a page refused.
#include "Pack_TexturePlacement.h"
#include "SpriteTest.h"

namespace {

PackFrameImage Block(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t bw, int32_t bh)
{
    PackFrameImage f{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0)};
    for (int32_t y = y0; y < y0 + bh; ++y)
        for (int32_t x = x0; x < x0 + bw; ++x) f.pixels[static_cast<size_t>(y) * w + x] = 0xFF00FF00u;
    return f;
}

uint32_t RawSize(const PackTexturePage& p, int field)
{
    uint32_t v;
    memcpy(&v, p.image.data() + 4 + 4 * field, 4);
    return v;
}

TEST(PackPlacement, FramesAreTrimmedShelvedAndPaged)
{
    PackGame g;
    // Three 11 x 10 visible blocks in 32 x 32 frames, one empty frame, on 21 x 21 pages.
    const std::vector<PackFrameImage> frames = {Block(32, 32, 5, 7, 11, 10), Block(32, 32, 0, 0, 11, 10),
                                                Block(32, 32, 21, 22, 11, 10), Block(32, 32, 0, 0, 0, 0)};
    std::string error;
    const std::vector<uint32_t> entries = Pack_PlaceFrames(g, frames, 21, &error);
    ASSERT_EQ(entries.size(), 4u) << error;
    const PackTPageEntry& a = g.texturePageEntries[entries[0]];
    EXPECT_EQ(a.targetX, 5);
    EXPECT_EQ(a.targetY, 7);
    EXPECT_EQ(a.sourceWidth, 11);
    EXPECT_EQ(a.boundingWidth, 32);
    EXPECT_EQ(a.page, 0);
    // The second block goes on a shelf below the first (with a one-texel gap),
    // the third on a new page, the empty frame beside it.
    const PackTPageEntry& b = g.texturePageEntries[entries[1]];
    EXPECT_EQ(b.sourceX, 0);
    EXPECT_EQ(b.sourceY, 11);
    EXPECT_EQ(b.page, 0);
    const PackTPageEntry& c = g.texturePageEntries[entries[2]];
    EXPECT_EQ(c.sourceX, 0);
    EXPECT_EQ(c.sourceY, 0);
    EXPECT_EQ(c.page, 1);
    // The empty frame holds one transparent texel.
    const PackTPageEntry& d = g.texturePageEntries[entries[3]];
    EXPECT_EQ(d.targetWidth, 1);
    EXPECT_EQ(d.targetHeight, 1);
    EXPECT_EQ(d.sourceX, 12);
    EXPECT_EQ(d.page, 1);
    ASSERT_EQ(g.texturePages.size(), 2u);
    EXPECT_EQ(RawSize(g.texturePages[0], 0), 11u);
    EXPECT_EQ(RawSize(g.texturePages[0], 1), 21u);
    EXPECT_EQ(RawSize(g.texturePages[1], 0), 13u);
    EXPECT_EQ(RawSize(g.texturePages[1], 1), 10u);

    PackGame tooSmall;
    EXPECT_TRUE(Pack_PlaceFrames(tooSmall, {Block(32, 32, 0, 0, 30, 30)}, 20, &error).empty());
    EXPECT_NE(error.find("does not fit a page"), std::string::npos);
}

}  // namespace
