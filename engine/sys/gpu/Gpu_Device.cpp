// The GPU layer's device: creation of buffers, textures, views, state objects,
// input layouts, shaders and the swap chain on OpenGL 3.3 core.
#include <algorithm>
#include <cstring>

#include "sys/SysHost_Names.h"
#include "sys/gpu/GpuInternal.h"

namespace {

// Indexed by the numeric value of GpuFormat, so the rows must stay in the enum's order. The
// columns are internal format, upload format, upload type and whether the format may be a render
// or depth target. A zero internal format marks a format the layer refuses. The BC rows have no
// upload format or type because their data goes through glCompressedTexImage2D.
const GpuGLFormat kFormats[] = {
    /* UNKNOWN */ {0, 0, 0, false},
    /* R32_FLOAT */ {GL_R32F, GL_RED, GL_FLOAT, true},
    /* R32G32_FLOAT */ {GL_RG32F, GL_RG, GL_FLOAT, true},
    /* R32G32B32_FLOAT */ {GL_RGB32F, GL_RGB, GL_FLOAT, false},
    /* R32G32B32A32_FLOAT */ {GL_RGBA32F, GL_RGBA, GL_FLOAT, true},
    /* R8G8B8A8_UNORM */ {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true},
    /* R8G8B8A8_UINT */ {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, true},
    /* B8G8R8A8_UNORM */ {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true},
    /* B4G4R4A4_UNORM */ {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true},
    /* R8_UNORM */ {GL_R8, GL_RED, GL_UNSIGNED_BYTE, true},
    /* R8G8_UNORM */ {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, true},
    /* R16_FLOAT */ {GL_R16F, GL_RED, GL_HALF_FLOAT, true},
    /* R16G16B16A16_FLOAT */ {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true},
    /* BC1_UNORM */ {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false},
    /* BC2_UNORM */ {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false},
    /* BC3_UNORM */ {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false},
    /* D24_UNORM_S8_UINT */ {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true},
};

bool SemanticOk(const char* name)
{
    return name && *name;
}

// Removes the layer's pragmas from the source and records them.
std::string ParsePragmas(const char* source, size_t length, std::vector<GpuShaderBinding>& cbuffers,
                         std::vector<GpuShaderBinding>& textures, std::vector<std::string>* inputs)
{
    std::string out;
    // Reserves a little more than the input, since a source without a final newline gains one on
    // the way out.
    out.reserve(length + 512);
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && source[end] != '\n')
            ++end;
        // The line is copied without its newline, which is added back when the line is written
        // out.
        std::string line(source + pos, end - pos);
        size_t first = line.find_first_not_of(" \t");
        bool keep = true;
        if (first != std::string::npos && line.compare(first, 7, "#pragma") == 0) {
            const char* kinds[2] = {"gpu_cbuffer", "gpu_texture"};
            for (int k = 0; k < 2; ++k) {
                size_t at = line.find(kinds[k], first);
                if (at == std::string::npos)
                    continue;
                size_t open = line.find('(', at), comma = line.find(',', at), close = line.find(')', at);
                if (open == std::string::npos || comma == std::string::npos || close == std::string::npos)
                    continue;
                std::string name = line.substr(open + 1, comma - open - 1);
                name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }), name.end());
                // strtoul skips the blanks after the comma and stops at the closing bracket, so
                // "(Diffuse, 3)" reads as 3. Text that is not a number reads as slot 0.
                uint32_t slot = uint32_t(strtoul(line.c_str() + comma + 1, nullptr, 10));
                (k == 0 ? cbuffers : textures).push_back({name, slot});
                keep = false;
            }
        } else if (inputs && first != std::string::npos) {
            // Vertex inputs: "in <type> <NAME>;" at the start of a line, in order.
            const char* p = line.c_str() + first;
            // Skips a layout qualifier, so that "layout(location = 0) in vec3 POSITION0;" is read
            // like the plain form.
            if (strncmp(p, "layout", 6) == 0) {
                const char* close = strchr(p, ')');
                if (close)
                    p = close + 1;
                while (*p == ' ' || *p == '\t')
                    ++p;
            }
            if (strncmp(p, "in ", 3) == 0 || strncmp(p, "in\t", 3) == 0) {
                std::string rest(p + 3);
                size_t semi = rest.find(';');
                if (semi != std::string::npos) {
                    // Cuts the text at the semicolon, then takes the last word as the name: "vec3
                    // POSITION0" has its last blank at 4, so the name starts at 5. With no blank
                    // between two words there is no name to take, and nothing is recorded.
                    rest.resize(semi);
                    size_t nameEnd = rest.find_last_not_of(" \t");
                    size_t nameStart = rest.find_last_of(" \t", nameEnd);
                    if (nameEnd != std::string::npos && nameStart != std::string::npos)
                        inputs->push_back(rest.substr(nameStart + 1, nameEnd - nameStart));
                }
            }
        }
        out += keep ? line : std::string();
        out += '\n';
        pos = end + 1;
    }
    return out;
}

// Vertex shaders run the caller's main, then move the position into the GL
// conventions: y flipped for off-screen targets, depth 0..1 mapped to GL's -1..1
// when clip control is missing.
std::string WrapVertexSource(const std::string& source)
{
    // Used when the source has no #version of its own.
    std::string versionLine = "#version 330 core\n";
    std::string body = source;
    size_t v = body.find("#version");
    if (v != std::string::npos) {
        size_t nl = body.find('\n', v);
        // GLSL wants #version ahead of everything but comments and blanks, so the line is lifted
        // out of the body and put before the added uniform. The newline put in its place keeps the
        // body's line count unchanged.
        versionLine = body.substr(v, nl == std::string::npos ? std::string::npos : nl - v + 1);
        body.erase(v, versionLine.size());
        body.insert(body.begin() + long(v), '\n');
    }
    std::string out;
    out.reserve(versionLine.size() + body.size() + 320);
    out.append(versionLine);
    // The define renames the caller's main so that a second main can wrap it, and #line restarts
    // the numbering so that the added lines do not shift the positions in error messages.
    out.append("\nuniform vec2 _gpu_clipfix;\n#define main _gpu_user_main\n#line 1\n");
    out.append(body);
    // The define must end before the real main is written. With w = 1, a depth of 0 becomes -1,
    // 0.5 becomes 0 and 1 stays 1, which is the range GL clips to by default.
    out.append("\n#undef main\nvoid main() {\n  _gpu_user_main();\n  gl_Position.y *= _gpu_clipfix.x;\n"
               "  if (_gpu_clipfix.y > 0.5) gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n}\n");
    return out;
}

// The driver's log of the last shader that failed to compile or link.
std::string g_gpuLastShaderLog;

