// The GPU layer's immediate context: bindings are recorded as they are set and
// turned into OpenGL state at each draw, with a shadow of what GL already holds.
#include <algorithm>
#include <cstring>

#include "sys/gpu/GpuInternal.h"

namespace {

// Puts value in a slot that owns one reference to what it holds. Null is accepted on either side:
// storing null drops the old reference, and storing into an empty slot only adds one.
template <class T>
void SetRef(T*& slot, T* value)
{
    // Setting the same object again leaves its count as it was, so repeated binds cost no
    // reference traffic.
    if (slot == value)
        return;
    // The new object gains its reference before the old one loses its own, since releasing the old
    // object could otherwise destroy the new one when the old held the last reference to it.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

GLenum GLBlend(uint32_t b)
{
    switch (b) {
    case GPU_BLEND_ZERO: return GL_ZERO;
    case GPU_BLEND_ONE: return GL_ONE;
    case GPU_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case GPU_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GPU_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case GPU_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GPU_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case GPU_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GPU_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case GPU_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case GPU_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case GPU_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case GPU_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // A factor outside the list becomes GL_ZERO, so the term it scales drops out of the blend.
    default: return GL_ZERO;
    }
}

GLenum GLBlendOp(uint32_t op)
{
    switch (op) {
    case GPU_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case GPU_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case GPU_BLEND_OP_MIN: return GL_MIN;
    case GPU_BLEND_OP_MAX: return GL_MAX;
    // Plain addition is handled here too, together with values outside the list.
    default: return GL_FUNC_ADD;
    }
}

// Turns a comparison number into GL's by table index: 1 to 8 run from never to always, so 4 gives
// GL_LEQUAL. Both 0, as in a zeroed descriptor, and numbers above 8 pass every fragment.
GLenum GLCompare(uint32_t c)
{
    static const GLenum map[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return c <= 8 ? map[c] : GL_ALWAYS;
}

// Works like GLCompare, with 0 and out-of-range numbers keeping the stencil value. Entries 4 and 5
// clamp at the ends of the range while 7 and 8 wrap round.
GLenum GLStencilOp(uint32_t o)
{
    static const GLenum map[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return o <= 8 ? map[o] : GL_KEEP;
}

// Splits a vertex format into the arguments of glVertexAttribPointer. The integer flag tells Draw
// to use glVertexAttribIPointer instead, which hands the shader whole numbers without conversion
// to float. A format outside the list is read as four floats.
void ComponentsOf(GpuFormat f, GLint& count, GLenum& type, GLboolean& normalised, bool& integer)
{
    integer = false;
    normalised = GL_FALSE;
    type = GL_FLOAT;
    switch (f) {
    case GPU_FORMAT_R32_FLOAT: count = 1; break;
    case GPU_FORMAT_R32G32_FLOAT: count = 2; break;
    case GPU_FORMAT_R32G32B32_FLOAT: count = 3; break;
    case GPU_FORMAT_R32G32B32A32_FLOAT: count = 4; break;
    case GPU_FORMAT_R8G8B8A8_UNORM: count = 4; type = GL_UNSIGNED_BYTE; normalised = GL_TRUE; break;
    // GL takes GL_BGRA in place of a component count to swap red and blue on fetch, and accepts it
    // only with normalised data, so count must not be used for size arithmetic.
    case GPU_FORMAT_B8G8R8A8_UNORM: count = GL_BGRA; type = GL_UNSIGNED_BYTE; normalised = GL_TRUE; break;
    case GPU_FORMAT_R8G8B8A8_UINT: count = 4; type = GL_UNSIGNED_BYTE; integer = true; break;
    case GPU_FORMAT_R8G8_UNORM: count = 2; type = GL_UNSIGNED_BYTE; normalised = GL_TRUE; break;
    case GPU_FORMAT_R8_UNORM: count = 1; type = GL_UNSIGNED_BYTE; normalised = GL_TRUE; break;
    case GPU_FORMAT_R16_FLOAT: count = 1; type = GL_HALF_FLOAT; break;
    case GPU_FORMAT_R16G16B16A16_FLOAT: count = 4; type = GL_HALF_FLOAT; break;
    default: count = 4; break;
    }
}

// These three stand in when no state object is bound, so the Apply functions and Draw can read a
// descriptor without testing for null at each field.
const GpuBlendDesc kDefaultBlend{};
const GpuDepthStencilDesc kDefaultDepth{};
const GpuRasterizerDesc kDefaultRaster{};

// The fixed-function GL state last sent, so that a value is sent only when it
// changes (-1 or a NaN-free sentinel: not known, sent at the next use).
struct GpuGLShadow {
    GLint viewport[4];
    double depthRange[2];
    GLint scissorBox[4];
    // Three-valued: 0 is off, 1 is on and -1 is unknown. A plain bool could not hold the third
    // state.
    int8_t cullFace, scissorTest, depthClamp, polygonOffsetFill, alphaToCoverage, depthTest, stencilTest, depthMask;
    GLenum cullMode, frontFace, polygonMode;
    float polygonOffset[2];
    int8_t blend[GPU_MAX_TARGETS];
    // The low four bits are red, green, blue and alpha, in the order glColorMaski takes them.
    int8_t colourMask[GPU_MAX_TARGETS];
    // blendFunc holds source and destination for colour, then the same pair for alpha.
    // blendEquation holds colour, then alpha.
    GLenum blendFunc[4], blendEquation[2];
    float blendColour[4];
    GLenum depthFunc;
    // Three four-byte fields with no padding between them, which matters because the shadow is
    // compared byte by byte.
    struct StencilFunc {
        GLenum func;
        GLint ref;
        GLuint readMask;
    } stencilFunc[2];
    // First index is the face, front then back. The second is stencil fail, depth fail and pass,
    // the order of glStencilOpSeparate.
    GLenum stencilOp[2][3];
    // Kept wider than the eight bits it carries, so that a full mask of 0xff (255) still differs
    // from the unknown value -1.
    GLint stencilWriteMask;
};

// Every value unknown: the next use of each sends it.
void GpuForgetGLShadow(GpuGLShadow& g)
{
    // Bytes of 0xff make -1 in the integer fields and a NaN in the floating-point ones. The NaN
    // does no harm because GpuShadowTake compares bytes, where a NaN equals itself.
    memset(&g, 0xff, sizeof g);
}

}  // namespace

// Holds two halves: what the engine has asked for, with one reference kept per bound object, and
// what GL was last given. The setters write the first half and raise dirty flags; Draw and the
// Apply functions carry the difference over to GL.
struct GpuContextState {
    // What the engine has bound.
    GpuInputLayout* layout = nullptr;
    GpuBuffer* vertexBuffer = nullptr;
    uint32_t stride = 0, offset = 0;
    GpuTopology topology = GPU_TOPOLOGY_UNDEFINED;
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    // Vertex and pixel slots are numbered separately here but share one range of GL binding
    // points, vertex slots first; see the loop in Draw.
    GpuBuffer* vsConstants[GPU_CBUFFER_SLOTS] = {};
    GpuBuffer* psConstants[GPU_CBUFFER_SLOTS] = {};
    GpuShaderResourceView* views[GPU_TEXTURE_SLOTS] = {};
    GpuSamplerState* samplers[GPU_TEXTURE_SLOTS] = {};
    GpuRenderTargetView* targets[GPU_MAX_TARGETS] = {};
    GpuDepthStencilView* depth = nullptr;
    GpuBlendState* blend = nullptr;
    // Sent as GL's constant blend colour. It starts at zero, but OMSetBlendState given no factor
    // sets it to one.
    float blendFactor[4] = {0, 0, 0, 0};
    GpuDepthStencilState* depthState = nullptr;
    uint32_t stencilRef = 0;
    GpuRasterizerState* raster = nullptr;
    // Empty until the engine sets one, with the full depth range from 0 to 1.
    GpuViewport viewport{0, 0, 0, 0, 0, 1};
    GpuRect scissor{0, 0, 0, 0};

    // What GL holds.
    bool targetsDirty = true, viewportDirty = true, blendDirty = true, depthDirty = true, rasterDirty = true;
    // ~0 marks an unknown name here and in program and vao. Zero would not do, as it is the real
    // name of the window's framebuffer.
    GLuint drawFbo = ~0u;
    // One bit per attachment, compared with the mask Draw works out. It describes drawFbo alone,
    // since GL keeps the draw buffer list in the framebuffer object, so it must be forgotten when
    // another framebuffer is bound.
    uint32_t drawBuffers = ~0u;  // the attachments drawn to in drawFbo
    bool flipped = true;        // drawing into an off-screen target
    // Needed to turn top-down rows into GL's bottom-up ones for the back buffer: ApplyViewport
    // subtracts from it.
    uint32_t targetHeight = 0;
    GLuint program = ~0u;
    GLuint ubo[GPU_CBUFFER_SLOTS * 2] = {};
    GLuint textures[GPU_TEXTURE_SLOTS] = {};
    GLuint glSamplers[GPU_TEXTURE_SLOTS] = {};
    // Set while the ubo, textures and glSamplers arrays cannot be relied on. They need a separate
    // flag because 0 in them is a real value, meaning nothing bound.
    bool bindingsUnknown = true;
    GLuint vao = ~0u;
    // Has no attributes enabled and is bound for shaders that take no vertex inputs, because a
    // core profile refuses to draw with no vertex array object bound.
    GLuint emptyVao = 0;
    // Counts draws that reached glDrawArrays; those Draw drops early are left out.
    uint64_t draws = 0;
    // Counts the waits for all the work sent (from 1: a texture's 0 is before
    // any); see CopySubresourceRegion.
    uint64_t syncs = 1;
    // Whether the driver draws on the CPU's threads (llvmpipe), whose reads
    // need the wait below; -1 until asked.
    int8_t cpuRasteriser = -1;
    GpuGLShadow gl;
};

// Generates a GL name, so a GL context must be current on the calling thread.
GpuContext::GpuContext(GpuDevice* device) : m_device(device), m_state(new GpuContextState())
{
    // GpuGLShadow has no member initialisers, so without this the first comparisons would read
    // indeterminate values and might hold back a needed GL call.
    GpuForgetGLShadow(m_state->gl);
    glGenVertexArrays(1, &m_state->emptyVao);
}

GpuContext::~GpuContext()
{
    // The state holds raw pointers, so deleting it would not release the references; they have to
    // be dropped first. The GL context must still be current here.
    ClearState();
    glDeleteVertexArrays(1, &m_state->emptyVao);
    delete m_state;
}

// Forgets which framebuffer, program, vertex array and slot bindings GL holds, for use after GL
// calls made outside this class. The engine's own bindings and their references stay, and the next
// Draw binds those objects again.
void GpuContext::InvalidateShadow()
{
    GpuContextState& s = *m_state;
    s.bindingsUnknown = true;
    s.program = ~0u;
    s.vao = ~0u;
    s.drawFbo = ~0u;
    s.drawBuffers = ~0u;
    s.targetsDirty = true;
    GpuForgetGLShadow(s.gl);
}

GpuStats g_GpuStats;

namespace {

// The occlusion query that counts fragments while counting is on (0: off).
GLuint s_fragmentQuery = 0;

// Ends the running query and adds its count; the query's own calls are not counted.
void GpuFoldFragments()
{
    // Zero is not a name glGenQueries hands out, so it can stand for counting being off.
    if (!s_fragmentQuery)
        return;
    epoxy_glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    // Asking for GL_QUERY_RESULT waits until the GPU has finished the query's draws, so reading
    // the statistics with counting on stalls the caller.
    epoxy_glGetQueryObjectui64v(s_fragmentQuery, GL_QUERY_RESULT, &samples);
    g_GpuStats.fragments += samples;
    // The same query object starts again from zero, so samples already added are not added twice.
    epoxy_glBeginQuery(GL_SAMPLES_PASSED, s_fragmentQuery);
}

}  // namespace

// Folds the running query in first, so that the copy returned includes the fragments of draws sent
// up to this call.
GpuStats Gpu_GetStats()
{
    GpuFoldFragments();
    return g_GpuStats;
}

void Gpu_ResetStats()
{
    // The running query is ended and restarted before the totals are cleared. Otherwise samples
    // drawn before the reset would turn up in the next reading.
    GpuFoldFragments();
    g_GpuStats = GpuStats{};
}

void Gpu_CountFragments(bool on)
{
    // Asking for the state already in force does nothing. Beginning a second query over the first
    // would be a GL error and would lose the first one's name.
    if (on == (s_fragmentQuery != 0))
        return;
    if (on) {
        epoxy_glGenQueries(1, &s_fragmentQuery);
        epoxy_glBeginQuery(GL_SAMPLES_PASSED, s_fragmentQuery);
    } else {
        // Folding adds the last samples but leaves the query running again, so it still has to be
        // ended before it is deleted. The name is zeroed last because that is what marks counting
        // as off.
        GpuFoldFragments();
        epoxy_glEndQuery(GL_SAMPLES_PASSED);
        epoxy_glDeleteQueries(1, &s_fragmentQuery);
        s_fragmentQuery = 0;
    }
}

uint64_t GpuContext::DrawCount() const
{
    return m_state->draws;
}

// Drops the references to everything bound and makes the next Draw apply default state. The
// viewport, scissor, blend factor, stencil reference, stride and offset keep their values. GL
// itself is not touched, so the shadow stays true.
void GpuContext::ClearState()
{
    GpuContextState& s = *m_state;
    SetRef(s.layout, (GpuInputLayout*)nullptr);
    SetRef(s.vertexBuffer, (GpuBuffer*)nullptr);
    SetRef(s.vs, (GpuVertexShader*)nullptr);
    SetRef(s.ps, (GpuPixelShader*)nullptr);
    for (uint32_t i = 0; i < GPU_CBUFFER_SLOTS; ++i) {
        SetRef(s.vsConstants[i], (GpuBuffer*)nullptr);
        SetRef(s.psConstants[i], (GpuBuffer*)nullptr);
    }
    for (uint32_t i = 0; i < GPU_TEXTURE_SLOTS; ++i) {
        SetRef(s.views[i], (GpuShaderResourceView*)nullptr);
        SetRef(s.samplers[i], (GpuSamplerState*)nullptr);
    }
    for (auto& t : s.targets)
        SetRef(t, (GpuRenderTargetView*)nullptr);
    SetRef(s.depth, (GpuDepthStencilView*)nullptr);
    SetRef(s.blend, (GpuBlendState*)nullptr);
    SetRef(s.depthState, (GpuDepthStencilState*)nullptr);
    SetRef(s.raster, (GpuRasterizerState*)nullptr);
    // Draw does nothing while the topology is undefined, so one must be set again before drawing.
    s.topology = GPU_TOPOLOGY_UNDEFINED;
    s.targetsDirty = s.viewportDirty = s.blendDirty = s.depthDirty = s.rasterDirty = true;
}

// Raises no dirty flag: Draw compares layout, buffer, shaders, constants, views and samplers with
// what GL holds each time. Flags serve the state that takes more work to derive.
void GpuContext::IASetInputLayout(GpuInputLayout* layout)
{
    SetRef(m_state->layout, layout);
}

void GpuContext::IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset)
{
    // A single vertex stream is supported, so buffers for other slots are ignored.
    if (slot != 0)
        return;
    SetRef(m_state->vertexBuffer, buffer);
    m_state->stride = stride;
    m_state->offset = offset;
}

void GpuContext::IASetPrimitiveTopology(GpuTopology topology)
{
    m_state->topology = topology;
}

void GpuContext::VSSetShader(GpuVertexShader* shader)
{
    SetRef(m_state->vs, shader);
}

void GpuContext::PSSetShader(GpuPixelShader* shader)
{
    SetRef(m_state->ps, shader);
}

// A null array unbinds the whole range, and a null entry unbinds its own slot. Slots past the end
// are dropped: with start two below GPU_CBUFFER_SLOTS and a count of 4, the first two buffers are
// taken.
void GpuContext::VSSetConstantBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers)
{
    for (uint32_t i = 0; i < count && start + i < GPU_CBUFFER_SLOTS; ++i)
        SetRef(m_state->vsConstants[start + i], buffers ? buffers[i] : nullptr);
}

void GpuContext::PSSetConstantBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers)
{
    for (uint32_t i = 0; i < count && start + i < GPU_CBUFFER_SLOTS; ++i)
        SetRef(m_state->psConstants[start + i], buffers ? buffers[i] : nullptr);
}

