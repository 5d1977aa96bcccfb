// The built-in shader pairs in GLSL 330. Their constant-buffer blocks are laid out
// (std140) so that the bytes the state manager writes land on the right members:
// the pixel material's fog colour is three separate floats because a vec3 would be
// moved to the next 16-byte boundary.
#include "render/Graphics_Shaders.h"

#include <cstring>

#include "render/Graphics_Device.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
constexpr GR_ReportSite kBuiltinVertexShaderReport = {"", "VertexBuilderM", 401};
// Both pixel shader creations in GR_Shaders_CreateBuiltins use this site, so a failed plain shader
// and a failed ordinary one give the same report.
constexpr GR_ReportSite kBuiltinPixelShaderReport = {"", "VertexBuilderM", 418};

// Slots 0 and 1 have to agree with the VSSetConstantBuffers calls in StateManager::FlushStates,
// and the members with MatrixConstants and VertexMaterialConstants. FogFactor works on view-space
// depth and does not clamp: with fogstart 100 and rcpfogrange 0.005, depth 200 gives 0.5 and depth
// 400 gives 1.5. The clamp waits for Finish, after interpolation, so a triangle that spans the end
// of the fog range still fades at the right place.
#define GR_VS_HEADER                                                                                  \
    "#version 330 core\n"                                                                             \
    "#pragma gpu_cbuffer(ModelViewProjectionConstantBuffer, 0)\n"                                     \
    "#pragma gpu_cbuffer(VertexMaterialConstantBuffer, 1)\n"                                          \
    "layout(std140) uniform ModelViewProjectionConstantBuffer {\n"                                    \
    "  mat4 worldmat;\n  mat4 worldviewmat;\n  mat4 worldviewprojmat;\n"                               \
    "} mvp;\n"                                                                                        \
    "layout(std140) uniform VertexMaterialConstantBuffer {\n"                                         \
    "  int lightingenable;\n  int fogenable;\n  float fogstart;\n  float rcpfogrange;\n"               \
    "} vmat;\n"                                                                                       \
    /* Matrices are stored row by row for row vectors; read as GLSL columns, M * p is p x M. */       \
    "vec4 ClipPosition(vec3 p) { return mvp.worldviewprojmat * vec4(p, 1.0); }\n"                     \
    "float FogFactor(vec3 p) {\n"                                                                     \
    "  float depth = (mvp.worldviewmat * vec4(p, 1.0)).z;\n"                                          \
    "  return vmat.fogenable != 0 ? (depth - vmat.fogstart) * vmat.rcpfogrange : 0.0;\n"              \
    "}\n"

// The block is 32 bytes, as PixelMaterialConstants is, with pad filling the last eight. Finish
// drops a pixel whose alpha equals the reference as well as those below it: a reference of 128
// arrives as about 0.502, and alpha 0.502 or less is discarded. Fog blends only the rgb part, so
// alpha reaches the blend stage unchanged.
#define GR_PS_HEADER                                                                                  \
    "#version 330 core\n"                                                                             \
    "#pragma gpu_cbuffer(PixelMaterialConstantBuffer, 0)\n"                                           \
    "layout(std140) uniform PixelMaterialConstantBuffer {\n"                                          \
    "  int fogenable;\n  float fogcol_r;\n  float fogcol_g;\n  float fogcol_b;\n"                     \
    "  int alphatestenable;\n  float alpharef;\n  vec2 pad;\n"                                        \
    "} pmat;\n"                                                                                       \
    "out vec4 SV_Target0;\n"                                                                          \
    "void Finish(vec4 c, float fog) {\n"                                                              \
    "  if (pmat.alphatestenable != 0 && pmat.alpharef >= c.a) discard;\n"                             \
    "  float f = clamp(fog, 0.0, 1.0);\n"                                                             \
    "  vec3 fogcol = vec3(pmat.fogcol_r, pmat.fogcol_g, pmat.fogcol_b);\n"                            \
    "  vec3 rgb = pmat.fogenable != 0 ? c.rgb + f * (fogcol - c.rgb) : c.rgb;\n"                      \
    "  SV_Target0 = vec4(rgb, c.a);\n"                                                                \
    "}\n"

// The output names and types must match the inputs of kColourPS, because the stages are joined by
// name. kColourPlainPS simply leaves v_fog unread.
const char kColourVS[] = GR_VS_HEADER
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "out vec4 v_colour;\n"
    "out float v_fog;\n"
    "void main() {\n"
    "  gl_Position = ClipPosition(POSITION0);\n"
    "  v_fog = FogFactor(POSITION0);\n"
    "  v_colour = COLOR0;\n"
    "}\n";

