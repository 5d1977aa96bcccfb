// The rollback state stream: the writer of the instance block and of single
// values (RefIDs so shared arrays and structs are written once and cycles
// close, instance references as ordinals of the saved-instance list), the
// reader that reconciles the running room with a block or decodes it into
// detached instances, and the check that warns about references a state
// cannot carry. The reader treats the stream as outside bytes: a damaged
// stream is refused whole before anything in the room changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/RValue.h"

class CInstance;

// Why streams were refused, counted since the start.
enum RollbackStreamError : int32_t {
    ROLLBACK_STREAM_TRUNCATED,
    ROLLBACK_STREAM_BAD_KIND,
    ROLLBACK_STREAM_BAD_REFID,
    ROLLBACK_STREAM_COUNT_OVER_DATA,
    ROLLBACK_STREAM_UNSAVED_INSTANCE,  // a record with flags no saved instance has
    ROLLBACK_STREAM_TOO_DEEP,          // arrays and structs nested past ROLLBACK_STREAM_MAX_NESTING
    ROLLBACK_STREAM_ERROR_KINDS
};
extern int32_t g_RollbackStreamErrors[ROLLBACK_STREAM_ERROR_KINDS];
// The deepest a value's arrays and structs may nest in a state: the writer
// and the reader descend into them, and a deeper value (a long chain in a
// game, or damaged bytes) would run them out of stack. The writer saves a
// value nested deeper as undefined; the reader refuses a state holding one.
constexpr int32_t ROLLBACK_STREAM_MAX_NESTING = 1024;

// Little-endian writes into a growing state block (Rollback_Blocks.h), which
// a finished state can be handed over in without a copy.
class RollbackWriter {
public:
    RollbackWriter() = default;
    ~RollbackWriter();
    RollbackWriter(const RollbackWriter&) = delete;
    RollbackWriter& operator=(const RollbackWriter&) = delete;

    // Room for n more bytes at the end; Advance(n) then takes them.
    uint8_t* Room(size_t n)
    {
        if (m_capacity - m_size < n) Grow(n);
        return m_data + m_size;
    }
    void Advance(size_t n) { m_size += n; }
    // Takes the bytes up to p, a place in the room given last.
    void AdvanceTo(const uint8_t* p) { m_size = static_cast<size_t>(p - m_data); }
    void Put(const void* p, size_t n)
    {
        if (n == 0) return;
        memcpy(Room(n), p, n);
        m_size += n;
    }
    template <typename T>
    void Put(T v)
    {
        memcpy(Room(sizeof v), &v, sizeof v);
        m_size += sizeof v;
    }
    void PutString(const char* text);
    template <typename T>
    void PatchAt(size_t at, T v)
    {
        memcpy(m_data + at, &v, sizeof v);
    }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // True when the n bytes from p, a place in the room given last, lie in
    // the block.
    bool Holds(const uint8_t* p, size_t n) const { return n <= static_cast<size_t>(m_data + m_capacity - p); }
    // Empties the writer; its block stays for the next state.
    void Clear()
    {
        m_size = 0;
        m_readable = true;
    }
    // False once a value was written that the reader refuses (a kind it
    // does not know): such a stream must have its form checked when read.
    bool Readable() const { return m_readable; }
    void MarkUnreadable() { m_readable = false; }
    void Reserve(size_t n)
    {
        if (m_capacity < n) Grow(n - m_size);
    }
    // The block with the bytes written (freed with RollbackBlock_Give); the
    // writer starts again without a block.
    uint8_t* Detach();
    // The block's mark as it was taken (RollbackBlock_TakeMarked), cleared
    // in the block and here: whoever writes the bytes it speaks of takes it
    // first.
    uint64_t TakeMark();
    // Marks the block as holding what mark says.
    void SetMark(uint64_t mark);

private:
    void Grow(size_t n);
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    uint64_t m_mark = 0;
    bool m_readable = true;
};

