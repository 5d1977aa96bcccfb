// List: a growable list of small items (instance pointers, ids) kept in one
// block from the memory manager: 32 slots at first, doubling when full. The
// frame loop's pending lists are Lists; readers may walk Items() directly.
#pragma once

#include <climits>
#include <cstdint>
#include <type_traits>

#include "platform/MemoryManager.h"

template <typename T>
class List {
    static_assert(std::is_trivially_copyable_v<T>, "List keeps its items in raw memory");

public:
    static constexpr int32_t kInitialCapacity = 32;

    explicit List(int32_t capacity = kInitialCapacity) { Reserve(capacity < 1 ? 1 : capacity); }
    ~List() { MEM_FREE(m_items); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Appends; a full list doubles its capacity first. False, with the list
    // as it was, when the larger block was refused.
    bool Add(const T& item)
    {
        if (m_count >= m_capacity) return GrowAndAdd(item);
        m_items[m_count++] = item;
        return true;
    }

    // Appends unless the item is already listed; returns whether it was added.
    bool AddUnique(const T& item)
    {
        if (IndexOf(item) >= 0) return false;
        return Add(item);
    }

    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < m_count; ++i)
            if (m_items[i] == item) return i;
        return -1;
    }

    // Removes the item at i, keeping the order of the rest.
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= m_count) return;
        for (int32_t j = i + 1; j < m_count; ++j) m_items[j - 1] = m_items[j];
        --m_count;
    }

    // Removes the first occurrence; returns whether one was found.
    bool Remove(const T& item)
    {
        const int32_t i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    // Empties the list; the capacity stays.
    void Clear() { m_count = 0; }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    T* Items() const { return m_items; }
    T& operator[](int32_t i) const { return m_items[i]; }
    T* begin() const { return m_items; }
    T* end() const { return m_items + m_count; }

private:
    // Takes the item by value: it may be one of this list's own, in the block
    // that moves. Out of line, so that Add's own path stays as short.
    [[gnu::noinline]] bool GrowAndAdd(T item)
    {
        if (m_capacity > INT32_MAX / 2 || !Reserve(m_capacity < 1 ? kInitialCapacity : m_capacity * 2)) return false;
        m_items[m_count++] = item;
        return true;
    }

    // A refused block leaves the items and the capacity as they were.
    bool Reserve(int32_t capacity)
    {
        T* items = static_cast<T*>(MEM_REALLOC(m_items, sizeof(T) * static_cast<uint64_t>(capacity)));
        if (items == nullptr) return false;
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