// Compiles one stage and returns its GL name, or 0 after storing and printing the driver's log. On
// failure the shader object is already deleted, so the caller has no GL object to free.
GLuint CompileStage(GLenum stage, const std::string& source)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The buffer starts zeroed and one byte is held back, so the log is terminated even if the
        // driver writes nothing; longer logs are cut.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        g_gpuLastShaderLog = log;
        ErrorConsole_Output("GPU: %s shader compile failed:\n%s\n", stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// A value past the end of the table gets the UNKNOWN row, so callers need only test internalFormat
// for 0 and the reference is valid for any input.
const GpuGLFormat& Gpu_GLFormat(GpuFormat format)
{
    size_t i = size_t(format);
    return i < sizeof kFormats / sizeof kFormats[0] ? kFormats[i] : kFormats[0];
}

// Bytes per pixel, but bytes per 4x4 block for the BC formats, so a size calculation has to treat
// the two groups apart. Formats not listed give 0, which CreateInputLayout uses to reject an
// element.
uint32_t Gpu_FormatBytes(GpuFormat format)
{
    switch (format) {
    case GPU_FORMAT_R32_FLOAT: return 4;
    case GPU_FORMAT_R32G32_FLOAT: return 8;
    case GPU_FORMAT_R32G32B32_FLOAT: return 12;
    case GPU_FORMAT_R32G32B32A32_FLOAT: return 16;
    case GPU_FORMAT_R8G8B8A8_UNORM:
    case GPU_FORMAT_R8G8B8A8_UINT:
    case GPU_FORMAT_B8G8R8A8_UNORM:
    case GPU_FORMAT_D24_UNORM_S8_UINT: return 4;
    case GPU_FORMAT_B4G4R4A4_UNORM:
    case GPU_FORMAT_R8G8_UNORM:
    case GPU_FORMAT_R16_FLOAT: return 2;
    case GPU_FORMAT_R8_UNORM: return 1;
    case GPU_FORMAT_R16G16B16A16_FLOAT: return 8;
    case GPU_FORMAT_BC1_UNORM: return 8;
    case GPU_FORMAT_BC2_UNORM:
    case GPU_FORMAT_BC3_UNORM: return 16;
    default: return 0;
    }
}

bool Gpu_FormatIsCompressed(GpuFormat format)
{
    return format == GPU_FORMAT_BC1_UNORM || format == GPU_FORMAT_BC2_UNORM || format == GPU_FORMAT_BC3_UNORM;
}

// Empties GL's error queue before an operation that checks glGetError itself, so that an older
// error is not blamed on the new call.
void Gpu_DrainGLErrors(const char* where)
{
    // The loop is bounded because glGetError can go on returning errors, for instance when no
    // context is current.
    for (int i = 0; i < 16; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            return;
        DebugConsole_Output("GPU: OpenGL error 0x%x before %s\n", unsigned(e), where);
    }
}

// Reads a single error, so further ones stay queued for the next reader.
void Gpu_LogGLError(const char* where)
{
    GLenum e = glGetError();
    if (e != GL_NO_ERROR)
        ErrorConsole_Output("GPU: OpenGL error 0x%x in %s\n", unsigned(e), where);
}

uint32_t GpuObject::Release()
{
    // The count is copied to a local because the object, and m_refs with it, is gone after the
    // delete.
    uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

bool GpuFramebufferKey::operator==(const GpuFramebufferKey& o) const
{
    // Compares raw bytes, so unused slots must hold the same value in both keys. The code here
    // starts from a zeroed key and fills in just the slots it uses.
    return memcmp(this, &o, sizeof *this) == 0;
}

// ---- device ------------------------------------------------------------------

GpuResult Gpu_CreateDevice(const GpuContextProvider* provider, GpuDevice** device, GpuContext** context)
{
    // The device pointer is required and the context pointer optional. Both are set to null before
    // the first step that can fail.
    if (!device)
        return GPU_E_INVALIDARG;
    *device = nullptr;
    if (context)
        *context = nullptr;
    // Needs to come before any GL call, since each of those acts on the thread's current context.
    // A provider without makeCurrent means that the caller has made one current already.
    if (provider && provider->makeCurrent && !provider->makeCurrent(provider->user)) {
        ErrorConsole_Output("GPU: the OpenGL context could not be made current\n");
        return GPU_E_FAIL;
    }
    // epoxy answers only when a context is current.
    int version = 0;
    // The version is major times ten plus minor, so 33 is 3.3. OpenGL ES contexts are refused even
    // if their number is high enough. The version is still 0 if glGetString is missing, and the
    // message then says 0.0.
    if (!glGetString || !(version = epoxy_gl_version()) || version < 33 || epoxy_is_desktop_gl() == false) {
        ErrorConsole_Output("GPU: an OpenGL 3.3 core context is needed (found %d.%d)\n", version / 10, version % 10);
        return GPU_E_FAIL;
    }
    GpuDevice* d = new GpuDevice();
    if (provider)
        d->m_provider = *provider;
    GpuDeviceImpl* impl = new GpuDeviceImpl();
    impl->device = d;
    d->m_impl = impl;
    // Clip control entered core OpenGL in 4.5 and anisotropic filtering in 4.6; older contexts may
    // still offer them as extensions.
    impl->clipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    impl->anisotropy = version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // S3TC is an extension at every core version, so the version number is no help here; without
    // it the BC formats are refused at texture creation.
    impl->s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    glGetIntegerv(GL_MAX_SAMPLES, &impl->maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &impl->maxTextureSize);
    GLint units = 16;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Uploads bind their texture on a unit above the shader slots, so they do not disturb what is
    // bound for drawing. With 48 units this is unit 47, and the max keeps it from falling inside
    // the slot range.
    impl->scratchUnit = GLuint(std::max(units - 1, int(GPU_TEXTURE_SLOTS)));
    // Puts clip-space depth in 0..1, so the shader's depth correction is not needed. The origin
    // stays at the lower left, which leaves the y flip to the vertex shader.
    if (impl->clipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // The window's draw buffer by its left side: a glClearBuffer of draw
    // buffer "GL_BACK" clears nothing on some drivers (Mesa 22's llvmpipe).
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint windowBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &windowBuffer);
    // Other values, such as GL_NONE for a context without a window surface, are left alone.
    if (windowBuffer == GL_BACK || windowBuffer == GL_FRONT)
        glDrawBuffer(windowBuffer == GL_BACK ? GL_BACK_LEFT : GL_FRONT_LEFT);
    glGenSamplers(1, &impl->defaultSampler);
    glSamplerParameteri(impl->defaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(impl->defaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(impl->defaultSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(impl->defaultSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are packed without padding in both directions. With GL's default alignment of 4, a row
    // of 5 one-byte pixels would be read as 8 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Created last, once m_impl and the GL defaults are in place. The device owns it and deletes
    // it in its destructor, so the pointer handed out must not outlive the device.
    d->m_context = new GpuContext(d);
    *device = d;
    if (context)
        *context = d->m_context;
    Gpu_LogGLError("Gpu_CreateDevice");
    return GPU_OK;
}

// To be called after code here binds GL objects directly or deletes them. The context's record of
// what is bound would otherwise be stale, and a needed bind could be skipped, above all when GL
// reuses a deleted name.
void Gpu_ForgetBindings(GpuDevice* device)
{
    if (device && device->GetImmediateContext())
        device->GetImmediateContext()->InvalidateShadow();
}

// Everything created from the device has to be released first, because the destructors of
// textures, shaders and samplers reach into m_impl through their device pointer. The GL context
// must still be current.
GpuDevice::~GpuDevice()
{
    // The context goes while m_impl still exists, so that an object released along with it can
    // still reach the caches.
    delete m_context;
    m_context = nullptr;
    if (m_impl) {
        // Framebuffers and linked programs belong to these caches and not to any texture or
        // shader, so what is left of them is deleted here.
        for (auto& f : m_impl->framebuffers)
            glDeleteFramebuffers(1, &f.gl);
        // A pair that failed to link is kept with the name 0 and has nothing to delete.
        for (auto& p : m_impl->programs)
            if (p.gl)
                glDeleteProgram(p.gl);
        glDeleteSamplers(1, &m_impl->defaultSampler);
        delete m_impl;
    }
}

void GpuDevice::Release()
{
    // Deletes at once, with no reference count, so one call ends the device for every holder.
    delete this;
}

GpuResult GpuDevice::GetDeviceRemovedReason() const
{
    return m_impl && m_impl->removed ? GPU_E_DEVICE_REMOVED : GPU_OK;
}

// Sets the flag that GetDeviceRemovedReason reports; from then on Present and ResizeBuffers return
// GPU_E_DEVICE_REMOVED before doing any work.
void Gpu_MarkDeviceRemoved(GpuDevice* device)
{
    if (device && device->impl())
        device->impl()->removed = true;
}

uint32_t GpuDevice::MaxTextureSize() const
{
    return uint32_t(m_impl->maxTextureSize);
}

const std::string& GpuDevice::LastShaderLog() const
{
    // The log is one string shared by all devices. A successful compile does not clear it, so it
    // is meaningful only right after a failure.
    return g_gpuLastShaderLog;
}

// Links the pair ahead of its first draw, so that errors and the cost of linking show up early.
// The result is cached, so a pair that failed before fails again without a new attempt.
GpuResult GpuDevice::LinkProgram(GpuVertexShader* vs, GpuPixelShader* ps)
{
    if (!vs || !ps)
        return GPU_E_INVALIDARG;
    const GpuProgram* p = m_impl->ProgramFor(vs, ps);
    return p && p->gl ? GPU_OK : GPU_E_FAIL;
}

GpuResult GpuDevice::CheckFormatSupport(GpuFormat format, uint32_t* support)
{
    if (!support)
        return GPU_E_INVALIDARG;
    *support = 0;
    const GpuGLFormat& f = Gpu_GLFormat(format);
    // Unknown formats and the depth format are errors. A BC format on a driver without S3TC is a
    // valid question, answered with GPU_OK and no support bits.
    if (f.internalFormat == 0 || format == GPU_FORMAT_D24_UNORM_S8_UINT)
        return GPU_E_INVALIDARG;
    if (Gpu_FormatIsCompressed(format) && !m_impl->s3tc)
        return GPU_OK;
    *support = GPU_SUPPORT_TEXTURE2D | GPU_SUPPORT_SHADER_SAMPLE;
    // Formats marked as not renderable, such as R32G32B32_FLOAT, skip the probe and report
    // sampling only.
    if (f.renderable) {
        // Ask the driver whether a texture of the format completes a framebuffer.
        GLuint texture = 0, framebuffer = 0;
        GLint previous = 0;
        // The probe replaces the draw framebuffer, so the bound one is noted and put back
        // afterwards.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        glActiveTexture(GL_TEXTURE0 + m_impl->scratchUnit);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A 4x4 texture without data is enough, because completeness depends on the format and
        // attachment and not on the contents.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalFormat), 4, 4, 0, f.format, f.type, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            *support |= GPU_SUPPORT_RENDER_TARGET | GPU_SUPPORT_BLENDABLE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &framebuffer);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        Gpu_ForgetBindings(this);
    }
    // Errors raised by the probe are cleared here so that the next checked call does not report
    // them as its own.
    Gpu_DrainGLErrors("CheckFormatSupport");
    return GPU_OK;
}

// Answers 1 for a supported count and 0 otherwise. With maxSamples at 8, a count of 4 gives 1,
// while 16 or 0 gives 0. The format must also be renderable.
GpuResult GpuDevice::CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* qualityLevels)
{
    if (!qualityLevels)
        return GPU_E_INVALIDARG;
    const GpuGLFormat& f = Gpu_GLFormat(format);
    *qualityLevels = (f.renderable && sampleCount >= 1 && int(sampleCount) <= m_impl->maxSamples) ? 1 : 0;
    return GPU_OK;
}

GpuResult GpuDevice::CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial, GpuBuffer** out)
{
    if (!out || desc.byteWidth == 0)
        return GPU_E_INVALIDARG;
    *out = nullptr;
    // A dynamic buffer is there to be rewritten by the CPU, and an immutable one gets its contents
    // only now, so one without write access and the other without data are both refused.
    if (desc.usage == GPU_USAGE_DYNAMIC && !(desc.cpuAccess & GPU_CPU_ACCESS_WRITE))
        return GPU_E_INVALIDARG;
    if (desc.usage == GPU_USAGE_IMMUTABLE && !(initial && initial->data))
        return GPU_E_INVALIDARG;
    GpuBuffer* b = new GpuBuffer(this, desc);
    b->m_serial = m_impl->nextSerial++;
    // Staging buffers live in m_cpu and have no GL name. They start as zeros unless data is given,
    // and that data must hold at least byteWidth bytes.
    if (desc.usage == GPU_USAGE_STAGING) {
        b->m_cpu.assign(desc.byteWidth, 0);
        if (initial && initial->data)
            memcpy(b->m_cpu.data(), initial->data, desc.byteWidth);
    } else {
        Gpu_DrainGLErrors("CreateBuffer");
        glGenBuffers(1, &b->m_gl);
        // The copy target is used because binding an index buffer to GL_ELEMENT_ARRAY_BUFFER would
        // change the vertex array that is bound at the time.
        glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_gl);
        GLenum usage = desc.usage == GPU_USAGE_DYNAMIC ? GL_STREAM_DRAW
                       : desc.usage == GPU_USAGE_IMMUTABLE ? GL_STATIC_DRAW
                                                           : GL_DYNAMIC_DRAW;
        glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, initial ? initial->data : nullptr, usage);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // Out of memory is the one error looked for here, and it can be trusted to be this call's
        // because the queue was drained first. Releasing the buffer also deletes its GL name.
        if (glGetError() == GL_OUT_OF_MEMORY) {
            b->Release();
            return GPU_E_OUTOFMEMORY;
        }
    }
    *out = b;
    return GPU_OK;
}

GpuBuffer::~GpuBuffer()
{
    if (m_gl) {
        glDeleteBuffers(1, &m_gl);
        // Deleting a bound buffer unbinds it in GL, so the context must not go on believing that
        // it is bound. Staging buffers have no name and skip this.
        Gpu_ForgetBindings(m_device);
    }
}

// Only records the description and takes a serial; GL storage comes later through AllocateTexture,
// if at all. Framebuffer keys use the serial instead of the GL name, because GL hands out deleted
// names again. Buffers, textures and shaders draw on the same counter.
GpuTexture2D::GpuTexture2D(GpuDevice* device, const GpuTexture2DDesc& d)
    : GpuResource(GpuResourceKind::Texture2D), desc(d), m_device(device), m_serial(device->impl()->nextSerial++)
{
}

GpuTexture2D::~GpuTexture2D()
{
    // Cached framebuffers that attach this texture go first, while the serial still identifies
    // them. Storage that was not created leaves no GL name to delete.
    m_device->impl()->ForgetTexture(m_serial);
    if (m_gl) {
        glDeleteTextures(1, &m_gl);
        Gpu_ForgetBindings(m_device);
    }
}

// Creates the GL texture and fills its levels. CreateTexture2D has already raised mipLevels and
// sampleCount to at least 1; a level count of 0 would wrap in levels - 1. If initial is given, it
// must hold one entry for each level.
void GpuDeviceImpl::AllocateTexture(GpuTexture2D* t, const GpuSubresourceData* initial)
{
    const GpuTexture2DDesc& desc = t->desc;
    const GpuGLFormat& f = Gpu_GLFormat(desc.format);
    const uint32_t levels = desc.mipLevels, samples = desc.sampleCount;
    glActiveTexture(GL_TEXTURE0 + scratchUnit);
    glGenTextures(1, &t->m_gl);
    // A multisampled texture has one level and takes no initial data, and its target must be used
    // wherever the texture is attached later.
    if (samples > 1) {
        t->m_glTarget = GL_TEXTURE_2D_MULTISAMPLE;
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t->m_gl);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(samples), f.internalFormat, GLsizei(desc.width),
                                GLsizei(desc.height), GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        t->m_glTarget = GL_TEXTURE_2D;
        glBindTexture(GL_TEXTURE_2D, t->m_gl);
        // Only the levels the texture has may be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // GL's default maximum level is 1000, and with a filter that uses mipmaps the missing
        // levels would make the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        uint32_t w = desc.width, h = desc.height;
        uint32_t bpp = Gpu_FormatBytes(desc.format);
        for (uint32_t l = 0; l < levels; ++l) {
            const void* data = initial ? initial[l].data : nullptr;
            if (Gpu_FormatIsCompressed(desc.format)) {
                // Counts whole 4x4 blocks, rounding up. A 10x6 BC1 level is 3 by 2 blocks of 8
                // bytes, or 48 bytes. The caller's blocks must be packed tightly, since rowPitch
                // is not used for these formats.
                uint32_t size = ((w + 3) / 4) * ((h + 3) / 4) * bpp;
                std::vector<uint8_t> zero;
                // Without data the blocks are uploaded as zeros, so the level has defined
                // contents.
                if (!data) {
                    zero.assign(size, 0);
                    data = zero.data();
                }
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), f.internalFormat, GLsizei(w), GLsizei(h), 0, GLsizei(size), data);
            } else {
                // GL wants the row length in pixels and not bytes: a pitch of 256 with 4 bytes per
                // pixel gives 64. It is set back to 0 after the upload, or the next tightly packed
                // upload would be read with the wrong stride.
                if (data && initial[l].rowPitch)
                    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(initial[l].rowPitch / bpp));
                glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(f.internalFormat), GLsizei(w), GLsizei(h), 0, f.format, f.type, data);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            }
            // Each side halves but stops at 1, so 8x2 goes to 4x1, 2x1 and 1x1.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Gives a lazy depth texture its real storage and applies the clear remembered for it. Returns