void GpuContext::PSSetShaderResources(uint32_t start, uint32_t count, GpuShaderResourceView* const* views)
{
    for (uint32_t i = 0; i < count && start + i < GPU_TEXTURE_SLOTS; ++i)
        SetRef(m_state->views[start + i], views ? views[i] : nullptr);
}

void GpuContext::PSSetSamplers(uint32_t start, uint32_t count, GpuSamplerState* const* samplers)
{
    for (uint32_t i = 0; i < count && start + i < GPU_TEXTURE_SLOTS; ++i)
        SetRef(m_state->samplers[start + i], samplers ? samplers[i] : nullptr);
}

// Replaces the full set of targets: slots from count upward are unbound, and a null array unbinds
// them all. Binding the same set again is cheap, since ApplyTargets compares the resulting
// framebuffer with the bound one.
void GpuContext::OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views, GpuDepthStencilView* depth)
{
    for (uint32_t i = 0; i < GPU_MAX_TARGETS; ++i)
        SetRef(m_state->targets[i], (i < count && views) ? views[i] : nullptr);
    SetRef(m_state->depth, depth);
    m_state->targetsDirty = true;
}

// A null factor means one in every channel. The last argument is not used.
void GpuContext::OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t)
{
    SetRef(m_state->blend, state);
    for (int i = 0; i < 4; ++i)
        m_state->blendFactor[i] = factor ? factor[i] : 1.0f;
    m_state->blendDirty = true;
}

