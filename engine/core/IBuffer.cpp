/*
 * Implements a block of bytes with a moving position, through which script values are written and
 * read as numbers, booleans or text. Write and Read first align the position, then handle the end
 * according to the kind of buffer: wrap folds back to the start, grow enlarges the block on
 * writing, and the rest fail. Encode and Buffer_DecodeValue convert between values and raw bytes,
 * so the position logic stays apart from the formats. The position, the wrap phase and the used
 * size are shared by these calls and must change together. The bytes may be owned, borrowed or
 * part of a counted shared block, and Resize replaces any of these with an owned block.
 */
#include "core/IBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/Conversions.h"
#include "core/ValueText.h"
#include "platform/MemoryManager.h"

// Returns 0 for text and unknown types, which Read takes as having no fixed size.
int32_t Buffer_SizeOfType(int32_t type)
{
    switch (type) {
    case buffer_u8:
    case buffer_s8:
    case buffer_bool:
        return 1;
    case buffer_u16:
    case buffer_s16:
    case buffer_f16:
        return 2;
    case buffer_u32:
    case buffer_s32:
    case buffer_f32:
        return 4;
    case buffer_f64:
    case buffer_u64:
        return 8;
    default:
        return 0;
    }
}

static int32_t AlignmentFor(int32_t requested)
{
    // Rounds up to a power of two between 1 and 1024, which the mask in AlignUp depends on: 3
    // becomes 4, 0 or a negative request becomes 1, and 5000 becomes 1024.
    int32_t a = 1;
    while (a < requested && a < 1024) a <<= 1;
    return a;
}

static uint8_t* AlignUp(uint8_t* p, int32_t alignment)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    uintptr_t a = static_cast<uintptr_t>(alignment);
    // Adding a - 1 and clearing the low bits gives the next multiple: 0x1003 with alignment 16
    // becomes 0x1010. It moves the pointer by at most a - 1 bytes.
    return reinterpret_cast<uint8_t*>((u + a - 1) & ~(a - 1));
}

IBuffer::IBuffer(int32_t size, uint32_t type, int32_t alignment)
{
    if (size < 0) size = 0;
    m_alignment = AlignmentFor(alignment);
    m_type = type;
    m_size = size;
    // The extra alignment bytes leave room for AlignUp to move the start without pushing the last
    // of the size bytes out of the block.
    m_blockBytes = static_cast<uint32_t>(size) + static_cast<uint32_t>(m_alignment);
    m_rawBlock = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(m_blockBytes));
    m_data = AlignUp(m_rawBlock, m_alignment);
    m_ownsBlock = true;
    if (m_rawBlock == nullptr) {
        // No block: an empty buffer, which Buffer_Create does not keep.
        m_size = 0;
        m_blockBytes = 0;
        m_data = nullptr;
    }
    RValue_InitReal(&m_scratch, 0.0);
}

// Uses a block supplied by the caller as it is, without aligning its address. With owns set, the
// block is released with MEM_FREE, so it must come from the matching allocator. A null block gives
// a size of 0.
IBuffer::IBuffer(uint8_t* block, int32_t size, uint32_t type, int32_t alignment, bool owns)
{
    if (size < 0) size = 0;
    m_alignment = AlignmentFor(alignment);
    m_type = type;
    m_size = block ? size : 0;
    m_rawBlock = block;
    m_blockBytes = static_cast<uint32_t>(m_size);
    m_data = block;
    m_ownsBlock = owns;
    RValue_InitReal(&m_scratch, 0.0);
}

IBuffer::IBuffer(SharedBlock* shared, uint8_t* data, int32_t size, uint32_t type, int32_t alignment)
    : IBuffer(data, size, type, alignment, false)
{
    // Takes over a count the caller already holds, as nothing is added here. The destructor or
    // Resize gives it back. The block counts as not owned, so MEM_FREE is not called on data
    // directly.
    m_shared = shared;
}

IBuffer::IBuffer()
{
    RValue_InitReal(&m_scratch, 0.0);
}

SharedBlock* SharedBlock_New(uint64_t capacity, int64_t counts)
{
    // Header and bytes share one allocation, so a single free releases both. The caller starts out
    // holding the given number of counts.
    void* raw = MEM_ALLOC(sizeof(SharedBlock) + capacity);
    if (raw == nullptr) return nullptr;
    auto* block = new (raw) SharedBlock{};
    block->counts.store(counts, std::memory_order_relaxed);
    block->capacity = capacity;
    return block;
}

