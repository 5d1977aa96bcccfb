// The vertex batch: reservations are written straight into one growable staging
// block; consecutive list reservations with the same texture, vertex description and
// render state become one draw, copied into a ring of dynamic vertex buffers that are
// appended to without waiting and thrown away (discard) only in a later frame.
#include "render/Graphics_Batch.h"

#include <algorithm>
#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_Shaders.h"
#include "render/Graphics_States.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// Smallest size in bytes of a new ring buffer; a larger batch gets a buffer of its own size. At a
// stride of 36 it holds 589824 / 36 = 16384 vertices, at 24 it holds 24576.
constexpr int32_t kMaxBufferBytes = 589824;
// Counted in vertices, not bytes. Past this total the staging block is no longer sized for the
// previous batch and the new one together.
constexpr int32_t kKeepLimit = 16384;

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
// The three built-in layouts share one call text and module name.
constexpr const char* kInputLayoutCall = "GR_D3D_Device->CreateInputLayout";
constexpr const char* kInputLayoutFile = "VertexBuilderM";
constexpr GR_ReportSite kLayout36Report = {kInputLayoutCall, kInputLayoutFile, 561};
constexpr GR_ReportSite kLayout16Report = {kInputLayoutCall, kInputLayoutFile, 577};
constexpr GR_ReportSite kLayout24Report = {kInputLayoutCall, kInputLayoutFile, 594};
constexpr GR_ReportSite kDynamicBufferReport = {"GR_D3D_Device->CreateBuffer", "VertexBuilderM", 284};
constexpr GR_ReportSite kDefaultBufferReport = {"GR_D3D_Device->CreateBuffer", "VertexBuilderM", 296};

// The open batch. A kind of -1 means none is open; the block and its capacities outlive a flush,
// so later batches reuse the memory.
struct Batch {
    int32_t kind = -1;
    GRTexture* texture = nullptr;
    uint32_t format = 0;
    int32_t stride = 0;
    // Forces the next reservation to start a new batch even if everything else matches.
    bool alwaysNew = false;
    int32_t count = 0;
    uint8_t* block = nullptr;
    uint32_t capacityBytes = 0;
    // Worked out at the stride in force when the block last grew, so after a change of stride it
    // is only a first guess; the byte check in GR_Batch_AllocVertices decides.
    int32_t capacityVertices = 0;
};

// The module's state: the open batch, the vertex buffer ring and the input layouts.
struct BatchModuleState {
    Batch batch;

    // The ring is a plain list ending in null; code that walks it goes back to the head by hand.
    GRVertexBuffer* ringHead = nullptr;
    GRVertexBuffer* ringCurrent = nullptr;
    int32_t ringCount = 0;
    // Counts ended frames. A ring buffer may be discarded only if its lastFrame is below this.
    uint64_t frame = 0;

    GpuInputLayout* layout16 = nullptr;
    GpuInputLayout* layout24 = nullptr;
    GpuInputLayout* layout36 = nullptr;
    InputLayoutCache colourCache, texturedCache, unlitCache, litCache;
};
BatchModuleState g_batchState;

// The caches that hold entries, linked through their nextListed. Kept out of the
// state record: caches with static storage leave the list from their destructors
// at exit, and a constant-initialised pointer outlives them all.
constinit InputLayoutCache* g_listedCaches = nullptr;

void ListCache(InputLayoutCache* cache)
{
    // Listing twice would make the list loop back on itself, so a cache already in it is left
    // alone.
    if (cache->listed)
        return;
    cache->nextListed = g_listedCaches;
    g_listedCaches = cache;
    cache->listed = true;
}

void UnlistCache(InputLayoutCache* cache)
{
    if (!cache->listed)
        return;
    // Walking the links rather than the caches lets the head be removed in the same way as a cache
    // further down.
    for (InputLayoutCache** link = &g_listedCaches; *link; link = &(*link)->nextListed) {
        if (*link == cache) {
            *link = cache->nextListed;
            break;
        }
    }
    cache->nextListed = nullptr;
    cache->listed = false;
}

// A deleted format's layouts are released from every cache: its id never
// comes back, so they would only pile up (one per format a game makes).
void ForgetFormatLayouts(int32_t format)
{
    for (InputLayoutCache* cache = g_listedCaches; cache;) {
        // Read before Forget, because a cache that becomes empty takes itself off the list and
        // clears its nextListed.
        InputLayoutCache* next = cache->nextListed;
        cache->Forget(format);
        cache = next;
    }
}

