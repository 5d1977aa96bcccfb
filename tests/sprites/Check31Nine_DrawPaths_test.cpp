// Nine-slice sprites drawn through the sprite drawing built-ins and read
// back: the tile modes of the data file's nine-slice block kept as read (a
// mode outside the named ones draws as stretched, through the cached
// geometry), every mode on a frame of no power-of-two size, and the instance
// draws (draw_self, the room's instance draw) against draw_sprite_ext, with
// the refusals of the draws that cannot lay nine slices.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../graphics/DrawReport.h"
#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check31NineV = ds_test::V;

// One drawn axis: the borders and the frame's size.
struct Check31NineAxis {
    int nearBorder, farBorder, frame;
};

// The frame pixel that drawn pixel d of an axis drawn `drawn` wide shows
// (-1: none) when every region is in tile mode `mode`: the borders show the
// frame at its own size whatever the mode, the centre as the mode lays it.
int Check31Nine_Source(int d, int drawn, const Check31NineAxis& a, int mode)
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
    const int centre = a.frame - a.nearBorder - a.farBorder;
    if (p < c0) return int(p);
    if (p >= c1) return a.nearBorder + centre + int(p - c1);
    const double q = p - c0;
    switch (mode) {
    case NINESLICE_STRETCH: return a.nearBorder + int(q * centre / (c1 - c0));
    case NINESLICE_REPEAT: return a.nearBorder + int(std::fmod(q, centre));
    case NINESLICE_MIRROR: {
        const int within = int(std::fmod(q, centre));
        return a.nearBorder + ((int(q / centre) & 1) ? centre - 1 - within : within);
    }
    case NINESLICE_SINGLE: return q < centre ? a.nearBorder + int(q) : -1;
    default: return -1;
    }
}

// Frame pixels code their place: red 20x + 10, green 20y + 10, blue by frame.
constexpr uint32_t Check31Nine_Texel(int x, int y, int frame)
{
    return RGBA(uint32_t(20 * x + 10), uint32_t(20 * y + 10), uint32_t(100 + 50 * frame)) & 0xFFFFFF;
}

class Check31NineDraw : public RenderTest {
protected:
    ConsoleCapture capture;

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
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // A run-time sprite of place-coded frames.
    int32_t Make(int w, int h, int frames, int xo, int yo)
    {
        std::vector<SpriteBitmap> fs;
        for (int k = 0; k < frames; ++k) {
            SpriteBitmap b(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) b.At(x, y) = Check31Nine_Texel(x, y, k) | 0xFF000000u;
            fs.push_back(std::move(b));
        }
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(fs), xo, yo);
        return Sprite_Add(s);
    }
    Check31NineV Nine(int32_t s)
    {
        return ds_test::Call("sprite_get_nineslice", {Check31NineV::Ref(REFTYPE_SPRITE, s)});
    }
    static void Set(Check31NineV& nine, const char* name, int32_t index, Check31NineV value)
    {
        Variable_SetValue(nine.v.pObj, Code_Variable_Lookup(name), index, &value.v);
    }
    static Check31NineV Get(Check31NineV& nine, const char* name)
    {
        Check31NineV r;
        Variable_GetValue(nine.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &r.v, false, false);
        return r;
    }
    static void SetBorders(Check31NineV& nine, int left, int top, int right, int bottom)
    {
        Set(nine, "left", NO_ARRAY_INDEX, left);
        Set(nine, "top", NO_ARRAY_INDEX, top);
        Set(nine, "right", NO_ARRAY_INDEX, right);
        Set(nine, "bottom", NO_ARRAY_INDEX, bottom);
        Set(nine, "enabled", NO_ARRAY_INDEX, 1);
    }
    std::vector<uint32_t> Draw(const char* name, std::vector<Check31NineV> args)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ds_test::Call(name, std::move(args));
        GR_Batch_Flush();
        return Read(target);
    }
    static int Lit(const std::vector<uint32_t>& p)
    {
        int lit = 0;
        for (const uint32_t c : p) lit += (c & 0xFFFFFF) != 0;
        return lit;
    }
    static int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
        return n;
    }
};

