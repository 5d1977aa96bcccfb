#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "platform/Console.h"
#include "platform/MemoryManager.h"

CStream::CStream(int32_t capacity)
{
    if (capacity > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<uint64_t>(capacity)));
        m_size = m_data ? capacity : 0;
    }
}

CStream::CStream(void* bytes, int64_t size, bool external)
    : m_external(external), m_size(bytes ? size : 0), m_data(static_cast<uint8_t*>(bytes))
{
}

CStream::~CStream() { Free(); }

void CStream::Free()
{
    if (!m_external && m_data) MEM_FREE(m_data);
    if (!m_external) {
        m_data = nullptr;
        m_size = 0;
    }
}

// Makes room for needed bytes at the position: the size becomes
// max(2 * size, position + needed) and the new bytes are zero. A failed
// growth (or a stream over someone else's bytes) keeps the stream as it was.
bool CStream::Grow(int64_t needed)
{
    if (m_position < 0) return false;
    if (m_size - m_position >= needed) return true;
    if (m_external) return false;
    int64_t newSize = std::max<int64_t>(2 * m_size, m_position + needed);
    uint8_t* data = static_cast<uint8_t*>(MEM_REALLOC(m_data, static_cast<uint64_t>(newSize)));
    if (!data) return false;
    memset(data + m_size, 0, static_cast<size_t>(newSize - m_size));
    m_data = data;
    m_size = newSize;
    return true;
}

int32_t CStream::Write(const void* bytes, int32_t count)
{
    if (count <= 0 || !bytes) return 0;
    if (!Grow(count)) return 0;
    memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
    return count;
}

bool CStream::WriteFixed(const void* bytes, int n)
{
    if (!Grow(n)) return false;
    memcpy(m_data + m_position, bytes, static_cast<size_t>(n));
    m_position += n;
    return true;
}

// Values are stored little-endian, which is also this machine's order.
void CStream::WriteInteger(int32_t value) { WriteFixed(&value, 4); }
void CStream::WriteInt64(int64_t value) { WriteFixed(&value, 8); }
void CStream::WriteReal(double value) { WriteFixed(&value, 8); }

void CStream::WriteString(const char* text)
{
    uint32_t n = text ? static_cast<uint32_t>(strlen(text)) : 0;
    if (!WriteFixed(&n, 4)) return;
    if (n > 0) Write(text, static_cast<int32_t>(n));
}

int32_t CStream::Read(void* destination, int32_t count)
{
    if (!destination || m_position < 0) return 0;
    int64_t n = std::min<int64_t>(count, m_size - m_position);
    if (n <= 0) return 0;
    memcpy(destination, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<int32_t>(n);
}

// At or past the end: nothing is read and the position stays. A value cut
// by the end reads as 0 and the position moves to the end.
bool CStream::ReadFixed(void* out, int n)
{
    memset(out, 0, static_cast<size_t>(n));
    if (m_position < 0 || m_position >= m_size) return false;
    if (m_size - m_position < n) {
        m_position = m_size;
        return false;
    }
    memcpy(out, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return true;
}

int32_t CStream::ReadInteger()
{
    int32_t v;
    ReadFixed(&v, 4);
    return v;
}

int64_t CStream::ReadInt64()
{
    int64_t v;
    ReadFixed(&v, 8);
    return v;
}

double CStream::ReadReal()
{
    double v;
    ReadFixed(&v, 8);
    return v;
}

char* CStream::ReadString()
{
    uint32_t length;
    if (!ReadFixed(&length, 4) || length == 0) return nullptr;
    // The length word is not trusted beyond the bytes that are there.
    int64_t copy = std::min<int64_t>(length, m_size - m_position);
    char* text = static_cast<char*>(MEM_ALLOC_CLEAR(static_cast<uint64_t>(copy) + 1));
    if (!text) return nullptr;
    if (copy > 0) memcpy(text, m_data + m_position, static_cast<size_t>(copy));
    m_position += copy;
    return text;
}

void CStream::Trim()
{
    if (m_external || m_position < 0 || m_position >= m_size) return;
    // The block keeps its bytes past the new end; a later growth clears them.
    m_size = m_position;
}

int64_t CStream::Seek(int32_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return m_position;
}

char* CStream::ToHexString()
{
    int64_t n = std::min(m_position, m_size);
    if (n <= 0) return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(MEM_ALLOC(static_cast<uint64_t>(2 * n + 1)));
    if (!text) return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = digits[m_data[i] >> 4];
        text[2 * i + 1] = digits[m_data[i] & 15];
    }
    text[2 * n] = '\0';
    return text;
}

static int StreamHexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void CStream::FromHexString(const char* text)
{
    if (!text || !*text) return;
    int64_t pairs = 0;
    while (text[2 * pairs] && StreamHexDigit(text[2 * pairs]) >= 0 && StreamHexDigit(text[2 * pairs + 1]) >= 0) ++pairs;

    if (m_external) {
        // Never resize someone else's bytes: take a block of our own.
        m_data = nullptr;
        m_size = 0;
        m_external = false;
    }
    if (pairs == 0) {
        Free();
        m_position = 0;
        return;
    }
    uint8_t* data = static_cast<uint8_t*>(MEM_REALLOC(m_data, static_cast<uint64_t>(pairs)));
    if (!data) {
        ErrorConsole_Output("CStream::FromHexString: out of memory for %lld bytes\n", static_cast<long long>(pairs));
        return;
    }
    m_data = data;
    m_size = pairs;
    m_position = 0;
    for (int64_t i = 0; i < pairs; ++i)
        m_data[i] = static_cast<uint8_t>(StreamHexDigit(text[2 * i]) << 4 | StreamHexDigit(text[2 * i + 1]));
}

// ---- zlib ----------------------------------------------------------------

// zlib's blocks come without the allocator's failure report: on the main
// thread that report throws, which must not pass through zlib's C frames (its
// state and buffers would be lost). A refusal is null to zlib, which returns
// Z_MEM_ERROR; the caller says so once zlib's state is freed.
static voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    return MemoryManager::AllocBlock(static_cast<uint64_t>(items) * size, __FILE__, __LINE__, true);
}

