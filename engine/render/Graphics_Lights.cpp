// The setters of the device light table. Each first draws the vertices
// already batched, so that they keep the lights they were submitted under (as
// they keep their matrices and render states).
#include "render/Graphics_Lights.h"

#include "render/Graphics_Batch.h"
#include "render/Graphics_StateDirty.h"
#include "render/Graphics_States.h"
#include "render/Render_State.h"

namespace {

void DeviceLights_StoreColour(float* out, uint32_t colour)
{
    out[0] = float(colour & 0xff) / 255.0f;
    out[1] = float((colour >> 8) & 0xff) / 255.0f;
    out[2] = float((colour >> 16) & 0xff) / 255.0f;
    out[3] = 1.0f;
}

void DeviceLights_Store(uint32_t index, int32_t type, float x, float y, float z, uint32_t colour)
{
    GR_Batch_Flush();
    GR_DeviceLight& l = g_Render.lights.device.lights[index];
    l.type = type;
    DeviceLights_StoreColour(l.colour, colour);
    l.posRange[0] = x;
    l.posRange[1] = y;
    l.posRange[2] = z;
    StateDirty::pending |= SM_LIGHTS;
}

}  // namespace

void DeviceLights_SetDirectional(uint32_t index, float x, float y, float z, uint32_t colour)
{
    if (index > 7) return;
    // The range stays what it was.
    DeviceLights_Store(index, 0, x, y, z, colour);
}

void DeviceLights_SetPoint(uint32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (index > 7) return;
    DeviceLights_Store(index, 1, x, y, z, colour);
    g_Render.lights.device.lights[index].posRange[3] = range;
}

void DeviceLights_SetEnabled(uint32_t index, bool enabled)
{
    if (index > 7) return;
    GR_Batch_Flush();
    g_Render.lights.device.lights[index].enabled = enabled;
    StateDirty::pending |= SM_LIGHTS;
}

void DeviceLights_SetAmbient(uint32_t colour)
{
    GR_Batch_Flush();
    DeviceLights_StoreColour(g_Render.lights.device.ambient, colour);
    StateDirty::pending |= SM_LIGHTS;
}
