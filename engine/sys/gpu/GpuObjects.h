// The GPU layer's objects, device, immediate context and swap chain: what code
// that calls the layer includes (Gpu.h alone only names them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/gpu/Gpu.h"

class GpuBuffer final : public GpuResource {
public:
    GpuBufferDesc desc;
private:
    friend class GpuDevice;
    friend class GpuContext;
    friend struct GpuDeviceImpl;
    GpuBuffer(GpuDevice* device, const GpuBufferDesc& d) : GpuResource(GpuResourceKind::Buffer), desc(d), m_device(device) {}
    ~GpuBuffer() override;
    GpuDevice* m_device;
    uint32_t m_serial = 0;
    uint32_t m_gl = 0;          // GL buffer name; 0 for staging buffers
    std::vector<uint8_t> m_cpu; // staging buffers live in CPU memory
    bool m_mapped = false;
};

class GpuTexture2D final : public GpuResource {
public:
    GpuTexture2DDesc desc;
    bool IsBackBuffer() const { return m_backBuffer; }
    uint32_t Serial() const { return m_serial; }
    // A depth-stencil texture that no draw has used yet: it has no storage.
    bool DepthPending() const { return m_lazyDepth && !m_gl; }
private:
    friend class GpuDevice;
    friend class GpuContext;
    friend struct GpuDeviceImpl;
    friend class GpuSwapChain;
    GpuTexture2D(GpuDevice* device, const GpuTexture2DDesc& d);
    ~GpuTexture2D() override;
    GpuDevice* m_device;
    uint32_t m_serial;           // identifies the texture in the framebuffer cache
    uint32_t m_gl = 0;           // GL texture name; 0 for staging textures and the back buffer
    uint32_t m_glTarget = 0;     // GL_TEXTURE_2D or GL_TEXTURE_2D_MULTISAMPLE
    bool m_backBuffer = false;   // stands for the window's default framebuffer
    std::vector<uint8_t> m_cpu;  // staging textures: all levels, tightly packed
    std::vector<uint32_t> m_levelOffset;
    bool m_mapped = false;
    bool m_lazyDepth = false;    // depth-stencil storage made on first use
    float m_pendingDepth = 0;    // what the storage starts as: the last clear
    uint8_t m_pendingStencil = 0;
    // Level 0 is known to hold one colour all over (a whole clear, or a whole
    // copy of such a texture, with no draw, copy or upload into it since): a
    // clear or copy that would write that colour again changes no pixel.
    bool m_solid = false;
    float m_solidColour[4] = {};
    bool m_changed = true;       // written since the last present (the back buffer)
    // The context's count of waits for all its work (GpuContextState::syncs)
    // at the last draw, clear or copy into the texture.
    uint64_t m_writtenSync = 0;
};

class GpuShaderResourceView final : public GpuObject {
public:
    GpuTexture2D* Texture() const { return m_texture; }
private:
    friend class GpuDevice;
    explicit GpuShaderResourceView(GpuTexture2D* t) : m_texture(t) { t->AddRef(); }
    ~GpuShaderResourceView() override { m_texture->Release(); }
    GpuTexture2D* m_texture;
};

class GpuRenderTargetView final : public GpuObject {
public:
    GpuTexture2D* Texture() const { return m_texture; }
private:
    friend class GpuDevice;
    explicit GpuRenderTargetView(GpuTexture2D* t) : m_texture(t) { t->AddRef(); }
    ~GpuRenderTargetView() override { m_texture->Release(); }
    GpuTexture2D* m_texture;
};

class GpuDepthStencilView final : public GpuObject {
public:
    GpuTexture2D* Texture() const { return m_texture; }
private:
    friend class GpuDevice;
    explicit GpuDepthStencilView(GpuTexture2D* t) : m_texture(t) { t->AddRef(); }
    ~GpuDepthStencilView() override { m_texture->Release(); }
    GpuTexture2D* m_texture;
};

class GpuBlendState final : public GpuObject {
public:
    GpuBlendDesc desc;
private:
    friend class GpuDevice;
    explicit GpuBlendState(const GpuBlendDesc& d) : desc(d) {}
};

class GpuDepthStencilState final : public GpuObject {
public:
    GpuDepthStencilDesc desc;
private:
    friend class GpuDevice;
    explicit GpuDepthStencilState(const GpuDepthStencilDesc& d) : desc(d) {}
};

class GpuRasterizerState final : public GpuObject {
public:
    GpuRasterizerDesc desc;
private:
    friend class GpuDevice;
    explicit GpuRasterizerState(const GpuRasterizerDesc& d) : desc(d) {}
};