void SharedBlock_Drop(SharedBlock* block, int64_t counts)
{
    // fetch_sub returns the number before the subtraction, so only the call that takes the last
    // counts goes on to free. With 3 held, dropping 2 leaves 1 and returns here; dropping that 1
    // then frees the block.
    if (block == nullptr || counts <= 0) return;
    // Writes into the bytes made through any count come before the free.
    if (block->counts.fetch_sub(counts, std::memory_order_acq_rel) != counts) return;
    // The header was built with placement new, so its destructor has to be called by hand before
    // the raw memory goes.
    block->~SharedBlock();
    MEM_FREE(block);
}

IBuffer::~IBuffer()
{
    SharedBlock_Drop(m_shared, 1);
    m_shared = nullptr;
    if (m_ownsBlock) MEM_FREE(m_rawBlock);
    m_rawBlock = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_usedSize = 0;
    RValue_Release(&m_scratch);
}

// Moves a wrap buffer's position back by whole sizes into 0..size-1 (or
// forward for a negative one), with the phase each size moved would give.
static int32_t FoldWrapped(int64_t position, int32_t size, int32_t alignment, int32_t* phase)
{
    if (size <= 0) return 0;
    // The phase keeps alignment counted along the unfolded stream. With size 10, alignment 4 and
    // position 10, one fold gives position 0 and phase 2, so the next aligned position is 2, which
    // stands for 12.
    int64_t folds = position / size;  // sizes taken off (negative: sizes added)
    int64_t rest = position % size;
    // C++ division rounds toward zero, so a negative remainder needs one more size added: position
    // -3 in size 10 becomes 7 with folds at -1.
    if (rest < 0) {
        rest += size;
        --folds;
    }
    // Both factors are reduced by the alignment first, which keeps the product small however many
    // folds were made.
    int64_t p = (*phase + (folds % alignment) * (size % alignment)) % alignment;
    if (p < 0) p += alignment;
    *phase = static_cast<int32_t>(p);
    return static_cast<int32_t>(rest);
}

void IBuffer::AlignPosition()
{
    int64_t a = m_alignment;
    // Rounds position plus phase up to a multiple of the alignment, then takes the phase off
    // again. The sum is made in 64 bits because the position can already be INT32_MAX.
    int64_t aligned = ((static_cast<int64_t>(m_position) + m_wrapPhase + a - 1) / a) * a - m_wrapPhase;
    if (aligned <= INT32_MAX) {
        m_position = static_cast<int32_t>(aligned);
    } else if (m_type == buffer_wrap && m_size > 0) {
        // Past the 32-bit range: folded at once, as the writer would fold it.
        m_position = FoldWrapped(aligned, m_size, m_alignment, &m_wrapPhase);
    } else {
        // Stays past the end, where typed access fails.
        m_position = INT32_MAX;
    }
}

void IBuffer::FoldPosition()
{
    if (m_size <= 0) {
        m_position = 0;
        return;
    }
    if (m_position >= m_size) m_position = FoldWrapped(m_position, m_size, m_alignment, &m_wrapPhase);
}

void IBuffer::RaiseUsed(int32_t offset)
{
    // The used size is a high-water mark: it rises with writes and stays within the buffer's size.
    if (offset > m_size) offset = m_size;
    if (offset > m_usedSize) m_usedSize = offset;
}

// Integer view of a value as the writers take it: numbers truncate through 64 bits.
static int64_t ValueToInteger(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_NUMBER || k == VALUE_BOOL) {
        double d = v->val;
        // Casting a double outside the 64-bit range is undefined, so such numbers, and NaN, which
        // fails both comparisons, become INT64_MIN. Its low 32 bits are 0, so the integer types of
        // Encode store 0 for them.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    return RValue_ToInt64(v);
}