// true only when the storage was made by this call; textures that are not lazy or already have
// storage return false untouched.
bool GpuDeviceImpl::MaterialiseDepth(GpuTexture2D* t)
{
    if (!t->m_lazyDepth || t->m_gl)
        return false;
    // Has to come before FramebufferFor, which attaches only textures that have a GL name and
    // caches the result. Built earlier, the framebuffer would stay without its depth attachment.
    AllocateTexture(t, nullptr);
    GpuFramebufferKey key{};
    GpuTexture2D* colours[GPU_MAX_TARGETS] = {};
    key.depth = t->m_serial;
    // FramebufferFor restores the earlier bindings, so the result is bound explicitly. It stays
    // bound on return, and the caller must select its own draw target again. Like any GL clear,
    // the one below obeys the scissor and write masks in force.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferFor(key, colours, t));
    glClearBufferfi(GL_DEPTH_STENCIL, 0, t->m_pendingDepth, GLint(t->m_pendingStencil));
    ++g_GpuStats.depthStencilClears;
    g_GpuStats.depthStencilPixels += uint64_t(t->desc.width) * t->desc.height;
    return true;
}

GpuResult GpuDevice::CreateTexture2D(const GpuTexture2DDesc& desc, const GpuSubresourceData* initial, GpuTexture2D** out)
{
    if (!out)
        return GPU_E_INVALIDARG;
    *out = nullptr;
    const GpuGLFormat& f = Gpu_GLFormat(desc.format);
    // Zero levels means one level, not a full chain.
    uint32_t levels = desc.mipLevels ? desc.mipLevels : 1;
    if (desc.width == 0 || desc.height == 0 || f.internalFormat == 0 || desc.arraySize > 1)
        return GPU_E_INVALIDARG;
    if (desc.width > uint32_t(m_impl->maxTextureSize) || desc.height > uint32_t(m_impl->maxTextureSize))
        return GPU_E_INVALIDARG;
    if (Gpu_FormatIsCompressed(desc.format) && !m_impl->s3tc)
        return GPU_E_INVALIDARG;
    // The table decides this without asking the driver; the same flag covers colour targets and
    // the depth format.
    if ((desc.bindFlags & (GPU_BIND_RENDER_TARGET | GPU_BIND_DEPTH_STENCIL)) && !f.renderable)
        return GPU_E_INVALIDARG;
    uint32_t samples = desc.sampleCount ? desc.sampleCount : 1;
    // Multisampled textures may only be render or depth targets: they have a single level and
    // cannot be bound to a shader.
    if (samples > 1 && (int(samples) > m_impl->maxSamples || levels != 1 || (desc.bindFlags & GPU_BIND_SHADER_RESOURCE)))
        return GPU_E_INVALIDARG;

    Gpu_DrainGLErrors("CreateTexture2D");
    GpuTexture2D* t = new GpuTexture2D(this, desc);
    // Stores the adjusted values, because AllocateTexture and later users read the texture's own
    // description and rely on neither being 0.
    t->desc.mipLevels = levels;
    t->desc.sampleCount = samples;
    if (desc.usage == GPU_USAGE_STAGING) {
        // Staging textures are CPU memory: levels packed one after the other.
        uint32_t offset = 0, w = desc.width, h = desc.height;
        for (uint32_t l = 0; l < levels; ++l) {
            // For a 4x4 RGBA8 texture with three levels the offsets are 0, 64 and 80, and the
            // total is 84 bytes.
            t->m_levelOffset.push_back(offset);
            offset += w * h * Gpu_FormatBytes(desc.format);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        t->m_cpu.assign(offset, 0);
        *out = t;
        return GPU_OK;
    }

    // A depth-stencil texture gets its storage when a draw first tests or
    // writes depth or stencil; until then its clears are only remembered.
    if (desc.format == GPU_FORMAT_D24_UNORM_S8_UINT && desc.bindFlags == GPU_BIND_DEPTH_STENCIL && !initial) {
        // m_gl stays unset, and MaterialiseDepth tests both fields. A texture with another bind
        // flag or with initial data gets its storage at once instead.
        t->m_lazyDepth = true;
        *out = t;
        return GPU_OK;
    }
    m_impl->AllocateTexture(t, initial);
    GLenum e = glGetError();
    // The queue was drained before the texture was made, so an error here comes from the
    // allocation. Releasing the texture also deletes its GL name, and the caller's pointer stays
    // null.
    if (e != GL_NO_ERROR) {
        t->Release();
        return e == GL_OUT_OF_MEMORY ? GPU_E_OUTOFMEMORY : GPU_E_INVALIDARG;
    }
    *out = t;
    return GPU_OK;
}

GpuResult GpuDevice::CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out)
{
    // The back buffer stands for the window and has no GL texture to sample, and a multisampled
    // texture has another target, so both are refused along with textures not made for shader use.
    if (!out || !texture || texture->m_backBuffer || texture->m_glTarget != GL_TEXTURE_2D ||
        !(texture->desc.bindFlags & GPU_BIND_SHADER_RESOURCE))
        return GPU_E_INVALIDARG;
    *out = new GpuShaderResourceView(texture);
    return GPU_OK;
}

