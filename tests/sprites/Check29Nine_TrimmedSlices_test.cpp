// Nine-slice sprites of the data file whose page entry is trimmed (the
// packer left out transparent rows and columns), drawn in every tile mode at
// many sizes, mirrored too, and read back against the untrimmed frame: each
// drawn pixel shows the frame pixel its region lays there. The stretched
// draw clamped the grid lines to the trimmed rectangle and then stretched
// from the clamped lines, so content that begins or ends inside the centre
// was drawn shifted toward the near border and stretched from the wrong
// place (the repeated, mirrored and single regions were right).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check29NineTrimV = ds_test::V;

// An 8 x 8 frame whose content is the entry's target rectangle, taken from
// the page at (4, 4) (source size smaller when the page holds it scaled down).
struct Check29NineTrimEntry {
    int16_t tx, ty, tw, th, sw, sh;
};

// One axis of the frame: the borders and the frame size.
struct Check29NineTrimAxis {
    int nearBorder, farBorder, frame;
};

constexpr Check29NineTrimAxis kCheck29NineTrimX{2, 3, 8}, kCheck29NineTrimY{1, 2, 8};

// The frame pixel a drawn pixel d of an axis drawn `drawn` wide shows, or -1
// for none, with every region of the grid in tile mode `mode`: along a
// border the frame is shown at its own size whatever the mode (so corners are
// as stretched), only in the centre of the axis does the mode tell.
int Check29NineTrim_Source(int d, int drawn, const Check29NineTrimAxis& a, int mode)
{
    const double p = d + 0.5;
    double nearDrawn = a.nearBorder, farDrawn = a.farBorder;
    if (a.nearBorder > drawn) {
        nearDrawn = drawn;
        farDrawn = 0;
    } else if (a.nearBorder + a.farBorder > drawn) {
        farDrawn = drawn - a.nearBorder;
    }
    const double c0 = nearDrawn, c1 = drawn - farDrawn;
    const int sourceCentre = a.frame - a.nearBorder - a.farBorder;
    if (p < c0) return int(p);
    if (p >= c1) return a.nearBorder + sourceCentre + int(p - c1);
    const double q = p - c0;
    switch (mode) {
    case NINESLICE_STRETCH: return a.nearBorder + int(q * sourceCentre / (c1 - c0));
    case NINESLICE_REPEAT: return a.nearBorder + int(std::fmod(q, sourceCentre));
    case NINESLICE_MIRROR: {
        const double within = std::fmod(q, sourceCentre);
        return a.nearBorder + (int(q / sourceCentre) & 1 ? int(sourceCentre - within) : int(within));
    }
    case NINESLICE_SINGLE: return q < sourceCentre ? a.nearBorder + int(q) : -1;
    default: return -1;
    }
}

class Check29NineTrimmedSlices : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_nineslice") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // Point sampling, so that each drawn pixel shows one texel.
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    void Load(const Check29NineTrimEntry& c)
    {
        PackGame g = spritetest::PlaceCodedPageGame("spr_trimmed");
        PackTPageEntry& e = g.texturePageEntries[0];
        e.sourceX = e.sourceY = 4;
        e.sourceWidth = c.sw;
        e.sourceHeight = c.sh;
        e.targetX = c.tx;
        e.targetY = c.ty;
        e.targetWidth = c.tw;
        e.targetHeight = c.th;
        e.boundingWidth = e.boundingHeight = 8;
        g.sprites[0]->width = g.sprites[0]->height = 8;
        g.sprites[0]->bboxRight = g.sprites[0]->bboxBottom = 7;
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        file = spritetest::Pack(g);
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
    }
};