// Each item is a usage and a semantic index, in the order the elements are described to the
// device. Draw picks the signature that goes with the vertex shader it binds.
const InputSignatureItem kColourSignature[] = {{1, 0}, {2, 0}};
const InputSignatureItem kTexturedSignature[] = {{1, 0}, {2, 0}, {4, 0}};
const InputSignatureItem k3DSignature[] = {{1, 0}, {3, 0}, {2, 0}, {4, 0}};

bool NoPending()
{
    return false;
}
void NoApply() {}
void NoBinding(int32_t, GRTexture*) {}
// Constant-initialised: the render-state manager installs its stage binding from a static
// initialiser of its own.
constinit GR_RenderStateHooks g_hooks = {NoPending, NoApply, NoBinding};

uint32_t RoundUpPowerOf2(uint32_t n)
{
    // 100 gives 128 and 0 gives 1. Above 2^31 the shift runs out to 0, which ends the loop, and n
    // itself is returned.
    uint32_t p = 1;
    while (p < n && p)
        p <<= 1;
    return p ? p : n;
}

void ApplyRenderStates()
{
    g_hooks.apply();
}

// The sampler stage of the base texture: the current user shader's slot, 0 without
// one. A built user shader with no slot gives -1: the texture is bound nowhere and
// its stages hold only what the script set there; one drawn with the built-in
// defaults (index -1) falls back to 0, where those sample.
int32_t BaseTextureStage()
{
    const GR_UserShader* shader = g_Render.shaders.current;
    if (!shader)
        return 0;
    if (shader->baseTextureSlot >= 0)
        return shader->baseTextureSlot;
    return shader->index == -1 ? 0 : -1;
}

void BindBaseTexture(GRTexture* texture)
{
    const int32_t stage = BaseTextureStage();
    if (stage >= 0)
        g_hooks.bindTexture(stage, texture);
}

// The built-in layouts' elements for a plain stride, in the order of the stride table.
struct PlainElement {
    int32_t usage;
    GpuFormat format;
    uint32_t offset;
};
// Offsets are in bytes and must fill the stride exactly: 12 + 4 = 16 here, 8 + 4 + 12 = 24 and 12
// + 12 + 4 + 8 = 36 below. A caller's vertex struct has to match them.
const PlainElement k16[] = {{1, GPU_FORMAT_R32G32B32_FLOAT, 0}, {2, GPU_FORMAT_R8G8B8A8_UNORM, 12}};
const PlainElement k24[] = {{4, GPU_FORMAT_R32G32_FLOAT, 0}, {2, GPU_FORMAT_R8G8B8A8_UNORM, 8}, {1, GPU_FORMAT_R32G32B32_FLOAT, 12}};
const PlainElement k36[] = {{1, GPU_FORMAT_R32G32B32_FLOAT, 0}, {3, GPU_FORMAT_R32G32B32_FLOAT, 12}, {2, GPU_FORMAT_R8G8B8A8_UNORM, 24},
                            {4, GPU_FORMAT_R32G32_FLOAT, 28}};

GpuInputLayout* CreateBuiltinLayout(const PlainElement* elements, int n, GpuVertexShader* shader,
                                    const GR_ReportSite& report)
{
    // A layout is checked against a vertex shader, so without one there is nothing to create; the
    // layout stays null and Draw refuses it.
    if (!shader)
        return nullptr;
    GpuInputElementDesc desc[4];
    for (int i = 0; i < n; ++i)
        desc[i] = {VertexFormat_UsageSemanticName(uint32_t(elements[i].usage)), 0, elements[i].format, 0, elements[i].offset, 0, 0};
    GpuInputLayout* layout = nullptr;
    GR_CheckHResult(g_Render.device.gpu->CreateInputLayout(desc, uint32_t(n), shader, &layout), report);
    return layout;
}

// Formats are freed only after the batch drew what it holds in them.
const bool s_batchFormatHookInstalled = [] {
    g_pVertexFormatBeforeFree = GR_Batch_Flush;
    g_pVertexFormatFreed = ForgetFormatLayouts;
    return true;
}();

}  // namespace

// ---- strides, hooks, shader ---------------------------------------------------------

