#include "platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "platform/Bucket.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Thread_Id.h"
#include "sys/SysHost.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace MemoryManager {
// Constant-initialised: the global operators run before any dynamic initialiser.
constinit std::atomic<bool> g_poolsEnabled{false};
}  // namespace MemoryManager

namespace {

// Large-block header (the caller's pointer is 32 bytes in): [0] 8 zero bytes,
// [8] size low 32 bits, [12] kHeadMark, [16] kTailMark, [20] size high 32 bits.
constexpr uint64_t kHeaderSize = 32;
constexpr uint32_t kHeadMark = 0xDEADC0DE;
constexpr uint32_t kTailMark = 0xBAADB00B;
// Aligned block: [a - 8] kAlignMark, [a - 4] (a - p) | 0x80000000.
constexpr uint32_t kAlignMark = 0x1234ABCD;
constexpr uint32_t kAlignFlag = 0x80000000u;

constexpr int kPoolCount = 8;
constexpr int kStripeCount = 32;

constexpr int kElementSize[kPoolCount] = {8, 16, 32, 64, 128, 256, 512, 16384};
constinit CBucket<kElementSize[0], 131072, true> s_pool8;
constinit CBucket<kElementSize[1], 262144, true> s_pool16;
constinit CBucket<kElementSize[2], 262144, true> s_pool32;
constinit CBucket<kElementSize[3], 524288, true> s_pool64;
constinit CBucket<kElementSize[4], 524288, true> s_pool128;
constinit CBucket<kElementSize[5], 1048576, true> s_pool256;
constinit CBucket<kElementSize[6], 2097152, true> s_pool512;
constinit CBucket<kElementSize[7], 262144, true> s_pool16384;

CBucketBase* const s_pools[kPoolCount] = {&s_pool8, &s_pool16, &s_pool32, &s_pool64,
                                          &s_pool128, &s_pool256, &s_pool512, &s_pool16384};

struct PagePair {
    uintptr_t first;
    uintptr_t last;
};

// Everything here is constant-initialised: the global operators run before any
// dynamic initialiser.
constinit Mutex* s_mutex = nullptr;  // "MemoryManagerMutex"
constinit Mutex* s_stripes[kStripeCount] = {};  // "MemoryManagerReallocMutex"
constinit std::atomic<bool> s_stripesMade{false};
constinit std::atomic<bool> s_poolsCreated{false};
constinit bool s_initialised = false;

// The page table: pairs sorted by address, in C run-time memory. Writers hold
// the manager's lock; readers (every free) look up without a lock and retry when
// the sequence number shows a writer at work. A grown array replaces the old
// one, which is kept (readers may still be in it); growth by half keeps the
// kept arrays smaller than the live one.
constinit PagePair* s_pages = nullptr;
constinit int64_t s_pageCount = 0;
constinit int64_t s_pageCapacity = 0;
constinit std::atomic<uint64_t> s_pageSeq{0};
constexpr int kRetiredMax = 64;
constinit PagePair* s_retiredPages[kRetiredMax] = {};
constinit int s_retiredCount = 0;

// The owner map: constant-time lookup of the size class whose page holds an
// address, without reading the page. The address space is cut into 64 KiB
// chunks; every page is larger than a chunk, so at most two pages touch one
// chunk, and each chunk keeps one word for each: the offsets in the chunk of
// the page's first and last bytes there (bits 0-15, 16-31) and the class + 1
// (bits 32 on; 0: no page). Leaves (one per 4 GiB of addresses) are made on
// demand under the manager's lock and never freed; readers take no lock: a
// span is one word, stored whole.
constexpr int kOwnerChunkBits = 16;
constexpr int kOwnerLeafBits = 16;
constexpr int kOwnerRootBits = 47 - kOwnerChunkBits - kOwnerLeafBits;
constexpr uintptr_t kOwnerChunkMask = ((uintptr_t)1 << kOwnerChunkBits) - 1;
struct OwnerLeaf {
    uint64_t spans[1 << kOwnerLeafBits][2];
};
constinit OwnerLeaf* s_ownerRoot[1 << kOwnerRootBits] = {};
static_assert(131072 > (1 << kOwnerChunkBits), "a page must be larger than an owner chunk");
static_assert(kOwnerChunkBits <= 16, "a span's offsets take 16 bits each");

// Changed without the manager's lock by the large-block caches below.
constinit std::atomic<int64_t> s_largeBytes{0};
constinit std::atomic<int64_t> s_largePeak{0};
constinit std::atomic<int64_t> s_frameCount{0};

constinit std::atomic<MemoryManager::FatalCallback> s_fatal{nullptr};
constinit CBucketBase* s_interpreterPool = nullptr;
using FreeBytesFn = int64_t (*)();
constinit FreeBytesFn s_valueSlotFreeBytes = nullptr;
constinit thread_local bool t_reporting = false;

// Per-thread caches in front of the eight shared pools: a thread takes and
// returns elements in batches (passed through the pool's parking slots without
// its lock while a slot serves), and single elements without any lock.
// Elements in a cache count as used in their pool.
//
// A class's cache gives a batch back when it holds its limit. The limit starts
// at two batches and grows by a batch each time the cache runs dry, up to
// kCacheClassBytes of the class (two batches at least): a thread that takes and
// returns many elements of a class in turn then keeps them, in its own core's
// cache lines, instead of trading them with the other threads through the
// pool on every turn. A thread that only frees never runs dry, so what
// it frees for others goes back two batches at most behind.
constexpr int kCacheBatch[kPoolCount] = {64, 64, 64, 64, 64, 32, 16, 4};
constexpr int32_t kCacheClassBytes = 64 * 1024;

constexpr int32_t CacheLimitMax(int index)
{
    return std::max(2 * kCacheBatch[index], kCacheClassBytes / kElementSize[index]);
}

enum : uint8_t { kCacheUnused, kCacheActive, kCacheGone };

struct ThreadCache {
    void* head[kPoolCount];
    int32_t count[kPoolCount];
    int32_t limit[kPoolCount];  // count at which a batch goes back to the pool
    uint8_t state;
};
constinit thread_local ThreadCache t_cache = {};

// Per-thread caches of freed large blocks of at most 4 KiB in all (the buffers
// of a frame's network packets, longer texts): such a block is taken from the
// heap with its total size rounded up to 256 bytes, and when freed it waits,
// its marks wiped, for the next request of the same rounded size, so that it
// comes and goes without the heap or the manager's lock. Only while the pools
// are enabled (sanitizer builds see every block), at most 256 KiB a thread.
constexpr uint64_t kLargeCacheStep = 256;
constexpr int kLargeCacheClasses = 16;
constexpr int64_t kLargeCacheLimit = 256 * 1024;

struct LargeCache {
    void* head[kLargeCacheClasses];  // heap blocks (their base), linked through their first word
    int64_t bytes;
};
// Blocks in a cache count as used, as pool elements in a thread's cache do.
constinit thread_local LargeCache t_largeCache = {};

void FlushCache(int index, int keep);
void FlushLargeCache();

// Returns a thread's cached elements when it ends.
struct CacheReaper {
    ~CacheReaper()
    {
        for (int i = 0; i < kPoolCount; ++i) FlushCache(i, 0);
        FlushLargeCache();
        t_cache.state = kCacheGone;
    }
};
thread_local CacheReaper t_reaper;

bool CacheUsable()
{
    if (t_cache.state == kCacheActive) return true;
    if (t_cache.state == kCacheGone) return false;
    t_cache.state = kCacheActive;
    for (int i = 0; i < kPoolCount; ++i) t_cache.limit[i] = 2 * kCacheBatch[i];
    (void)&t_reaper;  // registers the reaper for this thread's end
    return true;
}

// Gives all but keep cached elements of one class back to its pool.
void FlushCache(int index, int keep)
{
    int n = t_cache.count[index] - keep;
    if (n <= 0) return;
    void* head = t_cache.head[index];
    void* tail = head;
    for (int i = 1; i < n; ++i) tail = *(void**)tail;
    t_cache.head[index] = *(void**)tail;
    t_cache.count[index] = keep;
    s_pools[index]->FreeChain(head, tail, n);
}

void FlushLargeCache()
{
    for (int c = 0; c < kLargeCacheClasses; ++c) {
        while (void* base = t_largeCache.head[c]) {
            t_largeCache.head[c] = *(void**)base;
            free(base);
        }
    }
    t_largeCache.bytes = 0;
}

// The cache class of a large block of total bytes (header included), or -1.
int LargeCacheClass(uint64_t total)
{
    if (total > kLargeCacheStep * kLargeCacheClasses) return -1;
    return (int)((total + kLargeCacheStep - 1) / kLargeCacheStep) - 1;
}

void AddLargeBytes(int64_t size)
{
    const int64_t now = s_largeBytes.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = s_largePeak.load(std::memory_order_relaxed);
    while (now > peak && !s_largePeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

int PoolIndex(const CBucketBase* pool)
{
    for (int i = 0; i < kPoolCount; ++i) {
        if (s_pools[i] == pool) return i;
    }
    return -1;
}

// The size class whose page holds the address (see the owner map), -1 for
// any other address.
int OwnerClass(const void* ptr)
{
    const uintptr_t p = (uintptr_t)ptr;
    const uintptr_t chunk = p >> kOwnerChunkBits;
    if ((chunk >> (kOwnerLeafBits + kOwnerRootBits)) != 0) return -1;
    OwnerLeaf* leaf = std::atomic_ref<OwnerLeaf*>(s_ownerRoot[chunk >> kOwnerLeafBits]).load(std::memory_order_acquire);
    if (leaf == nullptr) return -1;
    uint64_t* spans = leaf->spans[chunk & ((1u << kOwnerLeafBits) - 1)];
    const uint64_t at = p & kOwnerChunkMask;
    for (int k = 0; k < 2; ++k) {
        const uint64_t span = std::atomic_ref<uint64_t>(spans[k]).load(std::memory_order_acquire);
        if (span == 0) break;
        if (at >= (span & 0xFFFF) && at <= ((span >> 16) & 0xFFFF)) return (int)(span >> 32) - 1;
    }
    return -1;
}

Mutex* ManagerMutex()
{
    return Mutex_GetLazy(&s_mutex, "MemoryManagerMutex");
}

// Whether the bytes before p may be read: the sanitizer's redzones in front of a
// foreign heap block are not ours to look at.
bool Readable(uintptr_t p, size_t n)
{
    if (p < 4096 + n) return false;
#if defined(__SANITIZE_ADDRESS__)
    return __asan_region_is_poisoned((void*)(p - n), n) == nullptr;
#else
    return true;
#endif
}

uint32_t ReadU32(uintptr_t a)
{
    uint32_t v;
    memcpy(&v, (const void*)a, 4);
    return v;
}

void WriteU32(uintptr_t a, uint32_t v)
{
    memcpy((void*)a, &v, 4);
}

bool HasHeader(uintptr_t p)
{
    return Readable(p, kHeaderSize) && ReadU32(p - 20) == kHeadMark && ReadU32(p - 16) == kTailMark;
}

uint64_t HeaderSize(uintptr_t p)
{
    return (uint64_t)ReadU32(p - 24) | ((uint64_t)ReadU32(p - 12) << 32);
}

// The block underneath an aligned pointer, or 0 when a carries no aligned marks.
uintptr_t AlignedBase(uintptr_t a)
{
    if (!Readable(a, 8)) return 0;
    uint32_t word = ReadU32(a - 4);
    if ((word & kAlignFlag) == 0 || ReadU32(a - 8) != kAlignMark) return 0;
    uintptr_t base = a - (word & ~kAlignFlag);
    return HasHeader(base) ? base : 0;
}

// Writes the header of a large block of size bytes at base; the caller's pointer.
uintptr_t WriteHeader(char* base, uint64_t size)
{
    uintptr_t p = (uintptr_t)base + kHeaderSize;
    memset(base, 0, 8);
    WriteU32(p - 24, (uint32_t)size);
    WriteU32(p - 20, kHeadMark);
    WriteU32(p - 16, kTailMark);
    WriteU32(p - 12, (uint32_t)(size >> 32));
    return p;
}

bool LargeCacheUsable()
{
    return MemoryManager::g_poolsEnabled.load(std::memory_order_relaxed) && CacheUsable();
}

// A cached large block for size bytes (cleared on request), or null.
void* TakeCachedLarge(uint64_t size, bool clear)
{
    const int c = LargeCacheClass(size + kHeaderSize);
    if (c < 0 || !LargeCacheUsable()) return nullptr;
    void* base = t_largeCache.head[c];
    if (base == nullptr) return nullptr;
    t_largeCache.head[c] = *(void**)base;
    const int64_t capacity = (int64_t)((c + 1) * kLargeCacheStep);
    t_largeCache.bytes -= capacity;
    uintptr_t p = WriteHeader((char*)base, size);
    if (clear) memset((void*)p, 0, (size_t)size);
    AddLargeBytes((int64_t)size);
    return (void*)p;
}

// Keeps a large block (caller's pointer p, header checked) in the thread's
// cache instead of freeing it; false when it does not fit there.
bool KeepLargeInCache(uintptr_t p)
{
    const uint64_t size = HeaderSize(p);
    const int c = LargeCacheClass(size + kHeaderSize);
    if (c < 0) return false;
    const int64_t capacity = (int64_t)((c + 1) * kLargeCacheStep);
    void* base = (void*)(p - kHeaderSize);
    // Blocks made while the pools were off have their exact size only.
    // Nor is a block the heap holds far more for than its class (one that
    // was shrunk where it lay): the cache would keep all of that.
    const size_t usable = malloc_usable_size(base);
    if (t_largeCache.bytes + capacity > kLargeCacheLimit || usable < (size_t)capacity || usable / 2 > (size_t)capacity)
        return false;
    s_largeBytes.fetch_sub((int64_t)size, std::memory_order_relaxed);
    WriteU32(p - 20, 0);
    WriteU32(p - 16, 0);
    *(void**)base = t_largeCache.head[c];
    t_largeCache.head[c] = base;
    t_largeCache.bytes += capacity;
    return true;
}

// Releases a header block (caller holds the manager's lock). The marks are
// wiped so that stale memory is never taken for a live block.
void ReleaseLarge(uintptr_t p)
{
    s_largeBytes.fetch_sub((int64_t)HeaderSize(p), std::memory_order_relaxed);
    WriteU32(p - 20, 0);
    WriteU32(p - 16, 0);
    free((void*)(p - kHeaderSize));
}

int SizeClass(uint64_t size);

// A header block (the caller's pointer, of oldSize bytes; not an aligned
// one, nor a pool element) resized to a size no pool serves: where it lies
// while the heap block holds it, else moved by the heap (which grows a block
// in place where it can, and a mapped one by remapping); the bytes gained
// are cleared. An array grown an item at a time is then not copied whole at
// every item. Null when the size is a pool's or the heap has no room (the
// block is then as it was).
void* ResizeLarge(void* ptr, uint64_t oldSize, uint64_t size)
{
    const uintptr_t p = (uintptr_t)ptr;
    if (SizeClass(size) >= 0 || size > UINT64_MAX - kHeaderSize || size + kHeaderSize > SIZE_MAX) return nullptr;
    MutexGuard guard(ManagerMutex());
    if (!HasHeader(p) || HeaderSize(p) != oldSize) return nullptr;
    char* base = (char*)(p - kHeaderSize);
    size_t total = (size_t)(size + kHeaderSize);
    const size_t usable = malloc_usable_size(base);
    // A block shrunk to less than half of what the heap holds for it is
    // shrunk in the heap too: else the heap keeps all of it for as long as
    // the block lives. One the cache may keep later gets its whole class.
    const bool shrink = size < oldSize && usable / 2 > total;
    if (shrink && MemoryManager::g_poolsEnabled.load(std::memory_order_relaxed)) {
        const int c = LargeCacheClass(total);
        if (c >= 0) total = (size_t)((c + 1) * kLargeCacheStep);
    }
    if (usable < total || shrink) {
        // The marks are wiped first: a block the heap moved leaves none behind
        // to be taken for a live block.
        WriteU32(p - 20, 0);
        WriteU32(p - 16, 0);
        char* moved = (char*)realloc(base, total);
        if (moved == nullptr) {
            WriteU32(p - 20, kHeadMark);
            WriteU32(p - 16, kTailMark);
            return nullptr;
        }
        base = moved;
    }
    const uintptr_t q = WriteHeader(base, size);
    if (size > oldSize) {
        // The bytes gained read as 0, as a new block's do.
        memset((void*)(q + oldSize), 0, (size_t)(size - oldSize));
        AddLargeBytes((int64_t)(size - oldSize));
    } else {
        s_largeBytes.fetch_sub((int64_t)(oldSize - size), std::memory_order_relaxed);
    }
    return (void*)q;
}

int SizeClass(uint64_t size)
{
    if (size == 16384) return 7;
    if (size == 0 || size > 512) return -1;
    if (size <= 8) return 0;
    return std::bit_width(size - 1) - 3;
}

void* ChainFromPool(int index, int n, int* got)
{
    switch (index) {
    case 0: return s_pool8.AllocChain(n, got);
    case 1: return s_pool16.AllocChain(n, got);
    case 2: return s_pool32.AllocChain(n, got);
    case 3: return s_pool64.AllocChain(n, got);
    case 4: return s_pool128.AllocChain(n, got);
    case 5: return s_pool256.AllocChain(n, got);
    case 6: return s_pool512.AllocChain(n, got);
    default: return s_pool16384.AllocChain(n, got);
    }
}

void* AllocFromPool(int index, bool clear)
{
    if (CacheUsable()) {
        if (t_cache.count[index] == 0) {
            int got = 0;
            t_cache.head[index] = ChainFromPool(index, kCacheBatch[index], &got);
            t_cache.count[index] = got;
            if (got == 0) return nullptr;
            if (t_cache.limit[index] < CacheLimitMax(index)) t_cache.limit[index] += kCacheBatch[index];
        }
        void* element = t_cache.head[index];
        t_cache.head[index] = *(void**)element;
        --t_cache.count[index];
        if (clear) memset(element, 0, (size_t)kElementSize[index]);
        return element;
    }
    switch (index) {
    case 0: return s_pool8.Alloc(clear);
    case 1: return s_pool16.Alloc(clear);
    case 2: return s_pool32.Alloc(clear);
    case 3: return s_pool64.Alloc(clear);
    case 4: return s_pool128.Alloc(clear);
    case 5: return s_pool256.Alloc(clear);
    case 6: return s_pool512.Alloc(clear);
    default: return s_pool16384.Alloc(clear);
    }
}

bool CreatePools()
{
    MutexGuard guard(ManagerMutex());
    if (s_poolsCreated.load(std::memory_order_relaxed)) return true;
    s_pages = (PagePair*)malloc(16 * sizeof(PagePair));
    if (s_pages == nullptr) return false;
    s_pageCapacity = 16;
    s_pageCount = 0;
    for (int i = 0; i < kPoolCount; ++i) {
        s_pools[i]->Init();
        s_pools[i]->SetTransferBatch(kCacheBatch[i]);
    }
    s_poolsCreated.store(true, std::memory_order_release);
    return true;
}

Mutex* StripeFor(const void* p)
{
    if (!s_stripesMade.load(std::memory_order_acquire)) {
        MutexGuard guard(ManagerMutex());
        if (!s_stripesMade.load(std::memory_order_relaxed)) {
            for (Mutex*& stripe : s_stripes) stripe = Mutex::Init(nullptr, "MemoryManagerReallocMutex");
            s_stripesMade.store(true, std::memory_order_release);
        }
    }
    uint64_t a = (uint64_t)(uintptr_t)p;
    return s_stripes[(((a >> 8) ^ a) * 7) & (kStripeCount - 1)];
}

void WriteStatLines(uint64_t used, uint64_t freeBytes, uint64_t peak)
{
    const char* formats[3] = {"Total memory used = %lld (0x%08llx) bytes %.2fMB\n",
                              "Free memory = %lld (0x%08llx) bytes %.2fMB\n",
                              "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n"};
    uint64_t values[3] = {used, freeBytes, peak};
    for (int i = 0; i < 3; ++i) {
        if (values[i] == 0) continue;
        float mb = (float)values[i] / 1048576.0f;
        ReleaseConsole_Output(formats[i], (long long)values[i], (unsigned long long)values[i], (double)mb);
    }
}

void ReportFailure(uint64_t size)
{
    MemoryManager::FatalCallback fatal = s_fatal.load(std::memory_order_acquire);
    if (fatal == nullptr || t_reporting) return;
    t_reporting = true;  // a failure inside the report itself is not reported again
    {
        uint64_t used, freeBytes, peak;
        MemoryManager::GetHeapUsage(&used, &freeBytes, &peak);
        WriteStatLines(used, freeBytes, peak);
    }
    char text[1024];
    snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
             (unsigned long long)size);
    t_reporting = false;
    // The fatal report throws the script exception, which must never leave a
    // thread other than the main thread: there the caller just gets null.
    if (Thread_IsMainThread()) {
        fatal("%s", text);
    } else {
        ErrorConsole_Output("%s", text);
    }
}

}  // namespace

namespace MemoryManager {

void SetFatalCallback(FatalCallback cb) { s_fatal.store(cb, std::memory_order_release); }
void SetInterpreterPool(CBucketBase* pool) { s_interpreterPool = pool; }
void SetValueSlotFreeBytes(int64_t (*freeBytes)()) { s_valueSlotFreeBytes = freeBytes; }

void Init()
{
    ManagerMutex();
    s_initialised = true;
#if !(defined(OSTREL_SANITIZE) && OSTREL_SANITIZE)
    g_poolsEnabled.store(true, std::memory_order_release);
#endif
}

int32_t ThreadCacheMax(uint64_t size)
{
    const int index = SizeClass(size);
    return index < 0 ? 0 : CacheLimitMax(index);
}

void SetPoolsEnabled(bool enabled) { g_poolsEnabled.store(enabled, std::memory_order_release); }

void* AllocFromBucket(uint64_t size, bool clear)
{
    if (!g_poolsEnabled.load(std::memory_order_relaxed)) return nullptr;
    if (!s_poolsCreated.load(std::memory_order_acquire) && !CreatePools()) return nullptr;
    int index = SizeClass(size);
    if (index < 0) return nullptr;
    return AllocFromPool(index, clear);
}

void* AllocBlock(uint64_t size, const char* /*file*/, int /*line*/, bool clear)
{
    if (void* element = AllocFromBucket(size, clear)) return element;
    if (size > UINT64_MAX - kHeaderSize || size + kHeaderSize > SIZE_MAX) return nullptr;
    if (void* cached = TakeCachedLarge(size, clear)) return cached;
    MutexGuard guard(ManagerMutex());
    size_t total = (size_t)(size + kHeaderSize);
    // A block the cache may keep later gets the whole of its cache class.
    const int c = LargeCacheClass(total);
    if (c >= 0 && g_poolsEnabled.load(std::memory_order_relaxed)) total = (size_t)((c + 1) * kLargeCacheStep);
    char* base = (char*)(clear ? calloc(1, total) : malloc(total));
    if (base == nullptr) return nullptr;
    uintptr_t p = WriteHeader(base, size);
    AddLargeBytes((int64_t)size);
    return (void*)p;
}

void* Alloc(uint64_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    void* p = AllocBlock(size, file, line, clear);
    if (p == nullptr) ReportFailure(size);
    return p;
}

void* AllocAligned(uint64_t size, int alignment, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    if (alignment <= 0 || (alignment & (alignment - 1)) != 0) {
        ErrorConsole_Output("MemoryManager::AllocAligned: alignment %d is not a power of two\n", alignment);
        return nullptr;
    }
    if (size > UINT64_MAX - (uint64_t)alignment) return nullptr;
    uintptr_t p = (uintptr_t)AllocBlock(size + (uint64_t)alignment - 1, file, line, false);
    if (p == 0) return nullptr;
    uintptr_t a = (p + (uintptr_t)alignment - 1) & ~((uintptr_t)alignment - 1);
    if (clear) memset((void*)a, 0, (size_t)size);
    if (a != p) {
        // Pool elements are aligned to their own size, so only header blocks get
        // here; the gap is wiped so that no stale marks remain in it.
        memset((void*)p, 0, (size_t)(a - p - 8));
        WriteU32(a - 8, kAlignMark);
        WriteU32(a - 4, (uint32_t)(a - p) | kAlignFlag);
    }
    return (void*)a;
}

CBucketBase* FindBucket(const void* ptr)
{
    const int index = OwnerClass(ptr);
    return index < 0 ? nullptr : s_pools[index];
}

// Enters a page's span in every chunk it touches (manager's lock held).
static bool EnterOwnerSpan(uintptr_t first, uintptr_t last, int index)
{
    for (uintptr_t chunk = first >> kOwnerChunkBits; chunk <= (last >> kOwnerChunkBits); ++chunk) {
        if ((chunk >> (kOwnerLeafBits + kOwnerRootBits)) != 0) return false;
        OwnerLeaf*& leafCell = s_ownerRoot[chunk >> kOwnerLeafBits];
        if (leafCell == nullptr) {
            auto* leaf = (OwnerLeaf*)calloc(1, sizeof(OwnerLeaf));
            if (leaf == nullptr) return false;
            std::atomic_ref<OwnerLeaf*>(leafCell).store(leaf, std::memory_order_release);
        }
        uint64_t* spans = leafCell->spans[chunk & ((1u << kOwnerLeafBits) - 1)];
        int k = spans[0] == 0 ? 0 : 1;
        if (spans[k] != 0) return false;  // pages overlap: cannot happen
        const uintptr_t from = std::max(first, chunk << kOwnerChunkBits);
        const uintptr_t to = std::min(last, (chunk << kOwnerChunkBits) | kOwnerChunkMask);
        const uint64_t span = (uint64_t)(from & kOwnerChunkMask) | (uint64_t)(to & kOwnerChunkMask) << 16 |
                              (uint64_t)(index + 1) << 32;
        std::atomic_ref<uint64_t>(spans[k]).store(span, std::memory_order_release);
    }
    return true;
}

// The sorted page table's lookup (the owner map's cross-check in tests).
CBucketBase* FindBucketInPageTable(const void* ptr)
{
    if (!s_poolsCreated.load(std::memory_order_acquire)) return nullptr;
    uintptr_t p = (uintptr_t)ptr;
    for (;;) {
        uint64_t seq = s_pageSeq.load(std::memory_order_acquire);
        if (seq & 1) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            continue;
        }
        PagePair* pages = std::atomic_ref<PagePair*>(s_pages).load(std::memory_order_relaxed);
        int64_t count = std::atomic_ref<int64_t>(s_pageCount).load(std::memory_order_relaxed);
        // The pairs read as one sorted sequence first0, last0, first1, ...: the
        // first address >= p at an odd position means first < p <= last.
        int64_t lo = 0, hi = 2 * count;
        while (lo < hi) {
            int64_t mid = (lo + hi) / 2;
            PagePair& pair = pages[mid / 2];
            uintptr_t a = std::atomic_ref<uintptr_t>((mid & 1) ? pair.last : pair.first).load(std::memory_order_relaxed);
            if (a < p) lo = mid + 1;
            else hi = mid;
        }
        uintptr_t page = (lo & 1) ? std::atomic_ref<uintptr_t>(pages[lo / 2].first).load(std::memory_order_relaxed) : 0;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s_pageSeq.load(std::memory_order_relaxed) != seq) continue;
        // The owner word was written before the page was entered.
        return page ? ((CBucketBase**)page)[1] : nullptr;
    }
}

