// Surfaces through the surface built-ins: creation and its refusals, freeing
// and resizing targets, the target stack's limits, the deferred resize of the
// application surface and pixels read back in several formats.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "render/Function_Surface.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

class SurfaceTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        while (Surface_StackDepth() > 0) Surface_ResetTarget();
        Surface_FreeAll();
        g_Render.surfaces.appId = -1;
        g_Render.surfaces.app = AppSurfaceState();
        g_ErrorAbortRequested = false;
        RenderTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // Whether the text was reported since the last call.
    bool Reported(const char* text)
    {
        const bool found = capture.release.m_text.find(text) != std::string::npos;
        capture.release.m_text.clear();
        g_ErrorAbortRequested = false;
        return found;
    }
    ConsoleCapture capture;
};

// The memory report counts the surfaces scripts made.
TEST_F(SurfaceTest, TheResourceCountsCountTheSurfaces)
{
    Call("surface_create", {Num(8), Num(8)});
    Call("surface_create", {Num(8), Num(8)});
    EnterBuiltinArea(BUILTIN_AREA_MISC);
    RValue counts = CallBuiltin("debug_event", {testval::Str("ResourceCounts"), testval::Bool(1)});
    ASSERT_EQ(counts.kind & KIND_MASK, VALUE_STRUCT);
    const RValue* n = counts.pObj->FindValue("surfaceCount");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(RValue_AsReal(n), 2);
    RValue_Release(&counts);
}

TEST_F(SurfaceTest, CreationRefusalsAndIds)
{
    EXPECT_EQ(Real("surface_create", {Num(0), Num(10)}), 0);
    EXPECT_TRUE(Reported("Can't create a surface with either a width or height with a value less than or equal to zero"));
    EXPECT_EQ(Real("surface_create", {Num(10), Num(10), Num(7)}), 0);
    EXPECT_TRUE(Reported("Surface can't be created with format 7"));
    EXPECT_EQ(Surface_Count(), 0);

    const int32_t a = int32_t(Real("surface_create", {Num(10), Num(10)}));
    const int32_t b = int32_t(Real("surface_create", {Num(10), Num(10)}));
    const int32_t c = int32_t(Real("surface_create", {Num(10), Num(10)}));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(Real("surface_get_format", {Num(a)}), 6);
    Call("surface_free", {Num(b)});
    EXPECT_EQ(Real("surface_exists", {Num(b)}), 0);
    EXPECT_EQ(Real("surface_create", {Num(4), Num(4)}), c + 1);  // ids are not reused
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_SPRITE, a);
    EXPECT_EQ(Real("surface_exists", {ref}), 0);
    EXPECT_EQ(Real("surface_get_width", {Num(b)}), -1);
    EXPECT_EQ(Real("surface_get_depth_disable", {}), 0);
    Call("surface_depth_disable", {Num(1)});
    EXPECT_EQ(Real("surface_get_depth_disable", {}), 1);
    Call("surface_depth_disable", {Num(0)});
}

std::string g_SurfaceTestEcho;

// With data that asks for debugger messages, creating, resizing and freeing a
// surface each queue a notice of kind 4; refusals queue nothing.
TEST_F(SurfaceTest, SurfaceNoticesForTheDebugger)
{
    const bool messages = g_GameHeader.debuggerMessages;
    auto* const previous = g_pDebugEchoHook;
    g_pDebugEchoHook = [](int32_t type, const char* text) {
        g_SurfaceTestEcho += std::to_string(type) + ":" + text + ";";
    };
    g_SurfaceTestEcho.clear();
    g_GameHeader.debuggerMessages = false;
    const int32_t quiet = int32_t(Real("surface_create", {Num(4), Num(4)}));
    Call("surface_free", {Num(quiet)});
    EXPECT_EQ(g_SurfaceTestEcho, "");

    g_GameHeader.debuggerMessages = true;
    EXPECT_EQ(Real("surface_create", {Num(0), Num(4)}), 0);
    const int32_t a = int32_t(Real("surface_create", {Num(8), Num(6)}));
    EXPECT_EQ(Real("surface_resize", {Num(a), Num(16), Num(12)}), 1);
    Call("surface_free", {Num(a)});
    Call("surface_free", {Num(a)});  // already gone
    capture.release.m_text.clear();
    g_ErrorAbortRequested = false;
    const std::string id = std::to_string(a);
    EXPECT_EQ(g_SurfaceTestEcho, "4:Create 8x6 surface (id " + id + ");4:Resize surface to 16x12 (id " + id +
                                     ");4:Free surface (id " + id + ");");
    g_pDebugEchoHook = previous;
    g_GameHeader.debuggerMessages = messages;
}

