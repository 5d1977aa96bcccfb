// The light built-ins: eight lights, each directional or point with a colour
// and a switch, one ambient colour and the lighting switch (render state 21).
// Every definer writes the script-side table and the device table.
#include "render/Function_Light.h"

#include <cmath>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "render/Graphics_Lights.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"

namespace {

#define LIGHTFN(name) \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

constexpr float kByteToUnit = 0.003921569f;

// An index that no int32 holds (2^32 and past, NaN) names no light, not the
// one its low word would name.
constexpr int32_t kLightNoIndex = -1;

// The light index of argument 0, or -1 after reporting one outside 0-7.
int32_t LightIndexArg(RValue* args)
{
    const uint32_t index = uint32_t(ZBGetIdHeld(args, 0, kLightNoIndex));
    if (index > 7) {
        Error_Report("Light index out of range - must be between 0 and 7 (inclusive)");
        return -1;
    }
    return int32_t(index);
}

void LightStoreColour(int32_t index, uint32_t colour)
{
    float* c = g_Render.lights.script.colour[index];
    c[0] = float(colour & 0xff) * kByteToUnit;
    c[1] = float((colour >> 8) & 0xff) * kByteToUnit;
    c[2] = float((colour >> 16) & 0xff) * kByteToUnit;
    c[3] = float(colour >> 24) * kByteToUnit;
}

void LightSet4(float* out, float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

LIGHTFN(F_DrawLightDefineDirection)
{
    const int32_t index = LightIndexArg(args);
    if (index < 0) return;
    double dx = ZBGetFloat(args, 1), dy = ZBGetFloat(args, 2), dz = ZBGetFloat(args, 3);
    // An infinite component outweighs every finite one: the direction is that
    // of the infinite components alone (divided by an infinite length, it
    // would come out NaN and light nothing).
    if (std::isinf(dx) || std::isinf(dy) || std::isinf(dz)) {
        dx = std::isinf(dx) ? std::copysign(1.0, dx) : 0.0;
        dy = std::isinf(dy) ? std::copysign(1.0, dy) : 0.0;
        dz = std::isinf(dz) ? std::copysign(1.0, dz) : 0.0;
    }
    // The length in double: squared in single precision, a component past
    // about 1.8e19 overflows to infinity and the direction would come out zero.
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero direction is kept as zero rather than divided into NaN.
    const double scale = length > 0.0 ? 1.0 / length : 0.0;
    const float nx = float(dx * scale), ny = float(dy * scale), nz = float(dz * scale);
    const uint32_t colour = uint32_t(ZBGetInt32(args, 4)) | 0xFF000000u;
    LightSet4(g_Render.lights.script.direction[index], -nx, -ny, -nz, 1.0f);
    LightSet4(g_Render.lights.script.posRange[index], 0.0f, 0.0f, 0.0f, 0.0f);
    g_Render.lights.script.type[index] = 0;
    LightStoreColour(index, colour);
    DeviceLights_SetDirectional(uint32_t(index), nx, ny, nz, colour);
}

LIGHTFN(F_DrawLightDefinePoint)
{
    const int32_t index = LightIndexArg(args);
    if (index < 0) return;
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2), z = ZBGetFloat(args, 3),
                range = ZBGetFloat(args, 4);
    const uint32_t colour = uint32_t(ZBGetInt32(args, 5)) | 0xFF000000u;
    g_Render.lights.script.type[index] = 1;
    LightSet4(g_Render.lights.script.direction[index], 0.0f, 0.0f, 0.0f, 0.0f);
    LightSet4(g_Render.lights.script.posRange[index], x, y, z, range);
    LightStoreColour(index, colour);
    DeviceLights_SetPoint(uint32_t(index), x, y, z, range, colour);
}

LIGHTFN(F_DrawLightEnable)
{
    const int32_t index = LightIndexArg(args);
    if (index < 0) return;
    const bool on = ZBGetBool(args, 1);
    g_Render.lights.script.enabled[index] = on ? 1.0f : 0.0f;
    DeviceLights_SetEnabled(uint32_t(index), on);
}

LIGHTFN(F_DrawLightDefineAmbient)
{
    const uint32_t colour = uint32_t(ZBGetInt32(args, 0));
    g_Render.lights.script.ambient = colour;
    DeviceLights_SetAmbient(colour);
}

LIGHTFN(F_DrawSetLighting)
{
    GR_SetLighting(ZBGetBool(args, 0));
}

LIGHTFN(F_DrawLightGetAmbient) { RValue_SetReal(&result, double(g_Render.lights.script.ambient)); }

// The switch is render state 21 itself, which gpu_pop_state and the game end
// also set: a copy of its own would go on reporting lighting that is off.
LIGHTFN(F_DrawGetLighting) { RValue_SetReal(&result, GR_GetLighting() ? 1.0 : 0.0); }

LIGHTFN(F_DrawLightGet)
{
    if (argc != 1) return Error_Report("draw_light_get() - wrong number of arguments - should take light index");
    const int32_t index = ZBGetIdHeld(args, 0, kLightNoIndex);
    if (index < 0 || index > 7) return Error_Report("draw_light_get() - light index out of range");
    const LightTable& lights = g_Render.lights.script;
    const float* v = lights.type[index] == 0 ? lights.direction[index] : lights.posRange[index];
    const float* c = lights.colour[index];
    const double colour = double(uint32_t(c[0] * 255.0f)) + double(uint32_t(c[1] * 255.0f)) * 256.0 +
                          double(uint32_t(c[2] * 255.0f)) * 65536.0 + double(uint32_t(c[3] * 255.0f)) * 16777216.0;
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, 7);
    const double values[7] = {double(lights.enabled[index]), double(lights.type[index]), double(v[0]),
                              double(v[1]), double(v[2]), double(v[3]), colour};
    for (int32_t i = 0; i < 7; ++i) RValue_SetReal(Array_ItemPtr(a, i), values[i]);
}

const BuiltinFunctionRow kLightRows[] = {
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6},
    {"draw_light_enable", F_DrawLightEnable, 2},
    {"draw_set_lighting", F_DrawSetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1, true},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

#undef LIGHTFN

}  // namespace

void Light_RegisterBuiltins() { Function_Attach(kLightRows); }