bool RegisterPage(void* first, void* last, CBucketBase* pool)
{
    const int index = PoolIndex(pool);
    if (index < 0) return false;
    MutexGuard guard(ManagerMutex());
    PagePair* pages = s_pages;
    int64_t capacity = s_pageCapacity;
    if (s_pageCount + 1 >= s_pageCapacity) {
        if (s_retiredCount == kRetiredMax) return false;
        capacity = s_pageCapacity * 3 / 2;
        pages = (PagePair*)malloc((size_t)capacity * sizeof(PagePair));
        if (pages == nullptr) return false;
        memcpy(pages, s_pages, (size_t)s_pageCount * sizeof(PagePair));
    }
    uintptr_t f = (uintptr_t)first;
    // The grown table takes over only with the page: a refused page leaves
    // the table and its capacity as they were.
    if (!EnterOwnerSpan(f, (uintptr_t)last, index)) {
        if (pages != s_pages) free(pages);
        return false;
    }
    if (pages != s_pages) {
        s_retiredPages[s_retiredCount++] = s_pages;
        s_pageCapacity = capacity;
    }
    int64_t at = 0;
    while (at < s_pageCount && pages[at].first <= f) ++at;

    uint64_t seq = s_pageSeq.load(std::memory_order_relaxed);
    s_pageSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int64_t k = s_pageCount; k > at; --k) {
        std::atomic_ref<uintptr_t>(pages[k].first).store(pages[k - 1].first, std::memory_order_relaxed);
        std::atomic_ref<uintptr_t>(pages[k].last).store(pages[k - 1].last, std::memory_order_relaxed);
    }
    std::atomic_ref<uintptr_t>(pages[at].first).store(f, std::memory_order_relaxed);
    std::atomic_ref<uintptr_t>(pages[at].last).store((uintptr_t)last, std::memory_order_relaxed);
    std::atomic_ref<PagePair*>(s_pages).store(pages, std::memory_order_relaxed);
    std::atomic_ref<int64_t>(s_pageCount).store(s_pageCount + 1, std::memory_order_relaxed);
    s_pageSeq.store(seq + 2, std::memory_order_release);
    return true;
}

