// The engine's GPU layer: a device with an immediate context, buffers, 2D textures
// and their views, fixed-function state objects, input layouts, shaders, draws and
// read-back, in the shape the renderer's back-end calls them. Implemented on
// OpenGL 3.3 core (extensions are used only after checking for them).
// Stands in for Direct3D 11 and DXGI: the device and immediate context are one GL
// context, the swap chain is the window's GL surface presenting an off-screen frame
// texture with a swap interval; there is no adapter, driver-type (WARP) fallback,
// feature level beyond what GL reports, or Alt+Enter handling to switch off.
//
// Conventions kept for the renderer: texture row 0 is the top row, clip-space depth
// runs 0..1, clockwise triangles (as seen on screen) are front faces, the scissor
// test is part of the rasterizer state, viewports have their origin at the top left.
//
// Shaders are GLSL 330 source. Two pragmas tie them to the renderer's slots:
//   #pragma gpu_cbuffer(BlockName, slot)    uniform block -> constant-buffer slot
//   #pragma gpu_texture(samplerName, slot)  sampler uniform -> texture/sampler slot
// Vertex inputs are declared one per line ("in vec3 POSITION0;"), named by semantic
// and index, which is how input layouts find them; pixel outputs are SV_Target0-3.
#pragma once

#include <cstddef>
#include <cstdint>

using GpuResult = int32_t;
constexpr GpuResult GPU_OK = 0;
constexpr GpuResult GPU_E_FAIL = int32_t(0x80004005u);
constexpr GpuResult GPU_E_INVALIDARG = int32_t(0x80070057u);
constexpr GpuResult GPU_E_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr GpuResult GPU_E_DEVICE_REMOVED = int32_t(0x887A0005u);
inline bool Gpu_Failed(GpuResult r) { return r < 0; }

enum GpuFormat : uint32_t {
    GPU_FORMAT_UNKNOWN = 0,
    GPU_FORMAT_R32_FLOAT,
    GPU_FORMAT_R32G32_FLOAT,
    GPU_FORMAT_R32G32B32_FLOAT,
    GPU_FORMAT_R32G32B32A32_FLOAT,
    GPU_FORMAT_R8G8B8A8_UNORM,  // byte 0 red ... byte 3 alpha
    GPU_FORMAT_R8G8B8A8_UINT,
    GPU_FORMAT_B8G8R8A8_UNORM,
    GPU_FORMAT_B4G4R4A4_UNORM,  // blue in bits 0-3 ... alpha in bits 12-15
    GPU_FORMAT_R8_UNORM,
    GPU_FORMAT_R8G8_UNORM,
    GPU_FORMAT_R16_FLOAT,
    GPU_FORMAT_R16G16B16A16_FLOAT,
    GPU_FORMAT_BC1_UNORM,
    GPU_FORMAT_BC2_UNORM,
    GPU_FORMAT_BC3_UNORM,
    GPU_FORMAT_D24_UNORM_S8_UINT,
};

// Bytes per texel (per 4x4 block for the compressed formats: 8 or 16).
uint32_t Gpu_FormatBytes(GpuFormat format);
bool Gpu_FormatIsCompressed(GpuFormat format);

enum GpuUsage : uint32_t { GPU_USAGE_DEFAULT = 0, GPU_USAGE_IMMUTABLE = 1, GPU_USAGE_DYNAMIC = 2, GPU_USAGE_STAGING = 3 };

enum : uint32_t {
    GPU_BIND_VERTEX_BUFFER = 0x1,
    GPU_BIND_INDEX_BUFFER = 0x2,
    GPU_BIND_CONSTANT_BUFFER = 0x4,
    GPU_BIND_SHADER_RESOURCE = 0x8,
    GPU_BIND_RENDER_TARGET = 0x20,
    GPU_BIND_DEPTH_STENCIL = 0x40,
};
enum : uint32_t { GPU_CPU_ACCESS_WRITE = 0x10000, GPU_CPU_ACCESS_READ = 0x20000 };
// Format support bits.
enum : uint32_t {
    GPU_SUPPORT_TEXTURE2D = 0x20, GPU_SUPPORT_SHADER_SAMPLE = 0x200, GPU_SUPPORT_RENDER_TARGET = 0x4000,
    GPU_SUPPORT_BLENDABLE = 0x8000,
};

enum GpuMapType : uint32_t {
    GPU_MAP_READ = 1,
    GPU_MAP_WRITE = 2,
    GPU_MAP_READ_WRITE = 3,
    GPU_MAP_WRITE_DISCARD = 4,       // the old contents may be thrown away
    GPU_MAP_WRITE_NO_OVERWRITE = 5,  // the caller writes only where the GPU is not reading
};