static void ZFree(voidpf, voidpf p) { MemoryManager::Free(p); }

namespace {

// An inflate stream and its chunk buffers, let go of however the inflation
// ends: a refused growth of the destination may throw the allocator's report.
struct InflateHold {
    z_stream z{};
    bool begun = false;
    uint8_t* chunks = nullptr;
    ~InflateHold()
    {
        if (begun) inflateEnd(&z);
        if (chunks) MEM_FREE(chunks);
    }
};

}  // namespace

int ZInflateStream(CStream* source, CStream* destination)
{
    if (!source || !destination) return Z_STREAM_ERROR;
    constexpr int32_t CHUNK = 16384;
    InflateHold hold;
    z_stream& z = hold.z;
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int rc = inflateInit(&z);
    if (rc != Z_OK) {
        if (rc == Z_MEM_ERROR) ErrorConsole_Output("ZInflateStream: out of memory for the inflate state\n");
        return rc;
    }
    hold.begun = true;

    uint8_t* in = static_cast<uint8_t*>(MEM_ALLOC(2 * CHUNK));
    if (!in) return Z_MEM_ERROR;
    hold.chunks = in;
    uint8_t* out = in + CHUNK;
    int result = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        int32_t got = source->Read(in, CHUNK);
        if (got <= 0) {
            result = Z_DATA_ERROR;  // the source ran out before the end of the zlib stream
            break;
        }
        z.next_in = in;
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = out;
            z.avail_out = CHUNK;
            ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                result = ret;
                break;
            }
            int32_t produced = CHUNK - static_cast<int32_t>(z.avail_out);
            if (produced > 0 && destination->Write(out, produced) != produced) {
                result = -1;
                break;
            }
        } while (z.avail_out == 0 && ret != Z_STREAM_END);
        if (result != 0) break;
    }
    if (result == Z_MEM_ERROR) ErrorConsole_Output("ZInflateStream: out of memory for the inflate window\n");
    return result;
}

CStream* ZDecompressStream(CStream* input)
{
    if (!input) return nullptr;
    // Held until the end: the inflation may throw a refused growth's report.
    std::unique_ptr<CStream> output(new CStream(0));
    int64_t length = static_cast<uint32_t>(input->ReadInteger());
    int64_t remaining = std::max<int64_t>(input->GetSize() - input->GetPosition(), 0);

    std::unique_ptr<CStream> temp;
    if (length != 0) {
        // The length word is not trusted beyond the bytes that follow it.
        length = std::min(length, remaining);
        temp.reset(new CStream(input->GetData() + input->GetPosition(), length, true));
        input->SetPosition(input->GetPosition() + length);
    } else {
        temp.reset(new CStream(static_cast<int32_t>(std::min<int64_t>(input->GetSize(), INT32_MAX))));
        if (input->GetSize() > 0 && temp->GetData())
            memcpy(temp->GetData(), input->GetData(), static_cast<size_t>(temp->GetSize()));
        input->SetPosition(input->GetSize());
    }
    temp->SetPosition(0);
    ErrorConsole_Output("ZDecompressStream %d\n", static_cast<int>(length));
    if (int rc = ZInflateStream(temp.get(), output.get()); rc != 0) {
        if (rc == Z_MEM_ERROR || rc == -1)
            ErrorConsole_Output("ZDecompressStream: out of memory to inflate the data (error %d)\n", rc);
        else ErrorConsole_Output("ZDecompressStream: the compressed data is damaged or cut short (error %d)\n", rc);
        return nullptr;
    }
    ErrorConsole_Output("Done ZDecompressStream\n");
    // Growth doubles the block: the zero bytes past the inflated ones are
    // not data, and a reader must not take them for it.
    output->Trim();
    output->SetPosition(0);
    return output.release();
}
