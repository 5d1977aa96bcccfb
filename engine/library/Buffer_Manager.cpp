#include "library/Buffer_Manager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/ValueText.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

namespace {

// Per buffer index, the claims of holders that copy into it on the main
// thread once their bytes are there (asynchronous loads, http_request
// answers): of its pending operations, the rest are holders that read its
// block in place (a sound made from it, a zip built from it on a worker).
std::unordered_map<int32_t, int32_t> s_copyClaims;

IBuffer** s_slots = nullptr;
// Per slot, how many times it has been filled: tells a buffer from a later
// one in the same slot (which may even sit at the same address).
uint32_t* s_serials = nullptr;
int32_t s_bufferCapacity = 0;
// No slot below this one is free: the search for the lowest free slot starts
// here (every slot emptied lowers it).
int32_t s_firstFree = 0;
Mutex* s_allocMutex = nullptr;
Mutex* s_frameMutex = nullptr;

// Marks a slot being filled so that a second taker skips it.
IBuffer* const kPlaceholder = reinterpret_cast<IBuffer*>(static_cast<uintptr_t>(1));

// Standard buffers (a frame's network packets make and drop them by the
// hundred) live in memory the thread keeps for their kind; any standard
// buffer of the registry, however it was made, goes back there. Their
// constructors set every member: the memory is not cleared first.
using StandardBufferMemory = ThreadObjectCache<Buffer_Standard, 256, false>;

template <typename... Args>
IBuffer* NewStandardBuffer(Args... args)
{
    return new (StandardBufferMemory::Take(sizeof(Buffer_Standard))) Buffer_Standard(args...);
}

void DeleteBuffer(IBuffer* b)
{
    if (b == nullptr) return;
    if (typeid(*b) != typeid(Buffer_Standard)) {
        delete b;
        return;
    }
    // Its kind is known: the destructor is called directly.
    static_cast<Buffer_Standard*>(b)->Buffer_Standard::~Buffer_Standard();
    StandardBufferMemory::Give(b);
}

// The lowest free slot, marked taken; the caller holds "Buffer_Alloc".
int32_t TakeSlotLocked()
{
    for (int32_t i = s_firstFree; i < s_bufferCapacity; ++i)
        if (s_slots[i] == nullptr) {
            s_slots[i] = kPlaceholder;
            ++s_serials[i];
            s_firstFree = i + 1;
            return i;
        }
    int32_t grown = s_bufferCapacity == 0 ? 32 : s_bufferCapacity * 2;
    s_slots = static_cast<IBuffer**>(MEM_REALLOC(s_slots, sizeof(IBuffer*) * static_cast<uint64_t>(grown)));
    s_serials = static_cast<uint32_t*>(MEM_REALLOC(s_serials, sizeof(uint32_t) * static_cast<uint64_t>(grown)));
    for (int32_t i = s_bufferCapacity; i < grown; ++i) {
        s_slots[i] = nullptr;
        s_serials[i] = 0;
    }
    int32_t index = s_bufferCapacity;
    s_bufferCapacity = grown;
    s_slots[index] = kPlaceholder;
    ++s_serials[index];
    s_firstFree = index + 1;
    return index;
}

int32_t TakeSlot()
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    return TakeSlotLocked();
}

}  // namespace

IBuffer* Buffer_Get(int32_t index)
{
    if (index < 0 || index >= s_bufferCapacity) return nullptr;
    IBuffer* b = s_slots[index];
    return b == kPlaceholder ? nullptr : b;
}

int32_t Buffer_Adopt(IBuffer* buffer)
{
    int32_t index = TakeSlot();
    s_slots[index] = buffer;
    return index;
}

void Buffer_AdoptMany(IBuffer* const* buffers, int32_t count, int32_t* indices)
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    for (int32_t i = 0; i < count; ++i) {
        indices[i] = TakeSlotLocked();
        s_slots[indices[i]] = buffers[i];
    }
}

IBuffer* Buffer_NewShared(SharedBlock* block, uint8_t* data, int32_t size)
{
    IBuffer* b = NewStandardBuffer(block, data, size, static_cast<uint32_t>(buffer_fixed), 1);
    b->m_usedSize = b->m_size;
    return b;
}

IBuffer* Buffer_NewCopy(const uint8_t* bytes, int32_t size)
{
    if (size <= 0) return NewStandardBuffer(1, static_cast<uint32_t>(buffer_fixed), 1);
    // The block is filled whole at once: made without clearing.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(size)));
    if (block == nullptr) return nullptr;
    memcpy(block, bytes, static_cast<size_t>(size));
    IBuffer* b = NewStandardBuffer(block, size, static_cast<uint32_t>(buffer_fixed), 1, true);
    b->m_usedSize = b->m_size;
    return b;
}

void Buffer_Discard(IBuffer* buffer) { DeleteBuffer(buffer); }

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    IBuffer* b = type == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(size, alignment))
                                     : NewStandardBuffer(size, static_cast<uint32_t>(type), alignment);
    if (b->m_rawBlock == nullptr) {
        // The block could not be allocated: no buffer.
        DeleteBuffer(b);
        return -1;
    }
    return Buffer_Adopt(b);
}

int32_t Buffer_CreateFromMemory(uint8_t* block, int32_t size, bool owns, int32_t type, int32_t alignment)
{
    IBuffer* b;
    if (type == buffer_fast) {
        b = new Buffer_Fast(size, alignment);
        if (b->m_rawBlock == nullptr) {
            // No memory for the copy: no buffer (an empty one would pass for the bytes).
            DeleteBuffer(b);
            if (owns) MEM_FREE(block);
            return -1;
        }
        b->WriteArray(buffer_u8, block, size);
        if (owns) MEM_FREE(block);
    } else {
        b = NewStandardBuffer(block, size, static_cast<uint32_t>(type), alignment, owns);
    }
    b->m_usedSize = b->m_size;
    return Buffer_Adopt(b);
}

