// Script vertex buffers and the vertex_* built-ins. A buffer is opened with
// vertex_begin and a format, filled element by element, closed with
// vertex_end and drawn with vertex_submit, copied into the batch in pieces or
// drawn from a GPU copy once frozen. The writers come in two kinds: the
// validating bodies test every call and find each element by usage and type;
// the fast bodies write in call order with only the handle checked (a deleted
// or unknown buffer is ignored, never written through). Vertex_SetReleaseMode
// swaps them. Handles, format ids, kinds, offsets and counts are held in the
// int32 range (ZBGetInt32Held): a number past it names no buffer, not the one
// of its low word.
#include "render/Function_Vertex.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "data/TexturePages.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"

namespace {

#define VBFN(name) \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

constexpr uint32_t kDefaultBufferBytes = 32768;
constexpr uint32_t kMinBufferBytes = 256;
constexpr int32_t kBatchMaxVertices = 16384;
// The largest block: the buffer built-ins that copy vertex bytes carry int32 byte counts.
constexpr uint64_t kMaxVertexBlockBytes = INT32_MAX;

Buffer_Vertex** g_VertexBuffers = nullptr;
int32_t g_VertexBufferCount = 0;

// ---- the table -----------------------------------------------------------------------------

// Grows the block by half its size plus one vertex until need bytes fit (at
// most the largest block); new bytes are zero. False, with the block as it
// was, when need is beyond the largest block or the memory is not there.
bool VertexBuffer_Reserve(Buffer_Vertex* b, uint32_t stride, uint64_t need)
{
    if (b->capacity >= need) return true;
    if (need > kMaxVertexBlockBytes) return false;
    uint64_t capacity = b->capacity;
    while (capacity < need) capacity = capacity + capacity / 2 + std::max(stride, 1u);
    capacity = std::min(capacity, kMaxVertexBlockBytes);
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(b->data, capacity));
    if (!grown) return false;
    b->data = grown;
    memset(b->data + b->capacity, 0, size_t(capacity - b->capacity));
    b->capacity = uint32_t(capacity);
    return true;
}

void VertexBuffer_DropGPU(Buffer_Vertex* b)
{
    if (!b->gpu) return;
    b->gpu->Release();
    delete b->gpu;
    b->gpu = nullptr;
}

// ---- what the writers store ----------------------------------------------------------------

enum VertexWriter : int32_t {
    VW_POSITION, VW_POSITION_3D, VW_COLOUR, VW_ARGB, VW_TEXCOORD, VW_NORMAL,
    VW_FLOAT1, VW_FLOAT2, VW_FLOAT3, VW_FLOAT4, VW_UBYTE4,
};

struct VertexWriterSpec {
    const char* name;
    int32_t argc;
    uint32_t type;
    uint32_t usage;  // 0: any usage (the type writers)
};

constexpr VertexWriterSpec kWriters[] = {
    {"vertex_position", 3, VET_FLOAT2, VU_POSITION},   {"vertex_position_3d", 4, VET_FLOAT3, VU_POSITION},
    {"vertex_colour", 3, VET_COLOUR, VU_COLOR},        {"vertex_argb", 2, VET_COLOUR, VU_COLOR},
    {"vertex_texcoord", 3, VET_FLOAT2, VU_TEXCOORD},   {"vertex_normal", 4, VET_FLOAT3, VU_NORMAL},
    {"vertex_float1", 2, VET_FLOAT1, 0},               {"vertex_float2", 3, VET_FLOAT2, 0},
    {"vertex_float3", 4, VET_FLOAT3, 0},               {"vertex_float4", 5, VET_FLOAT4, 0},
    {"vertex_ubyte4", 5, VET_UBYTE4, 0},
};

// The packed colour of vertex_colour: the alpha byte is alpha x 255 truncated, clamped to 0-255.
uint32_t VertexColourWord(uint32_t colour, float alpha)
{
    const double scaled = double(alpha) * 255.0;
    const int32_t a = !(scaled > 0) ? 0 : scaled > 255 ? 255 : int32_t(scaled);  // NaN: 0
    return (colour & 0xFFFFFFu) | (uint32_t(a) << 24);
}

