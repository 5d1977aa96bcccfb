// Fixed-size element pools. Elements are carved out of large pages (never
// released) and handed out from a free list threaded through the free elements.
// Registered pools are the memory manager's size classes: their pages are entered
// in its page table so that any element address finds its pool.
#pragma once

#include <atomic>
#include <cstdint>

class Mutex;

// Sanitizer builds hand out plain heap blocks from the unregistered pools so that
// use-after-free stays visible; tests can switch a pool back to pages.
#if defined(OSTREL_SANITIZE) && OSTREL_SANITIZE
inline constexpr bool kBucketHeapOnlyDefault = true;
#else
inline constexpr bool kBucketHeapOnlyDefault = false;
#endif

class CBucketBase {
public:
    // Empty page and free lists, counts 0, a new "BucketMutex".
    virtual void Init() = 0;
    // Stops the process when a free element lies outside every page.
    virtual void ValidateFreeList() = 0;
    virtual int ElementSize() const = 0;
    // Returns an element; false (and nothing changed) when an unregistered pool
    // does not own the address.
    virtual bool FreeElement(void* element) = 0;

    // Returns a chain of n elements (head to tail linked through first words):
    // a chain of the transfer batch is parked without the lock when a slot is
    // free, any other under one lock. Registered pools only.
    void FreeChain(void* head, void* tail, int n);
    // The chain length that AllocChain and FreeChain pass without the lock
    // (the memory manager's batch for the class; 0, the default, for none).
    void SetTransferBatch(int n) { m_transferBatch = n; }

    int32_t FreeCount() const;
    int32_t UsedCount() const;
    // Heap-only pools serve each element as a separate memory-manager block and
    // refuse every address in FreeElement (owners then free it themselves).
    void SetHeapOnly(bool heapOnly) { m_heapOnly = heapOnly; }
    bool HeapOnly() const { return m_heapOnly; }

protected:
    explicit constexpr CBucketBase(bool heapOnly) : m_heapOnly(heapOnly) {}
    ~CBucketBase() = default;  // pools live for the whole process

    void InitBase();
    bool AddPage(int elementSize, int pageSize, bool registered);
    void* AllocChainBase(int elementSize, int pageSize, bool registered, int n, int* got);
    void* AllocElement(int elementSize, int pageSize, bool registered, bool clear);
    bool FreeElementBase(void* element, int pageSize, bool registered);
    void ValidateBase(int pageSize);

    // Takes the next free element (lock held): the free list first, then a
    // parked batch, then the newest page's untouched elements from the highest
    // down; null when none.
    void* TakeFree(int elementSize);
    // A parked batch (ending in null), or null when no slot holds one.
    void* TakeParked();
    int32_t ParkedElements() const;

    void* m_pPages = nullptr;     // newest page; each page links to the one before
    void* m_pFreeList = nullptr;  // first free element; its first word is the next
    // The newest page's elements not yet handed out (they follow the free list):
    // each is filled and linked when it is taken, so a new page touches no memory.
    char* m_pFreshNext = nullptr;
    int32_t m_freshLeft = 0;
    // Batches returned whole by the per-thread caches and handed out whole
    // again, each m_transferBatch elements ending in null, without the lock:
    // a slot is filled only by a compare-exchange from null and emptied only
    // by an exchange to null, so a batch has one owner at a time and no slot
    // is ever compared with a stale pointer. The counts below are left alone
    // by these transfers (they are kept under the lock), so a parked batch
    // stays in m_usedCount; FreeCount and UsedCount move it across.
    static constexpr int32_t kParkSlots = 32;
    std::atomic<void*> m_parked[kParkSlots] = {};
    int32_t m_transferBatch = 0;
    int32_t m_usedCount = 0;
    int32_t m_freeCount = 0;
    Mutex* m_pLock = nullptr;     // "BucketMutex"
    bool m_heapOnly;
};

// Page layout: [0] previous page, [8] owning pool (registered pools), then
// PageSize + ElementSize bytes holding PageSize / ElementSize - 1 elements, each
// aligned to its own size.
template <int ElemSize, int PageSize, bool Registered>
class CBucket final : public CBucketBase {
    static_assert(ElemSize >= 8 && (ElemSize & (ElemSize - 1)) == 0, "element size: a power of two");
    static_assert(PageSize >= 2 * ElemSize, "a page holds at least one element");

public:
    constexpr CBucket() : CBucketBase(!Registered && kBucketHeapOnlyDefault) {}

    void Init() override { InitBase(); }
    void ValidateFreeList() override { ValidateBase(PageSize); }
    int ElementSize() const override { return ElemSize; }
    bool FreeElement(void* element) override { return FreeElementBase(element, PageSize, Registered); }

    // An element, zeroed when clear is set; null when no page could be made.
    void* Alloc(bool clear) { return AllocElement(ElemSize, PageSize, Registered, clear); }
    // Up to n elements under one lock, linked through their first words (the
    // memory manager's per-thread caches); *got receives the number taken.
    void* AllocChain(int n, int* got) { return AllocChainBase(ElemSize, PageSize, Registered, n, got); }
};

// Elements checked by ValidateFreeList, and its corruption flag.
extern int64_t g_BucketCheckedElements;
extern int g_BucketCorrupt;
