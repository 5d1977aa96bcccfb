// The parts of the rollback state stream that its writer (Rollback_Write)
// and its reader (Rollback_Stream) share: the RefID header bytes, the fixed
// part of an instance record, the plain structs a load refills, the writer's
// notes for a load over the state just saved and for patching it into the
// next, member names in their stream form and the key index both use for the
// objects they meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Variable_Names.h"
#include "objects/Instance.h"
#include "objects/Room.h"

constexpr uint8_t REF_NEW = 0, REF_SEEN = 1, REF_SELF = 2, REF_UNREGISTERED = 3;
// The kind word of a reference to something other than an instance (a data
// structure, an asset): its uint32 type and int32 index follow, unmapped.
// An instance reference keeps the plain kind word and its 4-byte ordinal.
constexpr uint32_t kTypedRefWord = VALUE_REF | 0x80000000u;
// Bits of the saved flags that follow the instance's present place instead:
// its layer, its tree entry and the room list it is on (a deactivated
// instance's list is set by the load from its deactivated bit).
constexpr uint32_t kPlaceFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_ON_INACTIVE_LIST;
// Bits a record never sets on the instance read from it: its place, a
// destroy under way (a loaded instance is live; one marked as being destroyed
// could never be destroyed or taken away by a later load), and a change of
// object pending (set only while the instance is on the change list).
constexpr uint32_t kKeptFlags = kPlaceFlags | INSTANCE_DESTROY_STARTED | INSTANCE_OBJECT_CHANGED;
// A state saves the managed instances without these bits, deactivated ones
// included (with their deactivated bit): a load of a state that has one puts
// it back as it was instead of making another, and takes away one made later.
constexpr uint32_t kUnsavedFlags = INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING;

// The fixed part of an instance record up to the path flag, as it lies in
// the stream; the path fields (when the flag is set), the mouse-over state
// and the image count follow it.
struct RollbackFixedPart {
    uint32_t flags;
    int32_t objectIndex, sprite;
    float image[9];
    uint32_t blend;
    int32_t mask;
    float depth;
    float motion[17];
    int32_t persistent;
    int32_t alarms[INSTANCE_ALARM_COUNT];
    int32_t hasPath;
};
static_assert(sizeof(RollbackFixedPart) == 184, "the fixed part of a record is read whole");
constexpr size_t kPathFields = 13 * 4, kFixedTail = 2 + 4;
// A number or bool value: its kind word, then its 8 bytes.
constexpr size_t kNumberBytes = 12;

// The instance's fields in the order the fixed part has them, where they lie
// one after the other in the instance as in the stream.
inline bool RollbackStream_FixedRunsInOrder(const CInstance* i)
{
    auto apart = [i](const void* a, const void* b) {
        return static_cast<const char*>(b) - static_cast<const char*>(a);
    };
    return apart(&i->m_sequenceFrameTime, &i->m_imageBlend) == 36 && apart(&i->m_x, &i->m_vspeed) == 48 &&
           apart(&i->m_alarms[0], &i->m_alarms[INSTANCE_ALARM_COUNT - 1]) == 44;
}

// The fixed part's image fields with the blend, and its motion fields before
// the box: runs that lie in the same order in the instance.
constexpr size_t kImageRunBytes = 9 * 4 + 4, kMotionRunBytes = 13 * 4;

// The length of the record's fixed part at p (left bytes there), or 0.
inline size_t RollbackDiff_FixedLength(const uint8_t* p, size_t left)
{
    if (left < sizeof(RollbackFixedPart) + kFixedTail) return 0;
    int32_t hasPath = 0;
    memcpy(&hasPath, p + offsetof(RollbackFixedPart, hasPath), 4);
    const size_t n = sizeof(RollbackFixedPart) + (hasPath > 0 ? kPathFields : 0) + kFixedTail;
    return n <= left ? n : 0;
}

// The class name the reader gives the plain structs it makes or refills.
inline constexpr const char* kLoadedStructClass = "___struct___";

