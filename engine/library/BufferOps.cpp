// The buffer operations beyond typed write/read/seek/resize: raw transfers,
// peek and poke, fill, copies, files, base64, digests and zlib.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/IBuffer.h"
#include "library/BufferBase64.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Md5.h"
#include "platform/MemoryManager.h"
#include "platform/Sha1.h"

namespace {

int32_t FoldInto(int64_t offset, int32_t size)
{
    if (size <= 0) return 0;
    int64_t r = offset % size;
    if (r < 0) r += size;
    return static_cast<int32_t>(r);
}

// The shared copy: dest is a raw block of destLength bytes; owner (optional)
// has its used size raised as pieces land.
int32_t CopyCore(IBuffer* owner, uint8_t* dest, int32_t destLength, const uint8_t* source, int32_t sourceLength,
                 int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWrap, bool sourceWrap)
{
    if (destLength < 1 || dest == nullptr) return -1;
    if (destWrap) {
        destOffset = FoldInto(destOffset, destLength);
    } else {
        if (destOffset >= destLength) return -1;
        size = std::min<int64_t>(size, static_cast<int64_t>(destLength) - destOffset);
    }
    int32_t remaining = size;
    int32_t src = sourceOffset;
    int32_t dst = destOffset;
    while (remaining > 0) {
        int32_t piece = std::min({remaining, sourceLength - src, destLength - dst});
        if (piece <= 0) break;
        memcpy(dest + dst, source + src, static_cast<size_t>(piece));
        remaining -= piece;
        src += piece;
        dst += piece;
        if (owner) {
            if (dst > owner->m_usedSize) owner->m_usedSize = std::min(dst, owner->m_size);
        }
        if (src >= sourceLength) {
            if (!sourceWrap) break;
            src = 0;
        }
        if (dst >= destLength) {
            if (!destWrap) break;
            dst = 0;
        }
    }
    return dst;
}

// Source span rules shared by both copies; false when there is nothing to copy.
bool SourceSpan(int32_t sourceLength, int32_t* sourceOffset, int32_t* size, bool sourceWrap)
{
    if (*size < 0) *size = sourceLength;
    if (sourceWrap) {
        *sourceOffset = FoldInto(*sourceOffset, sourceLength);
        *size = std::min(*size, sourceLength);
    } else {
        *sourceOffset = std::clamp(*sourceOffset, 0, sourceLength - 1);
        *size = std::min(*size, sourceLength - *sourceOffset);
    }
    return *size > 0;
}

// Feeds a digest span to add(bytes, count): one piece, or two when a wrap
// buffer's span runs past the end and continues at 0.
template <typename Add>
void AddSpan(const uint8_t* data, int32_t bufferSize, int32_t offset, int32_t size, Add add)
{
    const int32_t first = std::min(size, bufferSize - offset);
    add(data + offset, static_cast<size_t>(first));
    if (size > first) add(data, static_cast<size_t>(size - first));
}

// Whether [p, p + n) meets the buffer's bytes: a native extension may pass
// back an address that buffer_get_address gave it.
bool MeetsData(const IBuffer* buffer, const uint8_t* p, int32_t n)
{
    if (buffer->m_data == nullptr || buffer->m_size <= 0) return false;
    const auto at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(buffer->m_data);
    return at < start + static_cast<uintptr_t>(buffer->m_size) && start < at + static_cast<uintptr_t>(n);
}

}  // namespace

int32_t Buffer_CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                                  int32_t size, int32_t destOffset, bool grow, bool destWrap, bool sourceWrap)
{
    if (buffer == nullptr || source == nullptr || sourceLength < 1) return -1;
    if (!SourceSpan(sourceLength, &sourceOffset, &size, sourceWrap)) return -1;
    // Bytes of the buffer itself are set aside first: the pieces may overlap
    // or overwrite what a later piece reads, and growing frees the block.
    std::vector<uint8_t> aside;
    if (MeetsData(buffer, source, sourceLength)) {
        aside.assign(source, source + sourceLength);
        source = aside.data();
    }
    if (destOffset < 0) destOffset = 0;
    if (grow && buffer->m_type == buffer_grow) {
        int64_t need = static_cast<int64_t>(destOffset) + size;
        if (need > INT32_MAX) return -1;
        if (need > buffer->m_size && buffer->Resize(static_cast<int32_t>(need)) < 0) return -1;
        destWrap = false;
    }
    return CopyCore(buffer, buffer->m_data, buffer->m_size, source, sourceLength, sourceOffset, size, destOffset,
                    destWrap, sourceWrap);
}

