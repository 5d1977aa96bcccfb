// The lookup index of a ds_map: an open-addressing table (linear probing,
// deletion by backward shift) from a key's 32-bit hash to the pair that
// carries it. The map's bucket chains stay its storage and its iteration
// order; the index only spares lookups the walk along a chain.
//
// A hash carried by more than one pair (two keys whose CRC-32 agree) keeps one
// slot with the number of its pairs; lookups of such a hash walk the key's
// bucket chain.
//
// A slot of one pair keeps the text its key compares by too (the map gives
// it with the pair, and again when it replaces the key by an equal one): a
// lookup compares it without going through the pair and the key's string
// record.
#pragma once

#include <cstdint>
#include <utility>

struct DsMapEntry;

class DsMapIndex {
public:
    struct Slot {
        DsMapEntry* entry;  // the pair of this hash while it has one only
        const char* text;   // that pair's key text (null: not a string key with a text)
        uint32_t hash;
        uint32_t count;     // pairs carrying the hash; 0 marks an empty slot
    };
    // A pair and its key text, as the map names them.
    struct Pair {
        DsMapEntry* entry;
        const char* text;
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

    // Counts one more pair carrying hash; false (nothing changed) when a new
    // hash finds no room, the memory refusing a larger table.
    bool Add(uint32_t hash, Pair pair);
    // Counts one pair fewer for hash. When one pair is left, remaining (given
    // the hash) names it (a Pair).
    template <typename Remaining>
    void Remove(uint32_t hash, Remaining&& remaining)
    {
        Slot* s = Find(hash);
        if (s == nullptr) return;
        if (--s->count == 0) {
            Erase(s);
        } else if (s->count == 1) {
            const Pair left = remaining(hash);
            s->entry = left.entry;
            s->text = left.text;
        }
    }
    // The pair's key was replaced by an equal one: the slot that names the
    // pair takes the new key's text.
    void KeyReplaced(uint32_t hash, Pair pair)
    {
        Slot* s = Find(hash);
        if (s && s->count == 1 && s->entry == pair.entry) s->text = pair.text;
    }
    // Forgets every hash; frees the table unless it is a small one.
    void Clear();
    // Makes room for this many distinct hashes without growing on the way
    // (pairs above 2^27 are never asked for).
    void Reserve(int32_t pairs);
    // Exchanges the tables of two indexes.
    void Swap(DsMapIndex& other)
    {
        std::swap(m_slots, other.m_slots);
        std::swap(m_mask, other.m_mask);
        std::swap(m_shift, other.m_shift);
        std::swap(m_used, other.m_used);
    }

    // Occupied slots (distinct hashes) and the sum of their counts.
    int32_t HashCount() const { return m_used; }
    int64_t PairCount() const;

private:
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> m_shift; }
    void Erase(Slot* slot);
    // False, the table as it was, when the memory refuses the new one.
    bool Resize(uint32_t capacity);

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    int32_t m_used = 0;
};
