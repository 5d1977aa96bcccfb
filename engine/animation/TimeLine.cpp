/*
 * Keeps timelines as two parallel lists, steps and action slots, and the table that finds them by
 * index or name. Loading checks each record against the file and builds one event per moment; at
 * run time moments are inserted and removed, and whole timelines appended and deleted. The binary
 * searches rely on ascending steps, which Load enforces and AddMoment preserves. The table owns
 * its timelines, so a pointer from TimeLine_Get ends with TimeLine_Delete or TimeLine_FreeAll, and
 * changes to the slots are followed by invalidating the name index.
 */
#include "animation/TimeLine.h"

#include <cstdio>
#include <unordered_set>

#include "core/Assets.h"
#include "data/AssetNameIndex.h"
#include "data/Code_Chunks.h"
#include "data/Wad.h"
#include "objects/Object_Class.h"

// ---------------------------------------------------------------------------
// CTimeLine

namespace {

// An allocated event is aligned, so its address is even and the lowest bit is free to mark a
// callable id.
inline bool TimeLine_IsCallableSlot(uintptr_t slot) { return (slot & 1) != 0; }

}  // namespace

CTimeLine::~CTimeLine() { Clear(); }

// Only a loaded event is owned by its slot; a callable id or an empty slot has nothing to delete.
void CTimeLine::ReleaseSlot(uintptr_t slot)
{
    if (slot != 0 && !TimeLine_IsCallableSlot(slot)) delete reinterpret_cast<CEvent*>(slot);
}

void CTimeLine::Clear()
{
    for (uintptr_t slot : m_actions) ReleaseSlot(slot);
    m_actions.clear();
    m_times.clear();
}

bool CTimeLine::Load(const WadChunk& chunk, uint32_t at)
{
    Clear();
    const WadSpan file = Wad_FileSpan();
    int32_t count = 0;
    // Sums are 64-bit so that a large offset cannot wrap round. The count is held against the file
    // before memory is reserved for it: 3 moments need 24 bytes from at + 8.
    if (!file.Read(at + 4ull, count) || count < 0 || !file.Has(at + 8ull, 8ull * static_cast<uint64_t>(count)))
        return Wad_ChunkError(chunk, "timeline record at %u: its moments do not fit in the file", at);
    m_actions.reserve(static_cast<size_t>(count));
    m_times.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t step = 0;
        uint32_t eventAt = 0;
        // Moment 2 has its step at 24 and its event offset at 28 from the record. Both lie in the
        // range checked above, so these reads need no test.
        file.Read(at + 8ull + 8ull * i, step);
        file.Read(at + 12ull + 8ull * i, eventAt);
        // The event record: {u32 action count, u32 first action offset}; the
        // action's code entry stands at 0x20. Without an action the moment
        // runs nothing.
        int32_t code = -1;
        if (eventAt != 0) {
            int32_t actions = 0;
            uint32_t actionAt = 0;
            if (!file.Read(eventAt, actions) ||
                (actions > 0 && (!file.Read(eventAt + 4ull, actionAt) || !file.Read(actionAt + 0x20ull, code))))
                return Wad_ChunkError(chunk, "timeline moment %d: event record at %u lies outside the file", i,
                                      eventAt);
            // An event with actions must name a code entry. The upper bound is tested only once
            // the code chunk has been seen; a negative entry is refused either way.
            if (actions > 0 && (code < 0 || (g_CodeChunkSeen && static_cast<size_t>(code) >= g_CodeEntries.size())))
                return Wad_ChunkError(chunk, "timeline moment %d names code entry %d, which does not exist", i, code);
        }
        // Equal steps pass. Among them FindMoment lands on the first and FindMomentAtOrBefore on
        // the last.
        if (!m_times.empty() && step < m_times.back())
            return Wad_ChunkError(chunk, "timeline moment %d (step %d) is out of step order", i, step);
        CEvent* e = new CEvent();
        e->Load(code, -1);
        // The slot owns the event from here on; if a later moment fails, Clear or the destructor
        // deletes it.
        m_actions.push_back(reinterpret_cast<uintptr_t>(e));
        m_times.push_back(step);
    }
    return true;
}