const char kColourPS[] = GR_PS_HEADER
    "in vec4 v_colour;\n"
    "in float v_fog;\n"
    "void main() { Finish(v_colour, v_fog); }\n";

// The fog factor travels in the z of v_uvfog beside the texture coordinates, and kTexturedPS takes
// it out again as v_uvfog.z.
const char kTexturedVS[] = GR_VS_HEADER
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec3 v_uvfog;\n"
    "void main() {\n"
    "  gl_Position = ClipPosition(POSITION0);\n"
    "  v_uvfog = vec3(TEXCOORD0, FogFactor(POSITION0));\n"
    "  v_colour = COLOR0;\n"
    "}\n";

// The texel is multiplied by the vertex colour before Finish, so the alpha test sees the product:
// texel alpha 0.8 with vertex alpha 0.5 is tested as 0.4.
const char kTexturedPS[] = GR_PS_HEADER
    "#pragma gpu_texture(simpleTexture, 0)\n"
    "uniform sampler2D simpleTexture;\n"
    "in vec4 v_colour;\n"
    "in vec3 v_uvfog;\n"
    "void main() { Finish(texture(simpleTexture, v_uvfog.xy) * v_colour, v_uvfog.z); }\n";

// The same two pixel shaders without fog and alpha test, drawn while both are
// off: the same pixels, and a shader without the discard and the choice lets a
// software rasteriser take its fast paths for plain textured and coloured
// spans (on llvmpipe the window's scaled surface draw and every sprite).
const char kColourPlainPS[] = "#version 330 core\n"
    "out vec4 SV_Target0;\n"
    "in vec4 v_colour;\n"
    "void main() { SV_Target0 = v_colour; }\n";

// v_uvfog stays a vec3 although only xy is read, because it has to match the output of the three
// vertex shaders this one is paired with.
const char kTexturedPlainPS[] = "#version 330 core\n"
    "#pragma gpu_texture(simpleTexture, 0)\n"
    "uniform sampler2D simpleTexture;\n"
    "out vec4 SV_Target0;\n"
    "in vec4 v_colour;\n"
    "in vec3 v_uvfog;\n"
    "void main() { SV_Target0 = texture(simpleTexture, v_uvfog.xy) * v_colour; }\n";

// The outputs are the same as those of kTexturedVS, which lets this pair use the textured pixel
// shaders. The vertex colour passes through whatever the lighting switch says.
const char kUnlit3DVS[] = GR_VS_HEADER
    "in vec3 POSITION0;\n"
    "in vec3 NORMAL0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec3 v_uvfog;\n"
    "void main() {\n"
    "  gl_Position = ClipPosition(POSITION0);\n"
    "  v_uvfog = vec3(TEXCOORD0, FogFactor(POSITION0));\n"
    "  v_colour = COLOR0;\n"
    "}\n";

// Slot 2 and the 528-byte block match LightConstants. Light directions point away from the light,
// hence the dot with -n. A point light has no falloff: it counts fully inside its range and not at
// all outside, and the dist > 0.0 test avoids dividing by zero. Slots without a light have a zero
// colour and add nothing. Ambient is added after the vertex colour is multiplied in, so it is not
// tinted by it: sum 0.5, colour 0.8 and ambient 0.2 give 0.6. The result is capped at 1 and alpha
// is kept.
const char kLit3DVS[] = GR_VS_HEADER
    "#pragma gpu_cbuffer(LightingConstantBuffer, 2)\n"
    "struct Light { vec4 posrange; vec4 colour; };\n"
    "layout(std140) uniform LightingConstantBuffer {\n"
    "  vec4 ambientcol;\n  Light dirlights[8];\n  Light pointlights[8];\n"
    "} lights;\n"
    "in vec3 POSITION0;\n"
    "in vec3 NORMAL0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec3 v_uvfog;\n"
    "void main() {\n"
    "  gl_Position = ClipPosition(POSITION0);\n"
    "  v_uvfog = vec3(TEXCOORD0, FogFactor(POSITION0));\n"
    "  v_colour = COLOR0;\n"
    "  if (vmat.lightingenable != 0) {\n"
    "    vec3 n = normalize(mat3(mvp.worldmat) * NORMAL0);\n"
    "    vec3 p = (mvp.worldmat * vec4(POSITION0, 1.0)).xyz;\n"
    "    vec3 sum = vec3(0.0);\n"
    "    for (int k = 0; k < 8; ++k)\n"
    "      sum += max(dot(-n, lights.dirlights[k].posrange.xyz), 0.0) * lights.dirlights[k].colour.rgb;\n"
    "    for (int k = 0; k < 8; ++k) {\n"
    "      vec3 d = p - lights.pointlights[k].posrange.xyz;\n"
    "      float dist = length(d);\n"
    "      if (dist > 0.0 && dist < lights.pointlights[k].posrange.w)\n"
    "        sum += max(dot(-n, d / dist), 0.0) * lights.pointlights[k].colour.rgb;\n"
    "    }\n"
    "    v_colour = vec4(min(sum * COLOR0.rgb + lights.ambientcol.rgb, vec3(1.0)), COLOR0.a);\n"
    "  }\n"
    "}\n";

