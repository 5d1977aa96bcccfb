// The draw half of every game step: the room drawn once per visible view (or
// once without views) into the application surface, that surface shown in
// the window (letterboxed with keep-aspect), then the GUI events in GUI space
// and the cursor sprite. Also the per-step view update, the application
// surface's size at room start and the GUI transform.
#pragma once

#include <cstdint>

struct DrawRegion;

// True while the three GUI events run.
extern bool g_InGUI;

void DrawRoom();
void View_UpdateAll();
// At room start: the drawing size the room needs, limited to the window.
void AppSurface_UpdateSize();
void AppSurface_DrawToScreen(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect, bool setStates);

// The GUI transform for the current window, application surface and GUI
// settings: view matrix, its window-to-GUI inverse, scales and offsets.
void Display_ComputeGUITransform(float* view, float* inverse, float* xScale, float* yScale, float* xOffset, float* yOffset);
// Recomputes the transform and, during the GUI events, sets it as the view.
void Display_UpdateGUIMatrix();
// Full-window viewport, GUI projection and view again (the surface stack
// emptied during the GUI events).
void Display_RestoreGUIView();
// Window pixels -> GUI coordinates (row-vector 4x4).
void Display_GetGUIInverse(float* m16);

// The part of the room the current view shows (culling region).
void RoomDraw_CurrentRegion(DrawRegion* region);
// The application surface's size while one exists; false otherwise.
bool RoomDraw_AppSurfaceSize(int32_t* width, int32_t* height);

// Fills the hooks the lower modules and input keep for the room draw: the
// frame's draw, the camera corners, the mapping, the GUI transform and the
// GUI view after the surface stack.
void RoomDraw_Register();
