// The lookup index of a ds_map: an open-addressing table (linear probing,
// deletion by backward shift) from a key's 32-bit hash to the pair that
// carries it. The map's bucket chains stay its storage and its iteration
// order; the index only spares lookups the walk along a chain.
//
// A hash carried by more than one pair (two keys whose CRC-32 agree) keeps one
// slot with the number of its pairs; lookups of such a hash walk the key's
// bucket chain.
#pragma once

#include <cstdint>

struct DsMapEntry;

class DsMapIndex {
public:
    struct Slot {
        DsMapEntry* entry;  // the pair of this hash while it has one only
        uint32_t hash;
        uint32_t count;     // pairs carrying the hash; 0 marks an empty slot
    };

    DsMapIndex() = default;
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    // The slot of hash, or null when no pair carries it.
    Slot* Find(uint32_t hash) const
    {
        if (m_used == 0) return nullptr;
        for (uint32_t i = Home(hash);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.count == 0) return nullptr;
            if (s.hash == hash) return &s;
        }
    }

    // Counts one more pair carrying hash.
    void Add(uint32_t hash, DsMapEntry* entry);
    // Counts one pair fewer for hash. When one pair is left, remaining (given
    // the hash) names it.
    template <typename Remaining>
    void Remove(uint32_t hash, Remaining&& remaining)
    {
        Slot* s = Find(hash);
        if (s == nullptr) return;
        if (--s->count == 0) Erase(s);
        else if (s->count == 1) s->entry = remaining(hash);
    }
    // Forgets every hash; frees the table unless it is a small one.
    void Clear();
    // Makes room for this many distinct hashes without growing on the way
    // (pairs above 2^27 are never asked for).
    void Reserve(int32_t pairs);

    // Occupied slots (distinct hashes) and the sum of their counts.
    int32_t HashCount() const { return m_used; }
    int64_t PairCount() const;

private:
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> m_shift; }
    void Erase(Slot* slot);
    void Resize(uint32_t capacity);

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    int32_t m_used = 0;
};