// Number arguments read in place; anything else through the getters.
inline float VertexArgFloat(RValue* args, int32_t i)
{
    return KindOf(&args[i]) == VALUE_NUMBER ? float(args[i].val) : ZBGetFloat(args, i);
}

// Gathers the writer's value from its arguments; the byte count.
template <VertexWriter W>
inline uint32_t VertexGather(RValue* args, uint8_t* out)
{
    if constexpr (W == VW_COLOUR || W == VW_ARGB) {
        const uint32_t colour = ZBGetUint32(args, 1);
        const uint32_t word = W == VW_COLOUR ? VertexColourWord(colour, ZBGetFloat(args, 2)) : colour;
        memcpy(out, &word, 4);
        return 4;
    } else if constexpr (W == VW_UBYTE4) {
        for (int32_t i = 0; i < 4; ++i) out[i] = uint8_t(ZBGetUint32(args, 1 + i));
        return 4;
    } else {
        constexpr int32_t n = W == VW_FLOAT1 ? 1
                              : (W == VW_POSITION || W == VW_TEXCOORD || W == VW_FLOAT2) ? 2
                              : (W == VW_FLOAT4) ? 4
                                                  : 3;
        float f[4];
        for (int32_t i = 0; i < n; ++i) f[i] = VertexArgFloat(args, 1 + i);
        memcpy(out, f, size_t(n) * 4);
        return uint32_t(n) * 4;
    }
}

// ---- validating writers ----------------------------------------------------------------------

template <VertexWriter W>
VBFN(F_VertexWrite)
{
    constexpr const VertexWriterSpec& spec = kWriters[W];
    RValue_SetReal(&result, 0);
    if (argc != spec.argc) return Error_Report("VERTEX BUILDER: Illegal argument count");
    // Every argument is read before the buffer is looked up: converting one
    // may run script code (a struct's valueOf) that deletes or refills it.
    const int32_t handle = ZBGetInt32Held(args, 0);
    uint8_t bytes[16];
    const uint32_t n = VertexGather<W>(args, bytes);
    Buffer_Vertex* b = VertexBuffer_Get(handle);
    if (!b || b->frozen) return Error_Report("VERTEX BUILDER: Illegal vertex buffer specified.");
    if (b->buildingFormatId == -1) return Error_Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    const VertexFormat* f = VertexFormat_Find(b->buildingFormatId);
    if (!f) return Error_Report("VERTEX BUILDER: vertex format invalid\n\n");
    // Room for the whole vertex at every element, not only its first: the fast
    // writers (txs_release_mode) may have moved the offset since that one.
    if (!VertexBuffer_Reserve(b, f->stride, uint64_t(b->writeOffset) + f->stride))
        return Error_Report("VERTEX BUILDER: out of memory for the buffer's next vertex");
    int32_t chosen = -1;
    bool matched = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexElement& e = f->elements[i];
        if (e.type != spec.type || (spec.usage != 0 && e.usage != spec.usage)) continue;
        matched = true;
        if (!(b->writtenMask & e.bit)) {
            chosen = i;
            break;
        }
    }
    if (!matched) return Error_Report("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    if (chosen < 0) return Error_Report("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    const VertexElement& e = f->elements[chosen];
    b->writtenMask |= e.bit;
    if (spec.usage != 0)
        for (int32_t i = 0; i < chosen; ++i)
            if (!(b->writtenMask & f->elements[i].bit))
                ReleaseConsole_Output("warning - %s - vertex buffer is being filled out of order, should be filled in "
                                      "same order as format declaration\n",
                                      spec.name);
    memcpy(b->data + b->writeOffset + e.offset, bytes, n);
    if (b->writtenMask == f->elementMask) {
        b->writtenMask = 0;
        ++b->vertexCount;
        b->writeOffset += f->stride;
    }
}

// ---- fast writers ----------------------------------------------------------------------------