GpuResult GpuDevice::CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out)
{
    // The back buffer is accepted whatever its bind flags say.
    if (!out || !texture || !(texture->m_backBuffer || (texture->desc.bindFlags & GPU_BIND_RENDER_TARGET)))
        return GPU_E_INVALIDARG;
    *out = new GpuRenderTargetView(texture);
    return GPU_OK;
}

GpuResult GpuDevice::CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out)
{
    // A lazy depth texture is accepted before it has storage, since the check reads only its
    // description.
    if (!out || !texture || !(texture->desc.bindFlags & GPU_BIND_DEPTH_STENCIL))
        return GPU_E_INVALIDARG;
    *out = new GpuDepthStencilView(texture);
    return GPU_OK;
}

GpuResult GpuDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out)
{
    if (!out)
        return GPU_E_INVALIDARG;
    // Factors are checked only where blending is enabled, so disabled targets may hold any values.
    for (const auto& rt : desc.renderTarget) {
        // Accepts 1 to 15 except 12 and 13.
        auto bad = [](uint32_t b) { return b < 1 || b > 15 || b == 12 || b == 13; };
        if (rt.blendEnable && (bad(rt.srcBlend) || bad(rt.destBlend) || bad(rt.srcBlendAlpha) || bad(rt.destBlendAlpha)))
            return GPU_E_INVALIDARG;
        // Colour factors are not allowed for the alpha channel.
        auto colour = [](uint32_t b) { return b == 3 || b == 4 || b == 9 || b == 10; };
        if (rt.blendEnable && (colour(rt.srcBlendAlpha) || colour(rt.destBlendAlpha)))
            return GPU_E_INVALIDARG;
    }
    *out = new GpuBlendState(desc);
    return GPU_OK;
}

