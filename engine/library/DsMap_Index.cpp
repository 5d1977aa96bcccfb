#include "library/DsMap_Index.h"

#include <bit>
#include <cstring>

#include "platform/MemoryManager.h"

static constexpr uint32_t kDsMapIndexMinCapacity = 8;
static constexpr uint32_t kDsMapIndexKeptCapacity = 16;

DsMapIndex::~DsMapIndex()
{
    if (m_slots) MEM_FREE(m_slots);
}

bool DsMapIndex::Resize(uint32_t capacity)
{
    auto* fresh = static_cast<Slot*>(MEM_ALLOC_CLEAR(sizeof(Slot) * static_cast<uint64_t>(capacity)));
    if (fresh == nullptr) return false;  // the memory manager has reported it: the table stays
    Slot* old = m_slots;
    uint32_t oldCapacity = old ? m_mask + 1 : 0;
    m_slots = fresh;
    m_mask = capacity - 1;
    m_shift = 32u - static_cast<uint32_t>(std::countr_zero(capacity));
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].count == 0) continue;
        uint32_t at = Home(old[i].hash);
        while (m_slots[at].count != 0) at = (at + 1) & m_mask;
        m_slots[at] = old[i];
    }
    if (old) MEM_FREE(old);
    return true;
}

bool DsMapIndex::Add(uint32_t hash, Pair pair)
{
    if (Slot* s = Find(hash)) {
        ++s->count;
        return true;
    }
    // The table doubles once more than 5/8 of it would be taken: probe runs
    // stay short. Without memory for the larger one the hash goes into this
    // one while a free slot is left after it (a lookup stops at one).
    uint32_t capacity = m_slots ? m_mask + 1 : 0;
    if (static_cast<uint64_t>(m_used + 1) * 8 > static_cast<uint64_t>(capacity) * 5 &&
        !Resize(capacity ? capacity * 2 : kDsMapIndexMinCapacity) && static_cast<uint64_t>(m_used) + 2 > capacity)
        return false;
    uint32_t at = Home(hash);
    while (m_slots[at].count != 0) at = (at + 1) & m_mask;
    m_slots[at] = Slot{pair.entry, pair.text, hash, 1};
    ++m_used;
    return true;
}

// Fills the hole with the later slots of its run that may move back to it
// (those whose home does not lie after the hole), so no run is broken.
void DsMapIndex::Erase(Slot* slot)
{
    uint32_t hole = static_cast<uint32_t>(slot - m_slots);
    for (uint32_t j = (hole + 1) & m_mask; m_slots[j].count != 0; j = (j + 1) & m_mask) {
        uint32_t home = Home(m_slots[j].hash);
        // The slot stays when its home lies cyclically in (hole, j].
        bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        m_slots[hole] = m_slots[j];
        hole = j;
    }
    m_slots[hole] = Slot{nullptr, nullptr, 0, 0};
    --m_used;
}

void DsMapIndex::Clear()
{
    m_used = 0;
    // A small table stays for the pairs to come (maps are often emptied and
    // filled again, or recycled); a larger one goes.
    if (m_slots && m_mask + 1 <= kDsMapIndexKeptCapacity) {
        memset(static_cast<void*>(m_slots), 0, sizeof(Slot) * (m_mask + 1));
        return;
    }
    if (m_slots) MEM_FREE(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_shift = 32;
}

void DsMapIndex::Reserve(int32_t pairs)
{
    uint32_t capacity = m_slots ? m_mask + 1 : 0;
    uint32_t wanted = capacity ? capacity : kDsMapIndexMinCapacity;
    // The same load limit as Add's: at most 5/8 of the table taken.
    while (static_cast<uint64_t>(pairs) * 8 > static_cast<uint64_t>(wanted) * 5) wanted *= 2;
    if (wanted != capacity) Resize(wanted);  // without the memory, Add grows it as it can
}

int64_t DsMapIndex::PairCount() const
{
    int64_t n = 0;
    if (m_slots)
        for (uint32_t i = 0; i <= m_mask; ++i) n += m_slots[i].count;
    return n;
}
