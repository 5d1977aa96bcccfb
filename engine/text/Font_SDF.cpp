// The SDF passes of text: FreeType's "bsdf" spread for the font and the three
// SDF shaders in GLSL 330 (plain, effects, drop-shadow blur). The glyph
// textures hold distances with the outline at 0.5 and the inside above it.
#include <algorithm>
#include <cstring>

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"

namespace {

// Draws text from distance-field glyph textures by handing the batch one of three shader pairs as
// a GR_UserShader whose callbacks lead back here. Font_BeginSDFDraw makes the GPU objects on first
// use, turns the font's effects into shader constants, snapshots the matrices and switches the
// samplers. The commit callback later uploads what is marked dirty. Font_EndSDFDraw undoes the
// shader and sampler changes, so glyphs must be drawn between the two calls, and the pairs must
// not nest. Everything lives in one static state tied to one device, and it is dropped when that
// device detaches.
#define FONTSDF_VS                                                                  \
    "#version 330 core\n"                                                           \
    "#pragma gpu_cbuffer(SDFMatrices, 0)\n"                                         \
    "layout(std140) uniform SDFMatrices {\n"                                        \
    "  mat4 tx_Matrices[5];\n"                                                      \
    "} m;\n"                                                                        \
    "in vec3 POSITION0;\n"                                                          \
    "in vec4 COLOR0;\n"                                                             \
    "in vec2 TEXCOORD0;\n"                                                          \
    "out vec4 v_colour;\n"                                                          \
    "out vec2 v_uv;\n"                                                              \
    "void main() {\n"                                                               \
    "  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);\n"                    \
    "  v_colour = COLOR0;\n"                                                        \
    "  v_uv = TEXCOORD0;\n"                                                         \
    "}\n"

// The effect settings as the pixel shaders read them: colours with their
// alpha, then the thresholds (core, outline, glow start, glow end), then the
// switches (glow, outline) and the two ends of the shadow's ramp.
#define FONTSDF_PS_HEADER                                                           \
    "#version 330 core\n"                                                           \
    "#pragma gpu_cbuffer(SDFParams, 1)\n"                                           \
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"                                      \
    "layout(std140) uniform SDFParams {\n"                                          \
    "  vec4 core;\n  vec4 glow;\n  vec4 outline;\n  vec4 shadow;\n"                 \
    "  vec4 thresholds;\n  vec4 switches;\n"                                        \
    "} p;\n"                                                                        \
    "uniform sampler2D tx_BaseTexture;\n"                                           \
    "in vec4 v_colour;\n"                                                           \
    "in vec2 v_uv;\n"                                                               \
    "out vec4 SV_Target0;\n"                                                        \
    "float Edge(float d, float t, float w) { return smoothstep(t - w, t + w, d); }\n"

// The edge is softened over the field's change per screen pixel, so it stays sharp at different
// scales: a change of 0.1 per pixel gives w = 0.07 and a ramp from 0.43 to 0.57. The 0.001 floor
// keeps smoothstep's two ends apart where the field is flat.
const char kFontSDFPlainPS[] = FONTSDF_PS_HEADER
    "void main() {\n"
    "  float d = texture(tx_BaseTexture, v_uv).a;\n"
    "  float w = max(fwidth(d) * 0.7, 0.001);\n"
    "  SV_Target0 = vec4(v_colour.rgb, v_colour.a * Edge(d, 0.5, w));\n"
    "}\n";

// Layers are put over each other from back to front: glow, outline, core. Each step blends the
// colour by its own coverage and adds what shows through to the alpha, so a core of 0.5 over an
// opaque outline still gives alpha 1. The vertex colour tints the core alone, while its alpha
// fades the whole result.
const char kFontSDFEffectPS[] = FONTSDF_PS_HEADER
    "void main() {\n"
    "  float d = texture(tx_BaseTexture, v_uv).a;\n"
    "  float w = max(fwidth(d) * 0.7, 0.001);\n"
    "  vec4 c = vec4(p.glow.rgb, 0.0);\n"
    "  if (p.switches.x > 0.5) c.a = p.glow.a * smoothstep(p.thresholds.w, p.thresholds.z, d);\n"
    "  if (p.switches.y > 0.5) {\n"
    "    float o = Edge(d, p.thresholds.y, w) * p.outline.a;\n"
    "    c = vec4(mix(c.rgb, p.outline.rgb, o), o + c.a * (1.0 - o));\n"
    "  }\n"
    "  float k = Edge(d, p.thresholds.x, w) * p.core.a;\n"
    "  c = vec4(mix(c.rgb, p.core.rgb * v_colour.rgb, k), k + c.a * (1.0 - k));\n"
    "  SV_Target0 = vec4(c.rgb, c.a * v_colour.a);\n"
    "}\n";

const char kFontSDFBlurPS[] = FONTSDF_PS_HEADER
    "void main() {\n"
    "  float d = texture(tx_BaseTexture, v_uv).a;\n"
    "  float w = max(fwidth(d) * 0.7, 0.001);\n"
    "  float mid = 0.5 * (p.switches.z + p.switches.w), reach = max(0.5 * (p.switches.w - p.switches.z), w);\n"
    "  SV_Target0 = vec4(p.shadow.rgb, p.shadow.a * v_colour.a * smoothstep(mid - reach, mid + reach, d));\n"
    "}\n";


// Mirrors the std140 block SDFParams member for member, so a change in order or size must be made
// in the shader header as well.
struct FontSDFParams {
    float core[4], glow[4], outline[4], shadow[4];
    float thresholds[4];
    float switches[4];
};
// Six vec4 of 16 bytes each; a vec4 array has no padding under std140, so the C++ and GLSL layouts
// agree.
static_assert(sizeof(FontSDFParams) == 96);

// The values index both the shader array and the source list in FontSDF_Ensure, so their orders
// must match.
enum FontSDFKind { FONTSDF_PLAIN = 0, FONTSDF_EFFECT = 1, FONTSDF_BLUR = 2, FONTSDF_COUNT = 3 };

// user.self points back at the struct that holds it, so a filled instance must stay where it is.
// The layouts are cached per shader because they are made against its vs.
struct FontSDFShader {
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    InputLayoutCache layouts;
    GR_UserShader user{};
};

struct FontSDFState {
    GpuDevice* device = nullptr;  // the device the objects below were made on
    FontSDFShader shaders[FONTSDF_COUNT];
    GpuBuffer* matrixBuffer = nullptr;
    GpuBuffer* paramBuffer = nullptr;
    float matrices[5][16] = {};
    FontSDFParams params{};
    bool matricesDirty = true, paramsDirty = true;
    // Non-null just between a Font_BeginSDFDraw that took effect and its Font_EndSDFDraw; it tells
    // the latter whether there is anything to restore.
    FontSDFShader* active = nullptr;
    uint32_t savedSampler[2] = {0, 0};
};
FontSDFState s_fontSDF;

// Has as many entries as the vertex shader has inputs; the count 3 passed in
// FontSDF_GetInputLayout must follow it.
const InputSignatureItem kFontSDFSignature[] = {{1, 0}, {2, 0}, {4, 0}};

GpuInputLayout* FontSDF_GetInputLayout(void* self, uint32_t format)
{
    auto* s = static_cast<FontSDFShader*>(self);
    return GR_GetInputLayout(format, &s->layouts, kFontSDFSignature, 3, s->vs);
}

void FontSDF_CommitConstants(void*)
{
    FontSDFState& st = s_fontSDF;
    if (st.matricesDirty) g_Render.device.context->UpdateSubresource(st.matrixBuffer, 0, nullptr, st.matrices, 0, 0);
    if (st.paramsDirty) g_Render.device.context->UpdateSubresource(st.paramBuffer, 0, nullptr, &st.params, 0, 0);
    st.matricesDirty = st.paramsDirty = false;
    g_Render.device.context->VSSetConstantBuffers(0, 1, &st.matrixBuffer);
    g_Render.device.context->PSSetConstantBuffers(1, 1, &st.paramBuffer);
}

// Takes at most the five matrices the block has room for. A smaller count leaves the later ones as
// they were, including index 4, the one the vertex shader multiplies by.
void FontSDF_SetMatrices(void*, const float* matrices, int32_t count)
{
    memcpy(s_fontSDF.matrices, matrices, sizeof(float) * 16 * static_cast<size_t>(std::min(count, 5)));
    s_fontSDF.matricesDirty = true;
}

void FontSDF_Release()
{
    FontSDFState& st = s_fontSDF;
    for (FontSDFShader& s : st.shaders) {
        if (s.vs) s.vs->Release();
        if (s.ps) s.ps->Release();
        s.layouts.Clear();
        // Nulls the pointers and callbacks, so a repeated call does not release an object twice.
        s = FontSDFShader{};
    }
    if (st.matrixBuffer) st.matrixBuffer->Release();
    if (st.paramBuffer) st.paramBuffer->Release();
    st.matrixBuffer = st.paramBuffer = nullptr;
    st.device = nullptr;
}

// Makes the shaders and buffers on the current device; false without one.
bool FontSDF_Ensure()
{
    FontSDFState& st = s_fontSDF;
    if (g_Render.device.gpu == nullptr) return false;
    // A device that has been tried is not tried again: after a failure the vertex shader is null
    // and the answer stays false until the device changes.
    if (st.device == g_Render.device.gpu) return st.shaders[0].vs != nullptr;
    if (st.device != nullptr) FontSDF_Release();
    st.device = g_Render.device.gpu;
    // Released with the device (lost or ended), while it still exists.
    g_pGR_DeviceDetaching = Font_ReleaseSDFShaders;
    const char* pixelSources[FONTSDF_COUNT] = {kFontSDFPlainPS, kFontSDFEffectPS, kFontSDFBlurPS};
    for (int32_t i = 0; i < FONTSDF_COUNT; ++i) {
        FontSDFShader& s = st.shaders[i];
        // These reports have no fixed texts: each names its call and the line it stands on.
        GR_CheckHResult(g_Render.device.gpu->CreateVertexShader(FONTSDF_VS, strlen(FONTSDF_VS), &s.vs),
                        {"CreateVertexShader", "Font_SDF", __LINE__});
        GR_CheckHResult(g_Render.device.gpu->CreatePixelShader(pixelSources[i], strlen(pixelSources[i]), &s.ps),
                        {"CreatePixelShader", "Font_SDF", __LINE__});
        s.user.index = -2;  // not a script shader, not the built-in pairs
        s.user.vs = s.vs;
        s.user.ps = s.ps;
        s.user.baseTextureSlot = 0;
        // Points into the static state's array, so the address holds for the life of the program.
        s.user.self = &s;
        s.user.getInputLayout = FontSDF_GetInputLayout;
        s.user.commitConstants = FontSDF_CommitConstants;
        s.user.setMatrices = FontSDF_SetMatrices;
    }
    GpuBufferDesc d;
    d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
    d.byteWidth = sizeof st.matrices;
    GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &st.matrixBuffer), {"CreateBuffer", "Font_SDF", __LINE__});
    d.byteWidth = sizeof st.params;
    GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &st.paramBuffer), {"CreateBuffer", "Font_SDF", __LINE__});
    const bool ok = st.matrixBuffer && st.paramBuffer && st.shaders[0].vs && st.shaders[0].ps && st.shaders[1].ps &&
                    st.shaders[2].ps;
    // The partly made objects go, but the device is remembered. Otherwise each text draw would
    // compile the failing shaders again.
    if (!ok) FontSDF_Release(), st.device = g_Render.device.gpu;
    return ok;
}