void GpuContext::OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef)
{
    SetRef(m_state->depthState, state);
    // Stored as given; ApplyDepth keeps the low eight bits.
    m_state->stencilRef = stencilRef;
    m_state->depthDirty = true;
}

void GpuContext::RSSetState(GpuRasterizerState* state)
{
    SetRef(m_state->raster, state);
    m_state->rasterDirty = true;
}

// Takes the first viewport and ignores the others. With no viewports the previous one stays in
// force, unlike RSSetScissorRects, where an empty list sets an empty rectangle.
void GpuContext::RSSetViewports(uint32_t count, const GpuViewport* viewports)
{
    if (count && viewports) {
        m_state->viewport = viewports[0];
        m_state->viewportDirty = true;
    }
}

void GpuContext::RSSetScissorRects(uint32_t count, const GpuRect* rects)
{
    m_state->scissor = (count && rects) ? rects[0] : GpuRect{0, 0, 0, 0};
    // Shares the viewport's flag because both depend on the target's height and orientation and
    // are sent together by ApplyViewport.
    m_state->viewportDirty = true;
}

// ---- applying state -------------------------------------------------------------

namespace {

// ---- the shadowed GL calls: each sends its value only when GL holds another ----

// True when the shadow holds another value than value, which it then takes.
template <typename T>
bool GpuShadowTake(T& shadow, const T& value)
{
    // Compares the full object representation, so T must have no padding. Arrays are compared and
    // taken as one value. Bitwise comparison can tell 0.0 from -0.0, which costs one spare GL call
    // and nothing else.
    if (memcmp(&shadow, &value, sizeof value) == 0)
        return false;
    memcpy(&shadow, &value, sizeof value);
    return true;
}

// Forgotten state is -1 and on becomes 0 or 1, so the first call after a forget reaches GL for
// either value.
void GpuSetCap(int8_t& shadow, GLenum cap, bool on)
{
    if (!GpuShadowTake(shadow, int8_t(on)))
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void GpuSetBlendCap(GpuGLShadow& g, GLuint target, bool on)
{
    if (!GpuShadowTake(g.blend[target], int8_t(on)))
        return;
    if (on)
        glEnablei(GL_BLEND, target);
    else
        glDisablei(GL_BLEND, target);
}

void GpuSetColourMask(GpuGLShadow& g, GLuint target, uint8_t mask)
{
    // Drops bits outside the four channels, so that two masks with the same effect also compare
    // equal.
    mask &= GPU_COLOR_WRITE_ALL;
    if (GpuShadowTake(g.colourMask[target], int8_t(mask)))
        glColorMaski(target, mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
}

void GpuSetDepthMask(GpuGLShadow& g, bool on)
{
    if (GpuShadowTake(g.depthMask, int8_t(on)))
        glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GpuSetStencilWriteMask(GpuGLShadow& g, GLint mask)
{
    if (GpuShadowTake(g.stencilWriteMask, mask))
        glStencilMask(GLuint(mask));
}

// What a clear or a copy needs: no scissor, every channel of target 0 written.
void GpuPrepareWholeWrite(GpuGLShadow& g)
{
    GpuSetCap(g.scissorTest, GL_SCISSOR_TEST, false);
    GpuSetColourMask(g, 0, GPU_COLOR_WRITE_ALL);
}

// What a depth-stencil clear needs: no scissor, depth and every stencil bit written.
void GpuPrepareWholeDepthWrite(GpuGLShadow& g)
{
    GpuSetCap(g.scissorTest, GL_SCISSOR_TEST, false);
    GpuSetDepthMask(g, true);
    GpuSetStencilWriteMask(g, 0xff);
}

// Binds the framebuffer of the bound targets; remembers whether it is off-screen
// (rows flipped so that row 0 is the top) and its height.
void ApplyTargets(GpuDeviceImpl* impl, GpuContextState& s)
{
    GpuTexture2D* colour[GPU_MAX_TARGETS] = {};
    GpuFramebufferKey key{};
    bool backBuffer = false, any = false;
    uint32_t height = 0;
    for (uint32_t i = 0; i < GPU_MAX_TARGETS; ++i) {
        if (!s.targets[i])
            continue;
        GpuTexture2D* t = s.targets[i]->Texture();
        backBuffer |= t->IsBackBuffer();
        colour[i] = t;
        key.colour[i] = t->Serial();
        any = true;
        // The first bound colour target gives the height; the depth texture's height is used when
        // there is no colour target.
        if (!height)
            height = t->desc.height;
    }
    GpuTexture2D* depth = s.depth ? s.depth->Texture() : nullptr;
    if (depth && depth->DepthPending())
        depth = nullptr;  // no draw has needed it yet
    GLuint fbo = 0;
    // Framebuffer 0 stays chosen when the back buffer is among the targets or nothing is bound; GL
    // does not allow textures to be attached to it.
    if (!backBuffer && (any || depth)) {
        key.depth = depth ? depth->Serial() : 0;
        fbo = impl->FramebufferFor(key, colour, depth);
        if (!height)
            height = depth->desc.height;
    }
    if (fbo != s.drawFbo) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        s.drawFbo = fbo;
        // The draw buffer list belongs to the framebuffer just left, so Draw has to send one for
        // this one.
        s.drawBuffers = ~0u;
    }
    bool flipped = fbo != 0;
    // The viewport and scissor are derived from the height and orientation, and the front face
    // from the orientation, so they go stale although the engine set nothing new.
    if (flipped != s.flipped || height != s.targetHeight) {
        s.flipped = flipped;
        s.targetHeight = height;
        s.viewportDirty = true;
        s.rasterDirty = true;
    }
    s.targetsDirty = false;
}

// Gives a depth-stencil texture its storage before something needs its contents;
// the framebuffer and the depth and scissor state are applied again after it.
void GpuMaterialiseDepth(GpuDeviceImpl* impl, GpuContextState& s, GpuTexture2D* t)
{
    if (!t || !t->DepthPending())
        return;
    // The storage starts as the last clear, written whole.
    GpuPrepareWholeDepthWrite(s.gl);
    if (impl->MaterialiseDepth(t)) {
        // MaterialiseDepth may bind framebuffers of its own, and ApplyTargets left this texture
        // out while it was pending, so the framebuffer is looked up and bound afresh.
        s.drawFbo = ~0u;
        s.targetsDirty = s.rasterDirty = s.depthDirty = true;
    }
}

// Converts top-down rectangles to GL's bottom-up ones for the back buffer; off-screen targets keep
// their rows as they are. For a back buffer 720 high, a viewport at y 100 with height 200 starts
// at 720 - 100 - 200 = 420.
void ApplyViewport(GpuContextState& s)
{
    GpuGLShadow& g = s.gl;
    const GpuViewport& v = s.viewport;
    // Fractions are cut off, as glViewport takes whole pixels.
    GLint x = GLint(v.x), y = GLint(v.y), w = GLint(v.width), h = GLint(v.height);
    if (!s.flipped)
        y = GLint(s.targetHeight) - y - h;
    const GLint box[4] = {x, y, w, h};
    if (GpuShadowTake(g.viewport, box))
        glViewport(x, y, w, h);
    const double range[2] = {v.minDepth, v.maxDepth};
    if (GpuShadowTake(g.depthRange, range))
        glDepthRange(range[0], range[1]);
    const GpuRect& r = s.scissor;
    // A rectangle whose edges are crossed becomes empty, because glScissor rejects negative sizes.
    GLint sw = std::max(0, r.right - r.left), sh = std::max(0, r.bottom - r.top);
    // The bottom edge becomes GL's start row: a bottom of 300 in a back buffer 720 high gives 420.
    GLint sy = s.flipped ? r.top : GLint(s.targetHeight) - r.bottom;
    const GLint scissor[4] = {r.left, sy, sw, sh};
    if (GpuShadowTake(g.scissorBox, scissor))
        glScissor(r.left, sy, sw, sh);
    s.viewportDirty = false;
}

void ApplyRaster(GpuContextState& s)
{
    GpuGLShadow& g = s.gl;
    const GpuRasterizerDesc& d = s.raster ? s.raster->desc : kDefaultRaster;
    GpuSetCap(g.cullFace, GL_CULL_FACE, d.cullMode != GPU_CULL_NONE);
    // With culling off the face is left as it was; it has no effect, and the shadow still says
    // what GL holds.
    if (d.cullMode != GPU_CULL_NONE) {
        const GLenum face = d.cullMode == GPU_CULL_FRONT ? GL_FRONT : GL_BACK;
        if (GpuShadowTake(g.cullMode, face))
            glCullFace(face);
    }
    // Off-screen targets are drawn with y flipped, which turns the winding round.
    bool frontClockwise = !d.frontCounterClockwise;
    // With clockwise fronts, the back buffer gets GL_CW and an off-screen target GL_CCW.
    // Counter-clockwise fronts give the reverse. Missing this when the orientation changes would
    // cull the wrong side.
    const GLenum front = (frontClockwise != s.flipped) ? GL_CW : GL_CCW;
    if (GpuShadowTake(g.frontFace, front))
        glFrontFace(front);
    const GLenum fill = d.fillMode == GPU_FILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (GpuShadowTake(g.polygonMode, fill))
        glPolygonMode(GL_FRONT_AND_BACK, fill);
    GpuSetCap(g.scissorTest, GL_SCISSOR_TEST, d.scissorEnable);
    // The senses are opposite: clamping in GL turns off clipping at the near and far planes, so it
    // is enabled when depth clipping is not wanted.
    GpuSetCap(g.depthClamp, GL_DEPTH_CLAMP, !d.depthClipEnable);
    const bool offset = d.depthBias || d.slopeScaledDepthBias != 0.0f;
    GpuSetCap(g.polygonOffsetFill, GL_POLYGON_OFFSET_FILL, offset);
    const float factors[2] = {d.slopeScaledDepthBias, float(d.depthBias)};
    // The factors are sent only while an offset is in use. Skipping them also skips the shadow, so
    // the two stay in step.
    if (offset && GpuShadowTake(g.polygonOffset, factors))
        glPolygonOffset(factors[0], factors[1]);
    s.rasterDirty = false;
}

void ApplyBlend(GpuContextState& s)
{
    GpuGLShadow& g = s.gl;
    const GpuBlendDesc& d = s.blend ? s.blend->desc : kDefaultBlend;
    const GpuRenderTargetBlendDesc& rt0 = d.renderTarget[0];
    for (GLuint i = 0; i < GPU_MAX_TARGETS; ++i) {
        // Without independent blending, target 0's settings are repeated for the others. Only the
        // enable and the write mask vary by target; factors and equations below come from target 0
        // for all of them.
        const GpuRenderTargetBlendDesc& rt = d.independentBlend ? d.renderTarget[i] : rt0;
        GpuSetBlendCap(g, i, rt.blendEnable);
        GpuSetColourMask(g, i, rt.writeMask);
    }
    const GLenum func[4] = {GLBlend(rt0.srcBlend), GLBlend(rt0.destBlend), GLBlend(rt0.srcBlendAlpha), GLBlend(rt0.destBlendAlpha)};
    if (GpuShadowTake(g.blendFunc, func))
        glBlendFuncSeparate(func[0], func[1], func[2], func[3]);
    const GLenum equation[2] = {GLBlendOp(rt0.blendOp), GLBlendOp(rt0.blendOpAlpha)};
    if (GpuShadowTake(g.blendEquation, equation))
        glBlendEquationSeparate(equation[0], equation[1]);
    if (GpuShadowTake(g.blendColour, s.blendFactor))
        glBlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]);
    GpuSetCap(g.alphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE, d.alphaToCoverage);
    s.blendDirty = false;
}

void ApplyDepth(GpuContextState& s)
{
    GpuGLShadow& g = s.gl;
    const GpuDepthStencilDesc& d = s.depthState ? s.depthState->desc : kDefaultDepth;
    GpuSetCap(g.depthTest, GL_DEPTH_TEST, d.depthEnable);
    const GLenum depthFunc = GLCompare(d.depthFunc);
    if (GpuShadowTake(g.depthFunc, depthFunc))
        glDepthFunc(depthFunc);
    GpuSetDepthMask(g, d.depthWriteAll);
    GpuSetCap(g.stencilTest, GL_STENCIL_TEST, d.stencilEnable);
    // GL compares against an eight-bit stencil here, so higher bits of the reference are dropped
    // before the shadow compares it.
    const GLint ref = GLint(s.stencilRef & 0xff);
    const GpuStencilFaceDesc* faces[2] = {&d.frontFace, &d.backFace};
    const GLenum sides[2] = {GL_FRONT, GL_BACK};
    for (int f = 0; f < 2; ++f) {
        // Both faces share the reference and the read mask; only the function and the operations
        // differ between front and back.
        const GpuGLShadow::StencilFunc func{GLCompare(faces[f]->func), ref, d.stencilReadMask};
        if (GpuShadowTake(g.stencilFunc[f], func))
            glStencilFuncSeparate(sides[f], func.func, func.ref, func.readMask);
        const GLenum ops[3] = {GLStencilOp(faces[f]->failOp), GLStencilOp(faces[f]->depthFailOp), GLStencilOp(faces[f]->passOp)};
        if (GpuShadowTake(g.stencilOp[f], ops))
            glStencilOpSeparate(sides[f], ops[0], ops[1], ops[2]);
    }
    GpuSetStencilWriteMask(g, d.stencilWriteMask);
    s.depthDirty = false;
}

}  // namespace

