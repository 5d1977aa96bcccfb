// The four built-in shader pairs that draw when no user shader is current: colour,
// textured, unlit 3D and lit 3D, in GLSL 330.
#pragma once

#include "sys/gpu/Gpu.h"

enum GR_BuiltinPair { GR_PAIR_COLOUR = 0, GR_PAIR_TEXTURED = 1, GR_PAIR_UNLIT3D = 2, GR_PAIR_LIT3D = 3, GR_PAIR_COUNT = 4 };

extern GpuVertexShader* g_GR_BuiltinVS[GR_PAIR_COUNT];
extern GpuPixelShader* g_GR_BuiltinPS[GR_PAIR_COUNT];

// Creates the eight shaders; failures are reported through GR_CheckHResult.
void GR_Shaders_CreateBuiltins();
void GR_Shaders_ReleaseBuiltins();

const char* GR_Shaders_VertexSource(GR_BuiltinPair pair);
const char* GR_Shaders_PixelSource(GR_BuiltinPair pair);