template <VertexWriter W>
VBFN(F_VertexWriteFast)
{
    const double d = KindOf(&args[0]) == VALUE_NUMBER ? args[0].val : double(ZBGetInt32Held(args, 0));
    // The values before the buffer: converting one may run script code that deletes it.
    uint8_t bytes[16];
    const uint32_t n = VertexGather<W>(args, bytes);
    // Negative, too large or not a number: no buffer.
    if (!(d >= 0.0 && d < double(g_VertexBufferCount))) return;
    const uint32_t handle = uint32_t(d);
    Buffer_Vertex* b = g_VertexBuffers[handle];
    if (!b || !b->data) return;  // deleted or frozen: nothing to write through
    // The format is found by its id (the lookup keeps the last one found): the
    // pointer taken at vertex_begin dangles once the format is deleted.
    const VertexFormat* f = VertexFormat_Find(b->buildingFormatId);
    const uint32_t stride = f ? f->stride : 0;
    const uint64_t need = uint64_t(b->writeOffset) + std::max(stride, n);
    if (b->capacity < need && !VertexBuffer_Reserve(b, stride, need)) return;  // no room: nothing written
    memcpy(b->data + b->writeOffset, bytes, n);
    b->writeOffset += n;
    if (++b->elementCounter >= b->elementsPerVertex) {
        b->elementCounter = 0;
        ++b->vertexCount;
    }
}

// ---- begin, end ------------------------------------------------------------------------------

VBFN(F_VertexBegin)
{
    // Both read before either is looked up (a conversion may run script code).
    const auto a = ZBGetInt32sHeld<2>(args, 0);  // handle, format id
    const int32_t id = a[1];
    Buffer_Vertex* b = VertexBuffer_Get(a[0]);
    if (!b || b->frozen) return Error_Report("Illegal vertex buffer specified");
    VertexFormat* f = VertexFormat_Find(id);
    if (!f) return Error_Report("Illegal vertex format specified");
    b->writtenMask = 0;
    b->buildingFormatId = id;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    b->elementsPerVertex = uint32_t(f->elementCount);
    b->buildingFormat = f;
}

VBFN(F_VertexEnd)
{
    Buffer_Vertex* b = VertexBuffer_Get(ZBGetInt32Held(args, 0));
    if (!b || b->frozen) return Error_Report("Illegal vertex buffer specified.");
    if (b->writtenMask != 0) return Error_Report("Must finish writing vertex before end.");
    b->formatId = b->buildingFormatId;
    b->buildingFormatId = -1;
    b->writtenMask = 0;
    b->buildingFormat = nullptr;
}

// ---- freezing and drawing --------------------------------------------------------------------

// Makes the GPU copy from the block, which is then freed. Without a device
// no copy can be made and the block is kept for a later submit.
void VertexBuffer_MakeGPU(Buffer_Vertex* b)
{
    if (b->gpu || !b->data) return;
    GRVertexBuffer* gpu = new GRVertexBuffer();
    gpu->Create(uint32_t(b->formatId), b->vertexCount, 0);
    if (!gpu->buffer && gpu->capacity > 0) {
        delete gpu;
        return;
    }
    gpu->Upload(b->data, int32_t(b->writeOffset));
    b->gpu = gpu;
    MEM_FREE(b->data);
    b->data = nullptr;
}

void VertexBuffer_Freeze(Buffer_Vertex* b)
{
    b->frozen = 1;
    VertexBuffer_MakeGPU(b);
}

// The texture a submit draws with: -1 none, a texture id, or a texture handle.
bool VertexTexture(int64_t value, GRTexture** out)
{
    *out = nullptr;
    int32_t id = -1;
    TPageEntry* entry = nullptr;
    switch (TextureHandle_Resolve(value, &id, &entry)) {
    case TEXTURE_HANDLE_NONE: return true;
    case TEXTURE_HANDLE_ID: break;
    case TEXTURE_HANDLE_ENTRY: id = entry->texturePage; break;
    default: return false;
    }
    // A freed texture (a freed surface's, say) is no texture to draw with: it
    // is refused as draw_primitive_begin_texture refuses it, not drawn plain.
    if (!GR_Texture_GetLoaded(id)) return false;
    const CTexture* t = GR_Texture_Get(id);
    *out = t ? t->texture : nullptr;
    return true;
}

// Only whole vertices are drawn, also while the buffer is being refilled, and
// only those whose bytes were written: the fast writers count vertices by
// calls, so short calls count more vertices than the block holds.
int32_t VertexBuffer_WrittenVertices(const Buffer_Vertex* b, uint32_t stride)
{
    if (stride == 0) return 0;
    return int32_t(std::min<int64_t>(b->vertexCount, b->writeOffset / stride));
}

