// font_get_uvs of a font from the game data, over a texture-page entry whose
// size on the page differs from its crop size: the edges follow the crop
// size, as sprite_get_uvs gives them for a sprite's entry.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Builtins.h"
#include "core/Array.h"
#include "TestValues.h"
#include "FontDataFile.h"
#include "data/Header.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"

namespace {

using testval::Num;

constexpr int32_t kUVPageW = 128, kUVPageH = 64;

class Check23Fonts_PageUVs : public FontDataFileTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        BeginFontFile(32, 32, kUVPageW, kUVPageH, 160);
        // One entry: 32 x 16 on the page at (8, 4), cropped 64 x 32.
        PutEntryAndRecord({8, 4, 32, 16, 0, 0, 64, 32, 64, 32}, 12, 32, 127, 1, 1);
        ASSERT_NO_FATAL_FAILURE(LoadFontFile());
    }
};

TEST_F(Check23Fonts_PageUVs, EdgesFollowTheCropSize)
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