int32_t GR_Batch_ResolveStride(uint32_t format)
{
    // Without the id bit the format is itself the stride in bytes: 24 means a 24-byte vertex. With
    // it, the stride comes from the format table, and an unknown id gives 1 so that sizes stay
    // above zero.
    if (!(format & VERTEX_FORMAT_ID_BIT))
        return int32_t(format);
    VertexFormat* f = VertexFormat_Find(int32_t(format));
    if (!f) {
        ErrorConsole_Output("Invalid vertex format: 0x%x\n", format);
        return 1;
    }
    return int32_t(f->stride);
}

void GR_Batch_SetRenderStateHooks(const GR_RenderStateHooks* hooks)
{
    // The two state hooks are taken as a pair or not at all: a pending test without its apply
    // would break every batch and never clear. The texture binding is replaced only when one is
    // given, so passing null resets the states and keeps the binding.
    const bool states = hooks && hooks->anyPending && hooks->apply;
    g_hooks.anyPending = states ? hooks->anyPending : NoPending;
    g_hooks.apply = states ? hooks->apply : NoApply;
    if (hooks && hooks->bindTexture)
        g_hooks.bindTexture = hooks->bindTexture;
}

void GR_Batch_SetShader(const GR_UserShader* shader)
{
    // What is already staged belongs to the old shader, so it has to be drawn before the current
    // one changes.
    GR_Batch_Flush();
    g_Render.shaders.current = shader;
    if (shader && shader->setMatrices) {
        // Hands over five matrices from the start of the table at once, so the new shader does not
        // draw with the ones it last saw.
        shader->setMatrices(shader->self, &g_Render.matrices.table[0][0], 5);
    }
}

int32_t GR_Batch_GetMaxBufferBytes()
{
    return kMaxBufferBytes;
}

bool GR_UsageMaskHasPositionColour(uint32_t mask)
{
    // Bit u of the mask stands for usage u, so 6 is usages 1 and 2. A mask of 22 (2 + 4 + 16)
    // passes; 18 (2 + 16) does not.
    return (mask & 6) == 6;
}

bool GR_Batch_IsDirectKind(int32_t kind)
{
    // A fan is expanded into separate triangles at the flush; the other kinds reach the device as
    // they were written.
    return kind != PR_TRIANGLEFAN;
}

GR_BatchInfo GR_Batch_GetInfo()
{
    const Batch& b = g_batchState.batch;
    return {b.kind,
            b.texture,
            b.format,
            b.stride,
            b.count,
            b.capacityBytes,
            b.capacityVertices,
            g_batchState.ringCount,
            g_batchState.ringCurrent,
            g_batchState.frame,
            g_batchState.colourCache.count + g_batchState.texturedCache.count + g_batchState.unlitCache.count +
                g_batchState.litCache.count};
}

// ---- reservation and flush ---------------------------------------------------------------

void* GR_Batch_AllocVertices(int32_t kind, GRTexture* texture, uint32_t format, int32_t n)
{
    Batch& b = g_batchState.batch;
    // A reservation joins the open batch only if one draw call could serve both. Pending render
    // states end the batch too, since the vertices already staged must be drawn under the old
    // ones.
    bool continuing = texture == b.texture && kind == b.kind && format == b.format && !g_hooks.anyPending() && !b.alwaysNew &&
                      b.count + n <= b.capacityVertices;
    int32_t base = b.count;
    if (!continuing) {
        // Saved first, because the flush sets the count to zero.
        int32_t previous = b.count;
        // Must come before the fields below are overwritten: the flush draws with the old kind,
        // texture and format.
        GR_Batch_Flush();
        b.kind = kind;
        b.texture = texture;
        b.format = format;
        b.stride = GR_Batch_ResolveStride(format);
        // Strips and fans cannot be joined: a second one appended to the first would be connected
        // to it by stray lines or triangles.
        b.alwaysNew = kind == PR_LINESTRIP || kind == PR_TRIANGLESTRIP || kind == PR_TRIANGLEFAN;
        // Size the block for the previous batch plus this one when they did not fit,
        // so that a batch of that size fits next time.
        int32_t keep = previous + n > b.capacityVertices ? previous : 0;
        // With room for 100 vertices, 90 staged and 20 asked for, keep is 90 and the block grows
        // to hold 110, although the new batch starts with just 20. With 16000 and 1000 the limit
        // is passed and only the 1000 are sized for.
        if (keep + n > kKeepLimit)
            keep = 0;
        base = keep;
        // The flush returns early without touching the count when no batch is open, so it is
        // cleared here as well.
        b.count = 0;
    }
    // Checked for a continuing batch too. A block grown to 1024 bytes at stride 16 records 64
    // vertices; at stride 36 those 64 need 2304 bytes, so it grows here to 4096.
    uint64_t need = uint64_t(base + n) * uint64_t(b.stride);
    if (need > b.capacityBytes) {
        b.capacityBytes = RoundUpPowerOf2(uint32_t(need));
        // Growing may move the block, which ends the use of pointers from earlier reservations. It
        // has to be a reallocation because a continuing batch already has vertices in it.
        b.block = static_cast<uint8_t*>(MEM_REALLOC(b.block, b.capacityBytes));
        b.capacityVertices = int32_t(b.capacityBytes / uint32_t(std::max(b.stride, 1)));
    }
    // The caller fills this memory after the return; nothing is read from it until the flush.
    void* result = b.block + size_t(b.count) * size_t(b.stride);
    b.count += n;
    return result;
}

