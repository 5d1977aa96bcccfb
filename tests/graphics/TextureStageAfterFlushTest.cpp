// A texture whose GPU copy goes (draw_texture_flush, a rebuild from new
// pixels) while a sampler stage holds it must be drawn from its new copy the
// next time: text of a font added at run time drawn right after the flush
// shows every glyph, also one first cached after it, and a texture rebuilt
// from other pixels while bound draws the new pixels. A glyph page with mip
// levels gets them anew when glyphs are added.
#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kStageW = 96, kStageH = 40;

class Check25Tex_StageAfterFlush : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Each area on its own: an earlier test may have entered one without the other.
        if (Function_FindBuiltin("draw_text") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("font_add") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_texture_flush") < 0) Function_AddArea(BUILTIN_AREA_3D);
        Sprite_Init();
        Font_FreeAll();
        g_Render.draw.cullingDisabled = true;
        GR_Target_Reset();
        GR_Texture_FreeNative(target);
        target = GR_Texture_CreateNative(kStageW, kStageH, 0, 0x2 | 0x4, 6);
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, kStageW, kStageH);
        SetPixelProjection(kStageW, kStageH);
        Text_ResetState();
        Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // "ABC" on the top line, then (after between()) "ABCQ" below it: Q is
    // cached only by the second line.
    std::vector<uint32_t> TwoLines(void (*between)())
    {
        Font_FreeAll();
        const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(14), Bool(0), Bool(0), Num(32), Num(127)});
        EXPECT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_set_font", {font});
        CallBuiltin("draw_text", {Num(2), Num(2), Str("ABC")});
        GR_Batch_Flush();
        between();
        CallBuiltin("draw_text", {Num(2), Num(20), Str("ABCQ")});
        GR_Batch_Flush();
        return Read(target);
    }
};

int Lit(const std::vector<uint32_t>& pixels, int fromRow)
{
    int n = 0;
    for (size_t i = size_t(fromRow) * kStageW; i < pixels.size(); ++i) n += (pixels[i] & 0xFFFFFF) != 0;
    return n;
}

TEST_F(Check25Tex_StageAfterFlush, TextDrawnRightAfterATextureFlushShowsEveryGlyph)
{
    const std::vector<uint32_t> want = TwoLines([] {});
    const std::vector<uint32_t> got = TwoLines([] { CallBuiltin("draw_texture_flush", {}); });
    ASSERT_GT(Lit(want, 18), 100);
    EXPECT_EQ(Lit(got, 18), Lit(want, 18));
    int differing = 0;
    for (size_t i = 0; i < want.size(); ++i) differing += want[i] != got[i];
    EXPECT_EQ(differing, 0);
}

// A texture rebuilt from new pixels while it is on stage 0 (as a page the load
// manager decoded, or pixels uploaded anew): the next draw with it shows them.
TEST_F(Check25Tex_StageAfterFlush, ATextureRebuiltWhileBoundDrawsItsNewPixels)
{
    GRTexture* t = MakeTexture(4, 4, RGBA(255, 0, 0));
    DrawTexturedRect(t, 0, 0, 8, 8, 0xFFFFFFFF);
    GR_Batch_Flush();
    ASSERT_EQ(GR_Texture_GetStage(0), t);
    ASSERT_EQ(Read(target)[size_t(4) * kStageW + 4], RGBA(255, 0, 0));
    const std::vector<uint32_t> green(16, RGBA(0, 255, 0));
    GR_Texture_UploadPixels(t, green.data(), 4, 4);
    DrawTexturedRect(t, 10, 0, 18, 8, 0xFFFFFFFF);
    GR_Batch_Flush();
    EXPECT_EQ(Read(target)[size_t(4) * kStageW + 14], RGBA(0, 255, 0));

    // Flushed while bound, then drawn: drawn from a new copy, which the texture
    // counts as on the GPU again.
    GR_Texture_Flush(t);
    DrawTexturedRect(t, 20, 0, 28, 8, 0xFFFFFFFF);
    GR_Batch_Flush();
    EXPECT_TRUE(t->flags & 0x80u) << "the draw made no GPU copy";
    EXPECT_NE(Read(target)[size_t(4) * kStageW + 24], RGBA(0, 0, 0));
}

// With mip levels on for every texture, text drawn at half size samples the
// glyph page's lower levels: a glyph cached after the page reached the GPU
// shows there as it does on a page that had it from the start.
TEST_F(Check25Tex_StageAfterFlush, AGlyphCachedLaterShowsInTheLowerMipLevels)
{
    if (Function_FindBuiltin("gpu_set_tex_mip_enable") < 0) Function_AddArea(BUILTIN_AREA_3D);
    g_RenderStateManager.InitDefaults();
    GR_RenderState_InstallHooks();
    CallBuiltin("gpu_set_tex_mip_enable", {Num(1)});
    const auto draw = [this](bool earlier) {
        Font_FreeAll();
        const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(28), Bool(0), Bool(0), Num(32), Num(127)});
        EXPECT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        CallBuiltin("draw_set_font", {font});
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        if (earlier) {
            CallBuiltin("draw_text_transformed", {Num(2), Num(2), Str("ABC"), Num(0.5), Num(0.5), Num(0)});
            GR_Batch_Flush();
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        }
        CallBuiltin("draw_text_transformed", {Num(2), Num(20), Str("QWM"), Num(0.5), Num(0.5), Num(0)});
        GR_Batch_Flush();
        return Read(target);
    };
    const std::vector<uint32_t> want = draw(false), got = draw(true);
    g_RenderStateManager.InitDefaults();
    ASSERT_GT(Lit(want, 18), 40);
    int differing = 0;
    for (size_t i = 0; i < want.size(); ++i) differing += want[i] != got[i];
    EXPECT_EQ(differing, 0) << Lit(got, 18) << " lit against " << Lit(want, 18);
}

}  // namespace