GpuResult GpuDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out)
{
    // The comparison must be 1 to 8 even if the state goes on to disable the depth test.
    if (!out || desc.depthFunc < 1 || desc.depthFunc > 8)
        return GPU_E_INVALIDARG;
    *out = new GpuDepthStencilState(desc);
    return GPU_OK;
}

GpuResult GpuDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out)
{
    if (!out)
        return GPU_E_INVALIDARG;
    *out = new GpuRasterizerState(desc);
    return GPU_OK;
}

GpuResult GpuDevice::CreateSamplerState(const GpuSamplerDesc& desc, GpuSamplerState** out)
{
    if (!out)
        return GPU_E_INVALIDARG;
    // An identical description returns the live sampler with one more reference, and each caller
    // releases its own. The match is on bytes, so two descriptions that differ only in the sign of
    // a zero get separate samplers.
    for (GpuSamplerState* live : m_impl->samplers) {
        if (memcmp(&live->desc, &desc, sizeof desc) == 0) {
            live->AddRef();
            *out = live;
            return GPU_OK;
        }
    }
    GLuint s = 0;
    glGenSamplers(1, &s);
    // Anisotropic filtering is recognised by its whole value and turns on linear filtering for all
    // three stages; otherwise each stage is read from its own bit.
    bool aniso = desc.filter == GPU_FILTER_ANISOTROPIC;
    bool magLinear = aniso || (desc.filter & GPU_FILTER_MAG_LINEAR);
    bool minLinear = aniso || (desc.filter & GPU_FILTER_MIN_LINEAR);
    bool mipLinear = aniso || (desc.filter & GPU_FILTER_MIP_LINEAR);
    // The minifying filter always uses mipmaps, which also suits textures with one level because
    // their maximum level is set to 0.
    GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    auto wrap = [](GpuAddress a) -> GLint {
        switch (a) {
        case GPU_ADDRESS_WRAP: return GL_REPEAT;
        case GPU_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case GPU_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        default: return GL_CLAMP_TO_EDGE;
        }
    };
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(desc.addressU));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(desc.addressV));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(desc.addressW));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.mipLODBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc.minLOD);
    // GL's own default maximum is 1000, far beyond any real mip chain, so a huge value meaning no
    // limit is brought down to that without effect.
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, std::min(desc.maxLOD, 1000.0f));
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    if (m_impl->anisotropy)
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso ? float(std::clamp(desc.maxAnisotropy, 1u, 16u)) : 1.0f);
    *out = new GpuSamplerState(this, desc, s);
    // The list holds plain pointers without a reference, so a sampler still dies with its last
    // user.
    m_impl->samplers.push_back(*out);
    return GPU_OK;
}