// Brings GL in line with the bound state, then draws. Incomplete state, such as a missing shader
// or topology, makes the call do nothing. The order matters: depth storage comes first, then the
// targets, then the state that depends on them, and uniforms follow the program.
void GpuContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    GpuContextState& s = *m_state;
    GpuDeviceImpl* impl = m_device->impl();
    if (!s.vs || !s.ps || vertexCount == 0 || s.topology == GPU_TOPOLOGY_UNDEFINED)
        return;
    GpuProgram* program = impl->ProgramFor(s.vs, s.ps);
    // No GL program exists for this pair of shaders, so there is nothing to draw with.
    if (!program->gl)
        return;
    // With the depth and stencil tests both off, GL neither reads nor writes the depth texture, so
    // it can go on without storage. This must come before ApplyTargets, which leaves a pending
    // texture out of the framebuffer.
    if (s.depth) {
        const GpuDepthStencilDesc& d = s.depthState ? s.depthState->desc : kDefaultDepth;
        if (d.depthEnable || d.stencilEnable)
            GpuMaterialiseDepth(impl, s, s.depth->Texture());
    }

    // Runs ahead of the other flags because it can raise the viewport and raster ones.
    if (s.targetsDirty)
        ApplyTargets(impl, s);
    if (s.viewportDirty)
        ApplyViewport(s);
    if (s.rasterDirty)
        ApplyRaster(s);
    if (s.blendDirty)
        ApplyBlend(s);
    if (s.depthDirty)
        ApplyDepth(s);

    // Framebuffer 0 has no colour attachments, and naming them for it would be a GL error.
    if (s.drawFbo != 0) {
        // Only the attachments the pixel shader writes are drawn to.
        uint32_t mask = 0;
        GLenum buffers[GPU_MAX_TARGETS];
        for (uint32_t i = 0; i < GPU_MAX_TARGETS; ++i) {
            // Bit i of m_outputs stands for output i. With targets 0 and 1 bound and m_outputs
            // equal to 1, the mask is 1 and target 1 gets GL_NONE, which keeps undefined values
            // from being written to it.
            bool on = s.targets[i] && (s.ps->m_outputs & (1u << i));
            buffers[i] = on ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
            mask |= on ? 1u << i : 0u;
        }
        if (mask != s.drawBuffers) {
            glDrawBuffers(GPU_MAX_TARGETS, buffers);
            s.drawBuffers = mask;
        }
    }
    if (s.program != program->gl) {
        glUseProgram(program->gl);
        s.program = program->gl;
    }
    // The first value is -1 for off-screen targets, to turn y over so that row 0 is the top. The
    // second is 0 when clipControl is set and 1 otherwise.
    float fix[2] = {s.flipped ? -1.0f : 1.0f, impl->clipControl ? 0.0f : 1.0f};
    // Uniform values live in the program object, so the last ones sent are remembered there rather
    // than in the context. A negative location means the program has no such uniform. glUniform2f
    // writes to the program in use, so glUseProgram has to come first.
    if (program->clipFixLocation >= 0 && (fix[0] != program->clipFix[0] || fix[1] != program->clipFix[1])) {
        glUniform2f(program->clipFixLocation, fix[0], fix[1]);
        program->clipFix[0] = fix[0];
        program->clipFix[1] = fix[1];
    }

    // Vertex slot n uses binding point n, and pixel slot n uses GPU_CBUFFER_SLOTS + n. The
    // programs' uniform blocks must be assigned by the same rule.
    for (uint32_t i = 0; i < GPU_CBUFFER_SLOTS * 2; ++i) {
        GpuBuffer* b = i < GPU_CBUFFER_SLOTS ? s.vsConstants[i] : s.psConstants[i - GPU_CBUFFER_SLOTS];
        GLuint name = b ? b->m_gl : 0;
        if (name != s.ubo[i] || s.bindingsUnknown) {
            glBindBufferBase(GL_UNIFORM_BUFFER, i, name);
            s.ubo[i] = name;
        }
    }
    for (uint32_t i = 0; i < GPU_TEXTURE_SLOTS; ++i) {
        GLuint tex = s.views[i] ? s.views[i]->Texture()->m_gl : 0;
        if (tex != s.textures[i] || s.bindingsUnknown) {
            // The active unit is not shadowed, so it is selected before each bind; uploads
            // elsewhere leave another unit active.
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, tex);
            s.textures[i] = tex;
        }
        // An empty slot gets the default sampler instead of sampler 0, which would make GL use the
        // texture's own filtering parameters.
        GLuint sampler = s.samplers[i] ? s.samplers[i]->m_gl : impl->defaultSampler;
        if (sampler != s.glSamplers[i] || s.bindingsUnknown) {
            glBindSampler(i, sampler);
            s.glSamplers[i] = sampler;
        }
    }
    s.bindingsUnknown = false;

    if (s.layout && s.vertexBuffer && s.vertexBuffer->m_gl) {
        GpuInputLayout* l = s.layout;
        if (s.vao != l->m_vao) {
            glBindVertexArray(l->m_vao);
            s.vao = l->m_vao;
        }
        // An offset of whole vertices is drawn as a first vertex over pointers
        // set at the buffer's start, so that the batch's draws, each further
        // on in the one buffer, keep the attributes they had.
        uint32_t offset = s.offset;
        // With a stride of 32, an offset of 96 adds 3 to the first vertex and leaves the pointers
        // at byte 0. An offset of 100 is not a whole number of vertices, so the pointers are set
        // at byte 100. The stride test avoids dividing by zero.
        if (s.stride && offset % s.stride == 0) {
            startVertex += offset / s.stride;
            offset = 0;
        }
        // Attribute pointers are kept by the layout's vertex array, so what they were set from is
        // remembered in the layout. The buffer is compared by serial because GL can give a deleted
        // buffer's name to a new one.
        if (l->m_boundBuffer != s.vertexBuffer->m_serial || l->m_boundStride != s.stride || l->m_boundOffset != offset) {
            // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the
            // call, so the bind has to come before the loop.
            glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer->m_gl);
            for (const auto& a : l->m_attributes) {
                GLint count;
                GLenum type;
                GLboolean norm;
                bool integer;
                ComponentsOf(a.format, count, type, norm, integer);
                const void* at = reinterpret_cast<const void*>(uintptr_t(offset) + a.offset);
                glEnableVertexAttribArray(a.location);
                if (integer)
                    glVertexAttribIPointer(a.location, count, type, GLsizei(s.stride), at);
                else
                    glVertexAttribPointer(a.location, count, type, norm, GLsizei(s.stride), at);
            }
            l->m_boundBuffer = s.vertexBuffer->m_serial;
            l->m_boundStride = s.stride;
            l->m_boundOffset = offset;
        }
    } else if (s.vs->m_inputs.empty()) {
        if (s.vao != s.emptyVao) {
            glBindVertexArray(s.emptyVao);
            s.vao = s.emptyVao;
        }
    } else {
        return;  // the shader reads vertices but none are bound
    }
    static const GLenum modes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    // The table is indexed by the topology number, from 1 for points to 5 for triangle strips;
    // larger numbers draw points.
    glDrawArrays(modes[s.topology <= 5 ? uint32_t(s.topology) : 0u], GLint(startVertex), GLsizei(vertexCount));
    for (GpuRenderTargetView* target : s.targets) {
        if (target) {
            // Bound targets are marked even if the shader writes none of their channels. That errs
            // on the side of an extra clear or wait, whereas a stale m_solid would make a later
            // clear be skipped wrongly.
            target->Texture()->m_solid = false;
            target->Texture()->m_changed = true;
            target->Texture()->m_writtenSync = s.syncs;
        }
    }
    ++s.draws;
    ++g_GpuStats.draws;
}