TEST_F(SurfaceTest, TargetsCannotBeFreedOrResized)
{
    const int32_t a = int32_t(Real("surface_create", {Num(8), Num(8)}));
    Call("surface_free", {Num(-1)});
    EXPECT_EQ(Real("surface_set_target", {Num(a)}), 1);
    EXPECT_EQ(Real("surface_get_target", {}), a);
    Call("surface_free", {Num(a)});
    EXPECT_TRUE(Reported("Surface in use via surface_set_target(). It can not be freed"));
    EXPECT_EQ(Real("surface_exists", {Num(a)}), 1);
    Call("surface_resize", {Num(a), Num(16), Num(16)});
    EXPECT_TRUE(Reported("It can not be resized until it has been removed from the surface stack."));
    EXPECT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_reset_target", {}), 0);
    EXPECT_TRUE(Reported("Unbalanced surface stack. you are trying to pop a surface that has not been set."));

    // A resize keeps the surface's format.
    if (GR_SurfaceFormatSupported(13)) {
        const int32_t rg = int32_t(Real("surface_create", {Num(8), Num(8), Num(13)}));
        EXPECT_EQ(Real("surface_resize", {Num(rg), Num(16), Num(4)}), 1);
        EXPECT_EQ(Real("surface_get_format", {Num(rg)}), 13);
        EXPECT_EQ(Real("surface_get_width", {Num(rg)}), 16);
    }
}

TEST_F(SurfaceTest, NestedTargetsStopAtTheRenderTargetStack)
{
    const int32_t a = Surface_Create(4, 4, -1, 6), b = Surface_Create(4, 4, -1, 6);
    int32_t set = 0;
    for (int32_t i = 0; i < 8; ++i) set += Surface_SetTarget(0, i % 2 ? b : a);
    EXPECT_EQ(set, 8);
    // The render-target set is full: refused, and no frame is left pushed.
    EXPECT_FALSE(Surface_SetTarget(0, a));
    EXPECT_TRUE(Reported("surface stack is full - ensure surface_reset_target() is called"));
    EXPECT_EQ(Surface_StackDepth(), 8);
    // Binding the surface that is already slot 0 pushes a frame without a render-target push.
    EXPECT_TRUE(Surface_SetTarget(0, b));
    EXPECT_EQ(Surface_StackDepth(), 9);
    for (int32_t i = 0; i < 9; ++i) EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_EQ(Surface_GetTarget(), -1);
}

TEST_F(SurfaceTest, ApplicationSurfaceResizeWaitsForTheDraw)
{
    // As the room draw makes it: the size is cached beside the surface.
    g_Render.surfaces.appId = Surface_Create(64, 36, -1, 6);
    g_Render.surfaces.app.cachedWidth = 64;
    g_Render.surfaces.app.cachedHeight = 36;
    Call("surface_resize", {Num(g_Render.surfaces.appId), Num(8193), Num(100)});
    EXPECT_TRUE(Reported("Invalid surface dimensions"));
    EXPECT_EQ(Real("surface_resize", {Num(g_Render.surfaces.appId), Num(640), Num(360)}), 1);
    EXPECT_EQ(Real("surface_get_width", {Num(g_Render.surfaces.appId)}), 64);
    EXPECT_TRUE(g_Render.surfaces.app.resizePending);
    EXPECT_EQ(g_Render.surfaces.app.pendingWidth, 640);
    // Freeing without force leaves the application surface alone.
    Surface_Free(g_Render.surfaces.appId, false);
    EXPECT_TRUE(Surface_Exists(g_Render.surfaces.appId));
}

