// The engine's one allocator: every allocation carries its caller's source file
// and line; small requests come from fixed-size pools, the rest are heap blocks
// with a 32-byte header. The global operator new/delete are routed through it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class CBucketBase;

namespace MemoryManager {

void* Alloc(uint64_t size, const char* file, int line, bool clear);
void* AllocAligned(uint64_t size, int alignment, const char* file, int line, bool clear);
void Free(void* p);
void* ReAlloc(void* p, uint64_t size, const char* file, int line);
void* Resize(void** pp, uint64_t size, const char* file, int line);
// True for blocks carrying a header (or aligned marks); pool elements and
// foreign pointers give false.
bool IsAllocated(const void* p);
void FreeOwned(void** pp);

// Enables the pools (except in sanitizer builds, see SetPoolsEnabled).
void Init();
void FrameTick();
int64_t FrameCount();
int64_t PoolFreeBytes();
void TraceEvent(const char* format, ...);

using DumpCallback = void (*)(void* user, const char* name, int64_t value);
void DumpMemory(DumpCallback callback, void* user, bool quiet);

// Heap statistics in bytes: used (heap in use less the pools' free elements),
// free (the pools' free elements) and the peak of the large-block bytes.
void GetHeapUsage(uint64_t* used, uint64_t* free, uint64_t* peak);
int64_t LargeBlockBytes();

// The fatal-error report for a failed allocation (printf-style). It is only
// called on the main thread; other threads log on the error console instead.
using FatalCallback = void (*)(const char* format, ...);
void SetFatalCallback(FatalCallback cb);

// Pools counted by PoolFreeBytes besides the size classes (the interpreter's
// stack pool), and the free bytes of the member-value records.
void SetInterpreterPool(CBucketBase* pool);
void SetValueSlotFreeBytes(int64_t (*freeBytes)());

// Sanitizer builds serve every request as a heap block so that use-after-free
// stays visible; tests switch the pools on to exercise them there as well.
void SetPoolsEnabled(bool enabled);
// The switch itself, read inline: every kept object and map asks it.
extern constinit std::atomic<bool> g_poolsEnabled;
inline bool PoolsEnabled() { return g_poolsEnabled.load(std::memory_order_acquire); }

// Internal, exposed for the pools and for tests.
void* AllocBlock(uint64_t size, const char* file, int line, bool clear);
void* AllocFromBucket(uint64_t size, bool clear);
// The pool owning an element, in constant time; null for any other address.
CBucketBase* FindBucket(const void* p);
// The same answer from the sorted page table (a cross-check for tests).
CBucketBase* FindBucketInPageTable(const void* p);
bool RegisterPage(void* first, void* last, CBucketBase* pool);
// The most elements of the size class serving size bytes that one thread keeps
// for itself (0 for sizes no class serves).
int32_t ThreadCacheMax(uint64_t size);
// Number of registered pages and whether the page table is sorted and disjoint.
int64_t PageCount();
bool PageTableSorted();

}  // namespace MemoryManager

// Freed objects of one class kept by each thread for the next of that class
// (linked through their first word, at most Max of them): objects made and
// dropped by the hundred a frame then skip the manager. Only while the pools
// are enabled, so that sanitizer builds see every object come and go; given
// back to the manager when the thread ends. A class routes its operators here:
//   static void* operator new(size_t size) { return ThreadObjectCache<T, N>::Take(size); }
//   static void operator delete(void* p) { ThreadObjectCache<T, N>::Give(p); }
// A class whose constructors set every member passes Clear = false: its kept
// objects then are not zero-filled first.
template <typename T, int Max, bool Clear = true>
class ThreadObjectCache {
public:
    static void* Take(size_t size)
    {
        List& list = t_list;
        if (list.head == nullptr || size != sizeof(T)) return ::operator new(size);
        void* p = list.head;
        list.head = *static_cast<void**>(p);
        --list.count;
        // Objects start zero-filled, as from the global operator.
        if constexpr (Clear) memset(p, 0, sizeof(T));
        return p;
    }
    static void Give(void* p)
    {
        if (p == nullptr) return;
        List& list = t_list;
        if (list.count >= Max || !MemoryManager::PoolsEnabled()) {
            ::operator delete(p);
            return;
        }
        *static_cast<void**>(p) = list.head;
        list.head = p;
        ++list.count;
    }

private:
    static_assert(sizeof(T) >= sizeof(void*), "a kept object holds the link");
    struct List {
        void* head = nullptr;
        int count = 0;
        ~List()
        {
            while (head) {
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
            count = 0;
        }
    };
    static inline thread_local List t_list;
};

// Growable raw text buffer in C run-time memory (the debugger's reply builder).
struct MemoryBuffer {
    char* bytes = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
    // Makes room for extra more bytes; false when the memory is not there.
    bool Reserve(int32_t extra);
};

// A memory-manager copy of a text (free with MEM_FREE); null for null.
char* String_Duplicate(const char* text);

// The global allocation operators land here: objects start zero-filled.
void* MemoryManager_New(size_t size);
void* MemoryManager_NewArray(size_t size);
void MemoryManager_Delete(void* p);

extern "C" {
void* MemoryManager_Malloc(size_t size);
void* MemoryManager_Calloc(size_t count, size_t size);
void* MemoryManager_Realloc(void* p, size_t size);
char* MemoryManager_Strdup(const char* text);
}

#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_CLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define MEM_FREE(p) MemoryManager::Free(p)