// ---- clears --------------------------------------------------------------------------

void GpuContext::ClearRenderTargetView(GpuRenderTargetView* view, const float colour[4])
{
    if (!view)
        return;
    GpuContextState& s = *m_state;
    GpuTexture2D* t = view->Texture();
    if (t->m_solid && memcmp(t->m_solidColour, colour, sizeof t->m_solidColour) == 0)
        return;  // every pixel has that colour already
    GLuint fbo = 0;
    if (!t->IsBackBuffer()) {
        GpuFramebufferKey key{};
        GpuTexture2D* colours[GPU_MAX_TARGETS] = {t};
        key.colour[0] = t->Serial();
        fbo = m_device->impl()->FramebufferFor(key, colours, nullptr);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    s.drawFbo = fbo;
    // GL now has the clear's framebuffer bound instead of that of the engine's targets.
    s.targetsDirty = true;
    if (fbo) {
        GLenum first = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &first);
        // If the next draw uses this same framebuffer, ApplyTargets sees no change and keeps
        // drawBuffers, so it has to be forgotten here for Draw to send its own list.
        s.drawBuffers = ~0u;
    }
    GpuPrepareWholeWrite(s.gl);
    // An integer target must be cleared with integer values; GL leaves the result of a float clear
    // undefined. A colour of 255.0 is stored as 255.
    if (t->desc.format == GPU_FORMAT_R8G8B8A8_UINT) {
        GLuint c[4] = {GLuint(colour[0]), GLuint(colour[1]), GLuint(colour[2]), GLuint(colour[3])};
        glClearBufferuiv(GL_COLOR, 0, c);
    } else {
        glClearBufferfv(GL_COLOR, 0, colour);
    }
    s.rasterDirty = true;
    s.blendDirty = true;
    // Records the colour so that an equal clear or copy can be skipped. Code that writes level 0
    // by other means must reset this.
    t->m_solid = true;
    memcpy(t->m_solidColour, colour, sizeof t->m_solidColour);
    t->m_changed = true;
    t->m_writtenSync = s.syncs;
    ++g_GpuStats.colourClears;
    // Widened before multiplying, so that the product is not cut to 32 bits.
    g_GpuStats.clearedPixels += uint64_t(t->desc.width) * t->desc.height;
}

