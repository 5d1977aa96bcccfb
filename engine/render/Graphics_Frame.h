// The frame's way to the window. A frame is drawn straight into the back
// buffer, so that the present only swaps, while nothing in it needs the frame
// texture; otherwise into the frame texture, which the present copies in.
// A frame begun in the back buffer moves into the frame texture (its pixels
// copied across) as soon as it does what the back buffer cannot hold alike:
// a draw into the frame that tests depth or stencil (the window has neither),
// a pixel shader that reads its window position or a y derivative (the back
// buffer's rows run bottom up), several targets beside the frame, or a room
// that draws over the last frame. The next frame then starts in the frame
// texture; one that needs none of this goes back to the back buffer.
// Screen reads are answered from wherever the frame's pixels are.
#pragma once

#include <cstdint>

class GpuPixelShader;
struct GRTexture;

// Whether the swap chain keeps the back buffer's pixels over a present and
// keeps alpha: only then may a frame live there. Swaps once, so it runs only
// while the window is not shown; later calls keep the first answer.
void GR_Frame_ProbeBackBuffer();
// Decides where the frame about to begin is drawn: the target for slot 0
// (null: the back buffer). The frame texture's GPU copy is made beforehand.
GRTexture* GR_Frame_Begin();
// The target the frame is drawn into now (null: the back buffer).
GRTexture* GR_Frame_Target();
// Whether the frame begun last (drawn, or presented) is in the back buffer.
bool GR_Frame_InBackBuffer();
// The frame needs the frame texture (a room that does not clear the display
// builds on the last frame, say): moved there if it is in the back buffer.
// The caller has flushed the batch.
void GR_Frame_UseTexture();
// Before a draw with the pixel shader it uses: a draw into the frame that the
// back buffer would not give the same pixels moves the frame.
void GR_Frame_BeforeDraw(const GpuPixelShader* shader);
// Before a texture takes target slot 1-3: several targets need the frame texture.
void GR_Frame_BeforeExtraTarget();
// A depth-stencil clear of the frame while it is in the back buffer, which has
// none: kept for the frame texture should the frame move there.
void GR_Frame_NoteDepthClear();
// Copies w x h texels of `source` (its GPU copy made, the batch flushed) 1:1
// to the top left of the frame when it is the target and in the back buffer;
// false (nothing done) otherwise.
bool GR_Frame_CopyIn(GRTexture* source, int32_t w, int32_t h);
// The present's copy of the frame texture into the back buffer is done.
void GR_Frame_NoteCopiedIn();
// A rectangle of the back buffer as red-first bytes (MEM_ALLOC; the caller frees
// it), 0 outside; null when empty or nothing could be read.
uint8_t* GR_Frame_ReadBackBuffer(int32_t x, int32_t y, int32_t w, int32_t h);