int64_t PageCount()
{
    MutexGuard guard(ManagerMutex());
    return s_pageCount;
}

bool PageTableSorted()
{
    MutexGuard guard(ManagerMutex());
    for (int64_t i = 0; i < s_pageCount; ++i) {
        if (s_pages[i].first > s_pages[i].last) return false;
        if (i > 0 && s_pages[i - 1].last >= s_pages[i].first) return false;
    }
    return true;
}

void Free(void* ptr)
{
    if (ptr == nullptr) return;
    const int index = OwnerClass(ptr);
    if (index >= 0 && CacheUsable()) {
        *(void**)ptr = t_cache.head[index];
        t_cache.head[index] = ptr;
        if (++t_cache.count[index] >= t_cache.limit[index]) FlushCache(index, t_cache.count[index] - kCacheBatch[index]);
        return;
    }
    CBucketBase* pool = index >= 0 ? s_pools[index] : nullptr;
    if (pool == nullptr && LargeCacheUsable() && HasHeader((uintptr_t)ptr) && KeepLargeInCache((uintptr_t)ptr))
        return;
    MutexGuard stripe(StripeFor(ptr));
    if (pool != nullptr && pool->FreeElement(ptr)) return;

    MutexGuard guard(ManagerMutex());
    uintptr_t p = (uintptr_t)ptr;
    if (HasHeader(p)) {
        ReleaseLarge(p);
    } else if (uintptr_t base = AlignedBase(p)) {
        WriteU32(p - 8, 0);
        ReleaseLarge(base);
    } else {
        free(ptr);  // never came from the manager
    }
}