// A 10 x 6 frame (its texture of no power-of-two size) drawn 27 x 12 and
// mirrored, in each tile mode: every drawn pixel shows the frame pixel its
// region lays there, the corners at their own size.
TEST_F(Check31NineDraw, EveryModeOfAFrameOfNoPowerOfTwoSize)
{
    const int32_t s = Make(10, 6, 1, 0, 0);
    Check31NineV nine = Nine(s);
    SetBorders(nine, 3, 1, 2, 2);
    const Check31NineAxis ax{3, 2, 10}, ay{1, 2, 6};
    const Check31NineV ref = Check31NineV::Ref(REFTYPE_SPRITE, s);
    for (const int mode : {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_SINGLE, NINESLICE_HIDE}) {
        for (int32_t k = 0; k < 5; ++k) Set(nine, "tilemode", k, mode);
        for (const double xs : {1.0, 2.7, -2.7, 0.4}) {
            for (const double ys : {1.0, 2.0, -0.5}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " scales " + std::to_string(xs) + " " +
                             std::to_string(ys));
                const int signedW = int(std::lround(10 * xs)), signedH = int(std::lround(6 * ys));
                const int w = std::abs(signedW), h = std::abs(signedH);
                // Mirrored draws are placed from the far corner of the target.
                const std::vector<uint32_t> p =
                    Draw("draw_sprite_ext",
                         {ref, 0, signedW < 0 ? 2 + w : 2, signedH < 0 ? 2 + h : 2, xs, ys, 0, 0xFFFFFF, 1});
                int wrong = 0;
                for (int y = 0; y < h && wrong < 3; ++y)
                    for (int x = 0; x < w && wrong < 3; ++x) {
                        const int sx = Check31Nine_Source(x, w, ax, mode), sy = Check31Nine_Source(y, h, ay, mode);
                        const uint32_t want = sx >= 0 && sy >= 0 ? Check31Nine_Texel(sx, sy, 0) : 0;
                        const int gx = 2 + (signedW < 0 ? w - 1 - x : x), gy = 2 + (signedH < 0 ? h - 1 - y : y);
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

// draw_self and the room's instance draw lay a nine-slice sprite as
// draw_sprite_ext does with the instance's frame, scales and angle, on the
// stretched and the cached path; inside a running room the tiled draws refuse
// it as the part, general and pos draws do, and draw nothing.
TEST_F(Check31NineDraw, InstanceDrawsAndRefusals)
{
    Sprite_InstallHooks();
    auto* room = new CRoom();
    room->m_width = room->m_height = 32;
    g_RunRoom = room;
    const int32_t s = Make(8, 8, 2, 4, 4);
    Check31NineV nine = Nine(s);
    SetBorders(nine, 2, 2, 2, 2);
    auto* inst = new CInstance(16, 16, 100001, -1, false);
    room->m_active.Append(inst);
    inst->SetSpriteIndex(s);
    const Check31NineV ref = Check31NineV::Ref(REFTYPE_SPRITE, s);
    struct Check31NineSelf {
        float index, xs, ys, angle;
        int mode;
    };
    const Check31NineSelf cases[] = {
        {1.7f, -1.5f, 2, 0, NINESLICE_STRETCH}, {0.2f, 2, 1, 90, NINESLICE_STRETCH},
        {1.7f, -1.5f, 2, 0, NINESLICE_REPEAT},  {3.2f, 1.25f, -2.5f, 45, NINESLICE_MIRROR},
        {2.9f, 0.5f, 3, 0, NINESLICE_SINGLE},
    };
    for (const Check31NineSelf& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.index) + " mode " + std::to_string(c.mode));
        for (int32_t k = 0; k < 5; ++k) Set(nine, "tilemode", k, c.mode);
        inst->m_imageIndex = c.index;
        inst->m_imageXScale = c.xs;
        inst->m_imageYScale = c.ys;
        inst->m_imageAngle = c.angle;
        const std::vector<uint32_t> ext =
            Draw("draw_sprite_ext", {ref, int(std::floor(c.index)), 16, 16, c.xs, c.ys, c.angle, 0xFFFFFF, 1});
        EXPECT_GE(Lit(ext), 32);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_self", {}, inst);
        GR_Batch_Flush();
        EXPECT_EQ(Differ(Read(target), ext), 0) << "draw_self";
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Sprite_Data(s)->DrawInstance(inst);
        GR_Batch_Flush();
        EXPECT_EQ(Differ(Read(target), ext), 0) << "instance draw";
    }

    const Check31NineV white = 0xFFFFFF;
    const std::vector<std::pair<const char*, std::vector<Check31NineV>>> refused = {
        {"draw_sprite_part", {ref, 0, 0, 0, 4, 4, 8, 8}},
        {"draw_sprite_part_ext", {ref, 0, 0, 0, 4, 4, 8, 8, 1, 1, white, 1}},
        {"draw_sprite_general", {ref, 0, 0, 0, 4, 4, 8, 8, 1, 1, 0, white, white, white, white, 1}},
        {"draw_sprite_pos", {ref, 0, 0, 0, 8, 0, 8, 8, 0, 8, 1}},
        {"draw_sprite_tiled", {ref, 0, 0, 0}},
        {"draw_sprite_tiled_ext", {ref, 0, 0, 0, 1, 1, white, 1}},
    };
    for (const auto& [name, args] : refused) {
        std::vector<uint32_t> p;
        const char* drawName = name;
        const std::vector<Check31NineV>& drawArgs = args;
        EXPECT_EQ(DrawReportOf([&] { p = Draw(drawName, drawArgs); }),
                  "This function can't be used to draw sprites that have nine-slice drawing enabled")
            << name;
        EXPECT_EQ(Lit(p), 0) << name;
    }

    room->m_active.Remove(inst);
    delete inst;
    g_RunRoom = nullptr;
    delete room;
}

// The data file's nine-slice block: borders, enabled flag and tile modes as
// read, with a second, differently placed frame and an origin.
class Check31NinePacked : public Check31NineDraw {
protected:
    std::vector<uint8_t> file;

    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Check31NineDraw::TearDown();
    }
    int32_t Load(const int32_t (&modes)[5])
    {
        PackGame g = spritetest::PlaceCodedPageGame("spr_nine");
        PackTPageEntry& e = g.texturePageEntries[0];
        e.sourceX = e.sourceY = 4;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        PackTPageEntry second = e;
        second.sourceX = 0;
        second.sourceY = 8;
        g.texturePageEntries.push_back(second);
        PackSprite& sp = *g.sprites[0];
        sp.width = sp.height = 8;
        sp.bboxRight = sp.bboxBottom = 7;
        sp.originX = 3;
        sp.originY = 2;
        sp.frames = {0u, 1u};
        PackNineSlice n;
        n.left = 2;
        n.top = 1;
        n.right = 3;
        n.bottom = 2;
        for (int k = 0; k < 5; ++k) n.tileModes[k] = modes[k];
        sp.nineSlice = n;
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        file = spritetest::Pack(g);
        EXPECT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        return Sprite_Find("spr_nine");
    }
};

// Tile modes outside stretch..hide in the data file are kept as read; each
// such region is laid as stretched, so the draws through the cached geometry
// match the stretched layout pixel for pixel, at any scale, flip, angle and
// frame, and stretched into a rectangle.
TEST_F(Check31NinePacked, ModesOutsideTheNamedOnesDrawAsStretched)
{
    const int32_t stretched[5] = {0, 0, 0, 0, 0}, odd[5] = {7, -3, 5, 100, 7};
    struct Check31NineExt {
        int frame;
        double xs, ys, angle;
    };
    const Check31NineExt cases[] = {{0, 2, 2, 0},  {1, 1.5, 2.5, 0},   {0, -2, 1.25, 0}, {1, 0.5, 0.25, 0},
                                    {0, 2, 2, 90}, {3, -1.75, -2, 30}, {0, 0.2, 3, 0}};
    std::vector<std::vector<uint32_t>> drawn[2];
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t s = Load(pass ? odd : stretched);
        ASSERT_GE(s, 0);
        Check31NineV nine = Nine(s);
        EXPECT_EQ(Get(nine, "enabled").Num(), 1);
        const Check31NineV modes = Get(nine, "tilemode");
        ASSERT_EQ(modes.Kind(), VALUE_ARRAY);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(modes.v.pRefArray->items[k].val, (pass ? odd : stretched)[k]) << k;
        const Check31NineV ref = Check31NineV::Ref(REFTYPE_SPRITE, s);
        for (const Check31NineExt& c : cases)
            drawn[pass].push_back(Draw("draw_sprite_ext", {ref, c.frame, 16, 16, c.xs, c.ys, c.angle, 0xFFFFFF, 1}));
        drawn[pass].push_back(Draw("draw_sprite_stretched", {ref, 1, 3, 5, 21, 13}));
    }
    for (size_t i = 0; i < drawn[0].size(); ++i) {
        EXPECT_GT(Lit(drawn[0][i]), 0) << "draw " << i;
        EXPECT_EQ(Differ(drawn[0][i], drawn[1][i]), 0) << "draw " << i;
    }
}

}  // namespace
