#include "platform/Bucket.h"

#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

int64_t g_BucketCheckedElements = 0;
int g_BucketCorrupt = 0;

static constexpr uintptr_t kPageHeader = 16;
static constexpr unsigned char kFreshFill = 0x78;

void CBucketBase::InitBase()
{
    m_pPages = nullptr;
    m_pFreeList = nullptr;
    m_pFreshNext = nullptr;
    m_freshLeft = 0;
    for (std::atomic<void*>& slot : m_parked) slot.store(nullptr, std::memory_order_relaxed);
    m_usedCount = 0;
    m_freeCount = 0;
    m_pLock = Mutex::Init(nullptr, "BucketMutex");
}

int32_t CBucketBase::ParkedElements() const
{
    int32_t n = 0;
    for (const std::atomic<void*>& slot : m_parked) n += slot.load(std::memory_order_relaxed) ? m_transferBatch : 0;
    return n;
}

int32_t CBucketBase::FreeCount() const
{
    MutexGuard guard(m_pLock);
    return m_freeCount + ParkedElements();
}

int32_t CBucketBase::UsedCount() const
{
    MutexGuard guard(m_pLock);
    return m_usedCount - ParkedElements();
}

// Adds a page and threads its elements onto the free list (lock held).
bool CBucketBase::AddPage(int elementSize, int pageSize, bool registered)
{
    uint64_t allocSize = (uint64_t)pageSize + (uint64_t)elementSize + kPageHeader;
    // A size-class pool's refused page is not reported: the request then
    // falls through to a large block, and only when that fails too is it a
    // failed allocation. An owner's pool has no such fallback: its refused
    // page is reported, and a script error the report throws reaches the
    // owner (the allocation operators' null-returning form would swallow it).
    void* page = registered ? MemoryManager::AllocBlock(allocSize, __FILE__, __LINE__, true)
                            : MemoryManager::Alloc(allocSize, __FILE__, __LINE__, true);
    if (page == nullptr) return false;
    uintptr_t base = (uintptr_t)page;
    ((void**)page)[0] = m_pPages;
    ((void**)page)[1] = registered ? this : nullptr;

    // The first multiple of the element size above the page header; elements
    // are handed out from the highest one down (see TakeFree).
    uintptr_t first = ((base + kPageHeader) / (uintptr_t)elementSize + 1) * (uintptr_t)elementSize;
    int count = pageSize / elementSize - 1;
    // Without its page-table entry no element could be found again. The page
    // is given up (releasing it here would take a free stripe inside this
    // pool's lock, against the lock order); this only happens when the heap
    // is exhausted.
    if (registered && !MemoryManager::RegisterPage(page, (char*)page + allocSize - 1, this)) return false;
    m_pPages = page;
    m_pFreshNext = (char*)(first + (uintptr_t)(count - 1) * (uintptr_t)elementSize);
    m_freshLeft = count;
    m_freeCount += count;
    return true;
}

void* CBucketBase::TakeParked()
{
    for (std::atomic<void*>& slot : m_parked) {
        if (slot.load(std::memory_order_relaxed) == nullptr) continue;
        if (void* head = slot.exchange(nullptr, std::memory_order_acquire)) return head;
    }
    return nullptr;
}

void* CBucketBase::TakeFree(int elementSize)
{
    // A parked batch ends in null: it becomes the free list whole.
    if (m_pFreeList == nullptr && (m_pFreeList = TakeParked()) != nullptr) {
        m_usedCount -= m_transferBatch;
        m_freeCount += m_transferBatch;
    }
    if (void* element = m_pFreeList) {
        m_pFreeList = *(void**)element;
        return element;
    }
    if (m_freshLeft == 0) return nullptr;
    // A fresh element carries the fill pattern and links to the next fresh one
    // (the last to nothing), as if the page had been threaded when it was made.
    char* element = m_pFreshNext;
    --m_freshLeft;
    m_pFreshNext -= elementSize;
    memset(element + sizeof(void*), kFreshFill, (size_t)elementSize - sizeof(void*));
    *(void**)element = m_freshLeft > 0 ? (void*)m_pFreshNext : nullptr;
    return element;
}

