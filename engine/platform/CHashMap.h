// CHashMap: the engine's open-addressing map. Linear probing in Robin-Hood
// order (an entry never sits further from its home slot than the entry it
// displaced), deletion by backward shift (no tombstones), a power-of-two
// capacity that doubles once the count passes 0.6 of it.
//
// Entries are {value, key, stored hash} inline in one block from the memory
// manager. The stored hash is the key's hash with bit 31 cleared; 0 marks an
// empty entry, so a key whose 31-bit hash is 0 is stored with hash 1 instead
// (StoredHash): owners that probe or compare stored hashes themselves must use
// StoredHash too. Owners iterate by walking the entries whose hash is not 0
// (ElementAt, or the range-for iterator, which does exactly that).
//
// Not thread-safe: each owner guards its maps.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/Hash.h"
#include "platform/MemoryManager.h"

// Hash and equality per key type. Owners with other keys pass their own traits.
template <typename K>
struct CHashMapTraits;

template <>
struct CHashMapTraits<int32_t> {
    static uint32_t Hash(int32_t k) { return Hash_Int(k); }
    static bool Equal(int32_t a, int32_t b) { return Hash_IntEqual(a, b); }
};

template <>
struct CHashMapTraits<uint32_t> {
    static uint32_t Hash(uint32_t k) { return Hash_Int(static_cast<int32_t>(k)); }
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
};

template <>
struct CHashMapTraits<int64_t> {
    static uint32_t Hash(int64_t k) { return Hash_Int64Low(k); }
    static bool Equal(int64_t a, int64_t b) { return a == b; }
};

// Texts compare by their bytes. The map stores the pointer: whoever inserts
// decides who owns the text (the release callback can free it).
struct CHashMapStringTraits {
    static uint32_t Hash(const char* k) { return Hash_String(k); }
    static bool Equal(const char* a, const char* b)
    {
        if (a == b) return true;
        if (a == nullptr || b == nullptr) return false;
        return strcmp(a, b) == 0;
    }
};
template <>
struct CHashMapTraits<const char*> : CHashMapStringTraits {};
template <>
struct CHashMapTraits<char*> : CHashMapStringTraits {};

// Object pointers.
template <typename T>
struct CHashMapTraits<T*> {
    static uint32_t Hash(const T* k) { return Hash_Pointer(k); }
    static bool Equal(const T* a, const T* b) { return a == b; }
};

// Function pointers (compiled-function lookups).
template <typename R, typename... A>
struct CHashMapTraits<R (*)(A...)> {
    using Fn = R (*)(A...);
    static uint32_t Hash(Fn k) { return Hash_CodePointer(reinterpret_cast<const void*>(k)); }
    static bool Equal(Fn a, Fn b) { return a == b; }
};

// Addresses of code or code texts hashed like function pointers.
template <typename K>
struct CHashMapCodePointerTraits {
    static uint32_t Hash(K k) { return Hash_CodePointer(reinterpret_cast<const void*>(k)); }
    static bool Equal(K a, K b) { return a == b; }
};