TEST_F(Check29NineTrimmedSlices, EachDrawnPixelShowsTheFramePixelOfItsRegion)
{
    const Check29NineTrimEntry entries[] = {
        {0, 0, 8, 8, 8, 8},  // untrimmed
        {2, 1, 4, 5, 4, 5},  // trimmed to the borders
        {3, 3, 3, 3, 3, 3},  // starting inside the centre on both axes
        {1, 2, 6, 4, 3, 2},  // starting inside the centre, the page scaled by 2
    };
    for (const Check29NineTrimEntry& c : entries) {
        ASSERT_NO_FATAL_FAILURE(Load(c));
        const int32_t sprite = Sprite_Find("spr_trimmed");
        ASSERT_GE(sprite, 0);
        const Check29NineTrimV ref = Check29NineTrimV::Ref(REFTYPE_SPRITE, sprite);
        const Check29NineTrimV nine = ds_test::Call("sprite_get_nineslice", {ref});
        ASSERT_EQ(KindOf(&nine.v), VALUE_STRUCT);
        const auto set = [&](const char* name, int32_t index, Check29NineTrimV value) {
            Variable_SetValue(nine.v.pObj, Code_Variable_Lookup(name), index, &value.v);
        };
        set("left", NO_ARRAY_INDEX, kCheck29NineTrimX.nearBorder);
        set("right", NO_ARRAY_INDEX, kCheck29NineTrimX.farBorder);
        set("top", NO_ARRAY_INDEX, kCheck29NineTrimY.nearBorder);
        set("bottom", NO_ARRAY_INDEX, kCheck29NineTrimY.farBorder);
        set("enabled", NO_ARRAY_INDEX, 1);
        // The untrimmed frame: the page's place-coded texel, none outside the content.
        const auto framePixel = [&](int fx, int fy) -> uint32_t {
            if (fx < c.tx || fy < c.ty || fx >= c.tx + c.tw || fy >= c.ty + c.th) return 0;
            const int px = 4 + (fx - c.tx) * c.sw / c.tw, py = 4 + (fy - c.ty) * c.sh / c.th;
            return RGBA(uint32_t(16 * px), uint32_t(16 * py), 200) & 0xFFFFFF;
        };
        for (const int32_t mode :
             {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_SINGLE, NINESLICE_HIDE}) {
            for (int32_t k = 0; k < 5; ++k) set("tilemode", k, mode);
            for (const int signedW : {32, 20, 9, 4, -20}) {
                for (const int signedH : {32, 5, 2, -9}) {
                    const std::string what = "entry " + std::to_string(c.tx) + "," + std::to_string(c.ty) + " " +
                                             std::to_string(c.tw) + "x" + std::to_string(c.th) + " mode " +
                                             std::to_string(mode) + " drawn " + std::to_string(signedW) + "x" +
                                             std::to_string(signedH);
                    SCOPED_TRACE(what);
                    const int w = std::abs(signedW), h = std::abs(signedH);
                    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
                    // Mirrored draws from the far corner of the target.
                    ds_test::Call("draw_sprite_ext", {ref, 0, signedW < 0 ? W : 0, signedH < 0 ? H : 0, signedW / 8.0,
                                                      signedH / 8.0, 0, 0xFFFFFF, 1});
                    GR_Batch_Flush();
                    const std::vector<uint32_t> p = Read(target);
                    int wrong = 0;
                    for (int y = 0; y < h && wrong < 3; ++y)
                        for (int x = 0; x < w && wrong < 3; ++x) {
                            const int sx = Check29NineTrim_Source(x, w, kCheck29NineTrimX, mode);
                            const int sy = Check29NineTrim_Source(y, h, kCheck29NineTrimY, mode);
                            const uint32_t want = sx >= 0 && sy >= 0 ? framePixel(sx, sy) : 0;
                            const int gx = signedW < 0 ? W - 1 - x : x, gy = signedH < 0 ? H - 1 - y : y;
                            const uint32_t got = p[size_t(gy) * W + gx] & 0xFFFFFF;
                            if (got != want) {
                                ++wrong;
                                ADD_FAILURE() << "drawn pixel " << x << "," << y << ": " << std::hex << got
                                              << ", the frame shows " << want;
                            }
                        }
                }
            }
        }
    }
}

}  // namespace