void Buffer_Free(int32_t index)
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return;
    DeleteBuffer(b);
    s_slots[index] = nullptr;
    if (index < s_firstFree) s_firstFree = index;
}

uint32_t Buffer_SlotSerial(int32_t index)
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    if (index < 0 || index >= s_bufferCapacity) return 0;
    return s_serials[index];
}

void Buffer_FreeIfSerial(int32_t index, uint32_t serial)
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    if (index < 0 || index >= s_bufferCapacity || s_serials[index] != serial) return;
    Buffer_Free(index);
}

namespace {

// Buffers to free once their uses end: index and slot serial.
std::vector<std::pair<int32_t, uint32_t>> s_freeWhenUnused;

bool InUse(int32_t index)
{
    const IBuffer* b = Buffer_Get(index);
    return b && b->m_pendingOperations > 0;
}

}  // namespace

void Buffer_FreeIfSerialWhenUnused(int32_t index, uint32_t serial)
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    if (index < 0 || index >= s_bufferCapacity || s_serials[index] != serial) return;
    if (InUse(index)) s_freeWhenUnused.emplace_back(index, serial);
    else Buffer_Free(index);
}

void Buffer_FreeReleased()
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    size_t kept = 0;
    for (const auto& [index, serial] : s_freeWhenUnused) {
        // Deleted by game code meanwhile (and maybe made anew): not ours.
        if (index >= s_bufferCapacity || s_serials[index] != serial || Buffer_Get(index) == nullptr) continue;
        if (InUse(index)) s_freeWhenUnused[kept++] = {index, serial};
        else Buffer_Free(index);
    }
    s_freeWhenUnused.resize(kept);
}

void Buffer_FreeAll()
{
    MutexGuard guard(Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"));
    s_freeWhenUnused.clear();
    for (int32_t i = 0; i < s_bufferCapacity; ++i) {
        if (s_slots[i] != kPlaceholder) DeleteBuffer(s_slots[i]);
        s_slots[i] = nullptr;
    }
    s_firstFree = 0;
}

int32_t Buffer_CountInUse(int32_t* lastIndex, int32_t* capacity)
{
    int32_t n = 0, last = -1;
    for (int32_t i = 0; i < s_bufferCapacity; ++i)
        if (s_slots[i]) {
            ++n;
            last = i;
        }
    if (lastIndex) *lastIndex = last;
    if (capacity) *capacity = s_bufferCapacity;
    return n;
}

int32_t Buffer_WriteBytesByIndex(int32_t index, const uint8_t* bytes, int32_t count)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->WriteArray(buffer_u8, bytes, count);
}

int32_t Buffer_WriteValueByIndex(int32_t index, int32_t type, const RValue* value)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->Write(type, value);
}

void Buffer_ClaimForCopy(IBuffer* b, int32_t index)
{
    ++b->m_pendingOperations;
    ++s_copyClaims[index];
}

bool Buffer_ReleaseCopyClaim(int32_t index, const IBuffer* claimed)
{
    auto claim = s_copyClaims.find(index);
    if (claim != s_copyClaims.end() && --claim->second <= 0) s_copyClaims.erase(claim);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr || (claimed != nullptr && b != claimed)) return false;
    if (--b->m_pendingOperations < 0) {
        ErrorConsole_Output("Decrementing buffer ref count to less than zero\n");
        b->m_pendingOperations = 0;
    }
    return true;
}

int32_t Buffer_HoldersInPlace(const IBuffer* b)
{
    if (b->m_pendingOperations <= 0) return 0;
    int32_t claims = 0;
    for (const auto& [index, count] : s_copyClaims)
        if (Buffer_Get(index) == b) claims += count;
    return std::max(0, b->m_pendingOperations - claims);
}

bool Buffer_GrowthRefused(const IBuffer* b, int64_t end, const char* name)
{
    if (b->m_type != buffer_grow || end <= b->m_size) return false;
    const int32_t holders = Buffer_HoldersInPlace(b);
    if (holders <= 0) return false;
    Error_Report("%s: Cannot grow buffer, it's in use by %d others", name, holders);
    return true;
}

int64_t Buffer_WriteEnd(const IBuffer* b, int32_t type, const RValue* value)
{
    const int64_t a = b->m_alignment;
    const int64_t at = ((static_cast<int64_t>(b->m_position) + b->m_wrapPhase + a - 1) / a) * a - b->m_wrapPhase;
    int64_t length = Buffer_SizeOfType(type);
    if (type == buffer_string || type == buffer_text) {
        if ((value->kind & KIND_MASK) == VALUE_STRING) {
            const char* t = RValue_GetText(value);
            length = t ? static_cast<int64_t>(strlen(t)) : 0;
        } else {
            TextBuffer tb;
            tb.AppendValue(value);
            length = tb.text ? static_cast<int64_t>(strlen(tb.text)) : 0;
            tb.Free();
        }
        if (type == buffer_string) ++length;
    }
    return at + length;
}

Mutex* Buffer_FrameMutex() { return Mutex_GetLazy(&s_frameMutex, "g_pBufferMutex"); }

// Lock for the built-ins' delete path.
Mutex* Buffer_AllocMutex() { return Mutex_GetLazy(&s_allocMutex, "Buffer_Alloc"); }
