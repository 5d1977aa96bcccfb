// The state block and the state manager: render and sampler states are stored as the
// engine numbers them and rebuilt into GPU state objects and the built-in shaders'
// constant buffers at the next draw, only for the parts that changed.
#include "render/Graphics_States.h"

#include <cfloat>
#include <cstring>

#include "render/Graphics_Device.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

// Keeps render and sampler settings as plain numbers and turns them into GPU objects just before a
// draw. The StateBlock setters only store a value and raise a bit in StateManager::pending.
// FlushStates then rebuilds and binds what the raised bits name, reading the state block, matrices
// and lights from g_Render. Constant buffers pass through Upload, which skips bytes already sent,
// while the blend, depth, raster and sampler objects are made anew. Code that changes the state
// block, matrices or lights directly has to raise the matching bit itself, or the change does not
// reach the GPU.
GpuBlendState* StateManager::blendState = nullptr;
GpuRasterizerState* StateManager::rasterState = nullptr;
GpuDepthStencilState* StateManager::depthState = nullptr;
// One object per stage, null until BuildSamplers first makes it. The array is bound as a run from
// stage 0.
GpuSamplerState* StateManager::samplers[8] = {};
GpuBuffer* StateManager::matrixBuffer = nullptr;
GpuBuffer* StateManager::lightBuffer = nullptr;
GpuBuffer* StateManager::pixelMaterialBuffer = nullptr;
GpuBuffer* StateManager::vertexMaterialBuffer = nullptr;

namespace {

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
// The four constant buffers share one call text and module name.
constexpr const char* kConstantBufferCall = "GR_D3D_Device->CreateBuffer";
constexpr const char* kConstantBufferFile = "StateManagerM";
constexpr GR_ReportSite kMatrixBufferReport = {kConstantBufferCall, kConstantBufferFile, 425};
constexpr GR_ReportSite kVertexMaterialBufferReport = {kConstantBufferCall, kConstantBufferFile, 708};
constexpr GR_ReportSite kLightBufferReport = {kConstantBufferCall, kConstantBufferFile, 745};
constexpr GR_ReportSite kPixelMaterialBufferReport = {kConstantBufferCall, kConstantBufferFile, 671};
constexpr GR_ReportSite kBlendStateReport = {"GR_D3D_Device->CreateBlendState", "StateManagerM", 469};
constexpr GR_ReportSite kDepthStateReport = {"GR_D3D_Device->CreateDepthStencilState", "StateManagerM", 507};
constexpr GR_ReportSite kRasterStateReport = {"GR_D3D_Device->CreateRasterizerState", "StateManagerM", 534};
constexpr GR_ReportSite kSamplerStateReport = {"", "", 0};

// There is one saved copy, so saves do not nest: a second StateBlock_Save overwrites the first.
StateBlock g_savedBlock;
// When true, render state 1 switches only the depth test and leaves depth writes to state 4.
bool g_newFormatGame = false;

// Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0. Using memcpy
// avoids the undefined behaviour of reading an int through a float pointer.
float BitsToFloat(int32_t v)
{
    float f;
    memcpy(&f, &v, sizeof f);
    return f;
}

// The constant buffers' layouts, as the built-in shaders declare them.
struct MatrixConstants {
    float worldmat[16], worldviewmat[16], worldviewprojmat[16];
};
struct VertexMaterialConstants {
    int32_t lightingenable, fogenable;
    float fogstart, rcpfogrange;
};
// For a directional light the shader reads the first three floats as a direction. For a point
// light they are a position, with the range in the fourth.
struct LightEntry {
    float posRange[4];
    float colour[4];
};
// 16 bytes of ambient plus two arrays of eight 32-byte entries make 528. This is the largest of
// the four layouts and so sets the size of UploadedConstants::bytes.
struct LightConstants {
    float ambientcol[4];
    LightEntry dirlights[8];
    LightEntry pointlights[8];
};
// fogcol starts at byte 4, directly after the int, which works because the shader declares three
// single floats there. pad brings the size to a multiple of 16.
struct PixelMaterialConstants {
    int32_t fogenable;
    float fogcol[3];
    int32_t alphatestenable;
    float alpharef;
    float pad[2];
};
// These sizes must equal the std140 blocks in the shader sources. The check catches a changed size
// but not members that swapped places.
static_assert(sizeof(MatrixConstants) == 192 && sizeof(VertexMaterialConstants) == 16 && sizeof(LightConstants) == 528 &&
              sizeof(PixelMaterialConstants) == 32);

// What each constant buffer was last filled with: the same bytes again are not
// sent (only this file writes these buffers).
struct UploadedConstants {
    // The buffer the bytes went to. A different or new buffer does not match and is filled
    // whatever the bytes say.
    const GpuBuffer* buffer = nullptr;
    uint8_t bytes[sizeof(LightConstants)];
};
UploadedConstants g_uploadedMatrices, g_uploadedVertexMaterial, g_uploadedLights, g_uploadedPixelMaterial;

// Fills a constant buffer (made on first need) when its bytes change.
void Upload(GpuBuffer*& buffer, UploadedConstants& last, uint32_t size, const void* data, const GR_ReportSite& report)
{
    if (!buffer) {
        GpuBufferDesc d;
        d.byteWidth = size;
        d.usage = GPU_USAGE_DEFAULT;
        d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
        GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &buffer), report);
        // A new buffer can get the address of one that was released. Without this reset the old
        // record would match it, and the new buffer would stay unfilled.
        last.buffer = nullptr;
        if (!buffer)
            return;
    }
    // The comparison is on raw bytes, so callers must fill every byte of their struct, padding
    // members included.
    if (last.buffer == buffer && memcmp(last.bytes, data, size) == 0)
        return;
    g_Render.device.context->UpdateSubresource(buffer, 0, nullptr, data, 0, 0);
    last.buffer = buffer;
    memcpy(last.bytes, data, size);
}

}  // namespace