bool CTimeLine::Compile() { return true; }

uintptr_t CTimeLine::GetMomentEvent(int32_t i) const
{
    return (i < 0 || i >= GetMomentCount()) ? 0 : m_actions[static_cast<size_t>(i)];
}

int32_t CTimeLine::GetMomentTime(int32_t i) const
{
    return (i < 0 || i >= GetMomentCount()) ? 0 : m_times[static_cast<size_t>(i)];
}

int32_t CTimeLine::FindMoment(double t) const
{
    const int32_t n = GetMomentCount();
    if (n == 0) return 0;
    // No moment is at or after a time of no number.
    if (!(t <= m_times.back())) return n;
    // The last moment is known to qualify, so the search always ends on an answer. For steps 0,
    // 10, 20 and t = 5, hi drops to 1, lo rises to 1, and the result is 1.
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (m_times[mid] < t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

int32_t CTimeLine::FindMomentAtOrBefore(double t) const
{
    const int32_t n = GetMomentCount();
    // Nor at or before one.
    if (n == 0 || !(t >= m_times.front())) return -1;
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        // Rounded up, because lo = mid would never move on with two candidates left. For steps 0,
        // 10, 20 and t = 15, mid 1 raises lo to 1, mid 2 lowers hi to 1, and the result is 1.
        int32_t mid = (lo + hi + 1) / 2;
        if (m_times[mid] <= t) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

int32_t CTimeLine::FindMomentExact(int32_t step) const
{
    for (int32_t i = 0; i < GetMomentCount(); ++i)
        if (m_times[i] == step) return i;
    return -1;
}

void CTimeLine::AddMoment(int32_t step, int32_t callableId)
{
    int32_t at = -1;
    // Finds the last moment at or before the step; if there is none, at stays -1 and the insertion
    // goes to the front.
    for (int32_t i = GetMomentCount() - 1; i >= 0; --i)
        if (m_times[i] <= step) {
            at = i;
            break;
        }
    if (at >= 0 && m_times[at] == step) return;
    // Id 5 is stored as 11. The cast through uint32_t keeps a negative id from spreading its sign
    // over the upper bits of a wider slot.
    const uintptr_t slot = (static_cast<uintptr_t>(static_cast<uint32_t>(callableId)) << 1) | 1u;
    // Both lists take the entry at the same position, or steps and actions would no longer match.
    m_times.insert(m_times.begin() + (at + 1), step);
    m_actions.insert(m_actions.begin() + (at + 1), slot);
}

void CTimeLine::DeleteMoment(int32_t step)
{
    const int32_t n = GetMomentCount();
    if (n == 0) return;
    int32_t i = FindMoment(step);
    // A step past the last moment gives n; it is brought into range so that the comparison below
    // can refuse it.
    if (i >= n) i = n - 1;
    if (m_times[i] != step) return;
    ReleaseSlot(m_actions[i]);
    m_actions.erase(m_actions.begin() + i);
    m_times.erase(m_times.begin() + i);
}

// ---------------------------------------------------------------------------
// The timeline table

namespace {

// A plain pair without a destructor, so TimeLine_Delete can shift slots by copying; freeing is
// left to the table's functions.
struct TimeLineSlot {
    CTimeLine* timeline = nullptr;
    const char* name = nullptr;  // in s_timeLineNamePool
};
std::vector<TimeLineSlot> s_timeLines;
AssetNameIndex s_timeLineNames;
// The names, each kept once until the table is freed: a running moment's
// error report holds its timeline's name while the moment may add timelines
// (the table grows) or delete its own. Run-time names repeat by index, so the
// pool stays as large as the table.
std::unordered_set<std::string> s_timeLineNamePool;

const char* TimeLine_InternName(const char* text)
{
    // Set elements keep their address when the set grows, so the pointer holds until the pool is
    // cleared. A null name is kept as an empty one.
    return s_timeLineNamePool.emplace(text ? text : "").first->c_str();
}

}  // namespace

void TimeLine_FreeAll()
{
    for (TimeLineSlot& s : s_timeLines) delete s.timeline;
    s_timeLines.clear();
    s_timeLines.shrink_to_fit();
    s_timeLineNamePool.clear();
    s_timeLineNames.Invalidate();
}

void TimeLine_ResetTable() { TimeLine_FreeAll(); }

// "TMLN": i32 count, count record offsets (0 = empty slot); a record is
// {u32 name string, i32 moment count, moments}.
bool TimeLine_LoadChunk(const WadChunk& chunk)
{
    TimeLine_ResetTable();
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "timelines")) return false;
    // Indices are int32_t, so a larger count could not be addressed.
    if (count > 0x7FFFFFFFu) return Wad_ChunkError(chunk, "timeline count %u is negative", count);
    // All slots exist, empty, from the start: a skipped or damaged record leaves a hole and the
    // later timelines keep their indices.
    s_timeLines.resize(count);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;
        uint32_t nameRef = 0;
        const char* name = nullptr;
        if (!Wad_FileSpan().Read(at, nameRef) || !Wad_String(nameRef, name)) {
            // A damaged record does not end the load; the others are still read and the failure is
            // returned at the end.
            ok = Wad_ChunkError(chunk, "timeline %u has no readable name", i);
            continue;
        }
        CTimeLine* t = new CTimeLine();
        if (!t->Load(chunk, at)) {
            delete t;
            ok = false;
            continue;
        }
        s_timeLines[i].timeline = t;
        s_timeLines[i].name = TimeLine_InternName(name);
    }
    s_timeLineNames.Invalidate();
    return ok;
}

