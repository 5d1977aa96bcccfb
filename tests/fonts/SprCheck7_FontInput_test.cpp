// Fonts given hostile settings by game code, through the built-in table: a
// font texture page size far beyond any texture.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

class SprCheck7FontInput : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_text") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_RESOURCE);
        }
        Font_FreeAll();
        UseWideTarget(64, 32);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        g_FontTexturePageSize = 1024;
        g_Render.textures.sizeLimit = limitWas;
        RenderTest::TearDown();
    }
    int32_t limitWas = g_Render.textures.sizeLimit;
};

// The glyph cache starts from the page size the game set, but never larger
// than a texture can be: a page size of a million would otherwise give a cache
// of a million pixels a side for a large font (gigabytes), of thousands for a
// small one.
TEST_F(SprCheck7FontInput, GlyphCacheIsNoLargerThanATexture)
{
    g_Render.textures.sizeLimit = 256;
    g_FontTexturePageSize = 1 << 20;
    const RValue added = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(false), Bool(false), Num(32), Num(127)});
    const CFontTX* font = Font_Get(added.v32);
    ASSERT_NE(font, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const CTexture* cache = GR_Texture_Get(font->m_ownTexture);
    ASSERT_NE(cache, nullptr);
    EXPECT_LE(cache->width, 256);
    EXPECT_LE(cache->height, 256);
    EXPECT_GT(cache->width, 0);
    // The font still draws.
    CallBuiltin("draw_set_font", {added});
    CallBuiltin("draw_text", {Num(2), Num(2), Str("A")});
    GR_Batch_Flush();
    int lit = 0;
    for (const uint32_t p : Read(target)) lit += (p & 0xFF) > 96;
    EXPECT_GT(lit, 0);
}

}  // namespace
