#include "platform/Bucket.h"

#include <cstdlib>
#include <cstring>
#include <new>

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
    m_chainCount = 0;
    m_usedCount = 0;
    m_freeCount = 0;
    m_pLock = Mutex::Init(nullptr, "BucketMutex");
}

int32_t CBucketBase::FreeCount() const
{
    MutexGuard guard(m_pLock);
    return m_freeCount;
}

int32_t CBucketBase::UsedCount() const
{
    MutexGuard guard(m_pLock);
    return m_usedCount;
}

// Adds a page and threads its elements onto the free list (lock held).
bool CBucketBase::AddPage(int elementSize, int pageSize, bool registered)
{
    uint64_t allocSize = (uint64_t)pageSize + (uint64_t)elementSize + kPageHeader;
    void* page;
    if (registered) {
        page = MemoryManager::Alloc(allocSize, __FILE__, __LINE__, true);
    } else {
        page = ::operator new((size_t)allocSize, std::nothrow);
    }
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

void* CBucketBase::TakeFree(int elementSize)
{
    if (m_pFreeList == nullptr && m_chainCount > 0) {
        const Chain& c = m_chains[--m_chainCount];
        *(void**)c.tail = m_pFreeList;
        m_pFreeList = c.head;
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
    MutexGuard guard(m_pLock);
    void* head = nullptr;
    void** link = &head;
    int taken = 0;
    while (m_chainCount > 0 && m_chains[m_chainCount - 1].count <= n - taken) {
        const Chain& c = m_chains[--m_chainCount];
        *link = c.head;
        link = (void**)c.tail;
        taken += c.count;
    }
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
    MutexGuard guard(m_pLock);
    if (m_chainCount < kChainSlots) {
        m_chains[m_chainCount++] = {head, tail, n};
    } else {
        *(void**)tail = m_pFreeList;
        m_pFreeList = head;
    }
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
    for (void* e = m_pFreeList; e != nullptr; e = *(void**)e) Bucket_CheckFreeElement(m_pPages, e, pageSize);
    for (int32_t k = 0; k < m_chainCount; ++k)
        for (void* e = m_chains[k].head;; e = *(void**)e) {
            Bucket_CheckFreeElement(m_pPages, e, pageSize);
            if (e == m_chains[k].tail) break;
        }
    // The newest page's untouched elements lie in it by construction.
    g_BucketCheckedElements += m_freshLeft;
}