GR_TexturedVertex* GR_Batch_AllocTextured(int32_t kind, GRTexture* texture, int32_t n)
{
    return static_cast<GR_TexturedVertex*>(GR_Batch_AllocVertices(kind, texture, sizeof(GR_TexturedVertex), n));
}

void GR_Batch_ReturnVertices(int32_t n)
{
    // Gives back the unused tail of the latest reservation, so it has to be called before the next
    // reservation or flush, with n no larger than what was reserved.
    g_batchState.batch.count -= n;
}

void GR_Batch_Flush()
{
    Batch& b = g_batchState.batch;
    // With nothing to draw, pending render states are still applied, so a caller can rely on them
    // being set after any flush.
    if (b.kind < 0) {
        ApplyRenderStates();
        return;
    }
    int32_t drawKind = b.kind;
    int32_t vertices = b.count;
    if (b.kind == PR_TRIANGLEFAN) {
        drawKind = PR_TRIANGLELIST;
        // A fan of n vertices holds n - 2 triangles: 5 vertices become 9. Fewer than 3 make no
        // triangle.
        vertices = b.count >= 3 ? (b.count - 2) * 3 : 0;
    }
    // A format's stride may be 0, and the code below divides by it.
    int32_t stride = std::max(b.stride, 1);
    int32_t bytes = vertices * stride;

    // A ring buffer with room: the current one appended to, else the next one that is
    // big enough and not used this frame, else a new one.
    GRVertexBuffer* vb = nullptr;
    if (g_batchState.ringCurrent) {
        // Rounds the offset up to a whole number of vertices of this stride: 100 at stride 36
        // becomes 108. The previous batch in this buffer may have had another stride.
        int32_t off = (g_batchState.ringCurrent->writeOffset + stride - 1) / stride * stride;
        if (off + bytes <= g_batchState.ringCurrent->capacity) {
            g_batchState.ringCurrent->writeOffset = off;
            vb = g_batchState.ringCurrent;
        } else {
            // Starts after the current buffer, where the one unused for longest tends to be, and
            // wraps at the end of the list.
            GRVertexBuffer* candidate =
                g_batchState.ringCurrent->next ? g_batchState.ringCurrent->next : g_batchState.ringHead;
            for (int32_t i = 0; i < g_batchState.ringCount; ++i) {
                // A buffer written in this frame is passed over, so discards stay limited to
                // buffers from earlier frames.
                if (candidate->capacity >= bytes && candidate->lastFrame < g_batchState.frame) {
                    vb = candidate;
                    // An offset of 0 is also what makes the Map below ask for a discard.
                    vb->writeOffset = 0;
                    break;
                }
                candidate = candidate->next ? candidate->next : g_batchState.ringHead;
            }
        }
    }
    if (!vb && g_Render.device.gpu) {
        vb = new GRVertexBuffer();
        // The size is given in vertices: at stride 36 at least 16384 of them, or exactly the batch
        // if it is larger. The flag 2 asks for a dynamic buffer, which Map needs.
        vb->Create(b.format, std::max(bytes, kMaxBufferBytes) / stride, 2);
        // Create returns true even when it makes no buffer, so the pointer is what gets tested.
        if (!vb->buffer) {
            delete vb;
            vb = nullptr;
        } else {
            // Added at the end, so the ring keeps the order of creation; starting from the address
            // of the head covers an empty ring.
            GRVertexBuffer** tail = &g_batchState.ringHead;
            while (*tail)
                tail = &(*tail)->next;
            *tail = vb;
            ++g_batchState.ringCount;
        }
    }
    if (vb)
        g_batchState.ringCurrent = vb;

    GpuMapped mapped;
    // No-overwrite promises the device that bytes it may still be reading are left alone. That
    // holds because writeOffset only moves forward until a discard, which is chosen at offset 0,
    // gives the buffer fresh memory.
    bool ok = vb && g_Render.device.context &&
              !Gpu_Failed(g_Render.device.context->Map(vb->buffer, 0, vb->writeOffset ? GPU_MAP_WRITE_NO_OVERWRITE : GPU_MAP_WRITE_DISCARD,
                                              0, &mapped));
    if (ok) {
        vb->lastFrame = g_batchState.frame;
        uint8_t* dst = static_cast<uint8_t*>(mapped.data) + vb->writeOffset;
        if (b.kind == PR_TRIANGLEFAN) {
            // Triangle i is made of vertices 0, i and i + 1, the last two copied together as
            // neighbours. Four vertices give 0 1 2 and 0 2 3.
            for (int32_t i = 1; i + 1 < b.count; ++i) {
                memcpy(dst, b.block, size_t(stride));
                memcpy(dst + stride, b.block + size_t(i) * size_t(stride), size_t(stride) * 2);
                dst += stride * 3;
            }
        } else {
            memcpy(dst, b.block, size_t(bytes));
        }
        // The buffer must be unmapped before the device may draw from it.
        g_Render.device.context->Unmap(vb->buffer, 0);

        BindBaseTexture(b.texture);
        GR_Batch_Draw(drawKind, vertices, vb->writeOffset, b.format, vb->buffer);
        // Moved on only after the draw, which needs the offset where this batch starts.
        vb->writeOffset += bytes;
        ++g_Render.stats.batches;
    }
    // Without a buffer the batch cannot be drawn and is dropped.
    b.count = 0;
    b.kind = -1;
    b.alwaysNew = true;
    // Applied after the draw, because the pending changes were made after these vertices were
    // reserved and are meant for what comes next.
    ApplyRenderStates();
}