bool TimeLine_Prepare()
{
    for (TimeLineSlot& s : s_timeLines)
        if (s.timeline && !s.timeline->Compile()) return false;
    return true;
}

int32_t TimeLine_Add()
{
    // Taken before the slot is added: in a table of 3 the new timeline gets index 3 and the name
    // "__newtimeline3".
    const int32_t index = TimeLine_Count();
    char name[32];
    snprintf(name, sizeof name, "__newtimeline%d", index);
    s_timeLines.push_back(TimeLineSlot{new CTimeLine(), TimeLine_InternName(name)});
    s_timeLineNames.Invalidate();
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    delete s_timeLines[index].timeline;
    // Deleting index 1 from A, B, C, D leaves A, C, D and an empty slot. The length stays 4, so
    // the next TimeLine_Add returns 4, not 3.
    for (size_t i = static_cast<size_t>(index); i + 1 < s_timeLines.size(); ++i) s_timeLines[i] = s_timeLines[i + 1];
    // After the shift the last slot still repeats its neighbour's pointer; left there, that
    // timeline would be deleted twice.
    s_timeLines.back() = TimeLineSlot();
    s_timeLineNames.Invalidate();
    // The later timelines took lower indices: their tags go with them.
    Asset_CloseTagGap(index, ASSET_TIMELINE);
    return true;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    return (index < 0 || index >= TimeLine_Count()) ? nullptr : s_timeLines[static_cast<size_t>(index)].timeline;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }
int32_t TimeLine_Count() { return static_cast<int32_t>(s_timeLines.size()); }

int32_t TimeLine_CountLive()
{
    int32_t n = 0;
    for (const TimeLineSlot& s : s_timeLines) n += s.timeline != nullptr;
    return n;
}

const char* TimeLine_GetName(int32_t index)
{
    // The name lies in the pool, so the pointer outlives the timeline and holds until the table is
    // freed.
    return TimeLine_Exists(index) ? s_timeLines[static_cast<size_t>(index)].name : "<undefined>";
}

int32_t TimeLine_FindByName(const char* name)
{
    // Empty slots and empty names are not offered to the index, so they cannot be found.
    return s_timeLineNames.Find(name, [](auto visit) {
        for (size_t i = 0; i < s_timeLines.size(); ++i)
            if (s_timeLines[i].timeline && s_timeLines[i].name && *s_timeLines[i].name)
                visit(s_timeLines[i].name, static_cast<int32_t>(i));
    });
}