// Clears depth, stencil or both according to flags. A texture still without storage just remembers
// the values, so clearing a depth buffer that no draw uses costs no GL work.
void GpuContext::ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth, uint8_t stencil)
{
    if (!view || !(flags & (GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL)))
        return;
    GpuContextState& s = *m_state;
    GpuTexture2D* t = view->Texture();
    if (t->DepthPending()) {
        // Nothing has drawn with it: the clear only sets what it will start as.
        if (flags & GPU_CLEAR_DEPTH)
            t->m_pendingDepth = std::clamp(depth, 0.0f, 1.0f);
        if (flags & GPU_CLEAR_STENCIL)
            t->m_pendingStencil = stencil;
        return;
    }
    GpuFramebufferKey key{};
    GpuTexture2D* colours[GPU_MAX_TARGETS] = {};
    key.depth = t->Serial();
    GLuint fbo = m_device->impl()->FramebufferFor(key, colours, t);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    s.drawFbo = fbo;
    s.targetsDirty = true;
    GpuPrepareWholeDepthWrite(s.gl);
    depth = std::clamp(depth, 0.0f, 1.0f);
    // Depth and stencil asked for together go in one call, so the driver can clear the packed
    // values whole instead of preserving one part for each half.
    if ((flags & GPU_CLEAR_DEPTH) && (flags & GPU_CLEAR_STENCIL)) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, GLint(stencil));
    } else if (flags & GPU_CLEAR_DEPTH) {
        glClearBufferfv(GL_DEPTH, 0, &depth);
    } else {
        GLint st = stencil;
        glClearBufferiv(GL_STENCIL, 0, &st);
    }
    s.rasterDirty = true;
    s.depthDirty = true;
    t->m_writtenSync = s.syncs;
    ++g_GpuStats.depthStencilClears;
    g_GpuStats.depthStencilPixels += uint64_t(t->desc.width) * t->desc.height;
}

// ---- mapping and updates ----------------------------------------------------------

GpuResult GpuContext::Map(GpuResource* resource, uint32_t subresource, GpuMapType type, uint32_t, GpuMapped* mapped)
{
    if (!resource || !mapped)
        return GPU_E_INVALIDARG;
    *mapped = GpuMapped{};
    if (resource->kind == GpuResourceKind::Buffer) {
        GpuBuffer* b = static_cast<GpuBuffer*>(resource);
        if (b->m_mapped)
            return GPU_E_INVALIDARG;
        if (b->desc.usage == GPU_USAGE_STAGING) {
            mapped->data = b->m_cpu.data();
        } else if (b->desc.usage == GPU_USAGE_DYNAMIC &&
                   (type == GPU_MAP_WRITE_DISCARD || type == GPU_MAP_WRITE_NO_OVERWRITE)) {
            // Discard lets the driver hand out fresh storage, so the old contents are lost but
            // queued draws still have theirs. No-overwrite skips waiting altogether, so the caller
            // must not touch bytes that queued draws still read.
            GLbitfield access = GL_MAP_WRITE_BIT |
                                (type == GPU_MAP_WRITE_DISCARD ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
            glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_gl);
            mapped->data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, b->desc.byteWidth, access);
            if (!mapped->data)
                return GPU_E_FAIL;
        } else {
            return GPU_E_INVALIDARG;
        }
        mapped->rowPitch = mapped->depthPitch = b->desc.byteWidth;
        // Blocks a second Map until Unmap. GL also refuses draws that read a buffer mapped this
        // way, so it must be unmapped before use.
        b->m_mapped = true;
        return GPU_OK;
    }
    GpuTexture2D* t = static_cast<GpuTexture2D*>(resource);
    if (t->desc.usage != GPU_USAGE_STAGING || subresource >= t->m_levelOffset.size() || t->m_mapped)
        return GPU_E_INVALIDARG;
    // Each level halves the size, down to one: 256 by 64 is 2 by 1 at level 7.
    uint32_t w = std::max(1u, t->desc.width >> subresource), h = std::max(1u, t->desc.height >> subresource);
    mapped->data = t->m_cpu.data() + t->m_levelOffset[subresource];
    mapped->rowPitch = w * Gpu_FormatBytes(t->desc.format);
    mapped->depthPitch = mapped->rowPitch * h;
    t->m_mapped = true;
    return GPU_OK;
}

void GpuContext::Unmap(GpuResource* resource, uint32_t)
{
    if (!resource)
        return;
    if (resource->kind == GpuResourceKind::Buffer) {
        GpuBuffer* b = static_cast<GpuBuffer*>(resource);
        if (!b->m_mapped)
            return;
        b->m_mapped = false;
        // A staging buffer was handed out as plain memory and has no GL mapping to end.
        if (b->m_gl) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_gl);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        }
        return;
    }
    static_cast<GpuTexture2D*>(resource)->m_mapped = false;
}