void* ReAlloc(void* ptr, uint64_t size, const char* file, int line)
{
    if (ptr == nullptr) return Alloc(size, file, line, true);
    MutexGuard stripe(StripeFor(ptr));
    uint64_t oldSize;
    bool header = false;  // a large block whose header p follows (not aligned)
    {
        MutexGuard guard(ManagerMutex());
        uintptr_t p = (uintptr_t)ptr;
        if (CBucketBase* pool = FindBucket(ptr)) {
            oldSize = (uint64_t)pool->ElementSize();
        } else if (HasHeader(p)) {
            oldSize = HeaderSize(p);
            header = true;
        } else if (uintptr_t base = AlignedBase(p)) {
            // What the block underneath holds from the aligned address on.
            oldSize = HeaderSize(base) - (p - base);
        } else {
            ErrorConsole_Output("Why are we reallocing a block that we didn't alloc?!\n");
            abort();
        }
    }
    if (size == oldSize) return ptr;
    if (size == 0) {
        Free(ptr);
        return nullptr;
    }
    if (header)
        if (void* q = ResizeLarge(ptr, oldSize, size)) return q;
    void* q = Alloc(size, file, line, true);
    if (q == nullptr) return nullptr;
    memcpy(q, ptr, (size_t)(size < oldSize ? size : oldSize));
    Free(ptr);
    return q;
}

