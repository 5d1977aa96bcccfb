// What a Draw event drew before it freed, flushed or resized the image it drew
// shows in the application surface with that image, as the game drew it.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "LayerDrawTest.h"
#include "core/Builtin_Names.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

using namespace drawtest;
using builtincalls::Real;
using testval::Num;

namespace {

// The red image covers pixels 4 to 11 in both directions and the green one 20 to 27, so the two
// squares never overlap and each can be counted alone.
constexpr int32_t kCk35FreeNativeSide = 8, kCk35FreeNativeAt = 4, kCk35FreeNativeOtherAt = 20;
constexpr uint32_t kCk35FreeNativeRed = 0x0000FF, kCk35FreeNativeGreen = 0x00FF00;

// For calls whose result is of no use: the returned value is still released.
void Ck35FreeNativeCall(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

// A side x side surface cleared to the colour.
int32_t Ck35FreeNativeSurface(uint32_t colour)
{
    const int32_t s = int32_t(Real("surface_create", {Num(kCk35FreeNativeSide), Num(kCk35FreeNativeSide)}));
    // The target is set and reset around the clear, so a surface made in the middle of a Draw
    // event leaves the event's own target in place for the draws after it.
    Ck35FreeNativeCall("surface_set_target", {Num(s)});
    Ck35FreeNativeCall("draw_clear", {Num(colour)});
    Ck35FreeNativeCall("surface_reset_target");
    return s;
}

// A run-time sprite made from a surface of the colour.
int32_t Ck35FreeNativeSprite(uint32_t colour)
{
    const int32_t s = Ck35FreeNativeSurface(colour);
    const int32_t spr =
        int32_t(Real("sprite_create_from_surface", {Num(s), Num(0), Num(0), Num(kCk35FreeNativeSide),
                                                    Num(kCk35FreeNativeSide), Num(0), Num(0), Num(0), Num(0)}));
    // The surface goes as soon as the sprite is made, so what the sprite shows later cannot depend
    // on it.
    Ck35FreeNativeCall("surface_free", {Num(s)});
    return spr;
}

// The event handler receives just two instances, so the drawing of the current case reaches it
// through this variable. While it is empty the event draws nothing.
std::function<void()> s_ck35FreeNativePaint;

void Ck35FreeNativeDraw(CInstance*, CInstance*)
{
    if (s_ck35FreeNativePaint) s_ck35FreeNativePaint();
}

// A game with one object whose Draw event runs s_ck35FreeNativePaint, so the create, draw and free
// calls of a case happen inside a real room draw.
struct Ck35FreeNativeQueued : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"painter", -1, {objtest::EventDef{8, 0, Ck35FreeNativeDraw}}}});
        // An area is entered just when one of its functions is not registered yet.
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("sprite_delete") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        RoomDraw_Register();
        Command_Create(0, 0, 0, 0, nullptr, nullptr, Layer_Create(room, 0, "Things")->m_id);
        g_RunRoom = room;
        s_ck35FreeNativePaint = nullptr;
    }
    void TearDown() override
    {
        s_ck35FreeNativePaint = nullptr;
        g_RunRoom = nullptr;
        // The target stack is emptied before the surfaces are freed, so no freed surface is left
        // on it. The application surface's id and state then go back to their defaults, as the
        // surface they described is gone.
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = RenderSurfaces{}.appId;
        g_Render.surfaces.app = AppSurfaceState();
        LayerDrawTest::TearDown();
    }
    // One frame; the number of pixels of the colour in the side x side square
    // at (at, at) of the application surface.
    int32_t Frame(uint32_t colour, int32_t at)
    {
        Start_Frame();
        DrawRoom();
        // The pixels are read after the frame has ended, not inside the event, so the count judges
        // the finished frame.
        GR_D3D_FrameEnd();
        const int32_t app = g_Render.surfaces.appId, w = Surface_GetWidth(app), h = Surface_GetHeight(app);
        // The room takes the application surface's size after the draw, so this applies from the
        // next frame on.
        room->m_width = w;
        room->m_height = h;
        uint8_t* bytes = Surface_ReadPixels(app, 0, 0, w, h);
        // A failed read gives -1, which no expected count equals.
        if (!bytes) return -1;
        int32_t n = 0;
        // The square is clipped to the surface, so a small surface gives a lower count and not a
        // read past the buffer.
        for (int32_t y = at; y < at + kCk35FreeNativeSide && y < h; ++y)
            for (int32_t x = at; x < at + kCk35FreeNativeSide && x < w; ++x) {
                uint32_t v;
                memcpy(&v, bytes + (size_t(y) * w + x) * 4, 4);
                // The mask drops the alpha byte, leaving red in the lowest byte as in the colour
                // constants.
                n += (v & 0xFFFFFF) == colour;
            }
        MEM_FREE(bytes);
        return n;
    }
};

