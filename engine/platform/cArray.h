// cArray: a growable array {length, items} whose slots are all live; the owner
// keeps any separate count of used slots and grows the array with SetLength.
// Removing a slot goes through the virtual ClearElement, so the owning
// variant cOwningArrayDelete deletes its elements while the plain one only
// forgets them.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/MemoryManager.h"

template <typename T>
class cArray {
    static_assert(std::is_trivially_copyable_v<T>, "cArray keeps its items in raw memory");

public:
    static constexpr int64_t kInitialLength = 8;

    // Starts with `length` zero-filled slots (8 unless told otherwise).
    explicit cArray(int64_t length = kInitialLength) { SetLength(length); }
    virtual ~cArray() { Free(); }
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;

    // Resets slot i; true when i was a slot.
    virtual bool ClearElement(int64_t i)
    {
        if (i < 0 || i >= m_length || m_items == nullptr) return false;
        m_items[i] = T{};
        return true;
    }

    // Shrinking clears the dropped slots through ClearElement; growing
    // zero-fills the new ones; 0 frees the storage. False, with the array as
    // it was, when the larger block was refused (a smaller one refused keeps
    // the block it has).
    bool SetLength(int64_t n)
    {
        if (n < 0) n = 0;
        if (n == m_length) return true;
        if (n > m_length && static_cast<uint64_t>(n) > UINT64_MAX / sizeof(T)) return false;
        for (int64_t i = n; i < m_length; ++i) ClearElement(i);
        if (n > 0) {
            T* items = static_cast<T*>(MEM_REALLOC(m_items, sizeof(T) * static_cast<uint64_t>(n)));
            if (items == nullptr && n > m_length) return false;
            if (items != nullptr) m_items = items;
            if (n > m_length) memset(static_cast<void*>(m_items + m_length), 0, sizeof(T) * static_cast<uint64_t>(n - m_length));
        } else {
            MEM_FREE(m_items);
            m_items = nullptr;
        }
        m_length = n;
        return true;
    }

    // Clears every slot, frees the storage, length 0.
    void Free()
    {
        for (int64_t i = 0; i < m_length; ++i) ClearElement(i);
        MEM_FREE(m_items);
        m_items = nullptr;
        m_length = 0;
    }

    int64_t Length() const { return m_length; }
    T* Items() const { return m_items; }
    T& operator[](int64_t i) const { return m_items[i]; }

protected:
    struct NoInit {};
    explicit cArray(NoInit) {}

    int64_t m_length = 0;
    T* m_items = nullptr;
};

// A cArray of object pointers that owns them: clearing a slot deletes its object.
template <typename T>
class cOwningArrayDelete : public cArray<T> {
    static_assert(std::is_pointer_v<T>, "cOwningArrayDelete holds object pointers");

public:
    // Owning arrays start empty.
    explicit cOwningArrayDelete(int64_t length = 0) : cArray<T>(typename cArray<T>::NoInit{}) { this->SetLength(length); }
    // Deletes the elements here, while ClearElement still dispatches to this class.
    ~cOwningArrayDelete() override { this->Free(); }

    bool ClearElement(int64_t i) override
    {
        if (i < 0 || i >= this->m_length || this->m_items == nullptr) return false;
        delete this->m_items[i];
        this->m_items[i] = nullptr;
        return true;
    }
};