void StateBlock_SetNewFormatGame(bool on)
{
    g_newFormatGame = on;
}

// Values 2 to 11, 14 and 15 pass through. Anything else, such as 0, 12 or 13, becomes 1.
uint32_t StateBlock_MapColourFactor(int32_t v)
{
    return ((v >= 2 && v <= 11) || v == 14 || v == 15) ? uint32_t(v) : 1u;
}

// Differs from the colour mapping in that 3, 4, 9 and 10 never come out: they fold onto 5, 6, 7
// and 8. A state that sets both factors to 9 thus blends colour with 9 and alpha with 7.
uint32_t StateBlock_MapAlphaFactor(int32_t v)
{
    switch (v) {
    case 2: return 2;
    case 3:
    case 5: return 5;
    case 4:
    case 6: return 6;
    case 7:
    case 9: return 7;
    case 8:
    case 10: return 8;
    case 11:
    case 14:
    case 15: return uint32_t(v);
    default: return 1;
    }
}

// Values outside 1 to 7, including 0, become 8.
uint32_t StateBlock_MapComparison(int32_t v)
{
    return (v >= 1 && v <= 7) ? uint32_t(v) : 8u;
}

// Values outside 2 to 8 become 1.
uint32_t StateBlock_MapStencilOp(int32_t v)
{
    return (v >= 2 && v <= 8) ? uint32_t(v) : 1u;
}