class GpuSamplerState final : public GpuObject {
public:
    GpuSamplerDesc desc;
private:
    friend class GpuDevice;
    friend class GpuContext;
    friend struct GpuDeviceImpl;
    GpuSamplerState(GpuDevice* device, const GpuSamplerDesc& d, uint32_t gl) : desc(d), m_device(device), m_gl(gl) {}
    ~GpuSamplerState() override;
    GpuDevice* m_device;
    uint32_t m_gl;
};

// Names given to GLSL blocks and samplers by the shader's pragmas.
struct GpuShaderBinding {
    std::string name;
    uint32_t slot;
};

class GpuShader : public GpuObject {
public:
    bool IsVertex() const { return m_vertex; }
protected:
    friend class GpuDevice;
    friend class GpuContext;
    friend struct GpuDeviceImpl;
    friend class GpuInputLayout;
    GpuShader(GpuDevice* device, bool vertex);
    ~GpuShader() override;
    GpuDevice* m_device;
    bool m_vertex;
    uint32_t m_serial;
    uint32_t m_gl = 0;
    std::vector<GpuShaderBinding> m_cbuffers;
    std::vector<GpuShaderBinding> m_textures;
    std::vector<std::string> m_inputs;  // vertex inputs (upper case) in declaration order
    std::vector<std::string> m_inputNames;  // as the source spells them
    std::vector<int> m_inputLocations;
    uint32_t m_outputs = 0;  // pixel shaders: bit i set when SV_Target<i> is written
};

class GpuVertexShader final : public GpuShader {
    friend class GpuDevice;
    explicit GpuVertexShader(GpuDevice* d) : GpuShader(d, true) {}
};

class GpuPixelShader final : public GpuShader {
public:
    // Whether its result depends on which way the target's rows run (it reads
    // the fragment's window position or a y derivative): drawn into the back
    // buffer, whose rows run bottom up, it would not give an off-screen target's pixels.
    bool ReadsWindowY() const { return m_windowY; }
private:
    friend class GpuDevice;
    explicit GpuPixelShader(GpuDevice* d) : GpuShader(d, false) {}
    bool m_windowY = false;
};

class GpuInputLayout final : public GpuObject {
private:
    friend class GpuDevice;
    friend class GpuContext;
    friend struct GpuDeviceImpl;
    struct Attribute {
        uint32_t location;
        GpuFormat format;
        uint32_t offset;
    };
    explicit GpuInputLayout(GpuDevice* device) : m_device(device) {}
    ~GpuInputLayout() override;
    GpuDevice* m_device;
    std::vector<Attribute> m_attributes;
    uint32_t m_vao = 0;
    // The vertex buffer the attribute pointers were last set for.
    uint32_t m_boundBuffer = 0, m_boundStride = 0, m_boundOffset = ~0u;
};

struct GpuSwapChainDesc {
    uint32_t width = 0, height = 0;   // 0: the drawable's size
    GpuFormat format = GPU_FORMAT_B8G8R8A8_UNORM;
    uint32_t bufferCount = 1;
    bool windowed = true;
};

class GpuSwapChain final : public GpuObject {
public:
    GpuResult GetBuffer(uint32_t index, GpuTexture2D** texture);
    GpuResult ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, GpuFormat format, uint32_t flags);
    GpuResult Present(uint32_t syncInterval, uint32_t flags);
    GpuResult SetFullscreenState(bool fullscreen);
    void GetDesc(GpuSwapChainDesc* desc) const { *desc = m_desc; }
    // Bits of alpha the window's back buffer keeps (0: alpha reads back as 1).
    uint32_t AlphaBits() const;
    // Told once it is known that a present leaves the back buffer's pixels as
    // they were (otherwise they count as unknown after each present).
    void SetKeepsContents(bool keeps) { m_keepsContents = keeps; }
private:
    friend class GpuDevice;
    GpuSwapChain(GpuDevice* device, const GpuSwapChainDesc& d);
    ~GpuSwapChain() override;
    GpuDevice* m_device;
    GpuSwapChainDesc m_desc;
    GpuTexture2D* m_backBuffer;
    int m_lastInterval = -1;
    bool m_keepsContents = false;
    bool m_presented = false;
};

struct GpuDeviceImpl;

