// texture_global_scale given a number past the 32-bit range: it is held at
// the range's end, which is no power of two, so the call is refused with its
// message and texture pages keep their size, instead of the scale of its low
// word (2^32 + 4 shrank every page loaded later to a quarter).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/DrawReport.h"
#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"

namespace Ck46Sprites {

using V = ds_test::V;

constexpr char kScaleMessage[] = "texture global scale needs to be a positive power of 2 integer";

class Ck46SpritesTextureScale : public SpriteFileTest {
protected:
    Ck46SpritesTextureScale() : SpriteFileTest("/tmp/ostrel_ck46scale_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 1)})
    {
    }
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("texture_global_scale") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        savedScale = g_Render.textures.globalScale;
        // An 8 x 8 page image to decode as a texture page is decoded.
        const std::vector<uint32_t> pixels(64, RGBA(40, 80, 120));
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/page.png").c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), 8, 8));
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadFile((dir + "/save/page.png").c_str(), &size);
        ASSERT_NE(bytes, nullptr);
        png.assign(bytes, bytes + size);
        MEM_FREE(bytes);
    }
    void TearDown() override
    {
        g_Render.textures.globalScale = savedScale;
        SpriteFileTest::TearDown();
    }
    // The width a texture page of the image is decoded at now.
    int32_t PageWidth()
    {
        int32_t w = -1, h = -1;
        uint8_t* pixels = GR_DecodePNG(png.data(), png.size(), &w, &h, true);
        EXPECT_NE(pixels, nullptr);
        MEM_FREE(pixels);
        EXPECT_EQ(w, h);
        return w;
    }
    int32_t savedScale = 1;
    std::vector<uint8_t> png;
};

TEST_F(Ck46SpritesTextureScale, AScalePastTheRangeIsRefusedAndPagesKeepTheirSize)
{
    ds_test::Call("texture_global_scale", {V(1)});
    ASSERT_EQ(PageWidth(), 8);
    for (const double scale : {4294967296.0 + 4, 4294967296.0 + 2, 2 * 4294967296.0 + 2, -4294967296.0 + 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        EXPECT_TRUE(DrawReported([&] { ds_test::Call("texture_global_scale", {V(scale)}); }, kScaleMessage));
        EXPECT_EQ(PageWidth(), 8);
    }
    // The scales in the range still take.
    ds_test::Call("texture_global_scale", {V(4)});
    EXPECT_EQ(PageWidth(), 2);
    EXPECT_TRUE(DrawReported([&] { ds_test::Call("texture_global_scale", {V(4294967296.0 + 2)}); }, kScaleMessage));
    EXPECT_EQ(PageWidth(), 2) << "the refused scale keeps the one before";
}

}  // namespace Ck46Sprites