// The game ends and another starts in the same process: freeing every texture
// takes the surfaces, the target stack and the application surface with it, so
// no old id names one of the next game's textures.
TEST_F(SurfaceTest, FreeingEveryTextureEndsTheSurfaces)
{
    g_Render.surfaces.appId = Surface_Create(64, 36, -1, 6);
    g_Render.surfaces.app.cachedWidth = 64;
    g_Render.surfaces.app.enabled = false;
    const int32_t other = Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, other));
    GR_Texture_FreeAll();
    EXPECT_FALSE(Surface_Exists(other));
    EXPECT_EQ(Surface_Count(), 0);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(g_Render.surfaces.appId, APP_SURFACE_NONE);
    EXPECT_EQ(g_Render.surfaces.app.cachedWidth, 0);
    EXPECT_TRUE(g_Render.surfaces.app.enabled);
    EXPECT_EQ(Surface_Create(8, 8, -1, 6), 0);
}

TEST_F(SurfaceTest, PixelsInFormatsSixElevenAndFifteen)
{
    const int32_t rgba = int32_t(Real("surface_create", {Num(4), Num(4)}));
    ASSERT_TRUE(Surface_SetTarget(0, rgba));
    GR_Clear(RGBA(10, 20, 30, 40), 1.0f, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(rgba), Num(1), Num(2)}), double(RGBA(10, 20, 30, 40)));
    EXPECT_EQ(Real("surface_getpixel", {Num(rgba), Num(1), Num(2)}), double(RGBA(10, 20, 30, 0)));
    // The same pixel read from the current target (no view drawn: the room
    // position is the pixel); draw_getpixel drops the alpha.
    ASSERT_TRUE(Surface_SetTarget(0, rgba));
    EXPECT_EQ(Real("draw_getpixel_ext", {Num(1.4), Num(2)}), double(RGBA(10, 20, 30, 40)));
    EXPECT_EQ(Real("draw_getpixel", {Num(1), Num(2)}), double(RGBA(10, 20, 30, 0)));
    EXPECT_EQ(Real("draw_getpixel", {Num(40), Num(2)}), 0);  // outside the target
    ASSERT_TRUE(Surface_ResetTarget());

    if (GR_SurfaceFormatSupported(15)) {
        const int32_t wide = int32_t(Real("surface_create", {Num(4), Num(4), Num(15)}));
        ASSERT_TRUE(Surface_SetTarget(0, wide));
        GR_Clear(RGBA(255, 0, 51, 255), 1.0f, 1);
        ASSERT_TRUE(Surface_ResetTarget());
        RValue px = CallBuiltin("surface_getpixel", {Num(wide), Num(0), Num(0)});
        ASSERT_EQ(KindOf(&px), VALUE_ARRAY);
        ASSERT_EQ(Array_Length(px.pRefArray), 3);
        EXPECT_FLOAT_EQ(float(px.pRefArray->items[0].val), 1.0f);
        EXPECT_FLOAT_EQ(float(px.pRefArray->items[2].val), 0.2f);
        RValue_Release(&px);
        RValue ext = CallBuiltin("surface_getpixel_ext", {Num(wide), Num(0), Num(0)});
        EXPECT_EQ(Array_Length(ext.pRefArray), 4);
        RValue_Release(&ext);
    }

    // Format 11 (four 4-bit channels): 0xF00F is alpha 15 and blue 15.
    struct Case {
        int32_t format;
        std::vector<uint8_t> bytes;
        int32_t status;
        double value;
    };
    const Case cases[] = {
        {11, {0x0F, 0xF0}, 1, double(0xFFFF0000u)},
        {11, {0x00, 0x05}, 1, double(85)},  // red 5 -> trunc(5 / 15 x 255)
        {12, {0x7F}, 1, 127},
        {13, {0x34, 0x12}, 1, double(0x1234)},
        {7, {1, 2, 3, 4}, -1, 0},
    };
    for (const Case& c : cases) {
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_EQ(Surface_PixelToValue(&r, c.bytes.data(), c.format), c.status) << c.format;
        EXPECT_EQ(r.val, c.value) << c.format;
        RValue_Release(&r);
    }
    RValue none;
    RValue_InitUndefined(&none);
    EXPECT_EQ(Surface_PixelToValue(&none, nullptr, 6), 0);
}

