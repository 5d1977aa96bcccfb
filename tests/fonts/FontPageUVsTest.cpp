// font_get_uvs of a font from the game data, over a texture-page entry whose
// size on the page differs from its crop size: the edges follow the crop
// size, as sprite_get_uvs gives them for a sprite's entry.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Builtins.h"
#include "core/Array.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "data/Header.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"

namespace {

using testval::Num;

constexpr uint32_t kUVName = 20, kUVEntries = 32, kUVEntry = 48, kUVFonts = 80, kUVRecord = 96;
constexpr int32_t kUVPageW = 128, kUVPageH = 64;

class Audit23Fonts_PageUVs : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 32);
        versionWas = g_GameHeader.bytecodeVersion;
        g_GameHeader.bytecodeVersion = 17;
        std::vector<uint32_t> pixels(size_t(kUVPageW) * kUVPageH, 0xFFFFFFFFu);
        page = GR_Texture_Create(kUVPageW, kUVPageH, pixels.data(), pixels.size() * 4, 6);
        bytes.assign(160, 0);
        Put32(kUVName - 4, 4);
        std::memcpy(&bytes[kUVName], "Face", 5);
        // One entry: 32 x 16 on the page at (8, 4), cropped 64 x 32.
        Put32(kUVEntries, 1);
        Put32(kUVEntries + 4, kUVEntry);
        const int16_t entry[11] = {8, 4, 32, 16, 0, 0, 64, 32, 64, 32, int16_t(page)};
        std::memcpy(&bytes[kUVEntry], entry, sizeof entry);
        Put32(kUVFonts, 1);
        Put32(kUVFonts + 4, kUVRecord);
        Put32(kUVRecord, kUVName);
        Put32(kUVRecord + 4, kUVName);
        const float size = 12, one = 1;
        std::memcpy(&bytes[kUVRecord + 8], &size, 4);
        Put32(kUVRecord + 20, 32);
        Put32(kUVRecord + 24, 127);
        Put32(kUVRecord + 28, kUVEntry);
        std::memcpy(&bytes[kUVRecord + 32], &one, 4);
        std::memcpy(&bytes[kUVRecord + 36], &one, 4);
        g_WadFile.data = bytes.data();
        g_WadFile.size = uint32_t(bytes.size());
        ASSERT_TRUE(TPAG_Load(Chunk("TPAG", kUVEntries, 8)));
        ASSERT_TRUE(Font_LoadChunk(Chunk("FONT", kUVFonts, 8)));
    }
    void TearDown() override
    {
        StopTextBuiltins();
        TexturePages_Clear();
        GR_Texture_Free(page);
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
        RenderTest::TearDown();
    }
    WadChunk Chunk(const char* tag, uint32_t at, uint32_t length)
    {
        return WadChunk{Wad_Tag(tag), at, length, bytes.data() + at};
    }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

    std::vector<uint8_t> bytes;
    int32_t page = -1;
    decltype(g_GameHeader.bytecodeVersion) versionWas{};
};

TEST_F(Audit23Fonts_PageUVs, EdgesFollowTheCropSize)
{
    ASSERT_NE(Font_Get(0), nullptr);
    ASSERT_NE(Font_Get(0)->GetPageEntry(), nullptr);
    RValue uvs = CallBuiltin("font_get_uvs", {Num(0), Num(0)});
    ASSERT_EQ(uvs.kind & KIND_MASK, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(uvs.pRefArray), 4);
    const double want[4] = {8.0 / kUVPageW, 4.0 / kUVPageH, (8.0 + 64) / kUVPageW, (4.0 + 32) / kUVPageH};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(uvs.pRefArray->items[i].val, want[i]) << i;
    RValue_Release(&uvs);
}

}  // namespace