// Values are stored unchecked, and the mapping to valid GPU values happens in FlushStates. A bit
// is raised even when the value is the same as before, so repeated sets cost a rebuilt object.
void StateBlock_SetRenderState(int32_t n, int32_t value)
{
    StateBlock& b = g_Render.stateBlock;
    uint32_t& p = StateManager::pending;
    switch (n) {
    // Outside new-format games this also overwrites the depth write flag, so a caller that wants
    // the test on and writes off must set state 1 first and state 4 after it.
    case 1:
        b.depthTestEnable = value != 0;
        if (!g_newFormatGame)
            b.depthWriteEnable = value != 0;
        p |= SM_DEPTH;
        break;
    case 2: b.fillMode = value; p |= SM_RASTER; break;
    case 4: b.depthWriteEnable = value != 0; p |= SM_DEPTH; break;
    case 5: b.alphaTestEnable = value != 0; p |= SM_PIXEL_MATERIAL; break;
    case 6: b.srcBlend = value; p |= SM_BLEND; break;
    case 7: b.destBlend = value; p |= SM_BLEND; break;
    case 8: b.cullMode = value; p |= SM_RASTER; break;
    case 9: b.depthFunc = value; p |= SM_DEPTH; break;
    case 10: b.alphaRef = value; p |= SM_PIXEL_MATERIAL; break;
    case 12: b.blendEnable = value != 0; p |= SM_BLEND; break;
    // Fog touches both stages: the vertex shader computes the factor and the pixel shader blends
    // with it, so both buffers have to follow.
    case 13: b.fogEnable = value != 0; p |= SM_PIXEL_MATERIAL | SM_VERTEX_MATERIAL; break;
    case 15: b.fogColour = uint32_t(value); p |= SM_PIXEL_MATERIAL; break;
    // Fog start and end arrive as float bits inside the integer, not as whole numbers.
    case 17: b.fogStart = BitsToFloat(value); p |= SM_VERTEX_MATERIAL; break;
    case 18: b.fogEnd = BitsToFloat(value); p |= SM_VERTEX_MATERIAL; break;
    case 21: b.lightingEnable = value != 0; p |= SM_VERTEX_MATERIAL; break;
    case 24: b.colourWriteMask = value; p |= SM_BLEND; break;
    case 25: b.stencilEnable = value != 0; p |= SM_DEPTH; break;
    case 26: b.stencilFail = value; p |= SM_DEPTH; break;
    case 27: b.stencilDepthFail = value; p |= SM_DEPTH; break;
    case 28: b.stencilPass = value; p |= SM_DEPTH; break;
    case 29: b.stencilFunc = value; p |= SM_DEPTH; break;
    case 30: b.stencilRef = value; p |= SM_DEPTH; break;
    case 31: b.stencilReadMask = value; p |= SM_DEPTH; break;
    case 32: b.stencilWriteMask = value; p |= SM_DEPTH; break;
    case 34: b.srcBlendAlpha = value; p |= SM_BLEND; break;
    case 35: b.destBlendAlpha = value; p |= SM_BLEND; break;
    default: break;  // 0, 3, 11, 14, 16, 19, 20, 22, 23, 33 and 36 up change nothing here
    }
}

void StateBlock_SetSamplerState(int32_t stage, int32_t n, int32_t value)
{
    // The unsigned casts turn negative numbers into huge ones, so one comparison rejects both
    // ends. Stages stop at 7 because the arrays hold eight.
    if (uint32_t(stage) > 8 || uint32_t(n) > 8 || stage > 7)
        return;
    StateBlock& b = g_Render.stateBlock;
    switch (n) {
    case 0: b.magFilter[stage] = value; break;
    case 1: b.minFilter[stage] = value; break;
    case 2: b.addressU[stage] = value; break;
    case 3: b.addressV[stage] = value; break;
    case 4: b.mipFilter[stage] = value; break;
    case 5: b.minLOD[stage] = BitsToFloat(value); break;
    case 6: b.maxLOD[stage] = BitsToFloat(value); break;
    case 7: b.mipBias[stage] = BitsToFloat(value); break;
    case 8: b.maxAnisotropy[stage] = value; break;
    }
    // Sampler objects are built only for stages that hold a texture.
    if (GR_Texture_GetStage(stage))
        StateManager::pending |= SM_SAMPLER0 << stage;
}

// Resets only the fields named here. Fog, alpha test, stencil, depth function, colour mask and
// sampler settings keep their values.
void StateBlock_SetDefaults()
{
    StateBlock& b = g_Render.stateBlock;
    b.srcBlend = b.srcBlendAlpha = 2;
    b.destBlend = b.destBlendAlpha = 1;
    b.cullMode = 0;
    b.lightingEnable = true;
    b.blendEnable = false;
    b.depthTestEnable = true;
    b.fillMode = 3;
    // Raises the bits of everything the state block feeds. Matrices and lights live elsewhere in
    // g_Render and are not affected.
    StateManager::pending |= SM_ALL_BUT_MATRIX_AND_LIGHTS;
}

