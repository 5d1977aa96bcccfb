// Images over the debugger link: a texture's and a surface's pixels (command
// 18), refusals, and the paused game state's render states, textures and
// surfaces.
#include <gtest/gtest.h>

#include "../graphics/GraphicsTestEnv.h"
#include "LinkClient.h"
#include "LinkRenderTest.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "net/Net_Socket.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

using namespace link_test;

namespace {

struct LinkImagesTest : LinkRenderTest {
    // The payload is a count followed by two 32-bit words per request: the id, then 1 for a
    // texture or 0 for a surface. Five requests take 4 + 5 * 8 = 44 bytes. A negative id keeps its
    // bit pattern through the cast, so -3 goes out as 0xFFFFFFFD.
    std::vector<uint8_t> Images(const std::vector<std::pair<int32_t, bool>>& requests)
    {
        std::vector<uint8_t> p;
        Put32(p, static_cast<uint32_t>(requests.size()));
        for (const auto& [id, texture] : requests) {
            Put32(p, static_cast<uint32_t>(id));
            Put32(p, texture ? 1 : 0);
        }
        return client->Ask(18, p);
    }
};

struct Image {
    int32_t texture = -1, surface = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Image ReadImage(Cursor& c)
{
    Image i;
    i.texture = c.S32();
    // A refused request is answered by the negative id alone. Reading on for a size here would eat
    // into the next entry and shift every later one.
    if (i.texture < 0) return i;
    i.surface = c.S32();
    i.width = c.U32();
    i.height = c.U32();
    const uint32_t bytes = c.U32();
    EXPECT_EQ(bytes, i.width * i.height * 4);
    i.pixels = c.Take(bytes);
    return i;
}

}  // namespace

TEST_F(LinkImagesTest, TexturesAndSurfacesAreSentWholeAndMissingOnesAsMinusOne)
{
    std::vector<uint8_t> rgba;
    // The first byte of each pixel runs 0, 10, ... 50, so no two of the six pixels are equal and a
    // swapped row or column fails the comparison below.
    for (int32_t p = 0; p < 3 * 2; ++p)
        for (uint8_t b : {static_cast<uint8_t>(10 * p), uint8_t{20}, uint8_t{30}, uint8_t{255}}) rgba.push_back(b);
    const int32_t texture = GR_Texture_Create(3, 2, rgba.data(), rgba.size(), 6);
    ASSERT_GE(texture, 0);
    textureIds.push_back(texture);
    const int32_t surface = Surface_Create(4, 5, -1, 6);
    ASSERT_GE(surface, 0);
    const int32_t surfaceTexture = Surface_GetTextureId(surface);

    // Three ways to miss: a surface id that was not created here, a texture index past the table's
    // count, and a negative id.
    const int32_t beyond = g_Render.textures.count + 5;
    const std::vector<uint8_t> reply =
        Images({{texture, true}, {surface, false}, {surface + 50, false}, {beyond, true}, {-3, true}});
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 18u);
    ASSERT_EQ(c.U32(), 5u);
    const Image t = ReadImage(c);
    EXPECT_EQ(t.texture, texture);
    EXPECT_EQ(t.surface, -1);
    EXPECT_EQ(t.width, 3u);
    EXPECT_EQ(t.height, 2u);
    EXPECT_EQ(t.pixels, rgba);
    const Image s = ReadImage(c);
    EXPECT_EQ(s.texture, surfaceTexture);
    EXPECT_EQ(s.surface, surface);
    EXPECT_EQ(s.width, 4u);
    EXPECT_EQ(s.height, 5u);
    // The misses are requests 2 to 4, counted from zero.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadImage(c).texture, -1) << "request " << i + 2;
    EXPECT_EQ(c.Left(), 0u);

    // The paused state lists them (flag 4) and the render states (flag 2).
    std::vector<uint8_t> flags;
    Put32(flags, 2 | 4);
    const std::vector<uint8_t> state = client->Ask(11, flags);
    Cursor g{state};
    EXPECT_EQ(g.U32(), 11u);
    EXPECT_EQ(g.U32(), 1u);
    g.Take(4 + 8);
    EXPECT_EQ(g.U64(), ~0ull) << "no code runs";
    EXPECT_EQ(g.U32(), 0u) << "no globals asked for";
    g.Str();
    g.Take(24);
    EXPECT_EQ(g.U32(), 0u) << "no instances asked for";
    // The 38 values are read as 35 + 1 skipped words, one that must fit a byte, and a last one
    // that must be zero.
    ASSERT_EQ(g.U32(), 38u);
    g.Take(35 * 4 + 4);
    EXPECT_LE(g.U32(), 255u);
    EXPECT_EQ(g.U32(), 0u);
    std::vector<int32_t> listed;
    // Other textures may be listed too, so the two ids are searched for, while the surface list
    // must hold exactly one pair.
    for (uint32_t n = g.U32(), i = 0; i < n; ++i) listed.push_back(g.S32());
    EXPECT_NE(std::find(listed.begin(), listed.end(), texture), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), surfaceTexture), listed.end());
    ASSERT_EQ(g.U32(), 1u);
    EXPECT_EQ(g.S32(), surface);
    EXPECT_EQ(g.S32(), surfaceTexture);
    EXPECT_EQ(g.Str(), "") << "no pending error";
    EXPECT_EQ(g.Left(), 0u);
}