int32_t VertexPieceUnit(int32_t kind)
{
    switch (kind) {
    case PR_POINTLIST: return 1;
    case PR_LINELIST: return 2;
    case PR_TRIANGLELIST: return 3;
    default: return 0;  // strips and fans cannot be cut
    }
}

// The built-in shaders read position and colour: without a user shader a
// format lacking either is refused (frozen, its GPU copy would be read with
// the 36-byte built-in layout, past its end).
bool VertexSubmit_FormatDrawable(const VertexFormat* f)
{
    if (g_Render.shaders.current || GR_UsageMaskHasPositionColour(f->usageMask)) return true;
    Error_Report(
        "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position and "
        "colour)");
    return false;
}

void VertexBuffer_Submit(Buffer_Vertex* b, int32_t kind, GRTexture* texture)
{
    if (b->frozen && GR_Batch_IsDirectKind(kind)) {
        // Its format deleted, the GPU copy has no layout to be read with (it
        // would be read with a stride of one byte, past its end): nothing is drawn.
        const VertexFormat* f = VertexFormat_Find(b->formatId);
        if (!f) return;
        if (!VertexSubmit_FormatDrawable(f)) return;
        VertexBuffer_MakeGPU(b);
        if (b->gpu) {
            // As from the block, only the vertices whose bytes were written
            // (the GPU copy holds no more): the rest of it is undefined.
            const int32_t count = VertexBuffer_WrittenVertices(b, f->stride);
            GR_Batch_Flush();
            GR_Batch_DrawBuffer(kind, count, 0, uint32_t(b->formatId), texture, b->gpu);
            return;
        }
    }
    if (!b->data) return;  // frozen, its copy released: nothing left to draw
    const VertexFormat* f = VertexFormat_Find(b->formatId);
    if (!f) return Error_Report("vertex_submit: vertex format invalid");
    if (!VertexSubmit_FormatDrawable(f)) return;
    const uint32_t stride = f->stride;
    if (stride == 0) return Error_Report("vertex_submit: vertex format has no elements");
    int64_t count = VertexBuffer_WrittenVertices(b, stride);
    // A list draws whole primitives only. The batch goes on with the next
    // submit of the same kind, format and texture, so the vertices past the
    // last whole primitive would begin that buffer's first one.
    const int32_t unit = VertexPieceUnit(kind);
    if (unit > 0) count -= count % unit;
    if (count <= 0) return;
    const int64_t maxBytes = GR_Batch_GetMaxBufferBytes();
    if (count * int64_t(stride) < maxBytes && count < kBatchMaxVertices) {
        if (void* p = GR_Batch_AllocVertices(kind, texture, uint32_t(b->formatId), int32_t(count)))
            memcpy(p, b->data, size_t(count) * stride);
        return;
    }
    if (unit == 0) {
        ErrorConsole_Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int64_t piece = std::min<int64_t>(maxBytes / stride, kBatchMaxVertices);
    piece -= piece % unit;
    if (piece <= 0) return;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(count - done, piece);
        void* p = GR_Batch_AllocVertices(kind, texture, uint32_t(b->formatId), int32_t(n));
        if (!p) return;
        memcpy(p, b->data + done * stride, size_t(n) * stride);
        done += n;
    }
}

VBFN(F_VertexSubmit)
{
    RValue_SetReal(&result, -1);
    if (argc != 3) return Error_Report("vertex_submit: Illegal argument count");
    // All three read before the buffer is looked up (a conversion may run script code).
    const int32_t handle = ZBGetInt32Held(args, 0), kind = ZBGetInt32Held(args, 1);
    const int64_t textureArg = TextureHandle_Argument(args, 2);
    Buffer_Vertex* b = VertexBuffer_Get(handle);
    if (!b) return Error_Report("vertex_submit: Illegal vertex buffer specified.");
    if (b->formatId == -1) return Error_Report("vertex_submit: Must finish with vertex_end() before submitting.");
    if (kind < PR_POINTLIST || kind > (b->frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN))
        return Error_Report("vertex_submit: Primitive type error.");
    GRTexture* texture = nullptr;
    if (!VertexTexture(textureArg, &texture)) return Error_Report("Illegal texture supplied.");
    VertexBuffer_Submit(b, kind, texture);
}