int32_t Buffer_CopyMemory(uint8_t* dest, int32_t destLength, const uint8_t* source, int32_t sourceLength,
                          int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWrap, bool sourceWrap)
{
    if (dest == nullptr || source == nullptr || sourceLength < 1) return -1;
    if (!SourceSpan(sourceLength, &sourceOffset, &size, sourceWrap)) return -1;
    if (destOffset < 0) destOffset = 0;
    return CopyCore(nullptr, dest, destLength, source, sourceLength, sourceOffset, size, destOffset, destWrap,
                    sourceWrap);
}

int32_t IBuffer::WriteArray(int32_t type, const uint8_t* bytes, int32_t count)
{
    if (type != buffer_u8) return -4;
    if (count <= 0) return 0;
    int64_t end = static_cast<int64_t>(m_position) + count;
    if (end > m_size) {
        if (m_type != buffer_grow || end > INT32_MAX) return -2;
        // Doubling stops at the largest size rather than wrapping past it.
        const int64_t grown = std::min<int64_t>(INT32_MAX, std::max<int64_t>(static_cast<int64_t>(m_size) * 2, end));
        if (Resize(static_cast<int32_t>(grown)) < 0) return -2;
    }
    memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
    RaiseUsed(m_position);
    return 0;
}

int32_t IBuffer::ReadData(void* dest, int32_t count, int32_t elementSize)
{
    int64_t n64 = static_cast<int64_t>(count) * elementSize;
    if (n64 <= 0 || m_size <= 0 || n64 > INT32_MAX) return 0;
    int32_t n = static_cast<int32_t>(n64);
    uint8_t* out = static_cast<uint8_t*>(dest);
    if (m_type == buffer_wrap) {
        m_position = FoldInto(m_position, m_size);
        for (int32_t done = 0; done < n;) {
            int32_t piece = std::min(n - done, m_size - m_position);
            memcpy(out + done, m_data + m_position, static_cast<size_t>(piece));
            done += piece;
            m_position += piece;
            if (m_position >= m_size) m_position = 0;
        }
        return n;
    }
    if (m_position < 0) m_position = 0;
    if (m_position >= m_size) return 0;
    int32_t piece = std::min(n, m_size - m_position);
    memcpy(out, m_data + m_position, static_cast<size_t>(piece));
    m_position += piece;
    return piece;
}

int32_t IBuffer::WriteData(const void* src, int32_t count, int32_t elementSize)
{
    int64_t n64 = static_cast<int64_t>(count) * elementSize;
    if (m_position < 0) m_position = 0;
    if (n64 <= 0) {
        RaiseUsed(m_position);
        return 0;
    }
    if (n64 > INT32_MAX) return 0;
    int32_t n = static_cast<int32_t>(n64);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    int64_t end = static_cast<int64_t>(m_position) + n;
    if (m_type == buffer_grow && end > m_size) {
        if (end > INT32_MAX || Resize(static_cast<int32_t>(end)) < 0) return 0;
    }
    if (m_size <= 0) return 0;
    if (m_type == buffer_wrap) {
        m_position = FoldInto(m_position, m_size);
        for (int32_t done = 0; done < n;) {
            int32_t piece = std::min(n - done, m_size - m_position);
            memcpy(m_data + m_position, in + done, static_cast<size_t>(piece));
            done += piece;
            m_position += piece;
            RaiseUsed(m_position);
            if (m_position >= m_size) m_position = 0;
        }
        return n;
    }
    if (m_position >= m_size) return 0;
    int32_t piece = std::min(n, m_size - m_position);
    memcpy(m_data + m_position, in, static_cast<size_t>(piece));
    m_position += piece;
    RaiseUsed(m_position);
    return piece;
}