uint16_t FloatToHalf(float f)
{
    uint32_t x;
    memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000;
    int32_t exp = static_cast<int32_t>((x >> 23) & 0xFF);
    uint32_t mant = x & 0x7FFFFF;
    if (exp == 0xFF) return static_cast<uint16_t>(sign | (mant ? 0x7E00 : 0x7C00));
    // Moves the exponent from the float's bias of 127 to the half's bias of 15: 1.0 has 127,
    // giving 15 and the result 0x3C00.
    int32_t e = exp - 127 + 15;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00);
    if (e <= 0) {
        // Results below the normal range become subnormal: the implicit leading bit is made
        // explicit and shifted down with rounding. For 2^-24, e is -9 and the shift 23, giving 1.
        // Under e = -10 even rounding cannot reach 1, so only the sign is left.
        if (e < -10) return static_cast<uint16_t>(sign);
        mant |= 0x800000;
        uint32_t shift = static_cast<uint32_t>(14 - e);
        uint32_t half = (mant + (1u << (shift - 1))) >> shift;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t h = (static_cast<uint32_t>(e) << 10) | (mant >> 13);
    // The carry also yields infinity where it should: 65520 gives 0x7BFF before rounding and
    // 0x7C00 after.
    h += (mant >> 12) & 1;  // the bit below the cut; a carry raises the exponent
    if (h >= 0x7C00) h = 0x7C00;
    return static_cast<uint16_t>(sign | h);
}

float HalfToFloat(uint16_t h)
{
    uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    int32_t exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t x;
    if (exp == 0) {
        if (mant == 0) {
            x = sign;
        } else {
            // Normalises a subnormal, as a float can hold it as a normal number. For h = 1 the
            // mantissa shifts ten times and exp ends at -9, giving a float exponent field of 103,
            // which is 2^-24.
            exp = 1;
            while ((mant & 0x400) == 0) {
                mant <<= 1;
                --exp;
            }
            mant &= 0x3FF;
            x = sign | (static_cast<uint32_t>(exp - 15 + 127) << 23) | (mant << 13);
        }
    } else if (exp == 31) {
        x = sign | 0x7F800000 | (mant << 13);
    } else {
        x = sign | (static_cast<uint32_t>(exp - 15 + 127) << 23) | (mant << 13);
    }
    float f;
    memcpy(&f, &x, 4);
    return f;
}

// Leaves src pointing at small, at the value's own text or at text, so all three must stay alive
// and unchanged until the bytes are copied. small needs 8 bytes whatever the type, since the
// integer case stores 4 even for a one-byte type.
bool IBuffer::Encode(int32_t type, const RValue* value, bool terminator, uint8_t* small, const uint8_t** src,
                     int32_t* length, std::string* text)
{
    if (type < 1 || type > 13) return false;
    uint8_t* bytes = small;
    *src = small;
    *length = Buffer_SizeOfType(type);
    switch (type) {
    case buffer_u8:
    case buffer_s8:
    case buffer_u16:
    case buffer_s16:
    case buffer_u32:
    case buffer_s32: {
        // One conversion serves signed and unsigned types, because length decides how many low
        // bytes are used on a little-endian machine. 300 written as buffer_u8 stores 44.
        uint32_t u = static_cast<uint32_t>(ValueToInteger(value));
        memcpy(bytes, &u, 4);
        break;
    }
    case buffer_bool:
        bytes[0] = RValue_ToBool(value) ? 1 : 0;
        break;
    case buffer_f16: {
        uint16_t h = FloatToHalf(static_cast<float>(RValue_ToReal(value)));
        memcpy(bytes, &h, 2);
        break;
    }
    case buffer_f32: {
        float f = static_cast<float>(RValue_ToReal(value));
        memcpy(bytes, &f, 4);
        break;
    }
    case buffer_f64: {
        double d = RValue_ToReal(value);
        memcpy(bytes, &d, 8);
        break;
    }
    case buffer_u64: {
        int64_t i = RValue_ToInt64(value);
        memcpy(bytes, &i, 8);
        break;
    }
    case buffer_string:
    case buffer_text: {
        if ((value->kind & KIND_MASK) == VALUE_STRING) {
            // The value's own text, which outlives the call: no copy to make
            // (a large text may find no memory for one).
            const char* t = RValue_GetText(value);
            if (t == nullptr) return false;
            *length = static_cast<int32_t>(strlen(t)) + (terminator ? 1 : 0);
            *src = reinterpret_cast<const uint8_t*>(t);
            break;
        }
        // The formatted text is copied into the caller's string because the temporary buffer is
        // freed before returning.
        TextBuffer tb;
        tb.AppendValue(value);
        *text = tb.text ? tb.text : "";
        tb.Free();
        *length = static_cast<int32_t>(text->size()) + (terminator ? 1 : 0);
        *src = reinterpret_cast<const uint8_t*>(text->c_str());
        break;
    }
    }
    return true;
}