// ---- draw ---------------------------------------------------------------------------------

void GR_Batch_Draw(int32_t kind, int32_t vertexCount, int32_t byteOffset, uint32_t format, GpuBuffer* buffer)
{
    if (!g_Render.device.context)
        return;
    int32_t stride = GR_Batch_ResolveStride(format);
    // The starting choice. A plain stride of 36 keeps this layout and changes only the shaders.
    GpuInputLayout* layout = g_batchState.layout36;
    GpuVertexShader* vs = g_Render.shaders.builtinVS[GR_PAIR_COLOUR];
    GpuPixelShader* ps = g_Render.shaders.builtinPS[GR_PAIR_COLOUR];
    bool builtIn;
    const GR_UserShader* user = g_Render.shaders.current;
    if (user) {
        builtIn = false;
        if (user->index != -1) {
            vs = user->vs;
            ps = user->ps;
            if (user->commitConstants)
                user->commitConstants(user->self);
            // A shader without a layout callback gives null, and the draw is then reported and
            // skipped below.
            layout = user->getInputLayout ? user->getInputLayout(user->self, format) : nullptr;
            // The user shader's buffers now sit in the built-in buffers' slots.
            StateManager::pending |= SM_MATRICES | SM_PIXEL_MATERIAL | SM_VERTEX_MATERIAL | SM_LIGHTS;
        }
    } else {
        builtIn = true;
        ps = GR_Shaders_Pixel(GR_PAIR_COLOUR);
        bool lit = g_Render.stateBlock.lightingEnable;
        GR_BuiltinPair pair3D = lit ? GR_PAIR_LIT3D : GR_PAIR_UNLIT3D;
        if (format & VERTEX_FORMAT_ID_BIT) {
            VertexFormat* f = VertexFormat_Find(int32_t(format));
            uint32_t mask = f ? f->usageMask : 0;
            // 22 = 2 + 4 + 16, usages 1, 2 and 4 and nothing else; 30 adds 8 for usage 3. The test
            // is for equality, so a format with further elements goes on to the position and
            // colour case.
            if (mask == 22) {
                vs = g_Render.shaders.builtinVS[GR_PAIR_TEXTURED];
                ps = GR_Shaders_Pixel(GR_PAIR_TEXTURED);
                layout = GR_GetInputLayout(format, &g_batchState.texturedCache, kTexturedSignature, 3, vs);
            } else if (mask == 30) {
                vs = g_Render.shaders.builtinVS[pair3D];
                ps = GR_Shaders_Pixel(pair3D);
                // Lit and unlit have separate caches because a cache is keyed by format alone,
                // while a layout also depends on the vertex shader it was created with.
                layout = GR_GetInputLayout(format, lit ? &g_batchState.litCache : &g_batchState.unlitCache,
                                           k3DSignature, 4, vs);
            } else if (GR_UsageMaskHasPositionColour(mask)) {
                // Position and colour, alone or beside other elements: the colour pair
                // reads them where the format has them, not at the 36-byte layout's
                // offsets (past the vertex, and the buffer's end, for a shorter stride).
                layout = GR_GetInputLayout(format, &g_batchState.colourCache, kColourSignature, 2, vs);
            }
        } else if (stride == 16) {
            layout = g_batchState.layout16;
        } else if (stride == 24) {
            layout = g_batchState.layout24;
            vs = g_Render.shaders.builtinVS[GR_PAIR_TEXTURED];
            ps = GR_Shaders_Pixel(GR_PAIR_TEXTURED);
        } else if (stride == 36) {
            vs = g_Render.shaders.builtinVS[pair3D];
            ps = GR_Shaders_Pixel(pair3D);
        }
    }
    if (!layout) {
        ErrorConsole_Output("Draw failed due to invalid input layout\n");
        return;
    }
    GpuContext* ctx = g_Render.device.context;
    ctx->IASetVertexBuffers(0, buffer, uint32_t(stride), uint32_t(byteOffset));
    // Kinds 1 to 5 have the same numbers as the device's topologies and are cast directly; any
    // other kind is drawn as points.
    ctx->IASetPrimitiveTopology((kind >= 1 && kind <= 5) ? GpuTopology(kind) : GPU_TOPOLOGY_POINTLIST);
    ctx->IASetInputLayout(layout);
    ctx->VSSetShader(vs);
    ctx->PSSetShader(ps);
    GR_Frame_BeforeDraw(ps);
    StateManager::FlushStates(builtIn);
    // Marked after the states: binding them may resolve a target sampled here.
    GR_Batch_NoteTargetsDrawn();
    ctx->Draw(uint32_t(vertexCount), 0);
}