void* Resize(void** pp, uint64_t size, const char* file, int line)
{
    *pp = ReAlloc(*pp, size, file, line);
    return *pp;
}

bool IsAllocated(const void* ptr)
{
    if (ptr == nullptr) return false;
    MutexGuard guard(ManagerMutex());
    uintptr_t p = (uintptr_t)ptr;
    return HasHeader(p) || AlignedBase(p) != 0;
}

void FreeOwned(void** pp)
{
    if (*pp != nullptr) Free(*pp);
}

void FrameTick() { s_frameCount.fetch_add(1, std::memory_order_relaxed); }
int64_t FrameCount() { return s_frameCount.load(std::memory_order_relaxed); }

void TraceEvent(const char* /*format*/, ...) {}

int64_t PoolFreeBytes()
{
    int64_t total = 0;
    if (s_poolsCreated.load(std::memory_order_acquire)) {
        for (CBucketBase* pool : s_pools) total += (int64_t)pool->FreeCount() * pool->ElementSize();
    }
    if (s_interpreterPool) total += (int64_t)s_interpreterPool->FreeCount() * s_interpreterPool->ElementSize();
    return total;
}

int64_t LargeBlockBytes()
{
    MutexGuard guard(ManagerMutex());
    return s_largeBytes.load(std::memory_order_relaxed);
}

