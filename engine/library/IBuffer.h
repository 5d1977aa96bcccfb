// Byte buffers: a block with a read/write position, an alignment and a
// behaviour at its end. Values are stored little-endian.
#pragma once

#include <cstdint>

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

class IBuffer {
public:
    IBuffer(int32_t size, uint32_t type, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0; -1 unrecognised type or missing text; -2 no room.
    virtual int32_t Write(int32_t type, const RValue* value);
    // 0; -1 with the value -3 past the end; -1 with 0 for an unrecognised type.
    virtual int32_t Read(int32_t type, RValue* out);
    // base 0 start, 1 relative, 2 end; returns the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Returns the used size afterwards.
    virtual int32_t Resize(int32_t newSize);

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

protected:
    void AlignPosition();
    void FoldPosition();
    void RaiseUsed(int32_t offset);
};

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard(int32_t size, uint32_t type, int32_t alignment) : IBuffer(size, type, alignment) {}
    ~Buffer_Standard() override = default;
};