int32_t IBuffer::WriteString(const char* text)
{
    RValue_Release(&m_scratch);
    RValue_InitString(&m_scratch, text ? text : "");
    int32_t r = Write(buffer_string, &m_scratch);
    RValue_Release(&m_scratch);
    RValue_InitReal(&m_scratch, 0.0);
    return r;
}

char* IBuffer::ReadString()
{
    RValue_Release(&m_scratch);
    RValue_InitReal(&m_scratch, 0.0);
    char* copy = nullptr;
    if (Read(buffer_string, &m_scratch) == 0 && (m_scratch.kind & KIND_MASK) == VALUE_STRING) {
        const char* t = RValue_GetText(&m_scratch);
        size_t n = t ? strlen(t) : 0;
        copy = static_cast<char*>(MEM_ALLOC(n + 1));
        if (n) memcpy(copy, t, n);
        copy[n] = 0;
    }
    RValue_Release(&m_scratch);
    RValue_InitReal(&m_scratch, 0.0);
    return copy;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* out)
{
    if (offset < 0 || m_size <= 0) return;
    if (type == buffer_string || type == buffer_text) {
        if (m_type == buffer_wrap) offset = FoldInto(offset, m_size);
        if (offset >= m_size) return;
        RValue text;
        if (!Buffer_TextAt(m_data, m_size, offset, &text, nullptr)) return;
        RValue_Release(out);
        *out = text;
        return;
    }
    int32_t length = Buffer_SizeOfType(type);
    if (length == 0) return;
    uint8_t bytes[8];
    if (m_type == buffer_wrap) {
        int32_t p = FoldInto(offset, m_size);
        for (int32_t i = 0; i < length; ++i) {
            bytes[i] = m_data[p++];
            if (p >= m_size) p = 0;
        }
    } else {
        if (offset > m_size - length) return;
        memcpy(bytes, m_data + offset, static_cast<size_t>(length));
    }
    RValue_Release(out);
    Buffer_DecodeValue(type, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (offset < 0 || m_size <= 0) return;
    uint8_t small[8];
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    std::string text;
    if (!Encode(type, value, type == buffer_string, small, &bytes, &length, &text)) return;
    if (m_type == buffer_wrap) {
        int32_t p = FoldInto(offset, m_size);
        for (int32_t i = 0; i < length; ++i) {
            m_data[p++] = bytes[i];
            RaiseUsed(p);
            if (p >= m_size) p = 0;
        }
        return;
    }
    if (offset > m_size - length) return;
    memcpy(m_data + offset, bytes, static_cast<size_t>(length));
    RaiseUsed(offset + length);
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps)
{
    uint8_t small[8];
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    std::string text;
    if (!Encode(type, value, type == buffer_string, small, &bytes, &length, &text) || m_size <= 0) return;
    if (size < 0) size = m_size;
    if (m_type == buffer_wrap) {
        offset = FoldInto(offset, m_size);
    } else if (offset < 0 || offset >= m_size) {
        return;
    }
    // The range as a count of bytes from offset; wrap buffers index modulo the size.
    int64_t range = std::min<int64_t>(size, m_type == buffer_wrap ? m_size : static_cast<int64_t>(m_size) - offset);
    auto put = [&](int64_t at, uint8_t b) {
        int32_t p = static_cast<int32_t>((offset + at) % m_size);
        m_data[p] = b;
        RaiseUsed(p + 1);
    };
    int64_t written = 0;  // bytes of the range handled so far
    auto zeroTo = [&](int64_t to) {
        if (zeroGaps)
            for (int64_t i = written; i < to; ++i) put(i, 0);
    };
    if (stride <= 0) {
        int64_t a = m_alignment;
        int64_t at = ((offset + a - 1) / a) * a - offset;
        while (length > 0 && at + length <= range) {
            zeroTo(at);
            for (int32_t i = 0; i < length; ++i) put(at + i, bytes[i]);
            written = at + length;
            at = ((offset + written + a - 1) / a) * a - offset;
        }
    } else {
        int32_t piece = std::min(length, stride);
        for (int64_t at = 0; piece > 0 && at + piece <= range; at += stride) {
            zeroTo(at);
            for (int32_t i = 0; i < piece; ++i) put(at + i, bytes[i]);
            written = at + piece;
        }
    }
    zeroTo(range);
}

void IBuffer::CopyTo(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset)
{
    if (dest == nullptr || offset >= m_usedSize || size == 0) return;
    Buffer_CopyMemoryToBuffer(dest, m_data, m_size, offset, size, destOffset, dest->m_type == buffer_grow,
                              dest->m_type == buffer_wrap, m_type == buffer_wrap);
}

bool IBuffer::UsedSpan(int32_t* offset, int32_t* size) const
{
    if (m_usedSize <= 0 || m_data == nullptr) return false;
    *offset = std::clamp(*offset, 0, m_usedSize - 1);
    if (*size < 0 || *size > m_usedSize - *offset) *size = m_usedSize - *offset;
    return *size > 0;
}

bool IBuffer::DigestSpan(int32_t* offset, int32_t* size) const
{
    if (m_size <= 0 || m_data == nullptr) return false;
    if (*size < 0) *size = m_size;
    if (m_type == buffer_wrap) {
        *offset = FoldInto(*offset, m_size);
        *size = std::min(*size, m_size);
    } else {
        *offset = std::clamp(*offset, 0, m_size - 1);
        *size = std::min(*size, m_size - *offset);
    }
    // A span of no bytes still has a digest (that of no bytes).
    return true;
}

static void SetString(RValue* out, const std::string& text)
{
    RValue_Release(out);
    RValue_InitString(out, text.c_str());
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t size)
{
    if (!DigestSpan(&offset, &size)) return;
    MD5Context context;
    MD5_Begin(&context);
    AddSpan(m_data, m_size, offset, size, [&](const uint8_t* p, size_t n) { MD5_Add(&context, p, n); });
    MD5_Finish(&context);
    SetString(out, MD5_HexOf(context));
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t size)
{
    if (!DigestSpan(&offset, &size)) return;
    SHA1Context context;
    SHA1_Begin(&context);
    AddSpan(m_data, m_size, offset, size, [&](const uint8_t* p, size_t n) { SHA1_Add(&context, p, n); });
    if (!SHA1_Finish(&context)) return;
    SetString(out, SHA1_HexOf(context));
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t size)
{
    if (!DigestSpan(&offset, &size)) return;
    // Over the bytes in place, with no copy to run out of memory for. A span
    // that continues at the start is taken on in zlib's form of the same
    // checksum, which differs from Crc32_Compute only in its final inversion.
    const int32_t first = std::min(size, m_size - offset);
    uint32_t crc = Crc32_Compute(m_data + offset, first);
    if (size > first) crc = ~static_cast<uint32_t>(crc32(~crc, m_data, static_cast<uInt>(size - first)));
    RValue_Release(out);
    RValue_InitReal(out, static_cast<double>(crc));
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size)
{
    if (!UsedSpan(&offset, &size)) {
        SetString(out, "");
        return;
    }
    // The text goes into the result as made; when there is no memory for it
    // (the manager reports that) the result is the empty text.
    const int64_t room = (static_cast<int64_t>(size) + 2) / 3 * 4 + 1;
    char* text = room <= INT32_MAX ? static_cast<char*>(MEM_ALLOC(static_cast<uint64_t>(room))) : nullptr;
    if (text == nullptr) {
        SetString(out, "");
        return;
    }
    Base64_EncodeBytes(m_data + offset, size, text, static_cast<int32_t>(room));
    RValue_Release(out);
    RValue_InitStringOwned(out, text);
}

bool IBuffer::Base64Decode(const char* text, int32_t offset, int32_t size)
{
    const int32_t n = Base64_DecodedLength(text);
    if (n <= 0) return false;
    // Cleared: n comes from the text's end, and decoding stops earlier at a
    // character outside the alphabet.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<uint64_t>(n)));
    if (block == nullptr) return false;  // no memory for the bytes (the manager reports it): none decoded
    Base64_DecodeBytes(text, n, block, false);
    const int32_t end = Buffer_CopyMemoryToBuffer(this, block, static_cast<int32_t>(n), 0, size, offset, true,
                                                  m_type == buffer_wrap, false);
    MEM_FREE(block);
    // A grow buffer that could not grow to hold the bytes took none of them.
    return end >= 0 || m_type != buffer_grow;
}

bool IBuffer::Save(const char* file, int32_t offset, int32_t size)
{
    if (file == nullptr) return false;
    // All or nothing: a write that fails part-way (a full disk) leaves the
    // file that was there as it was.
    if (!UsedSpan(&offset, &size)) return LoadSave_WriteFileAtomic(file, "", 0);
    // Written from the bytes themselves: nothing runs meanwhile that could
    // change them, and a copy of a large buffer may find no memory.
    return LoadSave_WriteFileAtomic(file, m_data + offset, size);
}

int32_t IBuffer::Load(const char* file, int32_t fileOffset, int32_t size, int32_t bufferOffset)
{
    if (file == nullptr || strncmp(file, "http://", 7) == 0 || strncmp(file, "https://", 8) == 0) return 0;
    int32_t length = 0;
    uint8_t* data = LoadSave_SaveFileExists(file) ? LoadSave_ReadSaveFile(file, &length) : nullptr;
    if (data == nullptr) data = LoadSave_ReadBundleFile(file, &length);
    if (data == nullptr) return 0;
    if (length > 0) {
        if (size < 0) size = length;
        fileOffset = std::clamp(fileOffset, 0, length - 1);
        size = std::min(size, length - fileOffset);
        if (bufferOffset < 0) bufferOffset = 0;
        bool wrap = m_type == buffer_wrap;
        const bool grow = m_type == buffer_grow;
        if (size > 0 && (m_size > 0 || grow) &&
            Buffer_CopyMemoryToBuffer(this, data, length, fileOffset, size, bufferOffset, true, wrap, wrap) < 0 &&
            grow) {
            // A grow buffer that could not grow to hold the span (no memory) took none of it: not loaded.
            MEM_FREE(data);
            return 0;
        }
    }
    MEM_FREE(data);
    return 1;
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t size, int32_t* outLength)
{
    *outLength = 0;
    if (!UsedSpan(&offset, &size)) return nullptr;
    uLongf room = std::max<uLong>(static_cast<uLong>(size) + size / 100 + 12, compressBound(static_cast<uLong>(size)));
    uint8_t* work = static_cast<uint8_t*>(MEM_ALLOC(room));
    if (work == nullptr) return nullptr;
    if (compress(work, &room, m_data + offset, static_cast<uLong>(size)) != Z_OK) {
        MEM_FREE(work);
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(room));
    if (block == nullptr) {
        MEM_FREE(work);
        return nullptr;
    }
    memcpy(block, work, room);
    MEM_FREE(work);
    *outLength = static_cast<int32_t>(room);
    return block;
}

namespace {

// Inflates the stream at in into out, or with out null into a scratch window
// only to count the bytes; output past limit bytes ends it with Z_MEM_ERROR.
// Returns zlib's result (Z_STREAM_END for a whole stream, its length in
// *total); failures are logged.
int InflateInto(const uint8_t* in, int32_t inLength, uint8_t* out, int64_t limit, int64_t* total)
{
    *total = 0;
    z_stream zs{};
    int err = inflateInit(&zs);
    if (err != Z_OK) {
        ErrorConsole_Output("inflateInit failed with error:%d\n", err);
        return err;
    }
    static constexpr uInt kWindow = 1u << 16;
    uint8_t window[kWindow];
    zs.next_in = const_cast<uint8_t*>(in);
    zs.avail_in = static_cast<uInt>(inLength);
    int64_t done = 0;
    bool tooLarge = false;
    for (;;) {
        if (out == nullptr) {
            zs.next_out = window;
            zs.avail_out = kWindow;
        } else {
            zs.next_out = out + done;
            zs.avail_out = static_cast<uInt>(std::min<int64_t>(limit - done, kWindow));
        }
        const uInt room = zs.avail_out;
        err = inflate(&zs, Z_NO_FLUSH);
        done += room - zs.avail_out;
        if (err == Z_STREAM_END) break;
        if (done > limit || (room == 0 && err == Z_BUF_ERROR)) {
            tooLarge = true;
            break;
        }
        if (err != Z_OK) break;
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            err = Z_BUF_ERROR;  // the input ended before the stream did
            break;
        }
    }
    if (done > limit) tooLarge = true;
    if (tooLarge) {
        err = Z_MEM_ERROR;
        ErrorConsole_Output("inflate failed with error:%d inflated size past %lld bytes\n", err,
                            static_cast<long long>(limit));
    } else if (err != Z_STREAM_END) {
        ErrorConsole_Output("inflate failed with error:%d %s\n", err, zs.msg ? zs.msg : "");
    }
    *total = done;
    inflateEnd(&zs);
    return err;
}

}  // namespace