// Writes data into a buffer or one texture level. The box is in bytes for a buffer, using left and
// right, and in texels for a texture. Its far edges are cut to the resource, and an empty
// remainder does nothing. data points at the box's first element, not at the resource's start.
void GpuContext::UpdateSubresource(GpuResource* resource, uint32_t subresource, const GpuBox* box, const void* data,
                                   uint32_t rowPitch, uint32_t)
{
    if (!resource || !data)
        return;
    if (resource->kind == GpuResourceKind::Buffer) {
        GpuBuffer* b = static_cast<GpuBuffer*>(resource);
        uint32_t start = box ? box->left : 0;
        uint32_t end = box ? std::min(box->right, b->desc.byteWidth) : b->desc.byteWidth;
        if (start >= end)
            return;
        if (b->desc.usage == GPU_USAGE_STAGING) {
            memcpy(b->m_cpu.data() + start, data, end - start);
        } else {
            glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_gl);
            glBufferSubData(GL_COPY_WRITE_BUFFER, start, end - start, data);
        }
        return;
    }
    GpuTexture2D* t = static_cast<GpuTexture2D*>(resource);
    if (subresource >= t->desc.mipLevels || t->IsBackBuffer())
        return;
    uint32_t lw = std::max(1u, t->desc.width >> subresource), lh = std::max(1u, t->desc.height >> subresource);
    uint32_t x0 = box ? box->left : 0, y0 = box ? box->top : 0;
    uint32_t x1 = box ? std::min(box->right, lw) : lw, y1 = box ? std::min(box->bottom, lh) : lh;
    if (x0 >= x1 || y0 >= y1)
        return;
    uint32_t bpp = Gpu_FormatBytes(t->desc.format);
    if (t->desc.usage == GPU_USAGE_STAGING) {
        uint8_t* base = t->m_cpu.data() + t->m_levelOffset[subresource];
        // Staging levels are stored without gaps between rows, so a row there is lw texels long,
        // while the source advances by the caller's rowPitch.
        for (uint32_t y = y0; y < y1; ++y)
            memcpy(base + (size_t(y) * lw + x0) * bpp, static_cast<const uint8_t*>(data) + size_t(y - y0) * rowPitch, (x1 - x0) * bpp);
        return;
    }
    // A depth texture may not have storage yet, and there would be nothing to upload into.
    GpuMaterialiseDepth(m_device->impl(), *m_state, t);
    if (t->m_glTarget != GL_TEXTURE_2D)
        return;
    // m_solid describes level 0, so uploads to lower levels leave it alone.
    if (subresource == 0)
        t->m_solid = false;
    const GpuGLFormat& f = Gpu_GLFormat(t->desc.format);
    // The scratch unit must lie outside the slots Draw shadows, because this bind is not recorded
    // in textures.
    glActiveTexture(GL_TEXTURE0 + m_device->impl()->scratchUnit);
    glBindTexture(GL_TEXTURE_2D, t->m_gl);
    if (Gpu_FormatIsCompressed(t->desc.format)) {
        // Compressed data comes in blocks of 4 by 4 texels, with bpp as the bytes of one block.
        // Partial blocks count whole: 10 by 6 texels is 3 by 2, or 6 blocks.
        uint32_t size = ((x1 - x0 + 3) / 4) * ((y1 - y0 + 3) / 4) * bpp;
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(subresource), GLint(x0), GLint(y0), GLsizei(x1 - x0), GLsizei(y1 - y0),
                                  f.internalFormat, GLsizei(size), data);
    } else {
        // GL wants the source row length in texels: a pitch of 1040 bytes at 4 bytes a texel is
        // 260. Zero means rows as long as the box is wide.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch ? GLint(rowPitch / bpp) : 0);
        glTexSubImage2D(GL_TEXTURE_2D, GLint(subresource), GLint(x0), GLint(y0), GLsizei(x1 - x0), GLsizei(y1 - y0), f.format,
                        f.type, data);
        // The row length is global GL state and would skew later uploads that expect tight rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// ---- copies -----------------------------------------------------------------------------

namespace {

uint32_t LevelWidth(const GpuTexture2D* t, uint32_t level) { return std::max(1u, t->desc.width >> level); }
uint32_t LevelHeight(const GpuTexture2D* t, uint32_t level) { return std::max(1u, t->desc.height >> level); }

// D3D-style 24-bit depth below an 8-bit stencil from GL's depth-above-stencil word.
void SwapDepthStencilWords(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        memcpy(&v, p + i * 4, 4);
        // For example, 0x12345678 has depth 0x123456 over stencil 0x78 and becomes 0x78123456.
        v = (v >> 8) | (v << 24);
        memcpy(p + i * 4, &v, 4);
    }
}

}  // namespace

// Copies what the two resources have in common: the smaller byte count for buffers, and the shared
// mip levels for textures. Differing sizes are cut by CopySubresourceRegion.
void GpuContext::CopyResource(GpuResource* dst, GpuResource* src)
{
    if (!dst || !src || dst->kind != src->kind)
        return;
    if (dst->kind == GpuResourceKind::Buffer) {
        uint32_t size = std::min(static_cast<GpuBuffer*>(dst)->desc.byteWidth, static_cast<GpuBuffer*>(src)->desc.byteWidth);
        GpuBox box{0, 0, 0, size, 1, 1};
        CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, &box);
        return;
    }
    GpuTexture2D* d = static_cast<GpuTexture2D*>(dst);
    GpuTexture2D* s = static_cast<GpuTexture2D*>(src);
    uint32_t levels = std::min(d->desc.mipLevels, s->desc.mipLevels);
    for (uint32_t l = 0; l < levels; ++l)
        CopySubresourceRegion(dst, l, 0, 0, 0, src, l, nullptr);
}

