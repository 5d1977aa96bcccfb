// The buffer built-ins that read script vertex buffers (the vertex bytes are
// copied as they are: stride x vertex count), and the surface pixels that
// buffer_get_surface and buffer_set_surface move. Every number argument is
// held in the int32 range (ZBGetInt32Held), as the buffer built-ins hold
// theirs: 2^32 + 1 names no buffer and counts past every end.
#include "render/Function_BufferVertex.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Graphics_VertexFormat.h"

namespace {

#define BVFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

// The checks shared by the three built-ins, in their order: a vertex buffer
// that exists, is not frozen and holds vertices in a known format. The
// reports read "<prefix>Specified vertex buffer doesn't exist." and so on.
struct VertexSource {
    const Buffer_Vertex* buffer;
    uint32_t stride;
};

bool CheckSource(int32_t index, const std::string& prefix, const char* missing, const char* frozen,
                 const char* empty, VertexSource* out)
{
    const Buffer_Vertex* b = VertexBuffer_Get(index);
    if (!b) {
        Error_Report("%s%s", prefix.c_str(), missing);
        return false;
    }
    if (b->frozen) {
        Error_Report("%s%s", prefix.c_str(), frozen);
        return false;
    }
    if (b->vertexCount <= 0 || b->formatId < 0 || !b->data) {
        Error_Report("%s%s", prefix.c_str(), empty);
        return false;
    }
    out->buffer = b;
    out->stride = 0;
    return true;
}

// first and count checked against the vertices; count cut to what is left.
bool CheckRange(const VertexSource& src, const std::string& prefix, int32_t first, int32_t* count)
{
    if (*count <= 0) {
        Error_Report("%sSpecified number of verts invalid.", prefix.c_str());
        return false;
    }
    if (first < 0 || first >= src.buffer->vertexCount) {
        Error_Report("%sSpecified start vertex out of range.", prefix.c_str());
        return false;
    }
    *count = std::min(*count, src.buffer->vertexCount - first);
    return true;
}

// Fast writers count vertices by calls: short calls count more vertices than the block holds.
void ReportShortBlock(const std::string& prefix)
{
    Error_Report("%svertex buffer holds fewer bytes than its vertices need", prefix.c_str());
}

// A new buffer holding count vertices from first on; its index or -1.
int32_t CopyToNewBuffer(const VertexSource& src, const std::string& prefix, int32_t type, int32_t alignment, int32_t first,
                        int32_t count)
{
    const int64_t bytes = int64_t(src.stride) * count;
    const int64_t from = int64_t(src.stride) * first;
    if (bytes > INT32_MAX || from + bytes > int64_t(src.buffer->capacity)) {
        ReportShortBlock(prefix);
        return -1;
    }
    const int32_t index = Buffer_Create(int32_t(bytes), type, alignment);
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    Buffer_CopyMemoryToBuffer(b, src.buffer->data + from, int32_t(bytes), 0, int32_t(bytes), 0, false, false, false);
    return index;
}

// The checks the two create built-ins share: the source (argument 0), the
// alignment (argument 2), then the type of the new buffer (argument 1), which
// must be one buffer_create takes: the buffer code knows no other. The
// arguments are all read, in order, before any check: converting one may run
// script code (a struct's valueOf) that deletes the source once it has been
// looked up.
bool CheckCreateSource(int32_t source, const std::string& prefix, VertexSource* src, int32_t type, int32_t alignment)
{
    if (!CheckSource(source, prefix, "Specified vertex buffer doesn't exist.",
                     "Can't create buffer from frozen vertex buffer.", "Can't create buffer from empty vertex buffer.",
                     src))
        return false;
    if (alignment < 1 || alignment > 1024) {
        Error_Report("%sIllegal alignment size", prefix.c_str());
        return false;
    }
    if (type < int32_t(buffer_fixed) || type > int32_t(buffer_vbuffer)) {
        Error_Report("%sUnknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                     "buffer_vbuffer",
                     prefix.c_str());
        return false;
    }
    return true;
}

BVFN(F_BufferCreateFromVertexBuffer)
{
    RValue_SetReal(&result, -1);
    const std::string prefix = "buffer_create_from_vertex_buffer: ";
    const auto a = ZBGetInt32sHeld<3>(args, 0);  // vertex buffer, type, alignment
    VertexSource src{};
    if (!CheckCreateSource(a[0], prefix, &src, a[1], a[2])) return;
    // A format deleted since the buffer was ended makes no buffer, with the line the _ext form gives.
    const VertexFormat* format = VertexFormat_Find(src.buffer->formatId);
    if (!format || format->stride == 0) {
        Error_Report("%svertex format is invalid.", prefix.c_str());
        return;
    }
    src.stride = format->stride;
    RValue_SetReal(&result, CopyToNewBuffer(src, prefix, a[1], a[2], 0, src.buffer->vertexCount));
}

BVFN(F_BufferCreateFromVertexBufferExt)
{
    RValue_SetReal(&result, -1);
    const std::string prefix = "buffer_create_from_vertex_buffer_ext: ";
    const auto a = ZBGetInt32sHeld<5>(args, 0);  // vertex buffer, type, alignment, first, count
    VertexSource src{};
    if (!CheckCreateSource(a[0], prefix, &src, a[1], a[2])) return;
    const int32_t type = a[1], alignment = a[2], first = a[3];
    int32_t count = a[4];
    if (!CheckRange(src, prefix, first, &count)) return;
    const VertexFormat* format = VertexFormat_Find(src.buffer->formatId);
    if (!format || format->stride == 0) {
        Error_Report("%svertex format is invalid.", prefix.c_str());
        return;
    }
    src.stride = format->stride;
    RValue_SetReal(&result, CopyToNewBuffer(src, prefix, type, alignment, first, count));
}

BVFN(F_BufferCopyFromVertexBuffer)
{
    (void)result;
    const std::string prefix = "buffer_copy_from_vertex_buffer: ";
    // vertex buffer, first, count, destination, offset: all read before anything is looked up.
    const auto a = ZBGetInt32sHeld<5>(args, 0);
    VertexSource src{};
    if (!CheckSource(a[0], prefix, "Illegal Vertex Buffer Index", "Can't copy from frozen vertex buffer.",
                     "Can't copy from empty vertex buffer.", &src))
        return;
    const int32_t first = a[1];
    int32_t count = a[2];
    if (!CheckRange(src, prefix, first, &count)) return;
    const VertexFormat* format = VertexFormat_Find(src.buffer->formatId);
    if (!format || format->stride == 0) {
        Error_Report("%svertex format is invalid.", prefix.c_str());
        return;
    }
    IBuffer* dest = Buffer_Get(a[3]);
    if (!dest) {
        Error_Report("%sIllegal Destination Buffer Index", prefix.c_str());
        return;
    }
    const int64_t total = int64_t(format->stride) * src.buffer->vertexCount;
    if (total > INT32_MAX || total > int64_t(src.buffer->capacity)) {
        ReportShortBlock(prefix);
        return;
    }
    // A grow buffer that a sound or a zip worker reads in place keeps its block.
    const int64_t end = std::max<int64_t>(a[4], 0) + int64_t(format->stride) * count;
    if (Buffer_GrowthRefused(dest, end, "buffer_copy_from_vertex_buffer")) return;
    Buffer_CopyMemoryToBuffer(dest, src.buffer->data, int32_t(total), int32_t(format->stride) * first,
                              int32_t(format->stride) * count, a[4], true, dest->m_type == buffer_wrap,
                              false);
}

const BuiltinFunctionRow kBufferVertexRows[] = {
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
};

// ---- surface pixels for the buffer layer --------------------------------------------------

bool SurfaceDescribe(int32_t surface, int32_t* width, int32_t* height, int32_t* bytesPerPixel)
{
    if (!Surface_Exists(surface)) return false;
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(surface));
    *bytesPerPixel = t ? int32_t(GR_Texture_BytesPerPixel(t->format)) : 4;
    return *width > 0 && *height > 0;
}

uint8_t* SurfaceRead(int32_t surface)
{
    return Surface_ReadPixels(surface, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

void SurfaceWrite(int32_t surface, const uint8_t* pixels)
{
    GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(surface));
    if (t) GR_Texture_WritePixels(pixels, t, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

}  // namespace

void BufferVertex_RegisterBuiltins()
{
    Function_Attach(kBufferVertexRows);
    g_BufferSurfaceHooks = {SurfaceDescribe, SurfaceRead, SurfaceWrite};
}
