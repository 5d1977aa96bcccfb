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
    memset((char*)page + kPageHeader, kFreshFill, (size_t)(allocSize - kPageHeader));
    ((void**)page)[0] = m_pPages;
    ((void**)page)[1] = registered ? this : nullptr;

    // The first multiple of the element size above the page header; the free
    // list ends up starting at the highest element.
    uintptr_t first = ((base + kPageHeader) / (uintptr_t)elementSize + 1) * (uintptr_t)elementSize;
    int count = pageSize / elementSize - 1;
    void* list = m_pFreeList;
    for (int i = 0; i < count; ++i) {
        void* element = (void*)(first + (uintptr_t)i * (uintptr_t)elementSize);
        *(void**)element = list;
        list = element;
    }
    // Without its page-table entry no element could be found again. The page
    // is given up (releasing it here would take a free stripe inside this
    // pool's lock, against the lock order); this only happens when the heap
    // is exhausted.
    if (registered && !MemoryManager::RegisterPage(page, (char*)page + allocSize - 1, this)) return false;
    m_pPages = page;
    m_pFreeList = list;
    m_freeCount += count;
    return true;
}

void* CBucketBase::AllocElement(int elementSize, int pageSize, bool registered, bool clear)
{
    if (m_heapOnly) return MemoryManager::Alloc((uint64_t)elementSize, __FILE__, __LINE__, clear);

    MutexGuard guard(m_pLock);
    if (m_pFreeList == nullptr && !AddPage(elementSize, pageSize, registered)) return nullptr;
    void* element = m_pFreeList;
    m_pFreeList = *(void**)element;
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
    while (taken < n) {
        if (m_pFreeList == nullptr && !AddPage(elementSize, pageSize, registered)) break;
        void* element = m_pFreeList;
        m_pFreeList = *(void**)element;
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

void CBucketBase::ValidateBase(int pageSize)
{
    MutexGuard guard(m_pLock);
    for (void* e = m_pFreeList; e != nullptr; e = *(void**)e) {
        if (!PageListContains(m_pPages, e, pageSize)) {
            g_BucketCorrupt = 1;
            ErrorConsole_Output("Memory pool free list is corrupt at %p\n", e);
            abort();
        }
        ++g_BucketCheckedElements;
    }
}