// Numbers as the renderer's state values use them.
enum GpuBlend : uint32_t {
    GPU_BLEND_ZERO = 1, GPU_BLEND_ONE = 2, GPU_BLEND_SRC_COLOR = 3, GPU_BLEND_INV_SRC_COLOR = 4,
    GPU_BLEND_SRC_ALPHA = 5, GPU_BLEND_INV_SRC_ALPHA = 6, GPU_BLEND_DEST_ALPHA = 7, GPU_BLEND_INV_DEST_ALPHA = 8,
    GPU_BLEND_DEST_COLOR = 9, GPU_BLEND_INV_DEST_COLOR = 10, GPU_BLEND_SRC_ALPHA_SAT = 11,
    GPU_BLEND_BLEND_FACTOR = 14, GPU_BLEND_INV_BLEND_FACTOR = 15,
};
enum GpuBlendOp : uint32_t { GPU_BLEND_OP_ADD = 1, GPU_BLEND_OP_SUBTRACT = 2, GPU_BLEND_OP_REV_SUBTRACT = 3, GPU_BLEND_OP_MIN = 4, GPU_BLEND_OP_MAX = 5 };
enum GpuComparison : uint32_t {
    GPU_CMP_NEVER = 1, GPU_CMP_LESS = 2, GPU_CMP_EQUAL = 3, GPU_CMP_LESS_EQUAL = 4,
    GPU_CMP_GREATER = 5, GPU_CMP_NOT_EQUAL = 6, GPU_CMP_GREATER_EQUAL = 7, GPU_CMP_ALWAYS = 8,
};
enum GpuStencilOp : uint32_t {
    GPU_STENCIL_KEEP = 1, GPU_STENCIL_ZERO = 2, GPU_STENCIL_REPLACE = 3, GPU_STENCIL_INCR_SAT = 4,
    GPU_STENCIL_DECR_SAT = 5, GPU_STENCIL_INVERT = 6, GPU_STENCIL_INCR = 7, GPU_STENCIL_DECR = 8,
};
enum GpuFillMode : uint32_t { GPU_FILL_WIREFRAME = 2, GPU_FILL_SOLID = 3 };
enum GpuCullMode : uint32_t { GPU_CULL_NONE = 1, GPU_CULL_FRONT = 2, GPU_CULL_BACK = 3 };
enum GpuTopology : uint32_t {
    GPU_TOPOLOGY_UNDEFINED = 0, GPU_TOPOLOGY_POINTLIST = 1, GPU_TOPOLOGY_LINELIST = 2, GPU_TOPOLOGY_LINESTRIP = 3,
    GPU_TOPOLOGY_TRIANGLELIST = 4, GPU_TOPOLOGY_TRIANGLESTRIP = 5,
};
// Filter bits: mip linear 0x1, mag linear 0x4, min linear 0x10; anisotropic 0x55.
enum : uint32_t { GPU_FILTER_MIP_LINEAR = 0x1, GPU_FILTER_MAG_LINEAR = 0x4, GPU_FILTER_MIN_LINEAR = 0x10, GPU_FILTER_ANISOTROPIC = 0x55 };
enum GpuAddress : uint32_t { GPU_ADDRESS_WRAP = 1, GPU_ADDRESS_MIRROR = 2, GPU_ADDRESS_CLAMP = 3, GPU_ADDRESS_BORDER = 4 };
enum : uint32_t { GPU_CLEAR_DEPTH = 1, GPU_CLEAR_STENCIL = 2 };
// Present flag: nothing is shown again when no pixel of the back buffer changed
// since the last present (the caller knows the window was not exposed since).
enum : uint32_t { GPU_PRESENT_SKIP_UNCHANGED = 1 };
enum : uint32_t { GPU_COLOR_WRITE_ALL = 15 };

struct GpuBufferDesc {
    uint32_t byteWidth = 0;
    GpuUsage usage = GPU_USAGE_DEFAULT;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
};

struct GpuTexture2DDesc {
    uint32_t width = 0, height = 0;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    GpuFormat format = GPU_FORMAT_UNKNOWN;
    uint32_t sampleCount = 1, sampleQuality = 0;
    GpuUsage usage = GPU_USAGE_DEFAULT;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    uint32_t miscFlags = 0;
};

struct GpuSubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
};

