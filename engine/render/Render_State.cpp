// The render folder's record and its reset.
#include "render/Render_State.h"

constinit RenderState g_Render;

void Render_ResetState()
{
    // A texture made on an earlier device must never pass for one of the next.
    const int32_t generation = g_Render.device.info.generation;
    g_Render = RenderState{};
    g_Render.device.info.generation = generation;
}