// The three tables are indexed by GR_BuiltinPair and must keep its order. An entry left out would
// be null, and GR_Shaders_CreateBuiltins would pass it to strlen.
const char* const kVertexSources[GR_PAIR_COUNT] = {kColourVS, kTexturedVS, kUnlit3DVS, kLit3DVS};
// The textured, unlit and lit pairs share one source, but each gets its own shader object, so
// every slot can be released by itself.
const char* const kPixelSources[GR_PAIR_COUNT] = {kColourPS, kTexturedPS, kTexturedPS, kTexturedPS};
// Each plain source must read the same varyings as the entry at the same index in kPixelSources,
// since either may be drawn with that pair's vertex shader.
const char* const kPlainPixelSources[GR_PAIR_COUNT] = {kColourPlainPS, kTexturedPlainPS, kTexturedPlainPS, kTexturedPlainPS};

}  // namespace

// The index is not range-checked, so GR_PAIR_COUNT itself must not be passed. The text is static
// and the caller does not free it.
const char* GR_Shaders_VertexSource(GR_BuiltinPair pair)
{
    return kVertexSources[pair];
}

const char* GR_Shaders_PixelSource(GR_BuiltinPair pair)
{
    return kPixelSources[pair];
}

// The choice reads the state block at the moment of the call, so it has to be made again after fog
// or alpha test changes. When the plain shader is missing, the full one serves, as it gives the
// same pixels with both switches off.
GpuPixelShader* GR_Shaders_Pixel(GR_BuiltinPair pair)
{
    const StateBlock& b = g_Render.stateBlock;
    GpuPixelShader* plain = g_Render.shaders.plainPS[pair];
    return !b.fogEnable && !b.alphaTestEnable && plain ? plain : g_Render.shaders.builtinPS[pair];
}

void GR_Shaders_CreateBuiltins()
{
    if (!g_Render.device.gpu)
        return;
    // Releasing first lets this run again on a live device without leaking the earlier set.
    GR_Shaders_ReleaseBuiltins();
    GpuDevice* device = g_Render.device.gpu;
    RenderShaders& shaders = g_Render.shaders;
    for (int i = 0; i < GR_PAIR_COUNT; ++i) {
        // A failure is reported and the loop goes on, so one bad shader does not keep the others
        // from being made.
        GR_CheckHResult(device->CreateVertexShader(kVertexSources[i], strlen(kVertexSources[i]), &shaders.builtinVS[i]),
                        kBuiltinVertexShaderReport);
        GR_CheckHResult(device->CreatePixelShader(kPixelSources[i], strlen(kPixelSources[i]), &shaders.builtinPS[i]),
                        kBuiltinPixelShaderReport);
        GR_CheckHResult(device->CreatePixelShader(kPlainPixelSources[i], strlen(kPlainPixelSources[i]), &shaders.plainPS[i]),
                        kBuiltinPixelShaderReport);
    }
}

// Walks the same slots that GR_Shaders_CreateBuiltins fills. A new kind of shader per pair has to
// be added to both loops.
void GR_Shaders_ReleaseBuiltins()
{
    for (int i = 0; i < GR_PAIR_COUNT; ++i) {
        Gpu_SafeRelease(g_Render.shaders.builtinVS[i]);
        Gpu_SafeRelease(g_Render.shaders.builtinPS[i]);
        Gpu_SafeRelease(g_Render.shaders.plainPS[i]);
    }
}