// A distance in pixels as a threshold of the field: 1 - (d / (2 spread) + 0.5), clamped.
float FontSDF_Threshold(float distance, int32_t spread)
{
    // With a spread of 8, distance 0 gives 0.5, 4 pixels outward gives 0.25 and 4 inward (-4)
    // gives 0.75. A spread below 1 counts as 1, which avoids dividing by zero.
    const float t = 1.0f - (distance / (2.0f * static_cast<float>(std::max(spread, 1))) + 0.5f);
    return std::clamp(t, 0.001f, 0.9999f);
}

// Red is in the lowest byte: 0x0000FF becomes 1, 0, 0. The top byte is ignored, as alpha comes
// separately.
void FontSDF_Colour(float out[4], uint32_t colour, float alpha)
{
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = alpha;
}

void FontSDF_SetParams(const FontEffects& e, int32_t spread)
{
    FontSDFParams& p = s_fontSDF.params;
    FontSDF_Colour(p.core, e.coreColour, e.coreAlpha);
    FontSDF_Colour(p.glow, e.glowColour, e.glowAlpha);
    FontSDF_Colour(p.outline, e.outlineColour, e.outlineAlpha);
    FontSDF_Colour(p.shadow, e.dropShadowColour, e.dropShadowAlpha);
    // Thickness shifts the core's edge, and the other distances are measured from there. With
    // spread 8, thickness 0 and an outline distance of 2, the core sits at 0.5 and the outline at
    // 0.375.
    p.thresholds[0] = FontSDF_Threshold(e.thickness, spread);
    p.thresholds[1] = FontSDF_Threshold(e.thickness + e.outlineDistance, spread);
    p.thresholds[2] = FontSDF_Threshold(e.thickness + e.glowStart, spread);
    p.thresholds[3] = FontSDF_Threshold(e.thickness + e.glowEnd, spread);
    p.switches[0] = e.glowEnable ? 1.0f : 0.0f;
    p.switches[1] = e.outlineEnable ? 1.0f : 0.0f;
    // The shadow's ramp runs from half the softness outside the core's edge
    // (held inside the field, so the empty field around a glyph stays clear)
    // to half of it inside (not held). The shader keeps it a pixel wide at least.
    const float half = 0.5f * e.dropShadowSoftness, scale = 1.0f / (2.0f * static_cast<float>(std::max(spread, 1)));
    // With spread 8, thickness 1 and softness 4, half is 2: the outer end is 0.3125 and the inner
    // end 0.5625.
    p.switches[2] = FontSDF_Threshold(e.thickness + half, spread);
    p.switches[3] = 1.0f - ((e.thickness - half) * scale + 0.5f);
    s_fontSDF.paramsDirty = true;
}

}  // namespace