struct GpuMapped {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

struct GpuBox {
    uint32_t left, top, front, right, bottom, back;
};

struct GpuViewport {
    float x, y, width, height, minDepth, maxDepth;
};

struct GpuRect {
    int32_t left, top, right, bottom;
};

struct GpuRenderTargetBlendDesc {
    bool blendEnable = false;
    GpuBlend srcBlend = GPU_BLEND_ONE, destBlend = GPU_BLEND_ZERO;
    GpuBlendOp blendOp = GPU_BLEND_OP_ADD;
    GpuBlend srcBlendAlpha = GPU_BLEND_ONE, destBlendAlpha = GPU_BLEND_ZERO;
    GpuBlendOp blendOpAlpha = GPU_BLEND_OP_ADD;
    uint8_t writeMask = GPU_COLOR_WRITE_ALL;
};

struct GpuBlendDesc {
    bool alphaToCoverage = false;
    bool independentBlend = false;
    GpuRenderTargetBlendDesc renderTarget[4];
};

struct GpuStencilFaceDesc {
    GpuStencilOp failOp = GPU_STENCIL_KEEP, depthFailOp = GPU_STENCIL_KEEP, passOp = GPU_STENCIL_KEEP;
    GpuComparison func = GPU_CMP_ALWAYS;
};

struct GpuDepthStencilDesc {
    bool depthEnable = true;
    bool depthWriteAll = true;
    GpuComparison depthFunc = GPU_CMP_LESS;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    GpuStencilFaceDesc frontFace, backFace;
};

struct GpuRasterizerDesc {
    GpuFillMode fillMode = GPU_FILL_SOLID;
    GpuCullMode cullMode = GPU_CULL_BACK;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f, slopeScaledDepthBias = 0.0f;
    bool depthClipEnable = true;
    bool scissorEnable = false;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false;
};

struct GpuSamplerDesc {
    uint32_t filter = GPU_FILTER_MIN_LINEAR | GPU_FILTER_MAG_LINEAR | GPU_FILTER_MIP_LINEAR;
    GpuAddress addressU = GPU_ADDRESS_CLAMP, addressV = GPU_ADDRESS_CLAMP, addressW = GPU_ADDRESS_CLAMP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    GpuComparison comparisonFunc = GPU_CMP_NEVER;
    float borderColor[4] = {0, 0, 0, 0};
    float minLOD = 0.0f, maxLOD = 3.402823466e+38f;
};

struct GpuInputElementDesc {
    const char* semanticName;
    uint32_t semanticIndex;
    GpuFormat format;
    uint32_t inputSlot;          // only slot 0 is supported
    uint32_t alignedByteOffset;
    uint32_t perInstance;        // 0: per-vertex data (the only kind supported)
    uint32_t instanceStepRate;
};

// Every object is reference counted; Release deletes it at zero. Views keep their
// resource alive.
class GpuObject {
public:
    void AddRef() { ++m_refs; }
    uint32_t Release();
protected:
    virtual ~GpuObject() = default;
private:
    uint32_t m_refs = 1;
};

enum class GpuResourceKind { Buffer, Texture2D };

class GpuResource : public GpuObject {
public:
    GpuResourceKind kind;
protected:
    explicit GpuResource(GpuResourceKind k) : kind(k) {}
};

// The objects themselves are defined in GpuObjects.h; code that only passes them
// around needs no more than these names.
class GpuBuffer;
class GpuTexture2D;
class GpuShaderResourceView;
class GpuRenderTargetView;
class GpuDepthStencilView;
class GpuBlendState;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuSamplerState;
class GpuVertexShader;
class GpuPixelShader;
class GpuInputLayout;
class GpuSwapChain;
class GpuDevice;
class GpuContext;
struct GpuContextProvider;

// Creates the device on the OpenGL context the provider makes current (or on the
// context already current when the provider is null: nothing can then be presented).
// Fails with GPU_E_FAIL when no OpenGL 3.3 core context is current.
GpuResult Gpu_CreateDevice(const GpuContextProvider* provider, GpuDevice** device, GpuContext** context);

// What the window layer supplies: its GL context and the operations on the window
// surface that presenting needs.
struct GpuContextProvider {
    void* user = nullptr;
    bool (*makeCurrent)(void* user) = nullptr;
    void (*swapBuffers)(void* user) = nullptr;
    void (*setSwapInterval)(void* user, int interval) = nullptr;
    void (*getDrawableSize)(void* user, int* width, int* height) = nullptr;
    // Optional: enters or leaves full screen; false when that cannot be done now.
    bool (*setFullscreen)(void* user, bool on) = nullptr;
};

// What the GPU layer has done since the last Gpu_ResetStats: the OpenGL calls it
// made, its draws, its clears and copies and the pixels they wrote, the presents,
// and, while fragment counting is on, the fragments the draws wrote. A software
// renderer's frame costs about the pixels it touches, so the sum of the pixel
// counts over the window's area is the frame's number of full-screen passes.
struct GpuStats {
    uint64_t glCalls = 0;
    uint64_t draws = 0;
    uint64_t colourClears = 0, depthStencilClears = 0;
    uint64_t clearedPixels = 0, depthStencilPixels = 0;
    uint64_t presents = 0;         // swaps made (a present of an unchanged frame makes none)
    uint64_t fragments = 0;
    uint64_t copiedPixels = 0;  // copies between textures on the GPU
};
// The figures so far (with fragment counting on this waits for the GPU's count).
GpuStats Gpu_GetStats();
void Gpu_ResetStats();
// Fragment counting runs an occlusion query around every draw: for measuring only.
void Gpu_CountFragments(bool on);