class GpuDevice {
public:
    GpuResult CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial, GpuBuffer** out);
    GpuResult CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* initial, GpuTexture2D** out);
    GpuResult CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out);
    GpuResult CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out);
    GpuResult CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out);
    GpuResult CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out);
    GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out);
    GpuResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out);
    GpuResult CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState** out);
    // The layout is checked against the shader's inputs: every input needs an element.
    GpuResult CreateInputLayout(const GpuInputElementDesc* elements, uint32_t count, GpuVertexShader* shader, GpuInputLayout** out);
    GpuResult CreateVertexShader(const char* source, size_t length, GpuVertexShader** out);
    GpuResult CreatePixelShader(const char* source, size_t length, GpuPixelShader** out);
    GpuResult CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out);
    GpuResult CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* qualityLevels);
    // GPU_E_DEVICE_REMOVED once the device counts as removed, else GPU_OK.
    GpuResult GetDeviceRemovedReason() const;
    uint32_t GetFeatureLevel() const { return 0xb000; }  // the level of a full device
    uint32_t MaxTextureSize() const;
    // What a format can be used for (GPU_SUPPORT_* bits).
    GpuResult CheckFormatSupport(GpuFormat format, uint32_t* support);
    // Links the program of a shader pair now (draws link on first use); GPU_E_FAIL when the
    // stages do not link, with the driver's log in LastShaderLog.
    GpuResult LinkProgram(GpuVertexShader* vs, GpuPixelShader* ps);
    // The driver's log of the last shader that failed to compile or link.
    const std::string& LastShaderLog() const;
    GpuContext* GetImmediateContext() { return m_context; }
    const GpuContextProvider& Provider() const { return m_provider; }
    void Release();

    GpuDeviceImpl* impl() { return m_impl; }

private:
    friend GpuResult Gpu_CreateDevice(const GpuContextProvider*, GpuDevice**, GpuContext**);
    GpuDevice() = default;
    ~GpuDevice();
    GpuDeviceImpl* m_impl = nullptr;
    GpuContext* m_context = nullptr;
    GpuContextProvider m_provider;
};

struct GpuContextState;

class GpuContext {
public:
    void IASetInputLayout(GpuInputLayout* layout);
    void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset);
    void IASetPrimitiveTopology(GpuTopology topology);
    void VSSetShader(GpuVertexShader* shader);
    void PSSetShader(GpuPixelShader* shader);
    void VSSetConstantBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers);
    void PSSetConstantBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers);
    void PSSetShaderResources(uint32_t start, uint32_t count, GpuShaderResourceView* const* views);
    void PSSetSamplers(uint32_t start, uint32_t count, GpuSamplerState* const* samplers);
    void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views, GpuDepthStencilView* depth);
    void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask);
    void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef);
    void RSSetState(GpuRasterizerState* state);
    void RSSetViewports(uint32_t count, const GpuViewport* viewports);
    void RSSetScissorRects(uint32_t count, const GpuRect* rects);

    // Clears ignore viewport, scissor and write masks.
    void ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4]);
    void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth, uint8_t stencil);

    void Draw(uint32_t vertexCount, uint32_t startVertex);

    GpuResult Map(GpuResource* resource, uint32_t subresource, GpuMapType type, uint32_t flags, GpuMapped* mapped);
    void Unmap(GpuResource* resource, uint32_t subresource);
    void UpdateSubresource(GpuResource* resource, uint32_t subresource, const GpuBox* box, const void* data, uint32_t rowPitch, uint32_t depthPitch);
    void CopyResource(GpuResource* dst, GpuResource* src);
    void CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z,
                               GpuResource* src, uint32_t srcSub, const GpuBox* box);
    void ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub, GpuFormat format);
    void ClearState();
    void Flush();

    // Draw calls issued since the device was made (for statistics and tests).
    uint64_t DrawCount() const;
    // Forgets what GL is believed to hold (after GL objects were deleted or bound elsewhere).
    void InvalidateShadow();

private:
    friend class GpuDevice;
    friend GpuResult Gpu_CreateDevice(const GpuContextProvider*, GpuDevice**, GpuContext**);
    explicit GpuContext(GpuDevice* device);
    ~GpuContext();
    GpuDevice* m_device;
    GpuContextState* m_state;
};

// Seam for tests/graphics: the device counts as removed from now on, as one the
// driver lost would: its swap chain's presents and buffer resizes fail with
// GPU_E_DEVICE_REMOVED. A device made afterwards is sound.
void Gpu_MarkDeviceRemoved(GpuDevice* device);

template <class T>
inline void Gpu_SafeRelease(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}