VBFN(F_VertexSubmitFast)
{
    const int32_t handle = ZBGetInt32Held(args, 0), kind = ZBGetInt32Held(args, 1);
    const int64_t textureArg = TextureHandle_Argument(args, 2);
    Buffer_Vertex* b = VertexBuffer_Get(handle);
    GRTexture* texture = nullptr;
    if (!b) return;
    if (!VertexTexture(textureArg, &texture)) return Error_Report("Illegal texture supplied.");
    VertexBuffer_Submit(b, kind, texture);
}

VBFN(F_VertexFreeze)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("vertex_freeze: Illegal argument count");
    Buffer_Vertex* b = VertexBuffer_Get(ZBGetInt32Held(args, 0));
    if (!b || b->frozen) return Error_Report("vertex_freeze: Illegal vertex buffer specified.");
    if (b->buildingFormatId != -1) return Error_Report("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(b);
    RValue_SetReal(&result, 0);
}

VBFN(F_VertexFreezeFast)
{
    // The handle is still checked: a second freeze would free the block twice.
    Buffer_Vertex* b = VertexBuffer_Get(ZBGetInt32Held(args, 0));
    if (b && !b->frozen) VertexBuffer_Freeze(b);
}

// ---- creation, deletion, queries -------------------------------------------------------------

VBFN(F_VertexCreateBuffer)
{
    RValue_SetReal(&result, -1);
    if (argc != 0) return Error_Report("vertex_create_buffer: Illegal argument count");
    RValue_SetReal(&result, VertexBuffer_Create(kDefaultBufferBytes));
}

VBFN(F_VertexCreateBufferExt)
{
    RValue_SetReal(&result, -1);
    // Read whole: a negative size would otherwise be taken unsigned as about 4 GB.
    const int64_t size = ZBGetInt64(args, 0);
    if (size < 0 || uint64_t(size) > kMaxVertexBlockBytes)
        return Error_Report("vertex_create_buffer_ext: %lld is not a buffer size (0 to %llu bytes)",
                            static_cast<long long>(size), static_cast<unsigned long long>(kMaxVertexBlockBytes));
    const int32_t handle = VertexBuffer_Create(std::max(uint32_t(size), kMinBufferBytes));
    if (handle < 0) return Error_Report("vertex_create_buffer_ext: could not allocate %lld bytes", static_cast<long long>(size));
    RValue_SetReal(&result, handle);
}

// A new buffer holding count vertices copied from bytes; closed, in the format.
int32_t VertexBuffer_FromBytes(const uint8_t* bytes, uint32_t byteCount, uint32_t capacity, const VertexFormat* f,
                               int32_t count)
{
    const int32_t handle = VertexBuffer_Create(capacity);
    Buffer_Vertex* b = VertexBuffer_Get(handle);
    if (!b) return -1;
    if (byteCount) memcpy(b->data, bytes, byteCount);
    b->writeOffset = byteCount;
    b->vertexCount = count;
    b->formatId = f->id;
    b->elementsPerVertex = uint32_t(f->elementCount);
    return handle;
}