// The managed instances a state saves: the running room's active list in
// order, then its inactive list, managed and neither destroyed nor pending
// destroy.
std::vector<CInstance*> Rollback_SavedInstances();
// Writes the instance count and records; the saved-instance list (count, then
// the ids) and the number of instances saved.
bool Rollback_SerialiseInstances(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count, bool noted = true);
// The same, written by patching the block of a state saved before where only
// values changed since (the bytes a full save writes); false, with nothing
// written, when anything else did.
bool Rollback_PatchInstances(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count, bool noted = true);
// The same patch, noted, for a load of earlier over the state it writes:
// earlier (of the given length) a state this writer wrote while
// Rollback_LastBlockPlan() gave the plan it gives now, unchanged since. The
// notes then hold the spans in which it differs from the block written
// (diffedWith it), found as the values are written, unless it differs
// anywhere else.
// setEarlier: earlier is loaded over the state right after (nothing run
// between) and its bytes were just checked; the room's numbers and fixed
// parts are then set to earlier's as they are written, and the notes say so
// (differencesSet, with no span entered), and the flags of the instances'
// members set as the load sets them, so that the load sets only the rest.
// When the patch cannot be written, the room is set back as it was (but
// for those flags, which the load sets again).
bool Rollback_PatchInstancesOver(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count,
                                 const uint8_t* earlier, size_t earlierLength, bool setEarlier = false);
// Sets the instance's fixed fields from the fixed part of a record at p
// that this writer wrote for it, as a load over it does; false, nothing
// changed, when the part would change its deactivated or pending-destroy
// state (which a load carries out beyond the fields).
bool Rollback_SetFixedFields(CInstance* i, const uint8_t* p);
struct RollbackWorldMap;
// The notes a noted patch of the room now would take (into notes), and the
// spans in which the instance block at bytes + at (bytes of the given
// length, outside bytes) differs from the block the patch would write
// (notes->differences, with diffedWith bytes), nothing written; false when
// the plan does not hold or the block differs from it anywhere else.
bool Rollback_DiffInstances(const uint8_t* bytes, size_t length, size_t at, std::vector<int32_t>* list, int32_t* count,
                            RollbackWorldMap* notes);
// The plan a patch follows, told apart from every plan before it, when the
// instance block written last (by a patch, or by the whole save that made
// the plan) follows it; 0 otherwise.
uint32_t Rollback_LastBlockPlan();
// For an instance block at bytes + at (bytes of the given length), written
// when Rollback_LastBlockPlan() gave blockPlan: when that plan still holds
// and a save now would write exactly that block and the saved-instance list
// (its count, then the ids), the end of the block, else 0. The values are
// compared where the plan puts them, nothing is written; the writer's notes
// are then those of a state only compared.
size_t Rollback_InstancesMatch(uint32_t blockPlan, const uint8_t* bytes, size_t length, size_t at, const int32_t* list,
                               int32_t listBytes);
// The writer's notes on the instance block it wrote last, which let a load
// over the state it saved find what differs by comparing bytes, are tied to
// the block the stream is handed over in; a freed block unties them.
void Rollback_MapBlock(const uint8_t* block, int32_t length);
void Rollback_UnmapBlock(const void* block);
// One value outside any record (the preferences' form).
void Rollback_WriteSingleValue(RollbackWriter& out, const RValue* value);
// Reads one value in that form (no instance mapping); false for damaged bytes.
bool Rollback_ReadSingleValue(const uint8_t* bytes, int32_t length, RValue* out);

// Reads the instance block at *pos and reconciles the running room with it
// (list: the saved-instance list with its count first, or null). A damaged
// block is reported, counted and nothing is changed (false). written: the
// bytes are known to be exactly what the writer made of a readable stream,
// so the check of their form before anything changes is left out (the read
// itself still stays within the data).
// world, when given: a state the running room is exactly in (written by the
// writer, nothing changed since it was saved, its instance block at pos),
// but for values the patch that wrote it set to the block's already (its
// notes say which); then, when both hold the same instances, only what the
// block differs in from it is set.
struct RollbackWorldState {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    int32_t pos = 0;
    const int32_t* list = nullptr;
    int32_t listBytes = 0;
};
// listsKept: the room's lists linked no instance anew since the state was
// saved (g_RoomInstanceLinks stood still), so that the instances the load
// finds keep the saved order unless it makes some anew or moves them.
bool Rollback_DeserialiseInstances(const uint8_t* bytes, int32_t length, int32_t* pos, const int32_t* list,
                                   int32_t listBytes, bool written = false, const RollbackWorldState* world = nullptr,
                                   bool listsKept = false);
// Reads the instance block into new instances that belong to no room (the
// caller deletes them with Rollback_FreeDetached).
bool Rollback_DeserialiseDetached(const uint8_t* bytes, int32_t length, int32_t* pos, std::vector<CInstance*>* out);
void Rollback_FreeDetached(std::vector<CInstance*>& instances);