void StateBlock_Save()
{
    g_savedBlock = g_Render.stateBlock;
}

void StateBlock_Restore()
{
    g_Render.stateBlock = g_savedBlock;
    // The GPU objects still reflect the state before the restore, so all parts that come from the
    // block are rebuilt.
    StateManager::pending |= SM_ALL_BUT_MATRIX_AND_LIGHTS;
}

// builtIn tells whether a built-in shader pair draws. Without it the constant buffers are neither
// filled nor bound, and their bits stay raised for the next built-in draw.
void StateManager::FlushStates(bool builtIn)
{
    // Without a device the bits are kept, so the changes are applied once there is one.
    if (!pending || !g_Render.device.gpu)
        return;
    const StateBlock& b = g_Render.stateBlock;
    GpuContext* ctx = g_Render.device.context;
    if (builtIn) {
        if (pending & SM_MATRICES) {
            MatrixConstants m;
            const auto& table = g_Render.matrices.table;
            memcpy(m.worldmat, table[MATRIX_WORLD], sizeof m.worldmat);
            memcpy(m.worldviewmat, table[MATRIX_WORLD_VIEW], sizeof m.worldviewmat);
            // Vectors are rows, so world-view stands on the left and projection on the right.
            Matrix_Multiply(m.worldviewprojmat, table[MATRIX_WORLD_VIEW], table[MATRIX_PROJECTION]);
            Upload(matrixBuffer, g_uploadedMatrices, sizeof m, &m, kMatrixBufferReport);
            ctx->VSSetConstantBuffers(0, 1, &matrixBuffer);
        }
        if (pending & SM_VERTEX_MATERIAL) {
            VertexMaterialConstants v;
            v.lightingenable = b.lightingEnable;
            v.fogenable = b.fogEnable;
            v.fogstart = b.fogStart;
            float range = b.fogEnd - b.fogStart;
            // Start 100 and end 300 give 0.005, so depth 150 has a fog factor of 0.25. An empty or
            // reversed range gives 1 instead of a division by zero, and fog then becomes full one
            // unit past the start.
            v.rcpfogrange = range > 0.0f ? 1.0f / range : 1.0f;
            Upload(vertexMaterialBuffer, g_uploadedVertexMaterial, sizeof v, &v, kVertexMaterialBufferReport);
            ctx->VSSetConstantBuffers(1, 1, &vertexMaterialBuffer);
        }
        if (pending & SM_LIGHTS) {
            LightConstants l;
            memcpy(l.ambientcol, g_Render.lights.device.ambient, sizeof l.ambientcol);
            // The zero colour is what switches a slot off, since the shader loops over all eight
            // slots of both arrays without an enable flag.
            static const LightEntry unused = {{0, 1, 0, 1}, {0, 0, 0, 0}};
            for (int i = 0; i < 8; ++i) {
                l.dirlights[i] = unused;
                l.pointlights[i] = unused;
                const GR_DeviceLight& light = g_Render.lights.device.lights[i];
                // Type 0 goes to the directional array and type 1 to the point array, each at the
                // light's own index. Light 3 as a point light fills pointlights[3] while
                // dirlights[3] stays unused. Lights of other types add nothing.
                if (light.enabled && (light.type == 0 || light.type == 1)) {
                    LightEntry& e = light.type == 0 ? l.dirlights[i] : l.pointlights[i];
                    memcpy(e.posRange, light.posRange, sizeof e.posRange);
                    memcpy(e.colour, light.colour, sizeof e.colour);
                }
            }
            Upload(lightBuffer, g_uploadedLights, sizeof l, &l, kLightBufferReport);
            ctx->VSSetConstantBuffers(2, 1, &lightBuffer);
        }
        if (pending & SM_PIXEL_MATERIAL) {
            // Zeroed so that pad holds fixed bytes. Leftover stack contents would defeat the
            // comparison in Upload.
            PixelMaterialConstants p{};
            p.fogenable = b.fogEnable;
            // Red is the lowest byte and the factor is about 1/255: 0xFF8000 gives red 0, green
            // 0.502 and blue 1.
            p.fogcol[0] = float(b.fogColour & 0xff) * 0.003921569f;
            p.fogcol[1] = float((b.fogColour >> 8) & 0xff) * 0.003921569f;
            p.fogcol[2] = float((b.fogColour >> 16) & 0xff) * 0.003921569f;
            p.alphatestenable = b.alphaTestEnable;
            p.alpharef = float(b.alphaRef) / 255.0f;
            Upload(pixelMaterialBuffer, g_uploadedPixelMaterial, sizeof p, &p, kPixelMaterialBufferReport);
            ctx->PSSetConstantBuffers(0, 1, &pixelMaterialBuffer);
        }
    }
    if (pending & SM_BLEND) {
        // Each change makes a new object, so the previous one is released first or it would leak.
        Gpu_SafeRelease(blendState);
        GpuBlendDesc d;
        GpuRenderTargetBlendDesc& rt = d.renderTarget[0];
        rt.blendEnable = b.blendEnable;
        rt.srcBlend = GpuBlend(StateBlock_MapColourFactor(b.srcBlend));
        rt.destBlend = GpuBlend(StateBlock_MapColourFactor(b.destBlend));
        rt.blendOp = GPU_BLEND_OP_ADD;
        rt.srcBlendAlpha = GpuBlend(StateBlock_MapAlphaFactor(b.srcBlendAlpha));
        rt.destBlendAlpha = GpuBlend(StateBlock_MapAlphaFactor(b.destBlendAlpha));
        rt.blendOpAlpha = GPU_BLEND_OP_ADD;
        // Only the low four bits are kept, one for each colour channel.
        rt.writeMask = uint8_t(b.colourWriteMask & 15);
        GR_CheckHResult(g_Render.device.gpu->CreateBlendState(d, &blendState), kBlendStateReport);
        const float factor[4] = {0, 0, 0, 0};
        ctx->OMSetBlendState(blendState, factor, 0xFFFFFFFF);
    }
    if (pending & SM_DEPTH) {
        Gpu_SafeRelease(depthState);
        GpuDepthStencilDesc d;
        d.depthEnable = b.depthTestEnable;
        d.depthWriteAll = b.depthWriteEnable;
        d.depthFunc = GpuComparison(StateBlock_MapComparison(b.depthFunc));
        d.stencilEnable = b.stencilEnable;
        d.stencilReadMask = uint8_t(b.stencilReadMask);
        d.stencilWriteMask = uint8_t(b.stencilWriteMask);
        d.frontFace.failOp = GpuStencilOp(StateBlock_MapStencilOp(b.stencilFail));
        d.frontFace.depthFailOp = GpuStencilOp(StateBlock_MapStencilOp(b.stencilDepthFail));
        d.frontFace.passOp = GpuStencilOp(StateBlock_MapStencilOp(b.stencilPass));
        d.frontFace.func = GpuComparison(StateBlock_MapComparison(b.stencilFunc));
        // The state block holds a single set of stencil settings, so both faces use it.
        d.backFace = d.frontFace;
        GR_CheckHResult(g_Render.device.gpu->CreateDepthStencilState(d, &depthState), kDepthStateReport);
        // The reference value is given when binding and is not part of the object, yet a change to
        // it raises SM_DEPTH and so rebuilds the object as well.
        ctx->OMSetDepthStencilState(depthState, uint32_t(b.stencilRef));
    }
    if (pending & SM_RASTER) {
        Gpu_SafeRelease(rasterState);
        GpuRasterizerDesc d;
        // Fill modes 1 and 2 both draw as wireframe. Every other value is solid, including the
        // default 3.
        d.fillMode = (b.fillMode == 1 || b.fillMode == 2) ? GPU_FILL_WIREFRAME : GPU_FILL_SOLID;
        // Front faces are clockwise, so culling "front" removes clockwise triangles.
        d.cullMode = b.cullMode == 1 ? GPU_CULL_FRONT : b.cullMode == 2 ? GPU_CULL_BACK : GPU_CULL_NONE;
        d.frontCounterClockwise = false;
        d.depthClipEnable = true;
        // Scissoring is on for all draws, so the scissor rectangle must cover the whole target
        // when nothing is to be clipped.
        d.scissorEnable = true;
        GR_CheckHResult(g_Render.device.gpu->CreateRasterizerState(d, &rasterState), kRasterStateReport);
        ctx->RSSetState(rasterState);
    }
    // Covers bits 4 to 11, the eight sampler stages from SM_SAMPLER0 up.
    if (pending & (0xffu << 4)) {
        int32_t n = BuildSamplers();
        if (n > 0)
            ctx->PSSetSamplers(0, uint32_t(n), samplers);
    }
    // After a draw with a user shader only the four constant-buffer bits survive. If blend and
    // matrices were both pending, blend is done and matrices wait.
    pending = builtIn ? 0 : (pending & (SM_MATRICES | SM_PIXEL_MATERIAL | SM_VERTEX_MATERIAL | SM_LIGHTS));
}