// The stream is inflated twice: once into a window to learn its length (a
// stream that inflates past the largest buffer is refused before any of it is
// kept), then into a block of exactly that length.
uint8_t* IBuffer::Decompress(int32_t* outLength)
{
    *outLength = 0;
    if (m_data == nullptr || m_usedSize <= 0) return nullptr;
    int64_t length = 0;
    if (InflateInto(m_data, m_usedSize, nullptr, INT32_MAX, &length) != Z_STREAM_END) return nullptr;
    // At least one byte: a stream of no bytes still gives a block.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(std::max<int64_t>(length, 1))));
    if (block == nullptr) {
        ErrorConsole_Output("inflate failed with error:%d %s\n", Z_MEM_ERROR, "");
        return nullptr;
    }
    if (InflateInto(m_data, m_usedSize, block, length, &length) != Z_STREAM_END) {
        MEM_FREE(block);
        return nullptr;
    }
    *outLength = static_cast<int32_t>(length);
    return block;
}

BufferSurfaceHooks g_BufferSurfaceHooks{};

// Rows are packed (width x bytes per pixel each) from the position on; a grow
// buffer grows, others stop at their end.
void IBuffer::GetSurface(int32_t surface)
{
    int32_t w = 0, h = 0, bpp = 0;
    const BufferSurfaceHooks& hooks = g_BufferSurfaceHooks;
    if (!hooks.describe || !hooks.read || !hooks.describe(surface, &w, &h, &bpp)) return;
    uint8_t* pixels = hooks.read(surface);
    if (!pixels) return;
    const int32_t row = w * bpp;
    for (int32_t y = 0; y < h; ++y)
        if (WriteArray(buffer_u8, pixels + static_cast<size_t>(y) * static_cast<size_t>(row), row) != 0) break;
    MEM_FREE(pixels);
}

