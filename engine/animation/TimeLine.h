// Timelines: assets of moments, each a step number with one action that runs
// when an instance following the timeline reaches that step. An action is a
// moment event read from the data file (a CEvent running a code entry) or a
// callable id added at run time (a script id or a built-in index), kept in
// one slot as the event pointer (lowest bit 0) or as id * 2 + 1. The
// timeline table holds them by index; "TMLN" fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WadChunk;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Fills the timeline from its "TMLN" record (absolute offset): the moment
    // count at 4, then {i32 step, u32 event record offset} per moment. False,
    // with a line on the error console, for a record that does not lie whole
    // inside the file or names a code entry that does not exist.
    bool Load(const WadChunk& chunk, uint32_t recordOffset);
    // Prepares the moments' code; true.
    bool Compile();
    // Forgets run-time actions, deletes the loaded events, empties both lists.
    void Clear();

    int32_t GetMomentCount() const { return static_cast<int32_t>(m_actions.size()); }
    // The slot of moment i (0 outside the list or for an empty slot).
    uintptr_t GetMomentEvent(int32_t i) const;
    // The step of moment i, 0 outside the list.
    int32_t GetMomentTime(int32_t i) const;
    // 0 for an empty timeline, the count when t is past the last step, else
    // the first moment whose step is at least t.
    int32_t FindMoment(double t) const;
    // -1 for an empty timeline or t before the first step, else the last
    // moment whose step is at most t.
    int32_t FindMomentAtOrBefore(double t) const;
    // The first moment at exactly that step, else -1.
    int32_t FindMomentExact(int32_t step) const;
    // Inserts a moment with a callable id in step order; a step that already
    // has a moment keeps it as it is.
    void AddMoment(int32_t step, int32_t callableId);
    // Removes the moment at exactly that step (deleting a loaded event).
    void DeleteMoment(int32_t step);

private:
    static void ReleaseSlot(uintptr_t slot);

    std::vector<uintptr_t> m_actions;
    std::vector<int32_t> m_times;  // ascending, parallel to m_actions
};

// The timeline table. Indices are slots; an empty slot reads as absent.
void TimeLine_ResetTable();
bool TimeLine_LoadChunk(const WadChunk& chunk);
bool TimeLine_Prepare();
// Appends a new empty timeline named "__newtimeline<index>"; its index.
int32_t TimeLine_Add();
// Deletes the timeline and moves every later one down a place (the table
// keeps its length; its last slot becomes empty). False for no timeline.
bool TimeLine_Delete(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
int32_t TimeLine_Count();
// The slots that hold a timeline.
int32_t TimeLine_CountLive();
// "<undefined>" for a slot without a timeline.
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_FindByName(const char* name);
void TimeLine_FreeAll();