void GetHeapUsage(uint64_t* used, uint64_t* freeBytes, uint64_t* peak)
{
    // The pools are counted under their own locks before the manager's is
    // taken: a pool adding a page takes the manager's lock inside its own, so
    // the other order could deadlock against it.
    const uint64_t poolFree = (uint64_t)PoolFreeBytes();
    const uint64_t slotFree = s_valueSlotFreeBytes ? (uint64_t)s_valueSlotFreeBytes() : 0;
    MutexGuard guard(ManagerMutex());
    // The heap's own accounting stands in for a heap walk (under the address
    // sanitizer its allocator serves the heap, so it is asked instead).
#if defined(__SANITIZE_ADDRESS__)
    uint64_t inUse = (uint64_t)__sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    uint64_t inUse = (uint64_t)info.uordblks + (uint64_t)info.hblkhd;
#endif
    uint64_t spare = poolFree + slotFree;
    *used = inUse > spare ? inUse - spare : 0;
    *freeBytes = spare;
    *peak = (uint64_t)s_largePeak.load(std::memory_order_relaxed);
}

void DumpMemory(DumpCallback callback, void* user, bool quiet)
{
    // No lock of the manager's is held around the callback and the lines:
    // both allocate, and a pool's lock is never taken inside the manager's.
    uint64_t used, freeBytes, peak;
    GetHeapUsage(&used, &freeBytes, &peak);
    if (callback) {
        if (used) callback(user, "totalUsed", (int64_t)used);
        if (freeBytes) callback(user, "free", (int64_t)freeBytes);
        if (peak) callback(user, "peakUsage", (int64_t)peak);
    }
    if (!quiet) WriteStatLines(used, freeBytes, peak);
}

}  // namespace MemoryManager