// Answers whether a separate drop-shadow pass applies; glow and outline do not count. Settings
// passed in replace the font's own, but the font's m_effectsEnabled still decides.
bool Font_HasSDFEffects(const CFontTX* font, const FontEffects* settings)
{
    if (font == nullptr || Shader_GetCurrent() != nullptr || !font->m_sdfEnabled) return false;
    const FontEffects& e = settings != nullptr ? *settings : font->m_effects;
    return font->m_effectsEnabled && e.dropShadowEnable;
}

void Font_BeginSDFDraw(const CFontTX* font, bool shadowPass, const FontEffects* settings)
{
    if (font == nullptr) return;
    // Done before the early return, so the font's spread is applied even when another shader is
    // current.
    Font_SetFreeTypeSpread(font);
    FontSDFState& st = s_fontSDF;
    if (Shader_GetCurrent() != nullptr || st.active != nullptr || !FontSDF_Ensure()) return;
    const FontEffects& e = settings != nullptr ? *settings : font->m_effects;
    FontSDFKind kind = FONTSDF_PLAIN;
    // A shadow pass without an enabled shadow falls back to the effects shader, and a font with
    // effects off uses the plain one in either pass.
    if (font->m_effectsEnabled) kind = shadowPass && e.dropShadowEnable ? FONTSDF_BLUR : FONTSDF_EFFECT;
    FontSDF_SetParams(e, font->m_sdfSpread);
    // Both constant blocks are marked dirty on each begin, which also fills buffers that
    // FontSDF_Ensure has just made.
    memcpy(st.matrices, g_Render.matrices.table, sizeof st.matrices);
    st.matricesDirty = true;
    // Distance fields are sampled with filtering on stage 0.
    for (int32_t n = 0; n < 2; ++n) {
        st.savedSampler[n] = g_RenderStateManager.GetSamplerState(0, n);
        g_RenderStateManager.SetSamplerState(0, n, 1);
    }
    st.active = &st.shaders[kind];
    GR_Batch_SetShader(&st.active->user);
}

void Font_EndSDFDraw()
{
    FontSDFState& st = s_fontSDF;
    // Nothing was changed if the begin returned early, and writing savedSampler then would put
    // stale values into the sampler state.
    if (st.active == nullptr) return;
    GR_Batch_SetShader(nullptr);
    for (int32_t n = 0; n < 2; ++n) g_RenderStateManager.SetSamplerState(0, n, st.savedSampler[n]);
    st.active = nullptr;
}

void Font_ReleaseSDFShaders()
{
    // The pass must end first: the batch may still hold a pointer to the active shader's user
    // block, which the release wipes.
    Font_EndSDFDraw();
    FontSDF_Release();
}

#undef FONTSDF_VS
#undef FONTSDF_PS_HEADER