// A struct such as the load makes, which it refills in place: the object
// prototype's (objectPrototype), class "Object" or the loader's own.
// The names are compared as pointers first: a struct has the literal the
// loader or the struct maker set, which the linker keeps once.
inline constexpr const char* kObjectStructClass = "Object";
// The class and prototype of a plain struct, which game code may change; a
// struct found plain before whose member index keeps its stamp is the same
// object, of the same kind, and needs only these.
inline bool RollbackStream_PlainStructClass(const ZBObjectBase* o, const ZBObjectBase* objectPrototype)
{
    const char* name = o->m_className;
    return name != nullptr && o->m_prototype == objectPrototype &&
           (name == kLoadedStructClass || name == kObjectStructClass || strcmp(name, kLoadedStructClass) == 0 ||
            strcmp(name, kObjectStructClass) == 0);
}
inline bool RollbackStream_PlainStruct(const ZBObjectBase* o, const ZBObjectBase* objectPrototype)
{
    return o->m_kind == OBJECT_KIND_STRUCT && RollbackStream_PlainStructClass(o, objectPrototype);
}

// What the writer notes about the stream it writes, so that a load of
// another state over the one this stream saved (nothing changed since) can
// find what differs by comparing the two streams' bytes instead of reading
// them: the byte ranges whose content may differ while the rest of the
// stream reads the same (each instance's fixed part, each number of an
// instance or of a plain struct one of its members holds first), and what a
// load sets even where nothing differs (member flags, the loader's class
// name of plain structs, the fixed part of an instance on a path).
struct RollbackSpanEntry {
    uint32_t start, end;  // [start, end) in the stream; 12 bytes for a number
    void* target;         // the CInstance of a fixed part, the RValue record of a number
};
enum RollbackForcedKind : uint32_t { FORCED_FLAGS, FORCED_STRUCT, FORCED_FIXED };
struct RollbackForcedEntry {
    uint32_t kind;
    uint32_t span;  // FORCED_FIXED: the span of the fixed part
    void* target;   // the member record (flags, struct), or the instance
};
struct RollbackWorldMap {
    // The block the stream was handed over in: null until then, and once
    // the block is freed or the room loaded. usable: the notes cover the
    // whole instance block (else a load over it reads record by record).
    const uint8_t* block = nullptr;
    int32_t length = 0;
    bool usable = false;
    size_t blockStart = 0, blockEnd = 0;   // the instance block in the stream
    std::vector<RollbackSpanEntry> spans;  // in stream order
    uint32_t spansPlan = 0;                // the plan whose spans they are (0: none)
    std::vector<RollbackForcedEntry> forced;
    std::vector<CInstance*> instances;  // the saved instances in order
    std::vector<int32_t> ids;           // the ids they carried, in order
    bool allSaved = false;              // no other managed instance was in the room
    // A block the notes were taken against, and the spans (ascending) in
    // which it differs from the room they are of: a load of it right after
    // compares nothing. Null when none.
    const uint8_t* diffedWith = nullptr;
    std::vector<uint32_t> differences;
    // The room holds diffedWith's values in every span already: the patch
    // set them as it wrote (Rollback_PatchInstancesOver), and entered no
    // difference.
    bool differencesSet = false;
};
extern RollbackWorldMap g_RollbackWorldMap;