GpuSamplerState::~GpuSamplerState()
{
    std::vector<GpuSamplerState*>& live = m_device->impl()->samplers;
    // Leaves the list of live samplers, or CreateSamplerState could hand out a pointer to a
    // deleted object.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    glDeleteSamplers(1, &m_gl);
    Gpu_ForgetBindings(m_device);
}

// ---- shaders and input layouts ---------------------------------------------------

GpuShader::GpuShader(GpuDevice* device, bool vertex)
    : m_device(device), m_vertex(vertex), m_serial(device->impl()->nextSerial++)
{
}

GpuShader::~GpuShader()
{
    // Programs linked from this shader are dropped first, while its serial can still find them.
    m_device->impl()->ForgetShader(m_serial);
    if (m_gl)
        glDeleteShader(m_gl);
}

GpuResult GpuDevice::CreateVertexShader(const char* source, size_t length, GpuVertexShader** out)
{
    if (!out || !source)
        return GPU_E_INVALIDARG;
    *out = nullptr;
    GpuVertexShader* s = new GpuVertexShader(this);
    std::string text = ParsePragmas(source, length, s->m_cbuffers, s->m_textures, &s->m_inputs);
    // Two spellings are kept. For "in vec2 TexCoord0;" the original TexCoord0 is what GL must be
    // told when linking, since GLSL names are case sensitive, while TEXCOORD0 is what input
    // layouts are matched against.
    s->m_inputNames = s->m_inputs;
    for (auto& name : s->m_inputs) {
        for (auto& c : name)
            c = char(toupper(static_cast<unsigned char>(c)));
        // Locations are shared by the whole device, so a semantic has the same location in every
        // vertex shader, and an input layout is not tied to the one shader it was checked with.
        int location = m_impl->AttributeLocation(name, true);
        if (location < 0) {
            ErrorConsole_Output("GPU: too many distinct vertex inputs (%s)\n", name.c_str());
            s->Release();
            return GPU_E_INVALIDARG;
        }
        // Runs parallel to m_inputs and m_inputNames, and ProgramFor reads the arrays with one
        // index.
        s->m_inputLocations.push_back(location);
    }
    s->m_gl = CompileStage(GL_VERTEX_SHADER, WrapVertexSource(text));
    if (!s->m_gl) {
        s->Release();
        return GPU_E_INVALIDARG;
    }
    *out = s;
    return GPU_OK;
}

GpuResult GpuDevice::CreatePixelShader(const char* source, size_t length, GpuPixelShader** out)
{
    if (!out || !source)
        return GPU_E_INVALIDARG;
    *out = nullptr;
    GpuPixelShader* s = new GpuPixelShader(this);
    // No input list is passed, because the "in" variables of a pixel shader come from the vertex
    // stage and not from a buffer.
    std::string text = ParsePragmas(source, length, s->m_cbuffers, s->m_textures, nullptr);
    // Targets the shader does not write keep their contents.
    for (uint32_t i = 0; i < GPU_MAX_TARGETS; ++i)
        if (text.find("SV_Target" + std::to_string(i)) != std::string::npos)
            s->m_outputs |= 1u << i;
    // These built-ins depend on the direction of window y, which differs between the window and
    // flipped off-screen targets. The search is plain text, so a mention in a comment also sets
    // the flag.
    for (const char* word : {"gl_FragCoord", "gl_PointCoord", "dFdy"})
        s->m_windowY |= text.find(word) != std::string::npos;
    s->m_gl = CompileStage(GL_FRAGMENT_SHADER, text);
    if (!s->m_gl) {
        s->Release();
        return GPU_E_INVALIDARG;
    }
    *out = s;
    return GPU_OK;
}

GpuResult GpuDevice::CreateInputLayout(const GpuInputElementDesc* elements, uint32_t count, GpuVertexShader* shader,
                                       GpuInputLayout** out)
{
    if (!out || !shader || (count && !elements))
        return GPU_E_INVALIDARG;
    *out = nullptr;
    std::vector<GpuInputLayout::Attribute> attributes;
    // Only per-vertex data from slot 0 is accepted, in uncompressed colour formats of known size.
    for (uint32_t i = 0; i < count; ++i) {
        const GpuInputElementDesc& e = elements[i];
        if (!SemanticOk(e.semanticName) || e.inputSlot != 0 || e.perInstance || Gpu_FormatBytes(e.format) == 0 ||
            Gpu_FormatIsCompressed(e.format) || e.format == GPU_FORMAT_D24_UNORM_S8_UINT)
            return GPU_E_INVALIDARG;
    }
    // Each shader input must be fed by an element of the same semantic and index.
    auto nameOf = [](const GpuInputElementDesc& e) {
        // Semantic "Position" with index 0 becomes POSITION0, so the shader must write the index
        // in the input's name even when it is 0.
        std::string n = std::string(e.semanticName) + std::to_string(e.semanticIndex);
        for (auto& c : n)
            c = char(toupper(static_cast<unsigned char>(c)));
        return n;
    };
    // The check runs one way: an element that the shader does not read is fine, but an input
    // without an element is an error. With no elements at all, only a shader without inputs
    // passes.
    for (const auto& input : shader->m_inputs) {
        bool found = false;
        for (uint32_t i = 0; i < count && !found; ++i)
            found = nameOf(elements[i]) == input;
        if (!found)
            return GPU_E_INVALIDARG;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Elements the shader lacks are given locations too, so the layout can serve another
        // shader that reads them. One that finds all locations taken is left out.
        int location = m_impl->AttributeLocation(nameOf(elements[i]), true);
        if (location >= 0)
            attributes.push_back({uint32_t(location), elements[i].format, elements[i].alignedByteOffset});
    }
    GpuInputLayout* layout = new GpuInputLayout(this);
    layout->m_attributes = std::move(attributes);
    // Only the name is made here; the attribute list is what describes the vertex data.
    glGenVertexArrays(1, &layout->m_vao);
    *out = layout;
    return GPU_OK;
}