VBFN(F_VertexCreateBufferFromBuffer)
{
    RValue_SetReal(&result, -1);
    if (argc != 2) return Error_Report("vertex_create_buffer_from_buffer: Illegal argument count");
    const auto a = ZBGetInt32sHeld<2>(args, 0);  // buffer, format: read before either is looked up
    IBuffer* source = Buffer_Get(a[0]);
    if (!source) return Error_Report("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    const VertexFormat* f = VertexFormat_Find(a[1]);
    if (!f) return Error_Report("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    if (f->stride == 0) return Error_Report("vertex_create_buffer_from_buffer: vertex format has no elements");
    const uint32_t used = uint32_t(std::max(source->UsedSize(), 0));
    const int32_t handle = VertexBuffer_FromBytes(source->Data(), used, std::max(used, kMinBufferBytes), f,
                                                  int32_t(used / f->stride));
    if (handle < 0) return Error_Report("vertex_create_buffer_from_buffer: could not create vertex buffer");
    RValue_SetReal(&result, handle);
}

VBFN(F_VertexCreateBufferFromBufferExt)
{
    RValue_SetReal(&result, -1);
    if (argc != 4) return Error_Report("vertex_create_buffer_from_buffer_ext: Illegal argument count");
    // buffer, format, offset, count: all read before anything is looked up.
    const auto a = ZBGetInt32sHeld<4>(args, 0);
    IBuffer* source = Buffer_Get(a[0]);
    if (!source) return Error_Report("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
    const VertexFormat* f = VertexFormat_Find(a[1]);
    if (!f) return Error_Report("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    if (f->stride == 0) return Error_Report("vertex_create_buffer_from_buffer_ext: vertex format has no elements");
    const int64_t offset = a[2], count = a[3];
    const int64_t bytes = count * int64_t(f->stride);
    if (offset < 0 || count < 0 || bytes > INT32_MAX)
        return Error_Report("vertex_create_buffer_from_buffer_ext: range outside the buffer's data");
    const int32_t handle = VertexBuffer_FromBytes(nullptr, 0, uint32_t(bytes), f, int32_t(count));
    Buffer_Vertex* b = VertexBuffer_Get(handle);
    if (!b) return Error_Report("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    // The source wraps to its start when it is a wrap buffer and is otherwise
    // cut at its end; what is not copied stays zero.
    if (bytes > 0)
        Buffer_CopyMemory(b->data, int32_t(bytes), source->Data(), source->Size(), int32_t(offset), int32_t(bytes), 0,
                          false, source->m_type == buffer_wrap);
    b->writeOffset = uint32_t(bytes);
    RValue_SetReal(&result, handle);
}

VBFN(F_VertexDeleteBuffer)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("vertex_delete_buffer: Illegal argument count");
    const int32_t handle = ZBGetInt32Held(args, 0);
    if (!VertexBuffer_Get(handle)) return Error_Report("vertex_delete_buffer: Invalid vertex buffer specified");
    VertexBuffer_Delete(handle);
}

VBFN(F_VertexGetNumber)
{
    RValue_SetReal(&result, 0);
    if (argc != 1) return Error_Report("vertex_get_number: Illegal argument count");
    const Buffer_Vertex* b = VertexBuffer_Get(ZBGetInt32Held(args, 0));
    if (!b) return Error_Report("vertex_get_number: specified vertex buffer doesn't exists");
    RValue_SetReal(&result, b->vertexCount);
}

VBFN(F_VertexGetBufferSize)
{
    const Buffer_Vertex* b = VertexBuffer_Get(ZBGetInt32Held(args, 0));
    if (!b) {
        RValue_SetReal(&result, -1);
        return Error_Report("Vertex Buffer index is out of range");
    }
    RValue_SetReal(&result, b->capacity);
}

// ---- registration ----------------------------------------------------------------------------

struct VertexSwitchRow {
    const char* name;
    TBuiltinFunction validating;
    TBuiltinFunction fast;
};

#define VERTEX_SWITCH(name, W) {name, F_VertexWrite<W>, F_VertexWriteFast<W>}
const VertexSwitchRow kVertexSwitchRows[] = {
    VERTEX_SWITCH("vertex_position", VW_POSITION),
    VERTEX_SWITCH("vertex_position_3d", VW_POSITION_3D),
    VERTEX_SWITCH("vertex_colour", VW_COLOUR),
    VERTEX_SWITCH("vertex_color", VW_COLOUR),
    VERTEX_SWITCH("vertex_argb", VW_ARGB),
    VERTEX_SWITCH("vertex_texcoord", VW_TEXCOORD),
    VERTEX_SWITCH("vertex_normal", VW_NORMAL),
    VERTEX_SWITCH("vertex_float1", VW_FLOAT1),
    VERTEX_SWITCH("vertex_float2", VW_FLOAT2),
    VERTEX_SWITCH("vertex_float3", VW_FLOAT3),
    VERTEX_SWITCH("vertex_float4", VW_FLOAT4),
    VERTEX_SWITCH("vertex_ubyte4", VW_UBYTE4),
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
};
#undef VERTEX_SWITCH

// The writers refuse a wrong count themselves, with their own message.
constexpr bool VERTEX_OWN_COUNT = true;

const BuiltinFunctionRow kVertexRows[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, -1},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, VERTEX_OWN_COUNT},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, VERTEX_OWN_COUNT},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1, VERTEX_OWN_COUNT},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexWrite<VW_POSITION>, 3, VERTEX_OWN_COUNT},
    {"vertex_position_3d", F_VertexWrite<VW_POSITION_3D>, 4, VERTEX_OWN_COUNT},
    {"vertex_colour", F_VertexWrite<VW_COLOUR>, 3, VERTEX_OWN_COUNT},
    {"vertex_color", F_VertexWrite<VW_COLOUR>, 3, VERTEX_OWN_COUNT},
    {"vertex_argb", F_VertexWrite<VW_ARGB>, 2, VERTEX_OWN_COUNT},
    {"vertex_texcoord", F_VertexWrite<VW_TEXCOORD>, 3, VERTEX_OWN_COUNT},
    {"vertex_normal", F_VertexWrite<VW_NORMAL>, 4, VERTEX_OWN_COUNT},
    {"vertex_float1", F_VertexWrite<VW_FLOAT1>, 2, VERTEX_OWN_COUNT},
    {"vertex_float2", F_VertexWrite<VW_FLOAT2>, 3, VERTEX_OWN_COUNT},
    {"vertex_float3", F_VertexWrite<VW_FLOAT3>, 4, VERTEX_OWN_COUNT},
    {"vertex_float4", F_VertexWrite<VW_FLOAT4>, 5, VERTEX_OWN_COUNT},
    {"vertex_ubyte4", F_VertexWrite<VW_UBYTE4>, 5, VERTEX_OWN_COUNT},
    {"vertex_submit", F_VertexSubmit, 3, VERTEX_OWN_COUNT},
    {"vertex_freeze", F_VertexFreeze, 1, VERTEX_OWN_COUNT},
    {"vertex_get_number", F_VertexGetNumber, 1, VERTEX_OWN_COUNT},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
};