void GR_Batch_NoteTargetsDrawn()
{
    // A depth outside the stack means no target is recorded, so nothing is marked.
    const int32_t depth = g_Render.targets.depth;
    if (depth < 0 || depth >= GR_TARGET_STACK)
        return;
    // Flag 2 selects the targets that need a resolve; flag 1 records that one is now due.
    for (GRTexture* t : g_Render.targets.stack[depth].colour)
        if (t && t->gpu && (t->gpu->flags & 2))
            t->gpu->flags |= 1;  // resolve pending
}

void GR_Batch_DrawBuffer(int32_t kind, int32_t vertexCount, int32_t byteOffset, uint32_t format, GRTexture* texture,
                         GRVertexBuffer* object)
{
    if (!object)
        return;
    // Staged vertices were submitted earlier, so they are drawn first to keep the drawing order.
    GR_Batch_Flush();
    BindBaseTexture(texture);
    GR_Batch_Draw(kind, vertexCount, byteOffset, format, object->buffer);
    ++g_Render.stats.batches;
}

void GR_Batch_EndFrame()
{
    // From here the buffers filled in the ended frame may be discarded and reused.
    ++g_batchState.frame;
    // Vertices still staged are dropped without being drawn, so the last flush of a frame has to
    // come before this.
    g_batchState.batch.kind = -1;
    g_batchState.batch.count = 0;
}

// ---- input layouts ---------------------------------------------------------------------------

InputLayoutCache& InputLayoutCache::operator=(InputLayoutCache&& other) noexcept
{
    if (this == &other)
        return *this;
    // Releases this cache's own layouts before the array is taken over. The other cache is then
    // emptied, so each layout keeps a single owner.
    Clear();
    entries = other.entries;
    count = other.count;
    lastHit = other.lastHit;
    other.entries = nullptr;
    other.count = 0;
    other.lastHit = -1;
    // The list holds addresses, so the entries moving means one cache leaves it and the other
    // joins.
    UnlistCache(&other);
    if (count > 0)
        ListCache(this);
    return *this;
}

InputLayoutCache::~InputLayoutCache()
{
    // Only unlinks; the entries are freed by Clear.
    UnlistCache(this);
}