// Copies a box between two buffers or two textures, choosing the path by where each side lives.
// Staging memory uses memcpy, an upload or a read-back, and two GL textures use a blit. Boxes are
// clipped to both sides, never scaled, and textures need equal bytes per texel.
void GpuContext::CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t,
                                       GpuResource* src, uint32_t srcSub, const GpuBox* box)
{
    if (!dst || !src || dst->kind != src->kind)
        return;
    GpuDeviceImpl* impl = m_device->impl();
    if (dst->kind == GpuResourceKind::Buffer) {
        GpuBuffer* d = static_cast<GpuBuffer*>(dst);
        GpuBuffer* s = static_cast<GpuBuffer*>(src);
        uint32_t start = box ? box->left : 0, end = box ? box->right : s->desc.byteWidth;
        end = std::min(end, s->desc.byteWidth);
        if (start >= end || x >= d->desc.byteWidth)
            return;
        // Cut to the room left in the destination: 256 bytes copied to position 200 of a 256-byte
        // buffer become 56.
        uint32_t size = std::min(end - start, d->desc.byteWidth - x);
        if (d->m_gl && s->m_gl) {
            glBindBuffer(GL_COPY_READ_BUFFER, s->m_gl);
            glBindBuffer(GL_COPY_WRITE_BUFFER, d->m_gl);
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, start, x, size);
        } else if (d->m_gl) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, d->m_gl);
            glBufferSubData(GL_COPY_WRITE_BUFFER, x, size, s->m_cpu.data() + start);
        } else if (s->m_gl) {
            glBindBuffer(GL_COPY_READ_BUFFER, s->m_gl);
            // Waits for the GPU to finish writing the buffer, so the CPU copy is complete on
            // return.
            glGetBufferSubData(GL_COPY_READ_BUFFER, start, size, d->m_cpu.data() + x);
        } else {
            memcpy(d->m_cpu.data() + x, s->m_cpu.data() + start, size);
        }
        return;
    }

    GpuTexture2D* d = static_cast<GpuTexture2D*>(dst);
    GpuTexture2D* s = static_cast<GpuTexture2D*>(src);
    if (dstSub >= d->desc.mipLevels || srcSub >= s->desc.mipLevels)
        return;
    if (Gpu_FormatBytes(d->desc.format) != Gpu_FormatBytes(s->desc.format))
        return;
    uint32_t sw = LevelWidth(s, srcSub), sh = LevelHeight(s, srcSub);
    uint32_t left = box ? box->left : 0, top = box ? box->top : 0;
    uint32_t right = box ? std::min(box->right, sw) : sw, bottom = box ? std::min(box->bottom, sh) : sh;
    if (left >= right || top >= bottom)
        return;
    uint32_t dw = LevelWidth(d, dstSub), dh = LevelHeight(d, dstSub);
    if (x >= dw || y >= dh)
        return;
    uint32_t w = std::min(right - left, dw - x), h = std::min(bottom - top, dh - y);
    uint32_t bpp = Gpu_FormatBytes(s->desc.format);
    bool srcCpu = s->desc.usage == GPU_USAGE_STAGING, dstCpu = d->desc.usage == GPU_USAGE_STAGING;
    bool depth = s->desc.format == GPU_FORMAT_D24_UNORM_S8_UINT;
    if (depth) {
        // Both sides need storage before the copy, or a pending clear value would be missing from
        // the source.
        GpuMaterialiseDepth(impl, *m_state, s);
        GpuMaterialiseDepth(impl, *m_state, d);
    }

    if (srcCpu && dstCpu) {
        for (uint32_t r = 0; r < h; ++r)
            memcpy(d->m_cpu.data() + d->m_levelOffset[dstSub] + (size_t(y + r) * dw + x) * bpp,
                   s->m_cpu.data() + s->m_levelOffset[srcSub] + (size_t(top + r) * sw + left) * bpp, size_t(w) * bpp);
        return;
    }
    if (srcCpu) {
        GpuBox b{x, y, 0, x + w, y + h, 1};
        // Passes the box's first texel together with the full source row length, so the upload
        // steps over the texels on either side of the box.
        UpdateSubresource(d, dstSub, &b, s->m_cpu.data() + s->m_levelOffset[srcSub] + (size_t(top) * sw + left) * bpp, sw * bpp, 0);
        return;
    }
    if (srcSub != 0 && !dstCpu)
        return;  // GPU-side copies of lower levels are not needed by the renderer
    if (Gpu_FormatIsCompressed(s->desc.format))
        return;

    // A whole copy of one colour over that colour changes nothing; any other
    // copy leaves the target one colour only if it is a whole copy of one.
    const bool wholeSolid = !depth && s->m_solid && srcSub == 0 && dstSub == 0 && x == 0 && y == 0 && w == dw && h == dh;
    if (!dstCpu && wholeSolid && d->m_solid && memcmp(d->m_solidColour, s->m_solidColour, sizeof d->m_solidColour) == 0)
        return;
    // GL reads the source's pixels here (into memory, or as the blit's source)
    // and a driver that draws on the CPU does so there: llvmpipe then waits
    // only for the first of its queued scenes it finds using the texture, and
    // one that only samples it, found ahead of one that writes it, lets the
    // read take the pixels from before that write (a read-back of zeros, a
    // copy of the old contents). On that driver a texture written since the
    // last wait is read after all the work sent first; a GPU orders the read
    // itself, and the frame's copy to the back buffer keeps its pace.
    if (m_state->cpuRasteriser < 0) {
        // Asked once and remembered, since the renderer does not change during the context's life.
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_state->cpuRasteriser = renderer && strstr(renderer, "llvmpipe") ? 1 : 0;
    }
    // A texture drawn to while syncs is 1 is stamped 1, so its first copy waits and raises syncs
    // to 2. Copying it again finds 1 against 2 and goes straight on until something writes it
    // anew.
    if (m_state->cpuRasteriser == 1 && s->m_writtenSync == m_state->syncs) {
        glFinish();
        ++m_state->syncs;
    }
    GLuint readFbo = Gpu_ReadFramebufferFor(impl, s);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    // Source rows in GL coordinates: off-screen textures keep row 0 at y 0, the back
    // buffer has it at the top.
    bool srcBack = s->IsBackBuffer();
    // With a back buffer 720 high, top 100 and h 200 give 620 and 420; an off-screen texture gives
    // 100 and 300. The blit turns the image over when just one side's pair runs downward.
    GLint srcTopY = srcBack ? GLint(sh - top) : GLint(top);
    GLint srcBottomY = srcBack ? GLint(sh - top - h) : GLint(top + h);

    if (dstCpu) {
        const GpuGLFormat& f = Gpu_GLFormat(s->desc.format);
        glReadBuffer(readFbo ? (depth ? GL_NONE : GL_COLOR_ATTACHMENT0) : GL_BACK);
        std::vector<uint8_t> rows(size_t(w) * h * bpp);
        // glReadPixels starts at the lowest row in GL's terms, whichever edge of the box that is.
        GLint readY = std::min(srcTopY, srcBottomY);
        if (srcSub == 0)
            glReadPixels(GLint(left), readY, GLsizei(w), GLsizei(h), f.format, f.type, rows.data());
        if (depth)
            SwapDepthStencilWords(rows.data(), size_t(w) * h);
        uint8_t* base = d->m_cpu.data() + d->m_levelOffset[dstSub];
        for (uint32_t r = 0; r < h; ++r) {
            // The back buffer's rows arrive bottom first, so they are stored in reverse: with h
            // 200, the first row written is read row 199.
            uint32_t from = srcBack ? (h - 1 - r) : r;
            memcpy(base + (size_t(y + r) * dw + x) * bpp, rows.data() + size_t(from) * w * bpp, size_t(w) * bpp);
        }
    } else {
        d->m_solid = wholeSolid;
        // Copied even when the source is not one colour; the value is consulted only while m_solid
        // is set.
        memcpy(d->m_solidColour, s->m_solidColour, sizeof d->m_solidColour);
        d->m_changed = true;
        d->m_writtenSync = m_state->syncs;
        GLuint drawFbo = 0;
        if (!d->IsBackBuffer()) {
            GpuFramebufferKey key{};
            GpuTexture2D* colours[GPU_MAX_TARGETS] = {};
            if (depth) {
                key.depth = d->Serial();
                drawFbo = impl->FramebufferFor(key, colours, d);
            } else {
                key.colour[0] = d->Serial();
                colours[0] = d;
                drawFbo = impl->FramebufferFor(key, colours, nullptr);
            }
        }
        bool dstBack = d->IsBackBuffer();
        GLint dstTopY = dstBack ? GLint(dh - y) : GLint(y);
        GLint dstBottomY = dstBack ? GLint(dh - y - h) : GLint(y + h);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        // An earlier draw may have left attachment 0 set to GL_NONE in this framebuffer, and the
        // blit would then write nothing.
        if (drawFbo && !depth) {
            GLenum first = GL_COLOR_ATTACHMENT0;
            glDrawBuffers(1, &first);
        }
        m_state->drawBuffers = ~0u;
        GpuPrepareWholeWrite(m_state->gl);
        // Depth and stencil share one packed texture and are copied together. GL requires
        // GL_NEAREST for them.
        GLbitfield mask = depth ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) : GL_COLOR_BUFFER_BIT;
        glBlitFramebuffer(GLint(left), srcTopY, GLint(left + w), srcBottomY, GLint(x), dstTopY, GLint(x + w), dstBottomY, mask,
                          GL_NEAREST);
        g_GpuStats.copiedPixels += uint64_t(w) * h;
        m_state->drawFbo = drawFbo;
        // The blit changed the framebuffer, the scissor test and target 0's colour mask, so the
        // next Draw has to apply the bound ones again.
        m_state->targetsDirty = m_state->rasterDirty = m_state->blendDirty = true;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// Copies a whole level from one texture to another; buffers are refused. The format argument is
// not used. Source and destination rectangles come out the same size, as GL demands when it
// resolves samples.
void GpuContext::ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub, GpuFormat)
{
    if (!dst || !src || dst->kind != GpuResourceKind::Texture2D || src->kind != GpuResourceKind::Texture2D)
        return;
    // A blit out of a multisampled framebuffer resolves it.
    CopySubresourceRegion(dst, dstSub, 0, 0, 0, src, srcSub, nullptr);
}

void GpuContext::Flush()
{
    // Starts the queued work without waiting for it. That is why syncs is not raised here, as it
    // is after glFinish.
    glFlush();
}