template <typename K, typename V, typename Traits = CHashMapTraits<K>>
class CHashMap {
public:
    struct Element {
        V value;
        K key;
        int32_t hash;  // stored hash; 0 = empty
    };
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "CHashMap keeps keys and values in zero-filled raw memory");

    // Called with the key and value of an entry that is dropped (overwritten by
    // an insertion of an equal key, deleted, or cleared by ClearWithCallback).
    using ReleaseFn = void (*)(K* key, V* value);

    explicit CHashMap(int32_t capacity = 8, ReleaseFn release = nullptr) : m_release(release)
    {
        m_capacity = capacity < 1 ? 1 : static_cast<int32_t>(NextPowerOf2(static_cast<uint32_t>(capacity)));
        Init();
    }

    // Frees the entry block; releases nothing (use ClearWithCallback for that).
    ~CHashMap() { MEM_FREE(m_elements); }

    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    CHashMap(CHashMap&& o) noexcept
        : m_capacity(o.m_capacity), m_count(o.m_count), m_mask(o.m_mask), m_growThreshold(o.m_growThreshold),
          m_elements(o.m_elements), m_release(o.m_release)
    {
        o.m_elements = nullptr;
        o.m_count = 0;
        o.m_growThreshold = -1;
    }
    CHashMap& operator=(CHashMap&& o) noexcept
    {
        if (this != &o) {
            MEM_FREE(m_elements);
            m_capacity = o.m_capacity;
            m_count = o.m_count;
            m_mask = o.m_mask;
            m_growThreshold = o.m_growThreshold;
            m_elements = o.m_elements;
            m_release = o.m_release;
            o.m_elements = nullptr;
            o.m_count = 0;
            o.m_growThreshold = -1;
        }
        return *this;
    }

    // Empty table at the current capacity (any previous block is freed unreleased).
    void Init()
    {
        MEM_FREE(m_elements);
        m_elements = nullptr;
        AllocElements();
    }

    // The key's hash as entries store it: bit 31 cleared, never 0.
    static int32_t StoredHash(const K& key)
    {
        int32_t h = static_cast<int32_t>(Traits::Hash(key) & 0x7FFFFFFFu);
        return h == 0 ? 1 : h;
    }

    // Inserts or, for an equal key, overwrites (releasing the old key and value).
    // Returns the entry now holding the key; valid until the next change.
    // Null only when the map needed to grow, could not, and has no room left.
    Element* Insert(const K& key, const V& value)
    {
        if (m_count > m_growThreshold && !GrowForInsert(key)) return nullptr;
        ++m_count;
        Element carried{value, key, StoredHash(key)};
        Element* placed = nullptr;
        const int32_t mask = m_mask;
        int32_t i = carried.hash & mask;
        int32_t d = 0;
        for (;;) {
            Element& e = m_elements[i];
            if (e.hash == 0) {
                e = carried;
                return placed ? placed : &e;
            }
            const int32_t r = (i - (e.hash & mask)) & mask;
            if (r < d) {
                std::swap(carried, e);
                if (!placed) placed = &e;
                d = r + 1;
            } else {
                if (r == d && !placed && e.hash == carried.hash && Traits::Equal(e.key, carried.key)) {
                    if (m_release) m_release(&e.key, &e.value);
                    e = carried;
                    --m_count;
                    return &e;
                }
                ++d;
            }
            i = (i + 1) & mask;
        }
    }

    // Index of the key's entry, or -1.
    int32_t FindIndex(const K& key) const
    {
        if (m_elements == nullptr) return -1;
        const int32_t h = StoredHash(key);
        const int32_t mask = m_mask;
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            const Element& e = m_elements[i];
            if (e.hash == 0) return -1;
            if (e.hash == h && Traits::Equal(e.key, key)) return i;
            if (((i - (e.hash & mask)) & mask) < d) return -1;
            i = (i + 1) & mask;
        }
    }

    Element* Find(const K& key) const
    {
        const int32_t i = FindIndex(key);
        return i < 0 ? nullptr : &m_elements[i];
    }

    // Pointer to the key's value, or null.
    V* FindValue(const K& key) const
    {
        const int32_t i = FindIndex(key);
        return i < 0 ? nullptr : &m_elements[i].value;
    }

    // Removes the key (releasing it); false when it was not there.
    bool Delete(const K& key)
    {
        int32_t i = FindIndex(key);
        if (i < 0) return false;
        if (m_release) m_release(&m_elements[i].key, &m_elements[i].value);
        const int32_t mask = m_mask;
        for (;;) {
            const int32_t next = (i + 1) & mask;
            const Element& n = m_elements[next];
            if (n.hash == 0 || ((next - (n.hash & mask)) & mask) == 0) break;
            m_elements[i] = n;
            i = next;
        }
        m_elements[i].hash = 0;
        --m_count;
        return true;
    }

    // Releases every entry and frees the block. The map stays usable: the next
    // insertion makes a new block at the same capacity.
    void ClearWithCallback()
    {
        if (m_elements == nullptr) return;
        if (m_release) {
            for (int32_t i = 0; i < m_capacity; ++i)
                if (m_elements[i].hash > 0) m_release(&m_elements[i].key, &m_elements[i].value);
        }
        MEM_FREE(m_elements);
        m_elements = nullptr;
        m_count = 0;
        m_growThreshold = -1;
    }

    void SetReleaseCallback(ReleaseFn release) { m_release = release; }

    int32_t Capacity() const { return m_capacity; }
    int32_t Count() const { return m_count; }
    int32_t Mask() const { return m_mask; }
    int32_t GrowThreshold() const { return m_growThreshold; }
    bool HasStorage() const { return m_elements != nullptr; }

    // Raw entry i (0 .. Capacity()-1); empty when its hash is 0. Needs storage.
    Element& ElementAt(int32_t i) { return m_elements[i]; }
    const Element& ElementAt(int32_t i) const { return m_elements[i]; }

    // Walks the used entries in slot order.
    class Iterator {
    public:
        Iterator(Element* e, Element* end) : m_e(e), m_end(end) { Skip(); }
        Element& operator*() const { return *m_e; }
        Element* operator->() const { return m_e; }
        Iterator& operator++() { ++m_e; Skip(); return *this; }
        bool operator!=(const Iterator& o) const { return m_e != o.m_e; }

    private:
        void Skip() { while (m_e != m_end && m_e->hash == 0) ++m_e; }
        Element* m_e;
        Element* m_end;
    };
    Iterator begin() const { return Iterator(m_elements, EndPtr()); }
    Iterator end() const { return Iterator(EndPtr(), EndPtr()); }