void* CBucketBase::AllocElement(int elementSize, int pageSize, bool registered, bool clear)
{
    if (m_heapOnly) return MemoryManager::Alloc((uint64_t)elementSize, __FILE__, __LINE__, clear);

    MutexGuard guard(m_pLock);
    void* element = TakeFree(elementSize);
    if (element == nullptr) {
        if (!AddPage(elementSize, pageSize, registered)) return nullptr;
        element = TakeFree(elementSize);
    }
    --m_freeCount;
    ++m_usedCount;
    if (clear) memset(element, 0, (size_t)elementSize);
    return element;
}

void* CBucketBase::AllocChainBase(int elementSize, int pageSize, bool registered, int n, int* got)
{
    // A parked batch goes from one thread's cache to another's as it is: it
    // counts as used all along.
    if (n == m_transferBatch) {
        if (void* head = TakeParked()) {
            *got = n;
            return head;
        }
    }
    MutexGuard guard(m_pLock);
    void* head = nullptr;
    void** link = &head;
    int taken = 0;
    while (taken < n) {
        void* element = TakeFree(elementSize);
        if (element == nullptr) {
            if (!AddPage(elementSize, pageSize, registered)) break;
            element = TakeFree(elementSize);
        }
        *link = element;
        link = (void**)element;
        ++taken;
    }
    *link = nullptr;
    m_freeCount -= taken;
    m_usedCount += taken;
    *got = taken;
    return head;
}

void CBucketBase::FreeChain(void* head, void* tail, int n)
{
    if (n == m_transferBatch) {
        *(void**)tail = nullptr;
        for (std::atomic<void*>& slot : m_parked) {
            void* empty = nullptr;
            if (slot.load(std::memory_order_relaxed) != nullptr) continue;
            if (slot.compare_exchange_strong(empty, head, std::memory_order_release, std::memory_order_relaxed)) return;
        }
    }
    MutexGuard guard(m_pLock);
    *(void**)tail = m_pFreeList;
    m_pFreeList = head;
    m_freeCount += n;
    m_usedCount -= n;
}

// Whether the element lies in a page's element range.
static bool PageListContains(void* pages, const void* element, int pageSize)
{
    uintptr_t e = (uintptr_t)element;
    for (void* page = pages; page != nullptr; page = *(void**)page) {
        uintptr_t start = (uintptr_t)page + kPageHeader;
        if (e >= start && e < start + (uintptr_t)pageSize) return true;
    }
    return false;
}

bool CBucketBase::FreeElementBase(void* element, int pageSize, bool registered)
{
    if (m_heapOnly) return false;
    MutexGuard guard(m_pLock);
    // The memory manager found the owner of a registered pool's element already.
    if (!registered && !PageListContains(m_pPages, element, pageSize)) return false;
    *(void**)element = m_pFreeList;
    m_pFreeList = element;
    ++m_freeCount;
    --m_usedCount;
    return true;
}

// Stops the process when a free element lies outside every page.
static void Bucket_CheckFreeElement(void* pages, void* element, int pageSize)
{
    if (!PageListContains(pages, element, pageSize)) {
        g_BucketCorrupt = 1;
        ErrorConsole_Output("Memory pool free list is corrupt at %p\n", element);
        abort();
    }
    ++g_BucketCheckedElements;
}

void CBucketBase::ValidateBase(int pageSize)
{
    MutexGuard guard(m_pLock);
    // Parked batches join the front of the free list, checked on the way to
    // their ends; the list they join is checked after.
    void* rest = m_pFreeList;
    while (void* head = TakeParked()) {
        void* e = head;
        for (;;) {
            Bucket_CheckFreeElement(m_pPages, e, pageSize);
            if (*(void**)e == nullptr) break;
            e = *(void**)e;
        }
        *(void**)e = m_pFreeList;
        m_pFreeList = head;
        m_usedCount -= m_transferBatch;
        m_freeCount += m_transferBatch;
    }
    for (void* e = rest; e != nullptr; e = *(void**)e) Bucket_CheckFreeElement(m_pPages, e, pageSize);
    // The newest page's untouched elements lie in it by construction.
    g_BucketCheckedElements += m_freshLeft;
}