bool MemoryBuffer::Reserve(int32_t extra)
{
    if (extra < 0) return false;
    int64_t needed = (int64_t)used + extra;
    if (needed <= capacity) return true;
    int64_t grown = capacity == 0 ? (int64_t)extra * 3 / 2 : (int64_t)capacity * 3 / 2;
    if (grown < needed) grown = needed * 3 / 2;
    if (grown > INT32_MAX) grown = needed;
    if (grown > INT32_MAX) return false;
    char* fresh = (char*)malloc((size_t)grown);
    if (fresh == nullptr) return false;
    if (used > 0) memcpy(fresh, bytes, (size_t)used);
    free(bytes);
    bytes = fresh;
    capacity = (int32_t)grown;
    return true;
}

// ---- global allocation operators -------------------------------------------

// The OS layers hand back texts from this allocator.
static void* SysAlloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
static void SysFree(void* block) { MemoryManager::Free(block); }
static const bool s_allocatorLentToSys = [] {
    g_SysHost.alloc = SysAlloc;
    g_SysHost.free = SysFree;
    return true;
}();

void* MemoryManager_New(size_t size)
{
    void* p = MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* MemoryManager_NewArray(size_t size)
{
    return MemoryManager_New(size);
}

void MemoryManager_Delete(void* p)
{
    MemoryManager::Free(p);
}

// ---- C-style entry points (the JSON library) --------------------------------

extern "C" {

void* MemoryManager_Malloc(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* MemoryManager_Calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return MemoryManager::Alloc((uint64_t)count * size, __FILE__, __LINE__, true);
}

void* MemoryManager_Realloc(void* p, size_t size)
{
    return MemoryManager::ReAlloc(p, size, __FILE__, __LINE__);
}

char* MemoryManager_Strdup(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    char* p = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, true));
    if (p) memcpy(p, text, n);
    return p;
}

}

char* String_Duplicate(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n));
    if (copy) memcpy(copy, text, n);
    return copy;
}
