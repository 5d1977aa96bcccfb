// The overlay's back-end between the widget library and the engine: the
// library's context and its one pending frame, the frame's input taken from
// the engine's input state, the font texture, and the draw lists turned into
// the engine's textured triangles, one scissor rectangle per draw command.
#pragma once

#include <cstdint>

struct ImDrawData;
struct GRTexture;
struct GR_TexturedVertex;

// Where the draw lists go: the renderer's batch, or a recorder in tests.
class OverlayRenderSink {
public:
    // The window-pixel rectangle the following triangles are clipped to.
    virtual void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // A triangle list (count a multiple of 3) in window pixels.
    virtual void Triangles(GRTexture* texture, const GR_TexturedVertex* vertices, int32_t count) = 0;

protected:
    ~OverlayRenderSink() = default;
};

// Makes the widget context (its settings file in the save area), sets the
// back-end records on it and makes the font texture. Once, after the GPU
// device and the window exist (later calls do nothing).
void DebugOverlay_Init();
bool DebugOverlay_IsInitialised();
// Feeds the frame's input and begins a library frame, when the context exists
// and no library frame is pending.
void DebugOverlay_BeginLibraryFrame();
// A library frame is begun and not yet rendered.
bool DebugOverlay_LibraryFramePending();
// Ends and renders the pending library frame; gives its draw lists.
const ImDrawData* DebugOverlay_RenderLibraryFrame();
// Ends a pending library frame unrendered and frees the font texture and the
// context.
void DebugOverlay_ShutdownLibrary();
// The frame's display size, scale, time step, keys and mouse.
void DebugOverlay_NewFrameInput(int32_t windowWidth, int32_t windowHeight, float scale);
// The widget-library key (ImGuiKey_*) of a Windows virtual-key code, or -1.
int32_t DebugOverlay_KeyFromVirtualKey(int32_t vk);
// A typed character for the focused text field.
void DebugOverlay_AddInputChar(uint32_t c);
// Drops the characters typed for a frame the overlay does not draw.
void DebugOverlay_DropTypedChars();
// In the frame the overlay shows again, before its windows: drops what was
// typed since the last frame end, when the overlay was hidden. That went to
// the game alone (the key with which the game opens its console).
void DebugOverlay_DropCharsTypedWhileHidden();
// Draws the rendered lists into the sink (null: the renderer).
void DebugOverlay_RenderDrawData(const ImDrawData* data, OverlayRenderSink* sink);
// Replaces the renderer as the destination of DebugOverlay_Draw (tests); null restores it.
void DebugOverlay_SetRenderSink(OverlayRenderSink* sink);
OverlayRenderSink* DebugOverlay_GetRenderSink();
