// SLinkedList: the engine's doubly linked list {first, last, count} of items
// (object pointers), one node per item from the memory manager. Adding appends
// at the tail; removing unlinks the first node holding the item.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/MemoryManager.h"

template <typename T>
class SLinkedList {
    static_assert(std::is_trivially_copyable_v<T>, "SLinkedList nodes are raw memory");

public:
    struct Node {
        Node* next;
        Node* prev;
        T item;
    };

    SLinkedList() = default;
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // The new node; null, with the list as it was, when the memory for it
    // was refused (the memory manager reports it).
    Node* Add(const T& item)
    {
        Node* n = static_cast<Node*>(MEM_ALLOC_CLEAR(sizeof(Node)));
        if (n == nullptr) return nullptr;
        n->item = item;
        n->prev = m_last;
        if (m_last) m_last->next = n;
        else m_first = n;
        m_last = n;
        ++m_count;
        return n;
    }

    // Unlinks and frees the first node holding the item; false when none does.
    bool Remove(const T& item)
    {
        for (Node* n = m_first; n; n = n->next)
            if (n->item == item) {
                Unlink(n);
                return true;
            }
        return false;
    }

    // Unlinks and frees a node of this list.
    void Unlink(Node* n)
    {
        if (n->prev) n->prev->next = n->next;
        else m_first = n->next;
        if (n->next) n->next->prev = n->prev;
        else m_last = n->prev;
        MEM_FREE(n);
        --m_count;
    }

    bool Contains(const T& item) const
    {
        for (Node* n = m_first; n; n = n->next)
            if (n->item == item) return true;
        return false;
    }

    // Frees every node; the items stay with their owners.
    void Clear()
    {
        Node* n = m_first;
        while (n) {
            Node* next = n->next;
            MEM_FREE(n);
            n = next;
        }
        m_first = m_last = nullptr;
        m_count = 0;
    }

    // Frees every node and deletes the items.
    void ClearDelete()
    {
        static_assert(std::is_pointer_v<T>, "ClearDelete deletes object pointers");
        Node* n = m_first;
        while (n) {
            Node* next = n->next;
            delete n->item;
            MEM_FREE(n);
            n = next;
        }
        m_first = m_last = nullptr;
        m_count = 0;
    }

    Node* First() const { return m_first; }
    Node* Last() const { return m_last; }
    int32_t Count() const { return m_count; }

    class Iterator {
    public:
        explicit Iterator(Node* n) : m_n(n) {}
        T& operator*() const { return m_n->item; }
        Iterator& operator++() { m_n = m_n->next; return *this; }
        bool operator!=(const Iterator& o) const { return m_n != o.m_n; }

    private:
        Node* m_n;
    };
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    int32_t m_count = 0;
};