// Returns 0 on success, -1 when the value cannot be encoded and -2 when there is no room. The
// position may have been aligned or folded even when the write fails.
int32_t IBuffer::Write(int32_t type, const RValue* value)
{
    AlignPosition();
    if (m_position >= m_size) {
        if (m_type == buffer_wrap) FoldPosition();
        else if (m_type != buffer_grow) return -2;
    }
    uint8_t bytes[8];
    const uint8_t* src = nullptr;
    int32_t length = 0;
    std::string text;
    if (!Encode(type, value, type == buffer_string, bytes, &src, &length, &text)) return -1;

    if (static_cast<int64_t>(m_position) + length > m_size) {
        if (m_type == buffer_grow) {
            int64_t need = static_cast<int64_t>(m_position) + length;
            if (need > INT32_MAX) return -2;
            // Doubles from the current size, or from 4 when empty, until the value fits: size 4
            // with 8 bytes to write at position 4 needs 12 and grows to 16.
            int64_t n = m_size > 0 ? static_cast<int64_t>(m_size) * 2 : 4;
            while (n < need) n *= 2;
            // Doubling stops at the largest size rather than refusing a value that fits below it.
            if (n > INT32_MAX) n = INT32_MAX;
            // An empty text past the end grows the buffer to end exactly at
            // its position, which Resize would send back to 0: the value goes
            // where it was aimed and later writes follow it.
            const int32_t at = m_position;
            if (Resize(static_cast<int32_t>(n)) < 0) return -2;
            m_position = at;
        } else if (m_type == buffer_wrap && m_size > 0) {
            for (int32_t i = 0; i < length; ++i) {
                // Folding before each byte lets a value straddle the end: four bytes from position
                // 8 in size 10 land at 8, 9, 0 and 1. A position left equal to the size is folded
                // by the next access.
                if (m_position >= m_size) FoldPosition();
                m_data[m_position++] = src[i];
                RaiseUsed(m_position);
            }
            return 0;
        } else {
            return -2;
        }
    }
    // An empty text moves nothing (a buffer loaded from an empty file has no block).
    if (length > 0) memcpy(m_data + m_position, src, static_cast<size_t>(length));
    m_position += length;
    RaiseUsed(m_position);
    return 0;
}

// Reads through memcpy, so bytes need no alignment. An unlisted type leaves out untouched.
void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* out)
{
    switch (type) {
    case buffer_u8: RValue_InitInt32(out, bytes[0]); break;
    case buffer_s8: RValue_InitInt32(out, static_cast<int8_t>(bytes[0])); break;
    case buffer_bool: RValue_InitInt32(out, bytes[0]); break;
    case buffer_u16: {
        uint16_t u;
        memcpy(&u, bytes, 2);
        RValue_InitInt32(out, u);
        break;
    }
    case buffer_s16: {
        int16_t s;
        memcpy(&s, bytes, 2);
        RValue_InitInt32(out, s);
        break;
    }
    case buffer_u32: {
        uint32_t u;
        memcpy(&u, bytes, 4);
        // A 64-bit value is needed, since 4294967295 does not fit a signed 32-bit one.
        RValue_InitInt64(out, u);
        break;
    }
    case buffer_s32: {
        int32_t s;
        memcpy(&s, bytes, 4);
        RValue_InitInt32(out, s);
        break;
    }
    case buffer_f16: {
        uint16_t h;
        memcpy(&h, bytes, 2);
        RValue_InitReal(out, HalfToFloat(h));
        break;
    }
    case buffer_f32: {
        float f;
        memcpy(&f, bytes, 4);
        RValue_InitReal(out, f);
        break;
    }
    case buffer_f64: {
        double d;
        memcpy(&d, bytes, 8);
        RValue_InitReal(out, d);
        break;
    }
    case buffer_u64: {
        int64_t i;
        memcpy(&i, bytes, 8);
        // The bits are taken as signed, so a stored value of 2^63 or more comes out negative.
        RValue_InitInt64(out, i);
        break;
    }
    }
}

bool Buffer_TextAt(const uint8_t* data, int32_t size, int32_t offset, RValue* out, int32_t* end)
{
    // Without a zero byte the text runs to the end of the data, and an offset at or past the end
    // gives an empty text. For the bytes a, b, 0, c from offset 0, the text is "ab" and end is 2.
    const void* zero = offset < size ? memchr(data + offset, 0, static_cast<size_t>(size - offset)) : nullptr;
    const int32_t stop = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - data) : std::max(offset, size);
    const size_t length = static_cast<size_t>(stop - offset);
    // One block, taken over by the value (the text is not copied twice).
    char* text = static_cast<char*>(MEM_ALLOC(length + 1));
    if (text == nullptr) return false;
    if (length > 0) memcpy(text, data + offset, length);
    text[length] = '\0';
    RValue_InitStringOwned(out, text);
    if (end) *end = stop;
    return true;
}