GpuInputLayout::~GpuInputLayout()
{
    if (m_vao) {
        glDeleteVertexArrays(1, &m_vao);
        // Deleting the bound vertex array makes GL fall back to array 0, so the context's record
        // has to be dropped.
        Gpu_ForgetBindings(m_device);
    }
}

// The index of a name in the list is its location, and new names go at the end, so locations
// already given out stay valid. Returns -1 for an unknown name when create is false, or when 16
// names are in use, the number of attributes GL guarantees. Names must be in upper case already.
int GpuDeviceImpl::AttributeLocation(const std::string& name, bool create)
{
    for (size_t i = 0; i < attributeNames.size(); ++i)
        if (attributeNames[i] == name)
            return int(i);
    if (!create || attributeNames.size() >= 16)
        return -1;
    attributeNames.push_back(name);
    return int(attributeNames.size() - 1);
}

void GpuDeviceImpl::ForgetShader(uint32_t serial)
{
    // Goes backwards because erasing an entry moves the later ones down, and those have been
    // checked already.
    for (size_t i = programs.size(); i-- > 0;) {
        if (programs[i].vs == serial || programs[i].ps == serial) {
            if (programs[i].gl)
                glDeleteProgram(programs[i].gl);
            programs.erase(programs.begin() + long(i));
            Gpu_ForgetBindings(device);
        }
    }
}

// Returns the program for a pair, linking it on first use. The pointer leads into the programs
// container, so it should not be kept across another call here or the release of a shader. The
// result is not null, but its gl is 0 if the link failed.
GpuProgram* GpuDeviceImpl::ProgramFor(GpuShader* vs, GpuShader* ps)
{
    for (auto& p : programs)
        if (p.vs == vs->m_serial && p.ps == ps->m_serial)
            return &p;
    GpuProgram p{vs->m_serial, ps->m_serial, glCreateProgram(), -1, {0, 0}};
    glAttachShader(p.gl, vs->m_gl);
    glAttachShader(p.gl, ps->m_gl);
    // Attribute and output locations take effect only at link time, so both loops must run before
    // glLinkProgram. GL ignores bindings for names that the shader does not have.
    for (size_t i = 0; i < vs->m_inputs.size(); ++i)
        glBindAttribLocation(p.gl, GLuint(vs->m_inputLocations[i]), vs->m_inputNames[i].c_str());
    for (GLuint i = 0; i < GPU_MAX_TARGETS; ++i)
        glBindFragDataLocation(p.gl, i, ("SV_Target" + std::to_string(i)).c_str());
    glLinkProgram(p.gl);
    GLint ok = 0;
    glGetProgramiv(p.gl, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.gl, sizeof log - 1, nullptr, log);
        g_gpuLastShaderLog = log;
        ErrorConsole_Output("GPU: shader link failed:\n%s\n", log);
        glDeleteProgram(p.gl);
        // The failed pair is cached as well, so a draw that repeats each frame does not link and
        // log again each time.
        p.gl = 0;
    } else {
        p.clipFixLocation = glGetUniformLocation(p.gl, "_gpu_clipfix");
        // glUniform1i writes to the program in use, so this one is made current, and the context
        // is told that its record of the current program no longer holds.
        glUseProgram(p.gl);
        Gpu_ForgetBindings(device);
        for (int stage = 0; stage < 2; ++stage) {
            GpuShader* s = stage == 0 ? vs : ps;
            for (const auto& b : s->m_cbuffers) {
                GLuint index = glGetUniformBlockIndex(p.gl, b.name.c_str());
                // The stages have separate block slots, but GL has one set of binding points. Slot
                // 2 stays at 2 for the vertex stage and becomes GPU_CBUFFER_SLOTS + 2 for the
                // pixel stage. A block that the linker removed has no index and is passed over.
                if (index != GL_INVALID_INDEX && b.slot < GPU_CBUFFER_SLOTS)
                    glUniformBlockBinding(p.gl, index, b.slot + (stage ? GPU_CBUFFER_SLOTS : 0));
            }
            for (const auto& t : s->m_textures) {
                GLint loc = glGetUniformLocation(p.gl, t.name.c_str());
                // Texture slots are not split by stage: slot 3 is unit 3 for both, so the two
                // stages must agree on what it holds.
                if (loc >= 0 && t.slot < GPU_TEXTURE_SLOTS)
                    glUniform1i(loc, GLint(t.slot));
            }
        }
    }
    programs.push_back(p);
    return &programs.back();
}

// ---- framebuffers -----------------------------------------------------------------

GLuint GpuDeviceImpl::FramebufferFor(const GpuFramebufferKey& key, GpuTexture2D* const* colour, GpuTexture2D* depth)
{
    // The key alone decides a hit, so it must describe the textures passed with it. The colour
    // array needs GPU_MAX_TARGETS entries, with null for unused ones.
    for (const auto& f : framebuffers)
        if (f.key == key)
            return f.gl;
    GLint previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    GLenum draw[GPU_MAX_TARGETS];
    for (uint32_t i = 0; i < GPU_MAX_TARGETS; ++i) {
        draw[i] = GL_NONE;
        if (colour[i] && colour[i]->m_gl) {
            // Attaches level 0 only. Shader output i goes to attachment i, and gaps stay GL_NONE
            // so that later targets keep their numbers.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, colour[i]->m_glTarget, colour[i]->m_gl, 0);
            draw[i] = GL_COLOR_ATTACHMENT0 + i;
        }
    }
    glDrawBuffers(GPU_MAX_TARGETS, draw);
    // With no first colour target the read buffer must be GL_NONE, because naming a missing
    // attachment can make a depth-only framebuffer incomplete.
    glReadBuffer(draw[0] != GL_NONE ? draw[0] : GL_NONE);
    if (depth && depth->m_gl)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depth->m_glTarget, depth->m_gl, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is cached and returned all the same, so the message appears once
    // for a key and not at every use.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ErrorConsole_Output("GPU: framebuffer incomplete (0x%x)\n", unsigned(status));
    // Draw and read bindings are restored separately, since they may have been different.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    framebuffers.push_back({key, fb});
    return fb;
}

void GpuDeviceImpl::ForgetTexture(uint32_t serial)
{
    // Runs backwards so that erasing does not skip an entry. One texture can be part of several
    // framebuffers, so the search does not stop at the first match.
    for (size_t i = framebuffers.size(); i-- > 0;) {
        const GpuFramebufferKey& k = framebuffers[i].key;
        bool uses = k.depth == serial;
        for (uint32_t c = 0; c < GPU_MAX_TARGETS; ++c)
            uses |= k.colour[c] == serial;
        if (uses) {
            glDeleteFramebuffers(1, &framebuffers[i].gl);
            framebuffers.erase(framebuffers.begin() + long(i));
            Gpu_ForgetBindings(device);
        }
    }
}