void InputLayoutCache::Clear()
{
    for (int32_t i = 0; i < count; ++i) {
        Gpu_SafeRelease(entries[i]->layout);
        MEM_FREE(entries[i]);
    }
    MEM_FREE(entries);
    // Leaves the cache empty but usable, so clearing again does nothing and a later lookup can
    // fill it.
    entries = nullptr;
    count = 0;
    lastHit = -1;
    UnlistCache(this);
}

void InputLayoutCache::Forget(int32_t format)
{
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i]->format != format)
            continue;
        // The flush before the format was freed drew everything that used it;
        // a context that still has the layout set holds its own reference.
        Gpu_SafeRelease(entries[i]->layout);
        MEM_FREE(entries[i]);
        // Closes the gap: removing index 1 of 3 moves one pointer down. A lastHit of 2 then
        // becomes 1, and a lastHit on the removed entry is forgotten.
        memmove(&entries[i], &entries[i + 1], sizeof(InputLayoutCacheEntry*) * size_t(count - i - 1));
        --count;
        if (lastHit == i)
            lastHit = -1;
        else if (lastHit > i)
            --lastHit;
        // A format is added only after a lookup missed, so it has at most one entry.
        break;
    }
    // An empty cache also frees its array and leaves the list.
    if (count == 0)
        Clear();
}

GpuInputLayout* GR_GetInputLayout(uint32_t format, InputLayoutCache* cache, const InputSignatureItem* items, int32_t itemCount,
                                  GpuVertexShader* shader)
{
    // Returned without storing an entry, so the lookup is tried afresh once the shader or device
    // exists.
    if (!cache || !items || !shader || !g_Render.device.gpu)
        return nullptr;
    int32_t key = int32_t(format);
    // Consecutive draws tend to share a format, so the last entry found is tried before the
    // search.
    if (cache->lastHit >= 0 && cache->lastHit < cache->count && cache->entries[cache->lastHit]->format == key)
        return cache->entries[cache->lastHit]->layout;
    for (int32_t i = 0; i < cache->count; ++i) {
        if (cache->entries[i]->format == key) {
            cache->lastHit = i;
            return cache->entries[i]->layout;
        }
    }

    GpuInputElementDesc desc[32];
    int n = 0;
    if (format & VERTEX_FORMAT_ID_BIT) {
        VertexFormat* f = VertexFormat_Find(key);
        // Goes through the shader's items and finds the format's element for each, so extra
        // elements in the format are ignored. An item without a match is left out, and the device
        // then decides whether the layout is valid.
        for (int32_t i = 0; f && f->inputElements && i < itemCount && n < 32; ++i) {
            for (int32_t e = 0; e < f->elementCount; ++e) {
                const VertexInputElement& el = f->inputElements[e];
                if (int32_t(el.usage) == items[i].usage && int32_t(el.semanticIndex) == items[i].semanticIndex) {
                    desc[n++] = {VertexFormat_UsageSemanticName(el.usage), el.semanticIndex, el.format, el.inputSlot, el.offset, 0, 0};
                    break;
                }
            }
        }
    } else {
        const PlainElement* table = nullptr;
        int tableCount = 0;
        if (format == 16) {
            table = k16;
            tableCount = 2;
        } else if (format == 24) {
            table = k24;
            tableCount = 3;
        } else if (format == 36) {
            table = k36;
            tableCount = 4;
        }
        for (int32_t i = 0; i < itemCount && n < 32; ++i) {
            for (int e = 0; e < tableCount; ++e) {
                // Plain vertices have one element per usage, so usage alone is enough to match.
                // For a stride other than 16, 24 or 36 the table is empty and n stays 0.
                if (table[e].usage == items[i].usage) {
                    desc[n++] = {VertexFormat_UsageSemanticName(uint32_t(table[e].usage)), uint32_t(items[i].semanticIndex), table[e].format,
                                 0, table[e].offset, 0, 0};
                    break;
                }
            }
        }
    }

    GpuInputLayout* layout = nullptr;
    // With no matching element the device is not asked; the null layout is stored all the same.
    if (n > 0 && Gpu_Failed(g_Render.device.gpu->CreateInputLayout(desc, uint32_t(n), shader, &layout))) {
        layout = nullptr;
        ErrorConsole_Output("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    }
    // Failed combinations are kept too, so that they are not tried again.
    InputLayoutCacheEntry* entry = static_cast<InputLayoutCacheEntry*>(MEM_ALLOC(sizeof(InputLayoutCacheEntry)));
    entry->format = key;
    entry->layout = layout;
    cache->entries = static_cast<InputLayoutCacheEntry**>(MEM_REALLOC(cache->entries, sizeof(InputLayoutCacheEntry*) * (cache->count + 1)));
    cache->entries[cache->count++] = entry;
    // Listed as soon as it holds an entry, so that deleting the format reaches this cache.
    ListCache(cache);
    return layout;
}

// ---- GPU vertex buffers ------------------------------------------------------------------------

bool GRVertexBuffer::Create(uint32_t fmt, int32_t vertexCount, uint32_t flags)
{
    format = fmt;
    stride = GR_Batch_ResolveStride(fmt);
    usageFlags = flags;
    writeOffset = 0;
    capacity = vertexCount * stride;
    // No device or a zero size is not counted as a failure: the object keeps its format and stride
    // but has no buffer.
    if (!g_Render.device.gpu || capacity <= 0)
        return true;
    GpuBufferDesc d;
    d.byteWidth = uint32_t(capacity);
    d.bindFlags = GPU_BIND_VERTEX_BUFFER;
    // Dynamic buffers are written through Map by the flush; the others are filled through Upload.
    if (flags & 2) {
        d.usage = GPU_USAGE_DYNAMIC;
        d.cpuAccess = GPU_CPU_ACCESS_WRITE;
        GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &buffer), kDynamicBufferReport);
    } else {
        d.usage = GPU_USAGE_DEFAULT;
        GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &buffer), kDefaultBufferReport);
    }
    return true;
}