// What the writer notes, beside the load's notes, so that the next state can
// be written by patching the bytes of this one where only values changed
// since: the same instances are saved in the same order, each object whose
// members are written has the member index stamp it had, and each value
// still has the form it was written in (a number, the same text, the same
// array of as many numbers, the same struct, an unset member still unset).
// The steps go in stream order, so that each is checked before what it
// vouches for is read: an instance before its records, a struct's holder
// before the struct and the struct before its records. The numbers and
// unset members of one object's section that follow one another are one
// run of entries in the plan's list of numbers, taken in order: the run of
// the step before them when that step has no count of its own (a fixed
// part, a kind word, an array met before, a struct), else a step of its own.
enum RollbackPatchKind : uint8_t {
    PATCH_FIXED,       // an instance's fixed part (content: with a path)
    PATCH_NUMBERS,     // a run of numbers and unset members only
    PATCH_TEXT,        // a text of n bytes with its terminator
    PATCH_KIND,        // a value that is its kind word only (identity: the word)
    PATCH_ARRAY_SEEN,  // an array met before: identity
    PATCH_ARRAY,       // an array written whole: identity, n numbers
    PATCH_STRUCT,      // a struct: identity; its members follow when content
    PATCH_KINDS,       // (none has this kind or above)
};
// The longest text or array a step follows.
constexpr uint32_t kPatchMaxCount = (1u << 24) - 1;
struct RollbackPatchStep {
    void* target;          // the instance, or the member record
    const void* identity;  // the array's identity, the struct, the text's record
    union {
        uint64_t stamp;    // PATCH_FIXED, PATCH_STRUCT with content: the member index's stamp
        const void* hint;  // PATCH_TEXT: the text; PATCH_ARRAY(_SEEN): the array's record
    };
    uint32_t at;  // the step's first byte in the stream; PATCH_NUMBERS: its first entry
    // PATCH_TEXT, PATCH_ARRAY: the count of the step's own; with run, the
    // entries of the run after the step.
    uint32_t n : 24;
    uint32_t kind : 3;       // RollbackPatchKind (every value of the field a case of the steps' switch)
    uint32_t run : 1;        // n entries of the list of numbers follow the step
    uint32_t runUnset : 1;   // an unset member among them
    uint32_t runInner : 1;   // they are members of a struct a member holds
    uint32_t content : 1;    // PATCH_STRUCT: its members follow; PATCH_FIXED: the path's fields
    uint32_t inner : 1;      // a member of a struct a member holds
};
static_assert(sizeof(RollbackPatchStep) == 32, "steps are read in order, two to a cache line");
static_assert(PATCH_KINDS <= 8, "a step's kind is 3 bits");
// A number or unset member of a run: its record and where its number lies
// in the stream (kPatchUnset: the member must still be unset).
struct RollbackPatchNumber {
    RValue* record;
    uint32_t at;
};
constexpr uint32_t kPatchUnset = 0xFFFFFFFFu;
struct RollbackPatchPlan {
    bool valid = false;
    uint32_t serial = 0;  // taken anew by each plan made
    bool ok = true;  // while the stream is written: every value so far can be patched
    uint32_t generation = 0;
    const void* room = nullptr;
    RoomInstanceList active;  // the room's list as it was: its ends and count
    const ZBObjectBase* objectPrototype = nullptr;
    size_t blockStart = 0;
    size_t managed = 0;
    std::vector<uint8_t> bytes;  // the instance block
    std::vector<RollbackPatchStep> steps;
    std::vector<RollbackPatchNumber> numbers;
    std::vector<RollbackSpanEntry> spans;
    std::vector<int32_t> ids;  // of the saved instances, in order
    std::vector<CInstance*> instances;  // the saved instances (the fixed steps' targets)
};
extern RollbackPatchPlan g_RollbackPatchPlan;

// The spans of the map in which the instance block of bytes differs from
// that of base, the stream the map is of (ascending). False when a
// difference lies outside every span, or a span's content is not of the
// span's form (a number's kind, a fixed part's length).
bool RollbackMap_Differences(const uint8_t* bytes, const uint8_t* base, const RollbackWorldMap& map,
                             std::vector<uint32_t>* changed);

// Member names as the stream holds them (the text and its terminator), by
// variable id, for the name table they were taken from. A name the table
// does not know yet is not kept: it may be entered later. Short names are
// kept in 16 bytes, copied whole in one move.
struct StreamName {
    uint8_t bytes[16];
    uint32_t size;  // with the terminator; 0 until known
    // The text looked up gives this id back (a section naming it names the
    // member of this id).
    bool namesId;
    std::string text;
};
struct StreamNameCache {
    uint32_t generation = 0;
    std::vector<StreamName> named, builtIn;
};
extern StreamNameCache g_RollbackStreamNames;