private:
    Element* EndPtr() const { return m_elements ? m_elements + m_capacity : nullptr; }

    static Element* NewElements(int32_t capacity)
    {
        return static_cast<Element*>(MEM_ALLOC_CLEAR(static_cast<uint64_t>(capacity) * sizeof(Element)));
    }

    // Takes an empty block of the current capacity. Without one the map
    // stays empty and the next insertion asks again.
    void AllocElements()
    {
        m_mask = m_capacity - 1;
        m_elements = NewElements(m_capacity);
        m_count = 0;
        SetGrowThreshold();
    }

    void SetGrowThreshold()
    {
        // Single precision, truncated: capacity 8 -> 4, 128 -> 76.
        m_growThreshold = m_elements ? static_cast<int32_t>(static_cast<float>(m_capacity) * 0.6f) : -1;
    }

    // Doubles the capacity and re-inserts every entry (or, after
    // ClearWithCallback, makes a fresh block at the same capacity). The new
    // block is taken before anything changes: when it is refused (null, or
    // the out-of-memory report throws) the map is as it was.
    bool Grow()
    {
        if (m_elements == nullptr) {
            AllocElements();
            return m_elements != nullptr;
        }
        Element* fresh = NewElements(m_capacity * 2);
        if (fresh == nullptr) return false;
        Element* old = m_elements;
        const int32_t oldCapacity = m_capacity;
        m_capacity = oldCapacity * 2;
        m_mask = m_capacity - 1;
        m_elements = fresh;
        m_count = 0;
        SetGrowThreshold();
        for (int32_t j = 0; j < oldCapacity; ++j)
            if (old[j].hash != 0) Place(old[j]);
        MEM_FREE(old);
        return true;
    }

    // An insertion past the load limit: grows, or after a refused growth
    // says whether the key still fits (a free slot, or its own entry to
    // overwrite). Kept out of line: Insert's own path stays as short.
    [[gnu::noinline]] bool GrowForInsert(const K& key)
    {
        if (Grow()) return true;
        return m_elements != nullptr && (m_count < m_capacity || FindIndex(key) >= 0);
    }

    // Robin-Hood placement of an entry whose key is known not to be present.
    void Place(Element carried)
    {
        ++m_count;
        const int32_t mask = m_mask;
        int32_t i = carried.hash & mask;
        int32_t d = 0;
        for (;;) {
            Element& e = m_elements[i];
            if (e.hash == 0) {
                e = carried;
                return;
            }
            const int32_t r = (i - (e.hash & mask)) & mask;
            if (r < d) {
                std::swap(carried, e);
                d = r;
            }
            ++d;
            i = (i + 1) & mask;
        }
    }

    int32_t m_capacity;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_growThreshold = 0;
    Element* m_elements = nullptr;
    ReleaseFn m_release;
};