struct Ck35FreeNativeCase {
    const char* name;
    std::function<void()> paint;
};

}  // namespace

TEST_F(Ck35FreeNativeQueued, WhatWasDrawnBeforeTheFreeShowsItsImage)
{
    Frame(0, 0);  // the application surface made, and the room sized to it
    const double at = kCk35FreeNativeAt, other = kCk35FreeNativeOtherAt;
    const std::vector<Ck35FreeNativeCase> cases = {
        {"surface drawn then freed",
         [=] {
             const int32_t s = Ck35FreeNativeSurface(kCk35FreeNativeRed);
             Ck35FreeNativeCall("draw_surface", {Num(s), Num(at), Num(at)});
             Ck35FreeNativeCall("surface_free", {Num(s)});
             // Made after the red surface is freed: should it take over that surface's id or
             // texture, a red draw that looked its image up late would show green.
             const int32_t g = Ck35FreeNativeSurface(kCk35FreeNativeGreen);
             Ck35FreeNativeCall("draw_surface", {Num(g), Num(other), Num(other)});
             Ck35FreeNativeCall("surface_free", {Num(g)});
         }},
        {"surface drawn then resized",
         [=] {
             const int32_t s = Ck35FreeNativeSurface(kCk35FreeNativeRed);
             Ck35FreeNativeCall("draw_surface", {Num(s), Num(at), Num(at)});
             // The draw was made at 8 x 8, so all 64 red pixels are still expected though the
             // surface is now 2 x 2.
             Ck35FreeNativeCall("surface_resize", {Num(s), Num(2), Num(2)});
             const int32_t g = Ck35FreeNativeSurface(kCk35FreeNativeGreen);
             Ck35FreeNativeCall("draw_surface", {Num(g), Num(other), Num(other)});
             Ck35FreeNativeCall("surface_free", {Num(g)});
             Ck35FreeNativeCall("surface_free", {Num(s)});
         }},
        {"run-time sprite drawn then deleted",
         [=] {
             const int32_t spr = Ck35FreeNativeSprite(kCk35FreeNativeRed);
             // Making a sprite switches the render target, so both are made before the first draw
             // and no such switch comes between the red draw and the green one.
             const int32_t g = Ck35FreeNativeSprite(kCk35FreeNativeGreen);
             Ck35FreeNativeCall("draw_sprite", {Num(spr), Num(0), Num(at), Num(at)});
             Ck35FreeNativeCall("sprite_delete", {Num(spr)});
             Ck35FreeNativeCall("draw_sprite", {Num(g), Num(0), Num(other), Num(other)});
             Ck35FreeNativeCall("sprite_delete", {Num(g)});
         }},
        {"run-time sprite drawn then flushed",
         [=] {
             const int32_t spr = Ck35FreeNativeSprite(kCk35FreeNativeRed);
             const int32_t g = Ck35FreeNativeSprite(kCk35FreeNativeGreen);
             Ck35FreeNativeCall("draw_sprite", {Num(spr), Num(0), Num(at), Num(at)});
             Ck35FreeNativeCall("sprite_flush", {Num(spr)});
             Ck35FreeNativeCall("draw_sprite", {Num(g), Num(0), Num(other), Num(other)});
             Ck35FreeNativeCall("sprite_delete", {Num(g)});
             // A flush leaves the sprite itself in existence, so it is still deleted here, or each
             // frame would add one.
             Ck35FreeNativeCall("sprite_delete", {Num(spr)});
         }},
    };
    for (const Ck35FreeNativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        s_ck35FreeNativePaint = c.paint;
        // Each frame makes and frees its images anew, so the second runs on whatever the first
        // left behind.
        for (int32_t frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            EXPECT_EQ(Frame(kCk35FreeNativeRed, kCk35FreeNativeAt), kCk35FreeNativeSide * kCk35FreeNativeSide);
        }
        // A third frame, since Frame counts one colour in one square: 8 * 8 = 64 green pixels show
        // that the later draw kept its own image too.
        EXPECT_EQ(Frame(kCk35FreeNativeGreen, kCk35FreeNativeOtherAt), kCk35FreeNativeSide * kCk35FreeNativeSide);
        EXPECT_EQ(Surface_StackDepth(), 0);
    }
}
