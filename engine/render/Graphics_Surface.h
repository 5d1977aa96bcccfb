// Surfaces: off-screen render targets addressed by id (the application
// surface among them), the four render-target slots with their stack of saved
// states, pixel read-back and the draws of a surface by id.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Render_State.h"

struct CSurface {
    int32_t id = -1;
    int32_t textureId = -1;  // -1 while it has no render target
    int32_t width = 0, height = 0;
};

// The application surface (what the room is drawn into) is g_Render.surfaces:
// its id and settings (APP_SURFACE_NONE while there is none).

// Formats: 6 rgba8unorm, 9 r16float, 10 r32float, 11 rgba4unorm, 12 r8unorm,
// 13 rg8unorm, 14 rgba16float, 15 rgba32float.
const char* Surface_FormatName(int32_t format);
bool Surface_FormatIsValid(int32_t format);

// id < 0 makes a new surface; id >= 0 gives an existing record a new render
// target. The id, or -1 (no record is left behind).
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
// The application surface is freed only with force.
void Surface_Free(int32_t id, bool force);
void Surface_FreeAll();
// Every surface, target and the application surface's state gone, ids from 0
// again: a game started afterwards in the same process begins afresh.
void Surface_Shutdown();
// Refused for a surface that is a current or saved target. Keeps the format;
// a failed resize keeps the id (the surface then has no render target). The
// application surface's target is made on the device at once, and a refused
// or failed resize leaves its recorded (and pending) size at what it has.
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
bool Surface_Exists(int32_t id);
CSurface* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTextureId(int32_t id);
int32_t Surface_GetFormat(int32_t id);
int32_t Surface_Count();
// The ids of the surfaces that exist, lowest first.
std::vector<int32_t> Surface_Ids();
// Whether the render targets made from now on (new surfaces and resizes) get a
// depth buffer: on at start, surface_depth_disable turns it off.
void Surface_SetDepthBuffers(bool on);
bool Surface_GetDepthBuffers();

// Targets: slot 0 pushes a frame of the view state, slots 1-3 only bind.
bool Surface_SetTarget(int32_t slot, int32_t id);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetSlot(int32_t slot);
// True when the id is in a current slot or a slot saved by a frame.
bool Surface_IsTarget(int32_t id);
int32_t Surface_StackDepth();
// Frames that saved this camera id restore no camera (-2).
void Surface_ForgetCamera(int32_t cameraId);

// What a slot-0 target frame keeps of the view it replaced: the view area and,
// through a camera, that camera's matrices and id (-1 none).
struct SurfaceViewSave {
    float area[5];  // x, y, width, height, angle
    float view[16], projection[16];
    int32_t cameraId;
};
// The view changes of a target change that go through the cameras and the GUI
// layer; the camera module and the room draw fill them. Each returns false
// when it does not apply, and the surface code then sets the plain 2D view.
struct SurfaceViewHooks {
    // The active camera into the frame (area, matrices, id).
    bool (*save)(SurfaceViewSave* frame) = nullptr;
    // The camera the frame saved (or the default camera's area) back.
    bool (*restore)(const SurfaceViewSave& frame) = nullptr;
    // The view area of a new target, through the default camera.
    bool (*setArea)(float x, float y, float w, float h, float angle) = nullptr;
    // During the GUI events: the GUI view back once the stack is empty.
    bool (*restoreGUI)() = nullptr;
};
// Filled by scene/Graphics_Camera.cpp at start-up and scene/Graphics_RoomDraw.cpp (RoomDraw_Register).
// A hook (wiring, not state): stays out of g_Render.
extern SurfaceViewHooks g_SurfaceViewHooks;
// Pops every frame left on the stack (the room draw's recovery).
void Surface_PopAll();

// A new block (MEM_ALLOC) of w x h pixels of the surface's format, zero where
// the rectangle leaves the surface; null without a render target.
uint8_t* Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

// The same for sprites made from a surface: the surface must be
// "surface_rgba8unorm" (else a console line and null); a rectangle that leaves
// the surface is reported on the console and read as far as it lies inside.
uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

// Draws by id; nothing for an id without a surface.
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha);
// Copies the surface's pixels unchanged into the top-left of render target 0
// (the same as drawing it there 1:1 with blending off and every channel
// written); false, copying nothing, when the two textures cannot be copied
// between (another format, multisampled, too small).
bool Surface_CopyToTarget(int32_t id);
// Copies the rectangle (sx, sy, w, h) of surface src into surface dst at (x, y)
// as a GPU copy: the pixels land unchanged, whatever the draw state; the parts
// outside either surface are left out. False, copying nothing, when the two
// cannot be copied between (no render target, another format, the same surface).
bool Surface_CopyRect(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t w, int32_t h);
bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                      uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileX, bool tileY, float left,
                       float top, float w, float h, uint32_t colour, float alpha);