// Rebuilds the samplers whose bits are raised and returns one more than the highest such stage, or
// 0 for none. With stages 0 and 3 pending it returns 4, and the caller binds slots 0 to 3, where 1
// and 2 still hold their earlier objects or null.
int32_t StateManager::BuildSamplers()
{
    const StateBlock& b = g_Render.stateBlock;
    int32_t result = 0;
    for (int s = 0; s < 8; ++s) {
        uint32_t bit = SM_SAMPLER0 << s;
        if (!(pending & bit))
            continue;
        Gpu_SafeRelease(samplers[s]);
        GpuSamplerDesc d;
        // Mip filter 2 selects anisotropic filtering and overrides the magnify and minify
        // settings. Otherwise each of the three filters adds its own linear bit when it is 1.
        if (b.mipFilter[s] == 2) {
            d.filter = GPU_FILTER_ANISOTROPIC;
        } else {
            d.filter = (b.magFilter[s] == 1 ? uint32_t(GPU_FILTER_MAG_LINEAR) : 0u) |
                       (b.minFilter[s] == 1 ? uint32_t(GPU_FILTER_MIN_LINEAR) : 0u) |
                       (b.mipFilter[s] == 1 ? uint32_t(GPU_FILTER_MIP_LINEAR) : 0u);
        }
        // Any nonzero address value clamps and zero wraps.
        d.addressU = b.addressU[s] ? GPU_ADDRESS_CLAMP : GPU_ADDRESS_WRAP;
        d.addressV = b.addressV[s] ? GPU_ADDRESS_CLAMP : GPU_ADDRESS_WRAP;
        d.addressW = GPU_ADDRESS_CLAMP;
        d.mipLODBias = b.mipBias[s];
        d.maxAnisotropy = uint32_t(b.maxAnisotropy[s]);
        d.minLOD = b.minLOD[s];
        // Feature levels up to 0x9300 get no upper limit, whatever maxLOD holds.
        d.maxLOD = g_Render.device.gpu->GetFeatureLevel() <= 0x9300 ? FLT_MAX : b.maxLOD[s];
        d.comparisonFunc = GPU_CMP_NEVER;
        GR_CheckHResult(g_Render.device.gpu->CreateSamplerState(d, &samplers[s]), kSamplerStateReport);
        pending &= ~bit;
        result = s + 1;
    }
    return result;
}

// Drops the GPU objects but leaves the state block and pending alone. Before drawing resumes, the
// bits have to be raised again, or FlushStates will not rebuild what was released here.
void StateManager::ReleaseAll()
{
    Gpu_SafeRelease(matrixBuffer);
    Gpu_SafeRelease(lightBuffer);
    Gpu_SafeRelease(pixelMaterialBuffer);
    Gpu_SafeRelease(vertexMaterialBuffer);
    Gpu_SafeRelease(blendState);
    Gpu_SafeRelease(depthState);
    Gpu_SafeRelease(rasterState);
    for (auto& s : samplers)
        Gpu_SafeRelease(s);
}