int32_t IBuffer::Read(int32_t type, RValue* out)
{
    // out is released first, so it must hold a valid value on entry. Failures return -1 and leave
    // a number in it: -3 when the data has run out, 0 for the others.
    RValue_Release(out);
    AlignPosition();
    if (m_position >= m_size) {
        if (m_type == buffer_wrap && m_size > 0) {
            FoldPosition();
        } else {
            RValue_InitReal(out, -3.0);
            return -1;
        }
    }
    if (type == buffer_string || type == buffer_text) {
        int32_t end = m_position;
        if (!Buffer_TextAt(m_data, m_size, m_position, out, &end)) {
            RValue_InitReal(out, 0.0);
            return -1;
        }
        // Steps over the terminator. If there was none, the position lands past the end, and
        // further reads from a buffer that does not wrap fail.
        m_position = end + 1;
        return 0;
    }
    int32_t length = Buffer_SizeOfType(type);
    if (length == 0) {
        RValue_InitReal(out, 0.0);
        return -1;
    }
    uint8_t bytes[8] = {};
    if (static_cast<int64_t>(m_position) + length > m_size) {
        if (m_type != buffer_wrap) {
            RValue_InitReal(out, -3.0);
            return -1;
        }
        for (int32_t i = 0; i < length; ++i) {
            if (m_position >= m_size) FoldPosition();
            bytes[i] = m_data[m_position++];
        }
    } else {
        memcpy(bytes, m_data + m_position, static_cast<size_t>(length));
        m_position += length;
    }
    Buffer_DecodeValue(type, bytes, out);
    return 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case 0:
        // An absolute position may lie past the end; the next access decides whether that folds,
        // grows or fails. The phase is cleared because counting starts afresh from the buffer's
        // start.
        m_position = offset > 0 ? offset : 0;
        m_wrapPhase = 0;
        break;
    case 2: {
        int32_t o = offset > 0 ? offset : 0;
        // The offset counts back from the end: 3 in size 10 gives 7, and more than the size gives
        // 0.
        m_position = m_size - (o < m_size ? o : m_size);
        m_wrapPhase = 0;
        break;
    }
    case 1: {
        int64_t p = static_cast<int64_t>(m_position) + offset;
        if (m_type == buffer_wrap && m_size > 0) {
            // Moving back by 5 from position 2 in size 10 gives -3, which folds to 7.
            if (p < 0 || p >= m_size) p = FoldWrapped(p, m_size, m_alignment, &m_wrapPhase);
        } else if (p < 0) {
            p = 0;
        }
        m_position = static_cast<int32_t>(p > INT32_MAX ? INT32_MAX : p);
        break;
    }
    default:
        break;
    }
    return m_position;
}

int32_t IBuffer::Resize(int32_t newSize)
{
    if (newSize < 0) newSize = 0;
    uint32_t bytes = static_cast<uint32_t>(newSize) + static_cast<uint32_t>(m_alignment);
    uint8_t* raw = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(bytes));
    if (raw == nullptr) return -1;  // the old block and its bytes stay
    uint8_t* data = AlignUp(raw, m_alignment);
    int32_t keep = m_size < newSize ? m_size : newSize;
    // The bytes are copied before the old block is freed or its shared count dropped, as m_data
    // may point into either.
    if (keep > 0 && m_data) memcpy(data, m_data, static_cast<size_t>(keep));
    if (m_ownsBlock) MEM_FREE(m_rawBlock);
    SharedBlock_Drop(m_shared, 1);
    m_shared = nullptr;
    m_rawBlock = raw;
    m_blockBytes = bytes;
    m_data = data;
    m_ownsBlock = true;
    m_size = newSize;
    if (m_position >= newSize) {
        m_position = 0;
        m_wrapPhase = 0;
    }
    // The used size covers at least the position, then is cut to the new size: used 3 with
    // position 5 and new size 8 gives 5. The result is 0 or more, so callers can tell it from the
    // -1 of a failed allocation.
    int32_t used = m_usedSize > m_position ? m_usedSize : m_position;
    m_usedSize = used < newSize ? used : newSize;
    return m_usedSize;
}