#undef VBFN

}  // namespace

int32_t VertexBuffer_Create(uint32_t size)
{
    // The block first: when it cannot be had, nothing is made.
    auto* data = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(std::max(size, 1u)));
    if (!data) return -1;
    int32_t slot = 0;
    while (slot < g_VertexBufferCount && g_VertexBuffers[slot]) ++slot;
    if (slot == g_VertexBufferCount) {
        const int32_t grown = g_VertexBufferCount ? g_VertexBufferCount * 2 : 32;
        auto* table = static_cast<Buffer_Vertex**>(MEM_REALLOC(g_VertexBuffers, size_t(grown) * sizeof(Buffer_Vertex*)));
        if (!table) {
            MEM_FREE(data);
            return -1;
        }
        g_VertexBuffers = table;
        for (int32_t i = g_VertexBufferCount; i < grown; ++i) g_VertexBuffers[i] = nullptr;
        g_VertexBufferCount = grown;
    }
    Buffer_Vertex* b = new Buffer_Vertex{};
    b->data = data;
    b->capacity = size;
    b->buildingFormatId = -1;
    b->formatId = -1;
    g_VertexBuffers[slot] = b;
    return slot;
}

Buffer_Vertex* VertexBuffer_Get(int32_t index)
{
    if (index < 0 || index >= g_VertexBufferCount) return nullptr;
    return g_VertexBuffers[index];
}

int32_t VertexBuffer_TableSize() { return g_VertexBufferCount; }

void VertexBuffer_Delete(int32_t index)
{
    Buffer_Vertex* b = VertexBuffer_Get(index);
    if (!b) return;
    if (b->data) MEM_FREE(b->data);
    VertexBuffer_DropGPU(b);
    delete b;
    g_VertexBuffers[index] = nullptr;
}

void VertexBuffer_ReleaseAllGPU()
{
    for (int32_t i = 0; i < g_VertexBufferCount; ++i)
        if (g_VertexBuffers[i]) VertexBuffer_DropGPU(g_VertexBuffers[i]);
}

void VertexBuffer_FreeAll()
{
    for (int32_t i = 0; i < g_VertexBufferCount; ++i) VertexBuffer_Delete(i);
    if (g_VertexBuffers) MEM_FREE(g_VertexBuffers);
    g_VertexBuffers = nullptr;
    g_VertexBufferCount = 0;
}

void Vertex_SetReleaseMode(bool validating)
{
    for (const VertexSwitchRow& row : kVertexSwitchRows)
        Function_Replace(row.name, validating ? row.validating : row.fast);
}

void Vertex_RegisterBuiltins() { Function_Attach(kVertexRows); }