GLuint Gpu_ReadFramebufferFor(GpuDeviceImpl* impl, GpuTexture2D* texture)
{
    // Framebuffer 0 is the window itself.
    if (texture->IsBackBuffer())
        return 0;
    GpuFramebufferKey key{};
    GpuTexture2D* colour[GPU_MAX_TARGETS] = {};
    // A depth texture must go in the depth slot and a colour texture in colour slot 0. A lazy
    // depth texture needs its storage before this call, or the framebuffer is cached without it.
    if (texture->desc.format == GPU_FORMAT_D24_UNORM_S8_UINT) {
        key.depth = texture->Serial();
        return impl->FramebufferFor(key, colour, texture);
    }
    key.colour[0] = texture->Serial();
    colour[0] = texture;
    return impl->FramebufferFor(key, colour, nullptr);
}

// ---- swap chain ----------------------------------------------------------------------

GpuResult GpuDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out)
{
    if (!out)
        return GPU_E_INVALIDARG;
    GpuSwapChainDesc d = desc;
    if ((d.width == 0 || d.height == 0) && m_provider.getDrawableSize) {
        int w = 0, h = 0;
        m_provider.getDrawableSize(m_provider.user, &w, &h);
        // Only a missing side is filled in: 800x0 with a drawable of 1024x768 gives 800x768. The
        // floor of 1 covers a minimised window that reports no size.
        d.width = d.width ? d.width : uint32_t(std::max(w, 1));
        d.height = d.height ? d.height : uint32_t(std::max(h, 1));
    }
    if (d.width == 0 || d.height == 0)
        return GPU_E_INVALIDARG;
    *out = new GpuSwapChain(this, d);
    return GPU_OK;
}

GpuSwapChain::GpuSwapChain(GpuDevice* device, const GpuSwapChainDesc& d) : m_device(device), m_desc(d)
{
    GpuTexture2DDesc t;
    t.width = d.width;
    t.height = d.height;
    t.format = d.format;
    t.bindFlags = GPU_BIND_RENDER_TARGET;
    // Built directly and not through CreateTexture2D, so it has no GL storage; it carries the
    // window's size and format, and the flag marks it as framebuffer 0.
    m_backBuffer = new GpuTexture2D(device, t);
    m_backBuffer->m_backBuffer = true;
}

GpuSwapChain::~GpuSwapChain()
{
    // Released and not deleted, because a caller of GetBuffer may still hold a reference.
    m_backBuffer->Release();
}

GpuResult GpuSwapChain::GetBuffer(uint32_t index, GpuTexture2D** texture)
{
    if (!texture || index != 0)
        return GPU_E_INVALIDARG;
    // The reference added here belongs to the caller, who must release it.
    m_backBuffer->AddRef();
    *texture = m_backBuffer;
    return GPU_OK;
}

GpuResult GpuSwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, GpuFormat format, uint32_t)
{
    // A lost device is reported before the arguments are looked at or the window is asked for its
    // size.
    if (m_device->GetDeviceRemovedReason() != GPU_OK)
        return GPU_E_DEVICE_REMOVED;
    const GpuContextProvider& p = m_device->Provider();
    if ((width == 0 || height == 0) && p.getDrawableSize) {
        int w = 0, h = 0;
        p.getDrawableSize(p.user, &w, &h);
        width = width ? width : uint32_t(std::max(w, 1));
        height = height ? height : uint32_t(std::max(h, 1));
    }
    if (width == 0 || height == 0)
        return GPU_E_INVALIDARG;
    m_desc.width = width;
    m_desc.height = height;
    // A count of 0 and an unknown format both mean to keep the present value.
    if (count)
        m_desc.bufferCount = count;
    if (format != GPU_FORMAT_UNKNOWN)
        m_desc.format = format;
    // The same texture object is updated in place, so references from GetBuffer stay valid and see
    // the new size. No storage is made, as the window system sizes the real buffer.
    m_backBuffer->desc.width = width;
    m_backBuffer->desc.height = height;
    m_backBuffer->desc.format = m_desc.format;
    m_backBuffer->m_solid = false;
    // Makes the next Present swap even when it was told to skip unchanged frames.
    m_backBuffer->m_changed = true;
    return GPU_OK;
}

GpuResult GpuSwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    if (m_device->GetDeviceRemovedReason() != GPU_OK)
        return GPU_E_DEVICE_REMOVED;
    // Needs an earlier swap, since before the first one the window shows nothing of ours. A
    // skipped frame is not counted and does not pass on a new sync interval.
    if ((flags & GPU_PRESENT_SKIP_UNCHANGED) && m_presented && !m_backBuffer->m_changed)
        return GPU_OK;  // the window shows these pixels already
    const GpuContextProvider& p = m_device->Provider();
    // The provider is called only when the interval differs from the last one sent.
    if (p.setSwapInterval && int(syncInterval) != m_lastInterval) {
        p.setSwapInterval(p.user, int(syncInterval));
        m_lastInterval = int(syncInterval);
    }
    if (p.swapBuffers)
        p.swapBuffers(p.user);
    ++g_GpuStats.presents;
    m_presented = true;
    m_backBuffer->m_changed = false;
    // After a swap the contents of the back buffer are undefined unless the surface preserves
    // them, so what was known about its pixels is dropped.
    if (!m_keepsContents)
        m_backBuffer->m_solid = false;
    return GPU_OK;
}

uint32_t GpuSwapChain::AlphaBits() const
{
    GLint bits = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The default framebuffer is queried by buffer name, GL_BACK_LEFT, and not by attachment
    // number. If the query fails, bits keeps its 0 and the answer is no alpha.
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &bits);
    Gpu_DrainGLErrors("GpuSwapChain::AlphaBits");
    return bits > 0 ? uint32_t(bits) : 0u;
}

GpuResult GpuSwapChain::SetFullscreenState(bool fullscreen)
{
    const GpuContextProvider& p = m_device->Provider();
    // Without a fullscreen callback the window can only be windowed, so asking for that succeeds
    // and asking for fullscreen fails.
    if (!p.setFullscreen)
        return fullscreen ? GPU_E_FAIL : GPU_OK;
    if (!p.setFullscreen(p.user, fullscreen))
        return GPU_E_FAIL;
    // Updated only after the provider has agreed, so the description keeps its old value when the
    // switch fails.
    m_desc.windowed = !fullscreen;
    return GPU_OK;
}