// Drops the names when the name table was made anew; once per stream.
void RollbackStream_CheckNames();
// The stream form of the name of id, or null when it is not to be kept.
const StreamName* RollbackStream_NameOf(int32_t id);
// The name table's name of a variable id ("" for none).
const char* RollbackStream_VariableName(int32_t id);

// 64-bit keys (object addresses, instance ids) to int32 values: open
// addressing with linear probing, at most half full, emptied at once by a new
// generation so that one table serves save after save without allocating.
class RollbackKeyIndex {
public:
    void Clear()
    {
        m_count = 0;
        if (++m_generation == 0) {
            for (Entry& e : m_entries) e.generation = 0;
            m_generation = 1;
        }
    }
    bool Empty() const { return m_count == 0; }
    const int32_t* Find(uint64_t key) const
    {
        if (m_entries.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            const Entry& e = m_entries[i];
            if (e.generation != m_generation) return nullptr;
            if (e.key == key) return &e.value;
        }
    }
    // The value of the key; when the key is new, it is entered with value
    // and null is returned.
    const int32_t* FindOrInsert(uint64_t key, int32_t value)
    {
        if ((m_count + 1) * 2 > m_entries.size()) Grow();
        size_t i = Home(key);
        for (;; i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (e.generation != m_generation) break;
            if (e.key == key) return &e.value;
        }
        m_entries[i] = {key, value, m_generation};
        ++m_count;
        return nullptr;
    }
    // The key must not be in the table yet.
    void Insert(uint64_t key, int32_t value)
    {
        if ((m_count + 1) * 2 > m_entries.size()) Grow();
        size_t i = Home(key);
        while (m_entries[i].generation == m_generation) i = (i + 1) & m_mask;
        m_entries[i] = {key, value, m_generation};
        ++m_count;
    }

private:
    struct Entry {
        uint64_t key;
        int32_t value;
        uint32_t generation;
    };
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & m_mask; }
    void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_entries);
        const uint32_t live = m_generation;
        m_entries.assign(old.empty() ? 64 : old.size() * 2, Entry{0, 0, 0});
        m_mask = m_entries.size() - 1;
        m_generation = 1;
        m_count = 0;
        for (const Entry& e : old)
            if (e.generation == live) Insert(e.key, e.value);
    }

    std::vector<Entry> m_entries;
    size_t m_mask = 0;
    size_t m_count = 0;
    uint32_t m_generation = 1;
};

// The RefIDs of the objects met in one stream by their slot in the
// collector's table: one look-up where the key index probes. A new stamp
// empties it at once.
class RollbackSlotRefs {
public:
    void Clear()
    {
        if (++m_stamp == 0) {
            for (Entry& e : m_entries) e.stamp = 0;
            m_stamp = 1;
        }
    }
    // As RollbackKeyIndex::FindOrInsert, for a slot (0 or more).
    const int32_t* FindOrInsert(int32_t slot, int32_t value)
    {
        const size_t at = static_cast<size_t>(slot);
        if (at >= m_entries.size()) m_entries.resize(at + at / 2 + 64, Entry{0, 0});
        Entry& e = m_entries[at];
        if (e.stamp == m_stamp) return &e.value;
        e = {m_stamp, value};
        return nullptr;
    }

private:
    struct Entry {
        uint32_t stamp;
        int32_t value;
    };
    std::vector<Entry> m_entries;
    uint32_t m_stamp = 1;
};

class CRoom;
// The running room's managed instances matched with a state's saved ids.
struct RollbackRoomMatch {
    std::vector<CInstance*> live;    // live[k]: the instance carrying ids[k], or null
    std::vector<CInstance*> remove;  // managed instances the state does not hold
    RollbackKeyIndex savedAt;        // when indexed: each id's first position
    bool indexed = false;            // the room's order is not the list's
    bool distinct = true;            // no id comes twice
};
// noted: the room is in the state the writer's notes are of (nothing ran
// since it was saved).
void Rollback_MatchRoom(CRoom* room, const std::vector<int32_t>& ids, bool noted, RollbackRoomMatch* m);