void GRVertexBuffer::Upload(const void* data, int32_t byteCount)
{
    if (!buffer || !g_Render.device.context)
        return;
    // The box is clamped to the buffer's capacity, so longer data is cut off rather than written
    // past its end.
    GpuBox box{0, 0, 0, uint32_t(std::min(byteCount, capacity)), 1, 1};
    g_Render.device.context->UpdateSubresource(buffer, 0, &box, data, 0, 0);
}

void GRVertexBuffer::Release()
{
    Gpu_SafeRelease(buffer);
}

// ---- device lifetime ----------------------------------------------------------------------------

void GR_Batch_ReleaseBuffers()
{
    GRVertexBuffer* vb = g_batchState.ringHead;
    while (vb) {
        // Read before the object holding it is deleted.
        GRVertexBuffer* next = vb->next;
        vb->Release();
        delete vb;
        vb = next;
    }
    g_batchState.ringHead = g_batchState.ringCurrent = nullptr;
    g_batchState.ringCount = 0;
    Gpu_SafeRelease(g_batchState.layout16);
    Gpu_SafeRelease(g_batchState.layout24);
    Gpu_SafeRelease(g_batchState.layout36);
    // Released together with the layouts, which were created against these shaders. The staging
    // block is not tied to the device and stays.
    GR_Shaders_ReleaseBuiltins();
    g_batchState.colourCache.Clear();
    g_batchState.texturedCache.Clear();
    g_batchState.unlitCache.Clear();
    g_batchState.litCache.Clear();
}

void GR_CreateBuiltinInputLayouts()
{
    // Releasing first allows a repeat call, for instance with a new device, without leaking the
    // old objects; with no device everything is left null.
    GR_Batch_ReleaseBuffers();
    if (!g_Render.device.gpu)
        return;
    // The shaders have to exist first, because each layout below is checked against one of them.
    GR_Shaders_CreateBuiltins();
    g_batchState.layout36 = CreateBuiltinLayout(k36, 4, g_Render.shaders.builtinVS[GR_PAIR_UNLIT3D], kLayout36Report);
    g_batchState.layout16 = CreateBuiltinLayout(k16, 2, g_Render.shaders.builtinVS[GR_PAIR_COLOUR], kLayout16Report);
    g_batchState.layout24 = CreateBuiltinLayout(k24, 3, g_Render.shaders.builtinVS[GR_PAIR_TEXTURED], kLayout24Report);
}

void GR_Batch_ForgetTexture(const GRTexture* texture)
{
    // Keeps an open batch from holding a dead pointer. It also stops a new texture that lands at
    // the same address from being taken for the old one and joined to the batch.
    if (g_batchState.batch.texture == texture)
        g_batchState.batch.texture = nullptr;
}

void GR_Batch_FreeStaging()
{
    MEM_FREE(g_batchState.batch.block);
    // Resets the capacities along with the pointer, so the next reservation allocates again.
    // Anything still staged is lost.
    g_batchState.batch = Batch();
}
