// The four built-in shader pairs that draw when no user shader is current: colour,
// textured, unlit 3D and lit 3D, in GLSL 330.
#pragma once

#include "render/Render_State.h"
#include "sys/gpu/Gpu.h"

// The shaders themselves are g_Render.shaders.builtinVS and builtinPS, by GR_BuiltinPair.

// Beside each pair's pixel shader a plain one (no fog, no alpha test) draws while
// both are off, giving the same pixels.

// Creates the twelve shaders; failures are reported through GR_CheckHResult.
void GR_Shaders_CreateBuiltins();
void GR_Shaders_ReleaseBuiltins();

const char* GR_Shaders_VertexSource(GR_BuiltinPair pair);
const char* GR_Shaders_PixelSource(GR_BuiltinPair pair);
// The pair's pixel shader for the state block's fog and alpha test.
GpuPixelShader* GR_Shaders_Pixel(GR_BuiltinPair pair);
