// Hash functions shared by the engine's maps, and CHash, the chained table used
// where the key is already a well-spread integer (object types, instance ids,
// data-structure maps). The open-addressing map lives in platform/CHashMap.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/MemoryManager.h"

// Multiplicative hash of a 32-bit integer key: key * 0x9E3779B1 + 1 (mod 2^32).
inline uint32_t Hash_Int(int32_t key)
{
    return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u;
}

inline bool Hash_IntEqual(int32_t a, int32_t b) { return a == b; }

// 64-bit handles: the low 32 bits of the key, plus one.
inline uint32_t Hash_Int64Low(int64_t key)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(key)) + 1u;
}

// Object pointers: (address >> 6) * 7 + 1, low 32 bits.
inline uint32_t Hash_Pointer(const void* p)
{
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 6) * 7u + 1u);
}

// Code addresses (compiled functions, code texts): (address >> 8) + 1, low 32 bits.
inline uint32_t Hash_CodePointer(const void* p)
{
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 8) + 1u);
}

// MurmurHash3, 32-bit x86 form.
uint32_t Hash_Murmur3(const void* bytes, int32_t length, uint32_t seed);

// Texts: Murmur3 of the bytes before the terminator, seed 0. A null text hashes as empty.
uint32_t Hash_String(const char* text);

// Smallest power of two >= n; 0 gives 0.
uint32_t NextPowerOf2(uint32_t n);

// ---------------------------------------------------------------------------
// CHash: a fixed number of buckets, each a doubly linked chain of nodes in
// insertion order. The bucket of a key is key AND mask: the key is not hashed
// here, callers that need spreading hash before they insert. The bucket table
// is made by the first insertion: a table that never holds anything (an empty
// data-structure map, of which one comes with every asynchronous record)
// costs no allocation.

// What CHash::Clear does with each node's value.
enum CHashReleaseKind : int32_t {
    CHASH_RELEASE_NONE = 0,
    CHASH_RELEASE_DELETE = 1,      // destroy and delete the value object
    CHASH_RELEASE_FREE = 2,        // free the value block
    CHASH_RELEASE_VALUE_FREE = 3,  // release the value (CHash_ReleaseValue), then free it
};

void CHash_ReportBadBucketCount(int32_t count);
void CHash_ReportNoReleaseValue();

template <typename T>
class CHash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* head;
        Node* tail;
    };

    explicit CHash(int32_t bucketCount)
    {
        if (bucketCount < 1) {
            CHash_ReportBadBucketCount(bucketCount);
            bucketCount = 1;
        }
        m_buckets = nullptr;
        m_mask = bucketCount - 1;
        m_count = 0;
    }

    // Frees the nodes and the buckets; the values stay with their owner.
    ~CHash()
    {
        Clear(CHASH_RELEASE_NONE);
        if (m_buckets) MEM_FREE(m_buckets);
    }

    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    // Appends {key, value} at the tail of bucket key AND mask; null, with the
    // table as it was, when the node or the bucket table could not be made
    // (see Link).
    Node* Insert(int32_t key, T* value)
    {
        auto* node = static_cast<Node*>(MEM_ALLOC_CLEAR(sizeof(Node)));
        if (node == nullptr) return nullptr;
        if (!Link(node, key, value)) {
            MEM_FREE(node);
            return nullptr;
        }
        return node;
    }

    // Insert with a node whose storage the caller owns (inside the value, so
    // that a pair costs one allocation). A table links either its own nodes or
    // the caller's, never both: Delete, Clear and the destructor free nodes,
    // Unlink and Drain do not. False, with the node left out and the table
    // as it was, when the memory for the bucket table the first insertion
    // makes was refused (the memory manager reports it); a later insertion
    // tries again.
    bool Link(Node* node, int32_t key, T* value)
    {
        if (m_buckets == nullptr) {
            m_buckets = static_cast<Bucket*>(MEM_ALLOC_CLEAR(sizeof(Bucket) * static_cast<uint64_t>(m_mask + 1)));
            if (m_buckets == nullptr) return false;
        }
        node->key = key;
        node->value = value;
        node->next = nullptr;
        Bucket& b = m_buckets[key & m_mask];
        node->prev = b.tail;
        if (b.tail) b.tail->next = node;
        else b.head = node;
        b.tail = node;
        ++m_count;
        return true;
    }

    // The earliest inserted node with this key, or null.
    Node* FindNode(int32_t key) const
    {
        if (m_count == 0) return nullptr;
        for (Node* n = m_buckets[key & m_mask].head; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }

    T* Find(int32_t key) const
    {
        Node* n = FindNode(key);
        return n ? n->value : nullptr;
    }

    // Takes a node of this table out of its chain (its storage stays); returns its value.
    T* Unlink(Node* node)
    {
        Bucket& b = m_buckets[node->key & m_mask];
        if (node->prev) node->prev->next = node->next;
        else b.head = node->next;
        if (node->next) node->next->prev = node->prev;
        else b.tail = node->prev;
        --m_count;
        return node->value;
    }

    // Unlinks and frees a node of this table; returns its value.
    T* Delete(Node* node)
    {
        T* value = Unlink(node);
        MEM_FREE(node);
        return value;
    }

    // Removes the first node with this key; returns its value (null when absent).
    T* Delete(int32_t key)
    {
        Node* n = FindNode(key);
        return n ? Delete(n) : nullptr;
    }

    // Empties every bucket, last to first, dropping each value by kind.
    void Clear(int32_t kind)
    {
        Drain([kind](Node* n) {
            ReleaseValue(n->value, kind);
            MEM_FREE(n);
        });
    }

    // Empties every bucket, last to first and each chain in order, handing
    // each node to f once it is out of the table (f may free it).
    template <typename F>
    void Drain(F&& f)
    {
        if (m_count == 0) return;  // every chain is empty already
        for (int32_t i = m_mask; i >= 0; --i) {
            Bucket& b = m_buckets[i];
            Node* n = b.head;
            b.head = b.tail = nullptr;
            while (n) {
                Node* next = n->next;
                --m_count;
                f(n);
                n = next;
            }
        }
    }

    int32_t Count() const { return m_count; }
    int32_t Mask() const { return m_mask; }
    int32_t BucketCount() const { return m_mask + 1; }
    // The bucket table: null until the first insertion makes it.
    const Bucket* Table() const { return m_buckets; }
    const Bucket& BucketAt(int32_t i) const { return m_buckets ? m_buckets[i] : s_noBucket; }

private:
    static void ReleaseValue(T* value, int32_t kind)
    {
        if (value == nullptr) return;
        switch (kind) {
        case CHASH_RELEASE_DELETE:
            if constexpr (!std::is_void_v<T>) delete value;
            else CHash_ReportNoReleaseValue();
            break;
        case CHASH_RELEASE_FREE:
            MEM_FREE(value);
            break;
        case CHASH_RELEASE_VALUE_FREE:
            // The value type supplies CHash_ReleaseValue (found by argument lookup).
            if constexpr (requires { CHash_ReleaseValue(value); }) {
                CHash_ReleaseValue(value);
                MEM_FREE(value);
            } else {
                CHash_ReportNoReleaseValue();
            }
            break;
        default:
            break;
        }
    }

    static constexpr Bucket s_noBucket{nullptr, nullptr};

    Bucket* m_buckets;
    int32_t m_mask;
    int32_t m_count;
};
