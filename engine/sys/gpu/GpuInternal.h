// Shared between the GPU layer's device and context modules: the OpenGL side of
// formats, the framebuffer and program caches, and the shadow of GL state.
#pragma once

#include <epoxy/gl.h>

#include "sys/gpu/GpuCountedGL.h"
#include "sys/gpu/GpuObjects.h"

struct GpuGLFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    bool renderable;
};
const GpuGLFormat& Gpu_GLFormat(GpuFormat format);

// Constant-buffer slot s of the pixel stage uses GL uniform binding point s + 14.
constexpr uint32_t GPU_CBUFFER_SLOTS = 14;
constexpr uint32_t GPU_TEXTURE_SLOTS = 16;
constexpr uint32_t GPU_MAX_TARGETS = 4;

struct GpuFramebufferKey {
    uint32_t colour[GPU_MAX_TARGETS];
    uint32_t depth;
    bool operator==(const GpuFramebufferKey& o) const;
};

struct GpuProgram {
    uint32_t vs, ps;   // shader serials
    GLuint gl;         // 0 when linking failed
    GLint clipFixLocation;
    float clipFix[2];
};

struct GpuDeviceImpl {
    GpuDevice* device = nullptr;
    uint32_t nextSerial = 1;
    bool clipControl = false;   // depth 0..1 through glClipControl
    bool anisotropy = false;
    bool s3tc = false;
    GLint maxSamples = 1;
    GLint maxTextureSize = 2048;
    bool removed = false;        // Gpu_MarkDeviceRemoved
    GLuint scratchUnit = 0;      // texture unit used while creating and updating textures
    GLuint defaultSampler = 0;   // used for slots with no sampler bound
    struct Framebuffer {
        GpuFramebufferKey key;
        GLuint gl;
    };
    std::vector<Framebuffer> framebuffers;
    std::vector<GpuProgram> programs;
    // Live sampler states: a description asked for again gets the same object.
    std::vector<GpuSamplerState*> samplers;
    // Vertex-input names ("POSITION0", upper case) by attribute location, shared by
    // every shader so that one input layout feeds any of them.
    std::vector<std::string> attributeNames;

    int AttributeLocation(const std::string& name, bool create);

    // Framebuffer with the given textures attached (0 when the key names the back buffer).
    GLuint FramebufferFor(const GpuFramebufferKey& key, GpuTexture2D* const* colour, GpuTexture2D* depth);
    void ForgetTexture(uint32_t serial);
    // Makes the texture's GL storage (with the initial levels, if given).
    void AllocateTexture(GpuTexture2D* texture, const GpuSubresourceData* initial);
    // Gives a depth-stencil texture that has none its storage, filled with its
    // last clear; leaves the draw framebuffer bound elsewhere. False when it had it.
    // The caller has turned the scissor test off and depth and stencil writes on.
    bool MaterialiseDepth(GpuTexture2D* texture);
    void ForgetShader(uint32_t serial);
    GpuProgram* ProgramFor(GpuShader* vs, GpuShader* ps);
};

// Attaches a texture to the read framebuffer (or selects the back buffer) for copies.
GLuint Gpu_ReadFramebufferFor(GpuDeviceImpl* impl, GpuTexture2D* texture);

void Gpu_LogGLError(const char* where);
// Called after GL objects are deleted: names may be reused, so nothing bound is trusted.
void Gpu_ForgetBindings(GpuDevice* device);
void Gpu_DrainGLErrors(const char* where);
