// Vector anti-aliasing as a fresh game starts: switching it on with
// draw_enable_swf_aa alone softens the edges of a vector sprite, because the
// level starts at a whole pixel. Checked in a process of its own, where no
// other test has set the level yet.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "VectorSquareBlock.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Vector.h"

namespace {

using testval::Num;

class Check24Draw_VectorAntiAlias : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_enable_swf_aa") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        SetPixelProjection();
        g_Render.draw.cullingDisabled = true;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    }
    void TearDown() override
    {
        CallBuiltin("draw_enable_swf_aa", {Num(0)});
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    void CheckStartLevel();
};

// Runs in a fresh process (the level is read before any test can change
// it): the start level reads 1, and the pixel column just past the square's
// right edge is partly lit with anti-aliasing on, dark with it off.
void Check24Draw_VectorAntiAlias::CheckStartLevel()
{
    int failures = 0;
    const double level = builtincalls::Real("draw_get_swf_aa_level");
    if (level != 1) {
        fprintf(stderr, "start level %g\n", level);
        ++failures;
    }
    auto* s = new CSprite();
    s->m_name = "spr_square";
    const VectorBlockWriter block = VectorSquareBlock();
    if (!s->LoadVectorData(block.bytes.data(), block.bytes.size(), 0, 0)) {
        fprintf(stderr, "vector data refused\n");
        std::_Exit(3);
    }
    const int32_t sprite = Sprite_Add(s);
    // The square covers x 4..12 at scale 1; column 12 lies just outside it.
    auto beyond = [&](bool aa) {
        CallBuiltin("draw_enable_swf_aa", {Num(aa ? 1 : 0)});
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_sprite", {Num(sprite), Num(0), Num(4), Num(4)});
        std::vector<uint32_t> p = Read(target);
        const uint32_t inside = p[size_t(8) * W + 8] & 0xFF, edge = p[size_t(8) * W + 12] & 0xFF;
        if (inside < 240) {
            fprintf(stderr, "square not drawn (inside %u)\n", inside);
            ++failures;
        }
        return edge;
    };
    const uint32_t off = beyond(false), on = beyond(true);
    if (off != 0) {
        fprintf(stderr, "edge lit without anti-aliasing (%u)\n", off);
        ++failures;
    }
    if (!(on > 0 && on < 240)) {
        fprintf(stderr, "edge with anti-aliasing at the start level: %u\n", on);
        ++failures;
    }
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST_F(Check24Draw_VectorAntiAlias, SwitchedOnAtTheStartLevelSoftensTheEdges)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckStartLevel(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
