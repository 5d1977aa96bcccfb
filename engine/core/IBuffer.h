// Byte buffers: a block with a read/write position, an alignment and a
// behaviour at its end. Values are stored little-endian.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/RValue.h"

enum BufferType : uint32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
};

enum BufferDataType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};

int32_t Buffer_SizeOfType(int32_t type);
uint16_t FloatToHalf(float x);
float HalfToFloat(uint16_t h);
// A fixed-size value from its little-endian bytes, as Read gives it.
void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* out);
// The text from offset up to the first zero byte or the end of the size
// bytes at data, as a new string value (its end offset in *end, may be null);
// false, with out untouched, when there is no memory for it.
bool Buffer_TextAt(const uint8_t* data, int32_t size, int32_t offset, RValue* out, int32_t* end);

// A block of bytes several buffers look into (one network read holding many
// packets): each buffer over it holds one count, and whoever drops the last
// count frees the block. The bytes follow the record.
struct SharedBlock {
    std::atomic<int64_t> counts;
    uint64_t capacity;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
// A block of capacity bytes (not cleared) holding counts counts; null when
// the memory is not there.
SharedBlock* SharedBlock_New(uint64_t capacity, int64_t counts);
// Drops counts of the block; dropping the last one frees it.
void SharedBlock_Drop(SharedBlock* block, int64_t counts);

class IBuffer {
public:
    IBuffer(int32_t size, uint32_t type, int32_t alignment);
    // A buffer over an existing block, not copied or re-aligned.
    IBuffer(uint8_t* block, int32_t size, uint32_t type, int32_t alignment, bool owns);
    // A buffer over size bytes at data inside a shared block, taking over one
    // count of it from the caller (dropped when the buffer goes or takes a
    // block of its own).
    IBuffer(SharedBlock* shared, uint8_t* data, int32_t size, uint32_t type, int32_t alignment);
    // An empty grow buffer: size 0, alignment 1, no block.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0; -1 unrecognised type or missing text; -2 no room.
    virtual int32_t Write(int32_t type, const RValue* value);
    // Type 1 only (-4 otherwise); -2 no room. No alignment.
    virtual int32_t WriteArray(int32_t type, const uint8_t* bytes, int32_t count);
    // 0; -1 with the value -3 past the end; -1 with 0 for an unrecognised type.
    virtual int32_t Read(int32_t type, RValue* out);
    // base 0 start, 1 relative, 2 end; returns the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Leaves out as it was when the offset is outside.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    virtual void Poke(int32_t offset, int32_t type, const RValue* value);
    virtual bool Save(const char* file, int32_t offset, int32_t size);
    // 1 when the file was read, 0 when refused or missing.
    virtual int32_t Load(const char* file, int32_t fileOffset, int32_t size, int32_t bufferOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t offset, int32_t size);
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    // Returns the used size afterwards; -1, with the buffer as it was, when
    // the new block cannot be allocated.
    virtual int32_t Resize(int32_t newSize);
    virtual void CopyTo(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset);
    virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
    // Through g_BufferSurfaceHooks; nothing for a surface that does not exist.
    virtual void GetSurface(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    // New blocks (memory manager) with their length, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outLength);
    virtual uint8_t* Decompress(int32_t* outLength);

    // Raw transfers at the position; return the bytes moved.
    int32_t ReadData(void* dest, int32_t count, int32_t elementSize);
    int32_t WriteData(const void* src, int32_t count, int32_t elementSize);
    int32_t WriteString(const char* text);
    // New copy (memory manager) of a type-11 value read at the position, or null.
    char* ReadString();

    // One signed 32-bit item, converted to an int32.
    int32_t ReadInt32();
    int32_t Size() const { return m_size; }
    int32_t Position() const { return m_position; }
    int32_t UsedSize() const { return m_usedSize; }
    uint8_t* Data() const { return m_data; }

    uint8_t* m_rawBlock = nullptr;
    uint32_t m_blockBytes = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    uint32_t m_type = buffer_grow;
    int32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapPhase = 0;
    RValue m_scratch;
    bool m_ownsBlock = false;
    int32_t m_pendingOperations = 0;
    // The shared block the bytes lie in (the block is then not owned).
    SharedBlock* m_shared = nullptr;

protected:
    void AlignPosition();
    void FoldPosition();
    void RaiseUsed(int32_t offset);
    // Encoded bytes of a value for Write/Poke/Fill (in small, in text, or in a
    // string value's own text); false for an unknown type.
    bool Encode(int32_t type, const RValue* value, bool terminator, uint8_t* small, const uint8_t** bytes,
                int32_t* length, std::string* text);
    // Span over the whole size for the digests (may continue at 0 for wrap).
    bool DigestSpan(int32_t* offset, int32_t* size) const;
    // Span over the used bytes.
    bool UsedSpan(int32_t* offset, int32_t* size) const;
};

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard(int32_t size, uint32_t type, int32_t alignment) : IBuffer(size, type, alignment) {}
    Buffer_Standard(uint8_t* block, int32_t size, uint32_t type, int32_t alignment, bool owns)
        : IBuffer(block, size, type, alignment, owns) {}
    Buffer_Standard(SharedBlock* shared, uint8_t* data, int32_t size, uint32_t type, int32_t alignment)
        : IBuffer(shared, data, size, type, alignment) {}
    Buffer_Standard() = default;
    ~Buffer_Standard() override = default;
};

// Unsigned bytes only, no alignment and no growth.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : IBuffer(size, buffer_fast, alignment) {}
    ~Buffer_Fast() override = default;
    int32_t Write(int32_t type, const RValue* value) override;
    int32_t Read(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, const RValue* value) override;

private:
    // The low 8 bits of the value's integer, as the standard buffers store a byte.
    uint8_t ByteOf(const RValue* value);
};

// Copies into a buffer; returns the destination offset after the copy, or -1.
int32_t Buffer_CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                                  int32_t size, int32_t destOffset, bool grow, bool destWrap, bool sourceWrap);

// What GetSurface and SetSurface need of the GPU layer, which fills it: a
// surface's size and bytes per pixel (false when it does not exist), its
// pixels read into a block the caller frees with MEM_FREE, and an upload of
// width x height pixels.
struct BufferSurfaceHooks {
    bool (*describe)(int32_t surface, int32_t* width, int32_t* height, int32_t* bytesPerPixel);
    uint8_t* (*read)(int32_t surface);
    void (*write)(int32_t surface, const uint8_t* pixels);
};
// Filled by render/Function_BufferVertex.cpp (BufferVertex_RegisterBuiltins).
extern BufferSurfaceHooks g_BufferSurfaceHooks;

int32_t Buffer_CopyMemory(uint8_t* dest, int32_t destLength, const uint8_t* source, int32_t sourceLength,
                          int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWrap, bool sourceWrap);
