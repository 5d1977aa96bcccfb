// Drawing the running room's layers for one view, and performing the draw
// sub-events on the instances of those layers, each layer framed by its
// effect, shader and begin/end scripts. The room draw calls these once per
// view (the Draw events) or once per frame (Pre-Draw, Post-Draw, the GUI).
#pragma once

#include <cstdint>

#include "scene/Draw_Region.h"

class CInstance;
class CLayer;
struct CLayerBackgroundElement;
struct CLayerElementBase;
struct RValue;

// Per-view clear, Draw Begin, every visible layer, Draw End.
void DrawTheRoom(const DrawRegion& region);
// Draws every visible layer of the running room for Draw sub-kind 0.
void Room_DrawLayers(const DrawRegion& region);
// Performs a draw sub-event (type 8) on every drawable instance that has it.
void Perform_DrawEvent(const DrawRegion& region, int32_t type, int32_t subKind);
// The same for Pre-Draw; with clear, clears the target with the window colour
// just before the first instance performs. True when that clear happened.
bool Perform_PreDrawEvent(const DrawRegion& region, int32_t type, int32_t subKind, bool clear);
// Draws one instance as a layer does: its Draw event if it has one, else its
// sprite (sequences draw the instances they drive through this too).
void Draw_InstanceItself(CInstance* inst);
// False when performing the draw sub-event now would run nothing at all (no
// instance has it and no layer script is set).
bool Draw_EventMayDraw(int32_t type, int32_t subKind);

// The current draw region: set by the calls above, by the GUI set-up and by
// every view-area change (views, cameras, surface targets); draw_tilemap
// culls against it.
DrawRegion Draw_CurrentRegion();
void Draw_SetCurrentRegion(const DrawRegion& region);
// The layer whose framing, elements or instances run now; -1 outside.
extern int32_t g_DrawCurrentLayerId;

// One step of a layer's framing; each keeps and restores the current layer
// id, event type and sub-kind around its call.
void Layer_RunEffectMethod(CLayer* layer, const char* method, int32_t type, int32_t subKind);
void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t subKind);
// Sets the layer's shader (-1 none); a shader that names none is not set
// and is reported once for the layer. The shader set, else -1.
int32_t Layer_SetShader(int32_t layerId, int32_t shader);
void Layer_DrawBackground(const DrawRegion& region, CLayer* layer, CLayerBackgroundElement* element);

// Fills the tilemap drawing of the tile built-ins (start-up).
void DrawLayers_Register();