// Uploads only when the buffer holds every pixel from the offset on.
void IBuffer::SetSurface(int32_t surface, int32_t offset)
{
    int32_t w = 0, h = 0, bpp = 0;
    const BufferSurfaceHooks& hooks = g_BufferSurfaceHooks;
    if (!hooks.describe || !hooks.write || !hooks.describe(surface, &w, &h, &bpp)) return;
    const int64_t need = static_cast<int64_t>(w) * h * bpp;
    if (offset < 0 || static_cast<int64_t>(m_size) < offset + need) return;
    hooks.write(surface, m_data + offset);
}

// Through the standard encoding: a number past the int32 range keeps its low
// bits instead of becoming the int32 bottom (a zero byte).
uint8_t Buffer_Fast::ByteOf(const RValue* value)
{
    uint8_t small[8] = {};
    const uint8_t* bytes = small;
    int32_t length = 0;
    std::string text;
    Encode(buffer_u8, value, false, small, &bytes, &length, &text);
    return bytes[0];
}

int32_t Buffer_Fast::Write(int32_t type, const RValue* value)
{
    if (type != buffer_u8) return -4;
    if (m_position < 0 || m_position >= m_size) return -2;
    m_data[m_position] = ByteOf(value);
    RaiseUsed(m_position + 1);
    ++m_position;
    return 0;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* out)
{
    RValue_Release(out);
    if (type != buffer_u8) {
        RValue_InitReal(out, 0.0);
        return -4;
    }
    if (m_position < 0 || m_position >= m_size) {
        RValue_InitReal(out, 0.0);
        return -2;
    }
    RValue_InitReal(out, m_data[m_position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out)
{
    RValue_Release(out);
    bool inside = type == buffer_u8 && offset >= 0 && offset < m_size;
    RValue_InitReal(out, inside ? m_data[offset] : 0.0);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (type != buffer_u8 || offset < 0 || offset >= m_size) return;
    m_data[offset] = ByteOf(value);
    RaiseUsed(offset + 1);
}
