// The common base of every sequence-family object (sequences, tracks, stores,
// keyframes, key data, curves, channels, points, instances, evaluation nodes):
// its object kind and the change stamps that let a parent find out cheaply
// whether anything below it changed since it last derived data from it.
// Also the slot tables that hold sequences, curves and instances by index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

enum SequenceObjectKind : int32_t {
    SEQKIND_BASE = 0,
    SEQKIND_SEQUENCE = 8,
    SEQKIND_INSTANCE = 9,
    SEQKIND_TRACK = 10,
    SEQKIND_CURVE = 11,
    SEQKIND_CHANNEL = 12,
    SEQKIND_POINT = 13,
    SEQKIND_STORE = 14,
    SEQKIND_KEYFRAME = 15,
    SEQKIND_KEYDATA = 16,
    SEQKIND_EVALNODE = 18,
};

class ZBObjectBase;

// The script struct that shows an object, null while none does. Both sides
// clear it: a struct that goes away forgets the object, an object that goes
// away leaves its struct empty (it then reads nothing and takes no writes).
class SequenceScriptLink {
public:
    SequenceScriptLink() = default;
    SequenceScriptLink(const SequenceScriptLink&) = delete;
    SequenceScriptLink& operator=(const SequenceScriptLink&) = delete;
    ~SequenceScriptLink();

    ZBObjectBase* script = nullptr;
};

// A change stamp: 64 bits, so that the counter, which grows with every point
// written and every object made, never overflows in a game's run.
using SequenceStamp = int64_t;
// The one change counter; it only grows.
extern SequenceStamp g_SequenceChangeCounter;

class CSequenceBaseClass {
public:
    explicit CSequenceBaseClass(int32_t kind = SEQKIND_BASE)
        : m_kind(kind), m_changeStamp(g_SequenceChangeCounter), m_refreshStamp(g_SequenceChangeCounter)
    {
        ++g_SequenceChangeCounter;
    }
    virtual ~CSequenceBaseClass() = default;
    CSequenceBaseClass(const CSequenceBaseClass&) = delete;
    CSequenceBaseClass& operator=(const CSequenceBaseClass&) = delete;

    int32_t Kind() const { return m_kind; }
    SequenceScriptLink scriptLink;
    // Brings derived data (the stamp taken from children) up to date.
    virtual void Refresh() {}
    // Refreshes at most once per counter value, then compares the stamp.
    bool HasChangedSince(SequenceStamp stamp)
    {
        if (m_refreshStamp < g_SequenceChangeCounter) {
            Refresh();
            m_refreshStamp = g_SequenceChangeCounter;
        }
        return m_changeStamp > stamp;
    }
    // A new change stamp; returns the counter's new value.
    SequenceStamp MarkChanged()
    {
        m_changeStamp = g_SequenceChangeCounter++;
        return m_changeStamp + 1;
    }
    SequenceStamp ChangeStamp() const { return m_changeStamp; }
    void RaiseChangeStamp(SequenceStamp stamp)
    {
        if (stamp > m_changeStamp) m_changeStamp = stamp;
    }

protected:
    int32_t m_kind;
    SequenceStamp m_changeStamp;
    SequenceStamp m_refreshStamp;
};

// The lowest free slot of a table of owning pointers; a full table doubles.
template <typename Ptr>
size_t SequenceTable_FreeSlot(std::vector<Ptr>& table)
{
    const auto slot = std::find(table.begin(), table.end(), nullptr);
    if (slot != table.end()) return static_cast<size_t>(slot - table.begin());
    const size_t at = table.size();
    table.resize(at == 0 ? 1 : at * 2);
    return at;
}

// Empties the slot that holds the item; false when no slot does.
template <typename Ptr, typename T>
bool SequenceTable_Release(std::vector<Ptr>& table, const T* item)
{
    for (auto& slot : table)
        if (slot.get() == item) {
            slot.reset();
            return true;
        }
    return false;
}