// A surface copied onto itself (scrolling its contents) keeps its pixels: the
// copied part lands where asked and the rest stays as it was.
TEST_F(SurfaceTest, CopyingASurfaceOntoItself)
{
    const int32_t s = int32_t(Real("surface_create", {Num(8), Num(8)}));
    const uint32_t red = RGBA(200, 0, 0, 255), blue = RGBA(0, 0, 200, 255);
    auto paint = [&] {
        ASSERT_TRUE(Surface_SetTarget(0, s));
        GR_Clear(blue, 1.0f, 1);
        SetPixelProjection(8, 8);
        DrawRect(0, 0, 2, 2, red);
        ASSERT_TRUE(Surface_ResetTarget());
    };
    auto at = [&](int32_t x, int32_t y) { return Real("surface_getpixel_ext", {Num(s), Num(x), Num(y)}); };
    paint();
    ASSERT_EQ(at(1, 1), double(red));
    Call("surface_copy_part", {Num(s), Num(5), Num(5), Num(s), Num(0), Num(0), Num(2), Num(2)});
    EXPECT_EQ(at(5, 5), double(red));
    EXPECT_EQ(at(6, 6), double(red));
    EXPECT_EQ(at(7, 7), double(blue));
    EXPECT_EQ(at(0, 0), double(red));
    EXPECT_EQ(at(4, 4), double(blue));

    // The whole surface shifted by one pixel onto itself; a source rectangle
    // partly off the surface copies only its part inside.
    paint();
    Call("surface_copy", {Num(s), Num(1), Num(1), Num(s)});
    EXPECT_EQ(at(0, 0), double(red));
    EXPECT_EQ(at(2, 2), double(red));
    EXPECT_EQ(at(3, 3), double(blue));
    paint();
    Call("surface_copy_part", {Num(s), Num(4), Num(4), Num(s), Num(-1), Num(-1), Num(3), Num(3)});
    EXPECT_EQ(at(4, 4), double(blue));
    EXPECT_EQ(at(5, 5), double(red));
    EXPECT_EQ(at(6, 6), double(red));
    EXPECT_EQ(at(7, 7), double(blue));
    EXPECT_EQ(Surface_StackDepth(), 0);
}

// A second surface_set_target of the surface already bound shares the render
// targets of the frame below it: a slot set above it and reset again leaves
// slot 0 drawing into that surface, and the outer reset still balances.
TEST_F(SurfaceTest, ResettingASlotAboveARepeatedTarget)
{
    const int32_t a = int32_t(Real("surface_create", {Num(8), Num(8)}));
    const int32_t b = int32_t(Real("surface_create", {Num(8), Num(8)}));
    const uint32_t red = RGBA(200, 0, 0, 255), green = RGBA(0, 200, 0, 255);
    ASSERT_EQ(Real("surface_set_target", {Num(a)}), 1);
    GR_Clear(red, 1.0f, 1);
    ASSERT_EQ(Real("surface_set_target", {Num(a)}), 1);
    ASSERT_EQ(Real("surface_set_target_ext", {Num(1), Num(b)}), 1);
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_get_target", {}), a);
    EXPECT_EQ(Real("surface_get_target_ext", {Num(1)}), -1);
    SetPixelProjection(8, 8);
    DrawRect(0, 0, 8, 8, green);
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    EXPECT_EQ(Real("surface_get_target", {}), -1);
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_EQ(Real("surface_getpixel_ext", {Num(a), Num(3), Num(3)}), double(green));
}

}  // namespace
