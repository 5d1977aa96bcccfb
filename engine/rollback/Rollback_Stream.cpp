#include "rollback/Rollback_Stream.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Type.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rollback/Rollback_Blocks.h"
#include "rollback/Rollback_StreamForm.h"
#include "rooms/Layer.h"

int32_t g_RollbackStreamErrors[ROLLBACK_STREAM_ERROR_KINDS] = {};

namespace {

// The smallest encodings, for counts checked against the data left.
constexpr size_t kMinInstanceRecord = 194, kMinMember = 5, kMinValue = 4;
// A channel body is at least an empty name and three int32, a point six
// float32.
constexpr size_t kMinChannelBody = 13, kPointBody = 24;

// ---------------------------------------------------------------------------
// The reader. It runs twice over a block: first without changing anything,
// to check every count, length, RefID and kind against the data; then, only
// when that passed, for real.

// Where a value naming a missing instance goes once that instance exists.
struct PendingInstance {
    ZBObjectBase* holder;  // the member's object, or null for an array element
    std::string name;
    RefArray* array;
    int32_t index;
    int32_t id;
    int32_t objectIndex;
    CScriptRef* method = nullptr;  // a method bound to the instance
    // Not yet given the place that receives the instance.
    bool Unplaced() const { return holder == nullptr && array == nullptr && method == nullptr; }
};

// The member names of the last sections of each length, with their ids. The
// records of one state (and of the next) mostly hold the same names in the
// same order, so a name is usually settled by one compare of its bytes in the
// stream instead of a lookup in the name map. Made anew with the name table.
struct SectionName {
    std::string text;
    int32_t id = -1;
    // The text and its terminator, zero-padded, when they fit 16 bytes.
    uint64_t head[2] = {0, 0};
    bool shortName = false;
    void Set(const char* name, int32_t nameId)
    {
        text = name;
        id = nameId;
        shortName = text.size() + 1 <= sizeof head;
        head[0] = head[1] = 0;
        if (shortName) memcpy(head, text.c_str(), text.size() + 1);
    }
};
struct MemberNameCache {
    uint32_t generation = 0;
    std::vector<std::vector<SectionName>> byLength;
};
MemberNameCache s_memberNames;
constexpr int32_t kCachedSectionLength = 64;

// The cache entries of the members of a section of the given length, or
// null.
SectionName* SectionNames(int32_t length)
{
    if (length <= 0 || length > kCachedSectionLength) return nullptr;
    MemberNameCache& c = s_memberNames;
    if (c.byLength.empty()) c.byLength.resize(kCachedSectionLength + 1);
    auto& names = c.byLength[static_cast<size_t>(length)];
    if (names.size() != static_cast<size_t>(length)) names.assign(static_cast<size_t>(length), SectionName{});
    return names.data();
}

// Drops the names when the name table was made anew; once per load.
void MemberNames_Check()
{
    MemberNameCache& c = s_memberNames;
    if (c.generation == Code_Variable_TableGeneration()) return;
    c.byLength.clear();
    c.generation = Code_Variable_TableGeneration();
}

// What a load keeps from one to the next so that it allocates nothing once
// it has seen a state of the size: the index of objects taken, the RefID
// tables.
struct LoadSpares {
    RollbackKeyIndex taken;
    std::vector<RValue> refs;
    std::vector<int32_t> refKinds;
};
LoadSpares s_loadSpares;

// A channel body as it lies in the stream: its fields and its points.
struct RollbackChannelBody {
    const char* name = nullptr;
    int32_t type = 0, iterations = 0, count = 0;
    const uint8_t* points = nullptr;  // count bodies of six float32
};

void RollbackCurve_FillPoint(CCurvePoint& p, const uint8_t* at)
{
    float f[6];
    memcpy(f, at, sizeof f);
    p.posx = f[0];
    p.value = f[1];
    p.inX = f[2];
    p.inY = f[3];
    p.outX = f[4];
    p.outY = f[5];
}

// Fills a new channel; its points are new ones.
void RollbackCurve_FillChannel(CAnimCurveChannel& c, const RollbackChannelBody& b)
{
    c.name = b.name;
    c.hasName = b.name[0] != '\0';
    c.type = b.type;
    c.iterations = b.iterations;
    c.points.clear();
    c.points.reserve(static_cast<size_t>(b.count));
    for (int32_t k = 0; k < b.count; ++k) {
        auto p = std::make_shared<CCurvePoint>();
        RollbackCurve_FillPoint(*p, b.points + static_cast<size_t>(k) * kPointBody);
        c.points.push_back(std::move(p));
    }
    c.Invalidate();
}

// True when the channel holds exactly what the body says, bit for bit.
bool RollbackCurve_SameChannel(const CAnimCurveChannel& c, const RollbackChannelBody& b)
{
    if (strcmp(c.hasName ? c.name.c_str() : "", b.name) != 0 || c.type != b.type || c.iterations != b.iterations ||
        c.points.size() != static_cast<size_t>(b.count))
        return false;
    for (int32_t k = 0; k < b.count; ++k) {
        const CCurvePoint* p = c.points[static_cast<size_t>(k)].get();
        if (p == nullptr) return false;
        const float f[6] = {p->posx, p->value, p->inX, p->inY, p->outX, p->outY};
        if (memcmp(f, b.points + static_cast<size_t>(k) * kPointBody, sizeof f) != 0) return false;
    }
    return true;
}

// True when the n bytes at a and b are equal; up to 16 of them are compared
// in two words when both places have 16 bytes left.
inline bool RollbackDiff_Same(const uint8_t* a, size_t leftA, const uint8_t* b, size_t leftB, size_t n)
{
    if (n > 16 || leftA < 16 || leftB < 16) return n <= leftA && n <= leftB && memcmp(a, b, n) == 0;
    uint64_t x[2], y[2];
    memcpy(x, a, 16);
    memcpy(y, b, 16);
    const uint64_t d0 = x[0] ^ y[0], d1 = x[1] ^ y[1];
    if (n <= 8) return (n == 8 ? d0 : d0 & ((uint64_t{1} << (8 * n)) - 1)) == 0;
    return d0 == 0 && (n == 16 ? d1 : d1 & ((uint64_t{1} << (8 * (n - 8))) - 1)) == 0;
}

// The size of the name at p with its terminator, or 0 when p holds none.
inline size_t RollbackDiff_NameSize(const uint8_t* p, size_t left)
{
    if (left >= 16) {
        // The first zero byte of the first 16.
        uint64_t w[2];
        memcpy(w, p, 16);
        for (int32_t h = 0; h < 2; ++h) {
            const uint64_t zero = (w[h] - 0x0101010101010101ull) & ~w[h] & 0x8080808080808080ull;
            if (zero) return static_cast<size_t>(8 * h + __builtin_ctzll(zero) / 8 + 1);
        }
    }
    const void* end = memchr(p, 0, left);
    return end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) + 1 : 0;
}

// Walks one value of a written stream, measuring it. False for what a load
// over the room's state leaves to the whole load: a struct other than a
// plain one met at the top (a new struct nested deeper, a null or instance
// struct, a method, curve or unknown object) and kinds a state cannot carry.
struct RollbackSpan {
    const uint8_t* p;
    size_t left;
    size_t at = 0;
    // The value holds arrays or structs, whose RefIDs tie it to the rest of
    // the stream.
    bool shared = false;
    bool newStruct = false;  // the value is a struct the stream holds first here

    bool Take(size_t n)
    {
        if (left - at < n) return false;
        at += n;
        return true;
    }
    template <typename T>
    bool Read(T* v)
    {
        if (left - at < sizeof(T)) return false;
        memcpy(v, p + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    bool Text()
    {
        const size_t n = RollbackDiff_NameSize(p + at, left - at);
        at += n;
        return n != 0;
    }
    bool Value(int32_t depth)
    {
        uint32_t word = 0;
        if (!Read(&word)) return false;
        switch (word & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_PTR:
        case VALUE_INT64: return Take(8);
        case VALUE_INT32: return Take(4);
        case VALUE_REF: return Take(word == kTypedRefWord ? 8 : 4);
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        case VALUE_STRING: return Text();
        case VALUE_ARRAY: {
            shared = true;
            uint8_t rk = 0;
            int32_t n = 0;
            if (!Read(&rk)) return false;
            if (rk == REF_SEEN) return Take(4);
            if ((rk == REF_NEW && !Take(4)) || (rk != REF_NEW && rk != REF_UNREGISTERED)) return false;
            if (!Read(&n) || n < 0) return false;
            for (int32_t k = 0; k < n; ++k)
                if (!Value(depth + 1)) return false;
            return true;
        }
        case VALUE_STRUCT: {
            shared = true;
            int32_t isNull = 0, objectKind = 0, n = 0;
            uint8_t rk = 0;
            if (!Read(&isNull) || isNull != 0 || !Read(&objectKind) || objectKind != OBJECT_KIND_STRUCT || !Read(&rk))
                return false;
            if (rk == REF_SELF) return true;
            if (rk == REF_SEEN) return Take(4);
            if (rk != REF_NEW || depth > 0 || !Take(4)) return false;
            newStruct = true;
            if (!Read(&n) || n < 0) return false;
            for (int32_t k = 0; k < n; ++k)
                if (!Text() || !Value(depth + 1)) return false;
            return true;
        }
        default: return false;
        }
    }
};

// The field of type T at byte at of p.
template <typename T>
inline T FixedField(const uint8_t* p, size_t at)
{
    T v;
    memcpy(&v, p + at, sizeof v);
    return v;
}

// Sets the member record to the number or bool at p (its kind word checked).
inline void SetNumberRecord(RValue* record, const uint8_t* p)
{
    if (RValue_NeedsRelease(record) || KindOf(record) == VALUE_PTR) RValue_Free(record);
    memcpy(&record->kind, p, 4);
    memcpy(&record->bits, p + 4, 8);
    record->flags = PROP_DEFAULT;
}

// Set by a record that changed an instance's deactivated bit: the load then
// moves it to the room list the bit names.
bool s_activationChanged = false;
// Whether the load made an instance anew (at the end of its list).
bool s_recreated = false;
// Instances a load changed back into the object they had when saved, after
// their change had been carried out: each takes back its place in that
// object's lists once the room's lists are set.
std::vector<CInstance*> s_changedBack;
void PlaceChangedBack();

// n bytes (a multiple of 4) copied in moves of 16, 8 and 4 bytes through
// locals: left to itself the compiler makes a string move of such a copy
// into an instance's fields, which costs more than the fields.
template <size_t n>
__attribute__((always_inline)) inline void CopyRun(void* to, const uint8_t* from)
{
    static_assert(n % 4 == 0, "runs of 32-bit fields");
    typedef uint8_t Block __attribute__((vector_size(16)));
    // The place is taken as an address only: to the compiler's size checks
    // the run is the first field's.
    uint8_t* t = static_cast<uint8_t*>(to);
    asm("" : "+r"(t));
    size_t at = 0;
    for (; at + 16 <= n; at += 16) {
        Block b;
        memcpy(&b, from + at, 16);
        memcpy(t + at, &b, 16);
    }
    if constexpr (n % 16 >= 8) {
        uint64_t w;
        memcpy(&w, from + at, 8);
        memcpy(t + at, &w, 8);
        at += 8;
    }
    if constexpr (n % 8 == 4) {
        uint32_t w;
        memcpy(&w, from + at, 4);
        memcpy(t + at, &w, 4);
    }
}

// The fields of the fixed part that are set as they are saved: sprite, mask,
// depth, the image and motion runs, the box and the alarms.
__attribute__((always_inline)) inline void SetPlainFields(CInstance* i, const uint8_t* p)
{
    using F = RollbackFixedPart;
    i->m_spriteIndex = FixedField<int32_t>(p, offsetof(F, sprite));
    i->m_maskIndex = FixedField<int32_t>(p, offsetof(F, mask));
    i->m_depth = FixedField<float>(p, offsetof(F, depth));
    float box[4];
    memcpy(box, p + offsetof(F, motion) + kMotionRunBytes, sizeof box);
    if (RollbackStream_FixedRunsInOrder(i)) {
        // The image fields with the blend, and the motion fields, lie in the
        // instance as in the stream: each run in whole moves.
        CopyRun<kImageRunBytes>(&i->m_sequenceFrameTime, p + offsetof(F, image));
        CopyRun<kMotionRunBytes>(&i->m_x, p + offsetof(F, motion));
    } else {
        // The runs are taken into locals first: stores into the instance
        // cannot change them, so they move together.
        float image[9], motion[13];
        memcpy(image, p + offsetof(F, image), sizeof image);
        memcpy(motion, p + offsetof(F, motion), sizeof motion);
        i->m_sequenceFrameTime = image[0];
        i->m_sequenceFrameTimePrevious = image[1];
        i->m_sequenceSpeedFactor = image[2];
        i->m_imageIndex = image[3];
        i->m_imageSpeed = image[4];
        i->m_imageXScale = image[5];
        i->m_imageYScale = image[6];
        i->m_imageAngle = image[7];
        i->m_imageAlpha = image[8];
        i->m_imageBlend = FixedField<uint32_t>(p, offsetof(F, blend));
        i->m_x = motion[0];
        i->m_y = motion[1];
        i->m_xStart = motion[2];
        i->m_yStart = motion[3];
        i->m_xPrevious = motion[4];
        i->m_yPrevious = motion[5];
        i->m_direction = motion[6];
        i->m_speed = motion[7];
        i->m_friction = motion[8];
        i->m_gravityDirection = motion[9];
        i->m_gravity = motion[10];
        i->m_hspeed = motion[11];
        i->m_vspeed = motion[12];
    }
    i->m_bboxLeft = box[0];
    i->m_bboxRight = box[1];
    i->m_bboxTop = box[2];
    i->m_bboxBottom = box[3];
    static_assert(sizeof i->m_alarms == sizeof F::alarms, "the alarms are read whole");
    CopyRun<sizeof i->m_alarms>(i->m_alarms, p + offsetof(F, alarms));
}

// Sets the instance from the fixed part of a record at p, its length checked
// (create: the instance is new for the record and takes its object).
__attribute__((always_inline)) inline void SetFixedPart(CInstance* i, const uint8_t* p, bool create)
{
    using F = RollbackFixedPart;
    const uint32_t flags = FixedField<uint32_t>(p, offsetof(F, flags));
    const uint32_t place = i->m_instanceFlags & kKeptFlags;
    const int32_t objectIndex = FixedField<int32_t>(p, offsetof(F, objectIndex));
    if (create) {
        if (Object_Exists(objectIndex)) i->SetObjectIndex(objectIndex, !(flags & INSTANCE_DEACTIVATED) && i->m_id != 0);
        else i->m_objectIndex = objectIndex;
    } else if (objectIndex != i->m_objectIndex && Object_Exists(objectIndex)) {
        // A reused instance that game code changed into another object since
        // (instance_change) is changed back, without events, and moved to
        // that object's list now (with a change of its own still pending).
        // While its change is still pending it has not left the lists of the
        // object it goes back to: it keeps its place in them, which later
        // code of the frame walks (instance_find, with) in order.
        const bool pendingBack =
            (i->m_instanceFlags & INSTANCE_OBJECT_CHANGED) && i->m_previousObject == Object_FindByIndex(objectIndex);
        i->ChangeObject(objectIndex);
        if (pendingBack) {
            i->m_previousObject = nullptr;
        } else {
            i->UpdateTypeLists();
            s_changedBack.push_back(i);
        }
        g_ObjectChangeList.Remove(i);
        i->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    const uint32_t now = i->m_instanceFlags;
    i->m_instanceFlags = (flags & ~kKeptFlags) | (create ? place : now & kKeptFlags);
    if ((now ^ i->m_instanceFlags) & INSTANCE_DEACTIVATED) s_activationChanged = true;
    if ((now & INSTANCE_DESTROY_PENDING) && !(i->m_instanceFlags & INSTANCE_DESTROY_PENDING) && g_RunRoom &&
        g_RunRoom->m_pendingDestroyCount > 0)
        --g_RunRoom->m_pendingDestroyCount;
    const float oldBox[4] = {i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom};
    SetPlainFields(i, p);
    if (FixedField<int32_t>(p, offsetof(F, persistent)) > 0) i->m_instanceFlags |= INSTANCE_PERSISTENT;
    else i->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    size_t at = sizeof(F);
    if (FixedField<int32_t>(p, offsetof(F, hasPath)) > 0) {
        InstancePathTimeline* t = i->PathTimeline();
        t->pathIndex = FixedField<int32_t>(p, at);
        t->pathSpeed = FixedField<float>(p, at + 12);
        t->pathScale = FixedField<float>(p, at + 16);
        t->pathOrientation = FixedField<float>(p, at + 20);
        t->pathEndAction = FixedField<int32_t>(p, at + 24);
        t->pathStartX = FixedField<float>(p, at + 28);
        t->pathStartY = FixedField<float>(p, at + 32);
        t->timelineIndex = FixedField<int32_t>(p, at + 36);
        t->timelinePrevPosition = FixedField<float>(p, at + 40);
        t->timelinePosition = FixedField<float>(p, at + 44);
        t->timelineSpeed = FixedField<float>(p, at + 48);
        // The positions are clamped as they are set.
        i->SetPathPosition(FixedField<float>(p, at + 4));
        i->SetPathPositionPrevious(FixedField<float>(p, at + 8));
        at += kPathFields;
    } else if (i->m_pathTimeline != nullptr) {
        // Saved without a path or timeline: one taken up since goes.
        delete i->m_pathTimeline;
        i->m_pathTimeline = nullptr;
    }
    i->m_mouseOverState = static_cast<uint16_t>(FixedField<int16_t>(p, at));
    i->m_cachedFrameCount = FixedField<float>(p, at + 2);
    if (i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) i->ReinsertInCollisionTree(oldBox);
}

struct Deserializer {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool apply;
    // The saved-instance ids by ordinal; none turns the mapping off.
    const int32_t* mapping = nullptr;
    size_t mappingSize = 0;
    // What each RefID names: a value holding the object (apply), and its
    // kind in both passes (0 struct-like object, 5 array, -1 none).
    std::vector<RValue> refs;
    std::vector<int32_t> refKinds;
    std::vector<PendingInstance> pending;
    CInstance* self = nullptr;
    bool failed = false;
    ZBObjectBase* scratch = nullptr;
    // The struct offered to the next value read, and the objects this load
    // has made or reused.
    ZBObjectBase* offer = nullptr;
    const RValue* heldText = nullptr;
    // Set by a value equal to the held text: the member keeps it.
    bool keepHeld = false;
    // The prototype of plain structs (those a load may refill).
    ZBObjectBase* objectPrototype = nullptr;
    RollbackKeyIndex taken;
    // The arrays and structs the value being read lies in.
    int32_t nesting = 0;

    Deserializer(const uint8_t* bytes, size_t length, size_t at, bool applying, const int32_t* ids = nullptr,
                 size_t idCount = 0)
        : data(bytes), size(length), pos(at), apply(applying), mapping(ids), mappingSize(idCount)
    {
        LoadSpares& spare = s_loadSpares;
        taken = std::move(spare.taken);
        taken.Clear();
        refs.swap(spare.refs);
        refKinds.swap(spare.refKinds);
        if (applying) {
            MemberNames_Check();
            RollbackStream_CheckNames();
            objectPrototype = Struct_GetObjectPrototype();
        }
    }
    ~Deserializer()
    {
        for (RValue& v : refs) RValue_Release(&v);
        refs.clear();
        refKinds.clear();
        LoadSpares& spare = s_loadSpares;
        spare.taken = std::move(taken);
        refs.swap(spare.refs);
        refKinds.swap(spare.refKinds);
    }
    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;

    bool Fail(RollbackStreamError why)
    {
        if (!failed) {
            static const char* const kWhy[] = {"truncated",
                                               "bad kind",
                                               "bad RefID",
                                               "count over the data left",
                                               "flags of an instance no state saves",
                                               "values nested too deep"};
            ErrorConsole_Output("Rollback: the saved state is damaged (%s at byte %zu); nothing loaded.\n", kWhy[why],
                                pos);
            ++g_RollbackStreamErrors[why];
        }
        failed = true;
        return false;
    }
    size_t Left() const { return size - pos; }
    template <typename T>
    bool Get(T* v)
    {
        if (Left() < sizeof(T)) return Fail(ROLLBACK_STREAM_TRUNCATED);
        memcpy(v, data + pos, sizeof(T));
        pos += sizeof(T);
        return true;
    }
    template <typename T, size_t N>
    bool GetArray(T (&v)[N])
    {
        if (Left() < sizeof v) return Fail(ROLLBACK_STREAM_TRUNCATED);
        memcpy(v, data + pos, sizeof v);
        pos += sizeof v;
        return true;
    }
    bool GetString(const char** text)
    {
        const void* end = memchr(data + pos, 0, Left());
        if (end == nullptr) return Fail(ROLLBACK_STREAM_TRUNCATED);
        *text = reinterpret_cast<const char*>(data + pos);
        pos = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
        return true;
    }
    bool Count(int32_t n, size_t each)
    {
        if (n < 0 || static_cast<size_t>(n) > Left() / each) return Fail(ROLLBACK_STREAM_COUNT_OVER_DATA);
        return true;
    }

    // Sets the member id of the target to the value read, taking it over;
    // record is the target's member record of that id when known.
    void Place(ZBObjectBase* target, int32_t id, RValue* v, RValue* record)
    {
        if (apply && target && target->IsExtensible()) {
            const bool direct =
                target->m_directSlots && id >= 0 && static_cast<uint32_t>(id) < target->m_directCapacity;
            RValue* slot = record && !direct ? record : target->SlotById(id);
            if (slot->kind == v->kind && slot->bits == v->bits && KindOf(v) != VALUE_PTR) {
                // The member holds this value already (the same number, or
                // the same text, array or object): it keeps its reference.
                slot->flags = PROP_DEFAULT;
                RValue_Release(v);
                return;
            }
            if (RValue_NeedsRelease(slot) || KindOf(slot) == VALUE_PTR) RValue_Free(slot);
            if (RValue_NeedsRelease(v)) {
                GCContainerScope scope(target);
                RValue_CopyConstruct(slot, v);
                RValue_Release(v);
            } else {
                // Nothing to count or to tell the collector: the value moves.
                slot->bits = v->bits;
                slot->kind = v->kind;
            }
            slot->flags = PROP_DEFAULT;
            return;
        }
        RValue_Release(v);
    }

    // A number or bool at the read position goes straight into the member
    // record (what reading it as a value and placing it would do); false,
    // reading nothing, for any other value.
    bool PlaceNumber(RValue* record)
    {
        if (Left() < kNumberBytes) return false;
        uint32_t word;
        memcpy(&word, data + pos, 4);
        if ((word & KIND_MASK) != VALUE_NUMBER && (word & KIND_MASK) != VALUE_BOOL) return false;
        SetNumberRecord(record, data + pos);
        pos += kNumberBytes;
        return true;
    }

    // Reads a member name of a section: its text and id; entry: the cache
    // entry of its place in sections of the length, or null.
    bool MemberName(SectionName* entry, const char** name, int32_t* id)
    {
        if (entry && entry->id >= 0) {
            const size_t n = entry->text.size() + 1;
            const uint8_t* want = entry->shortName ? reinterpret_cast<const uint8_t*>(entry->head)
                                                   : reinterpret_cast<const uint8_t*>(entry->text.c_str());
            if (RollbackDiff_Same(data + pos, Left(), want, entry->shortName ? sizeof entry->head : n, n)) {
                *name = reinterpret_cast<const char*>(data + pos);
                pos += n;
                *id = entry->id;
                return true;
            }
        }
        if (!GetString(name)) return false;
        *id = Code_Variable_Lookup(*name);
        if (entry) entry->Set(*name, *id);
        return true;
    }

    // True, reading it, when the stream holds the name (text and
    // terminator) at the read position.
    bool NameHere(const StreamName* name)
    {
        const size_t n = name->size;
        const bool kept = n <= sizeof name->bytes;
        const uint8_t* want = kept ? name->bytes : reinterpret_cast<const uint8_t*>(name->text.c_str());
        if (!RollbackDiff_Same(data + pos, Left(), want, kept ? sizeof name->bytes : n, n)) return false;
        pos += n;
        return true;
    }

    // Reads a members section into the target. With exact set (an object
    // that existed before the load) members the section does not hold are
    // removed afterwards, so the object holds just the saved ones.
    bool Members(ZBObjectBase* target, bool exact = false)
    {
        int32_t m = 0;
        if (!Get(&m) || !Count(m, kMinMember)) return false;
        const bool into = apply && target;
        // Numbers go straight into the member records of an object that
        // takes members and has no direct slots their ids could name.
        const bool straight = into && target->IsExtensible() && target->m_slotMap &&
                              (target->m_directSlots == nullptr || target->m_directCapacity == 0);
        // The ids this section places, for an exact read: a handful on the
        // stack, else on the heap.
        constexpr int32_t kLocalIds = 32;
        int32_t localIds[kLocalIds];
        std::vector<int32_t> heapIds;
        int32_t* placed = localIds;
        if (exact && into && m > kLocalIds) {
            heapIds.resize(static_cast<size_t>(m));
            placed = heapIds.data();
        }
        int32_t placedCount = 0;
        SectionName* const names = into ? SectionNames(m) : nullptr;
        // The target's members in id order, the order a section lists its
        // names in: while the saved names follow them, each is settled by
        // one compare with the name of the next member and its record is at
        // hand. An unset record the section does not name is passed over.
        const ZBSlotMap* map = straight && target != scratch ? target->m_slotMap : nullptr;
        int32_t orderCount = 0, next = 0;
        const ZBSlotEntry* order = map ? map->Sorted(&orderCount) : nullptr;
        for (int32_t k = 0; k < m; ++k) {
            const char* name = nullptr;
            int32_t id = -1;
            RValue* now = nullptr;
            if (into) {
                for (; order && next < orderCount; ++next) {
                    const StreamName* held = RollbackStream_NameOf(order[next].id);
                    name = reinterpret_cast<const char*>(data + pos);
                    if (held && held->namesId && NameHere(held)) {
                        id = order[next].id;
                        now = order[next].record;
                        ++next;
                        break;
                    }
                    if (order[next].record->kind != VALUE_UNSET) {
                        order = nullptr;
                        break;
                    }
                }
                if (now == nullptr) {
                    order = nullptr;
                    if (!MemberName(names ? names + k : nullptr, &name, &id)) return false;
                    now = target->m_slotMap ? target->m_slotMap->Find(id) : nullptr;
                }
                if (exact) placed[placedCount++] = id;
                if (straight && now && PlaceNumber(now)) continue;
                const bool direct =
                    target->m_directSlots && id >= 0 && static_cast<uint32_t>(id) < target->m_directCapacity;
                // The plain struct or curve the member holds now may take the
                // saved one; the text it holds now is kept when the saved one
                // equals it.
                offer = now && KindOf(now) == VALUE_STRUCT ? Reusable(now) : nullptr;
                heldText = now && !direct && KindOf(now) == VALUE_STRING ? now : nullptr;
            } else if (!GetString(&name)) {
                return false;
            }
            if (!MemberValue(target, id, name, now)) return false;
            // Reading a value changes no member of the target; should one
            // have changed all the same, the names are found by lookup.
            if (order && !map->SortedCurrent()) order = nullptr;
        }
        if (exact && order && target->m_slotMap == map) {
            // Every saved name was the next member's: those after the last
            // go (the ones passed over are unset).
            for (int32_t j = next; j < orderCount; ++j) {
                RValue* v = order[j].record;
                if (v->kind == VALUE_UNSET) continue;
                RValue_Release(v);
                v->kind = VALUE_UNSET;
            }
            return true;
        }
        if (exact && into && target->m_slotMap && target->m_slotMap->Count() > placedCount) {
            // Usually the object holds just the saved members: its map has
            // no more entries than the section placed. Else those set and
            // not placed go.
            size_t set = 0;
            target->m_slotMap->ForEach([&](int32_t, RValue* v) { set += v->kind != VALUE_UNSET; });
            if (set > static_cast<size_t>(placedCount)) {
                int32_t* const begin = placed;
                int32_t* const end = placed + placedCount;
                std::sort(begin, end);
                target->m_slotMap->ForEach([&](int32_t id, RValue* v) {
                    if (v->kind == VALUE_UNSET || std::binary_search(begin, end, id)) return;
                    RValue_Release(v);
                    v->kind = VALUE_UNSET;
                });
            }
        }
        return true;
    }

    // Reads the value of member id (name) of the target and places it; now:
    // the member's record, or null. A text equal to the held one leaves the
    // member as it is; a value naming a missing instance waits under the name.
    bool MemberValue(ZBObjectBase* target, int32_t id, const char* name, RValue* now)
    {
        RValue v;
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        const size_t pendingBefore = pending.size();
        if (!Value(&v, target)) {
            RValue_Release(&v);
            return false;
        }
        if (keepHeld) {
            keepHeld = false;
            if (target->IsExtensible()) now->flags = PROP_DEFAULT;
            return true;
        }
        for (size_t p = pendingBefore; p < pending.size(); ++p)
            if (pending[p].Unplaced()) {
                pending[p].holder = target;
                pending[p].name = name;
            }
        Place(target, id, &v, now);
        return true;
    }

    // The object a member holds that the load may refill with a saved one
    // of its kind, else null: a plain struct (what the load would make: the
    // object prototype, class "Object" or the loader's own), or the struct of
    // a live animation curve, not yet taken by this load. Refilling a struct
    // spares making a new one for every saved one on every load; its members
    // are then set exactly and it takes the loader's class name. Refilling a
    // curve keeps it the curve of its slot in the curve table, where a new
    // curve would not be.
    ZBObjectBase* Reusable(const RValue* now)
    {
        ZBObjectBase* o = now->pObj;
        if (o == nullptr) return nullptr;
        if (o->m_kind == SEQKIND_CURVE) {
            if (SequenceScript_FromValue(now, SEQKIND_CURVE) == nullptr) return nullptr;
        } else if (!PlainStruct(o)) {
            return nullptr;
        }
        return taken.Find(reinterpret_cast<uintptr_t>(o)) ? nullptr : o;
    }

    bool PlainStruct(const ZBObjectBase* o) const { return RollbackStream_PlainStruct(o, objectPrototype); }

    // Enters the kind under a new RefID, which must be the next one.
    bool EnterRef(int32_t id, int32_t kind)
    {
        if (id != static_cast<int32_t>(refKinds.size())) return Fail(ROLLBACK_STREAM_BAD_REFID);
        refKinds.push_back(kind);
        return true;
    }
    // The value holding the object of the RefID entered last.
    void HoldRef(const RValue* v)
    {
        RValue held;
        RValue_CopyConstruct(&held, v);
        refs.push_back(held);
    }

    // The RefID header; true when the slot is settled and no content follows.
    // New objects are made by the caller (make), entered under the RefID.
    template <typename Make>
    bool Reference(int32_t kind, RValue* out, bool* settled, Make&& make)
    {
        uint8_t rk = 0;
        if (!Get(&rk)) return false;
        *settled = true;
        if (rk == REF_NEW || rk == REF_SEEN) {
            int32_t id = 0;
            if (!Get(&id)) return false;
            if (rk == REF_NEW) {
                if (!EnterRef(id, kind)) return false;
                if (apply) {
                    make(out);
                    HoldRef(out);
                }
                *settled = false;
                return true;
            }
            if (id < 0 || id >= static_cast<int32_t>(refKinds.size()) || refKinds[static_cast<size_t>(id)] != kind)
                return Fail(ROLLBACK_STREAM_BAD_REFID);
            if (apply) {
                // The slot holds nothing yet (the value read is undefined).
                RValue_Release(out);
                RValue_CopyConstruct(out, &refs[static_cast<size_t>(id)]);
            }
            return true;
        }
        if (rk == REF_SELF) {
            if (kind != OBJECT_KIND_STRUCT || (apply && self == nullptr)) return Fail(ROLLBACK_STREAM_BAD_REFID);
            if (apply) {
                RValue_Release(out);
                out->pObj = self;
                out->flags = 0;
                out->kind = VALUE_STRUCT;
            }
            return true;
        }
        if (rk == REF_UNREGISTERED) {
            if (apply) make(out);
            *settled = false;
            return true;
        }
        return Fail(ROLLBACK_STREAM_BAD_KIND);
    }

    bool Array(RValue* out, ZBObjectBase* container)
    {
        bool settled = false;
        if (!Reference(OBJECT_KIND_ARRAY, out, &settled, [](RValue* v) { RValue_InitArray(v); })) return false;
        if (settled) return true;
        int32_t length = 0;
        if (!Get(&length) || !Count(length, kMinValue)) return false;
        RefArray* a = apply ? out->pRefArray : nullptr;
        if (a) {
            if (container && a->thing) GC_WriteBarrier(container, a->thing);
            Array_Resize(a, length);
        }
        for (int32_t k = 0; k < length; ++k) {
            RValue v;
            RValue_InitUndefined(&v);
            const size_t pendingBefore = pending.size();
            if (!Value(&v, a ? a->thing : nullptr)) {
                RValue_Release(&v);
                return false;
            }
            for (size_t p = pendingBefore; p < pending.size(); ++p)
                if (pending[p].Unplaced()) {
                    pending[p].array = a;
                    pending[p].index = k;
                }
            if (a) a->items[k] = v;  // the slot was zeroed: the value moves in
            else RValue_Release(&v);
        }
        return true;
    }

    bool Object(RValue* out, ZBObjectBase* container, ZBObjectBase* offered)
    {
        int32_t isNull = 0, kind = 0;
        if (!Get(&isNull)) return false;
        if (isNull > 0) return true;  // no object
        if (!Get(&kind)) return false;
        if (kind == OBJECT_KIND_INSTANCE) {
            int32_t id = 0, objectIndex = 0;
            if (!Get(&id) || !Get(&objectIndex)) return false;
            if (!apply) return true;
            CInstance* found = id == -1 ? self : Instance_FindById(id);
            if (found) {
                RValue_Release(out);
                out->pObj = found;
                out->flags = 0;
                out->kind = VALUE_STRUCT;
            } else {
                RValue_InitUndefined(out);
                pending.push_back({nullptr, {}, nullptr, 0, id, objectIndex});
            }
            return true;
        }
        const bool known = kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_METHOD;
        bool settled = false;
        int32_t refKind = known ? OBJECT_KIND_STRUCT : kind;
        if (kind == OBJECT_KIND_METHOD) {
            // The method is rebuilt from its body; entered under its RefID.
            uint8_t rk = 0;
            if (!Get(&rk)) return false;
            if (rk != REF_NEW) {
                --pos;
                return Reference(refKind, out, &settled, [](RValue*) {});
            }
            int32_t id = 0, index = 0, bound = 0;
            if (!Get(&id)) return false;
            if (!EnterRef(id, refKind) || !Get(&index) || !Get(&bound)) return false;
            ZBObjectBase* method = nullptr;
            if (apply) {
                MakeMethod(out, container, index);
                method = KindOf(out) == VALUE_STRUCT ? out->pObj : nullptr;
                HoldRef(out);
            }
            if (bound > 0) {
                RValue b;
                RValue_InitUndefined(&b);
                const size_t pendingBefore = pending.size();
                if (!Value(&b, method)) {
                    RValue_Release(&b);
                    return false;
                }
                CScriptRef* m = method && method->m_kind == OBJECT_KIND_METHOD ? static_cast<CScriptRef*>(method) : nullptr;
                if (m) {
                    RValue_Assign(&m->m_boundSelf, &b);
                    if (KindOf(&b) == VALUE_STRUCT && b.pObj) GC_WriteBarrier(method, b.pObj);
                }
                // An instance the bound self names that is made later in the
                // load goes to the bound self, not to the place holding the
                // method (none when the method was not made).
                for (size_t p = pendingBefore; p < pending.size();) {
                    if (!pending[p].Unplaced()) {
                        ++p;
                    } else if (m) {
                        pending[p++].method = m;
                    } else {
                        pending.erase(pending.begin() + static_cast<long>(p));
                    }
                }
                RValue_Release(&b);
            } else if (method && method->m_kind == OBJECT_KIND_METHOD) {
                RValue_Release(&static_cast<CScriptRef*>(method)->m_boundSelf);
                RValue_InitUnset(&static_cast<CScriptRef*>(method)->m_boundSelf);
            }
            return Members(method);
        }
        bool reused = false;
        const bool curveFamily = kind == SEQKIND_CURVE || kind == SEQKIND_CHANNEL || kind == SEQKIND_POINT;
        auto make = [&](RValue* v) {
            if (offered && offered->m_kind == kind) {
                reused = true;
                if (kind == OBJECT_KIND_STRUCT) offered->m_className = kLoadedStructClass;
                RValue_Release(v);
                v->pObj = offered;
                v->flags = 0;
                v->kind = VALUE_STRUCT;
            } else if (curveFamily) {
                MakeCurveObject(v, kind, container);
            } else {
                MakeObject(v, kind, container);
            }
            if (KindOf(v) == VALUE_STRUCT && v->pObj) taken.Insert(reinterpret_cast<uintptr_t>(v->pObj), 0);
        };
        if (!Reference(refKind, out, &settled, make)) return false;
        if (settled) return true;
        if (curveFamily && !CurveContent(kind, apply ? SequenceScript_FromValue(out, kind) : nullptr)) return false;
        ZBObjectBase* target = apply && KindOf(out) == VALUE_STRUCT ? out->pObj : nullptr;
        if (apply && target == nullptr) {
            // Read into a scratch object so reading stays in step, then dropped.
            target = Scratch();
        }
        return Members(target, reused);
    }

    void MakeObject(RValue* out, int32_t kind, ZBObjectBase* container)
    {
        if (kind != OBJECT_KIND_STRUCT) {
            ErrorConsole_Output("No idea how to create OBJECT_KIND=%d.\n", kind);
            RValue_InitUndefined(out);
            return;
        }
        ZBObjectBase* o = RValue_SetNewStruct(out);
        o->m_className = kLoadedStructClass;
        if (container) GC_WriteBarrier(container, o);
    }

    // A new curve, channel or point, shown by a struct that holds it. A
    // curve is not entered in the curve table: a load runs every frame of a
    // sync test, and the table would keep every curve it made.
    void MakeCurveObject(RValue* out, int32_t kind, ZBObjectBase* container)
    {
        std::shared_ptr<CSequenceBaseClass> o;
        if (kind == SEQKIND_CURVE) o = std::make_shared<CAnimCurve>();
        else if (kind == SEQKIND_CHANNEL) o = std::make_shared<CAnimCurveChannel>();
        else o = std::make_shared<CCurvePoint>();
        RValue_InitUndefined(out);
        SequenceScript_SetSharedValue(out, o);
        if (container && KindOf(out) == VALUE_STRUCT && out->pObj) GC_WriteBarrier(container, out->pObj);
    }

    // The body of a curve, channel or point into o (null: read past).
    bool CurveContent(int32_t kind, CSequenceBaseClass* o)
    {
        if (kind == SEQKIND_CURVE) return CurveBody(static_cast<CAnimCurve*>(o));
        if (kind == SEQKIND_CHANNEL) {
            RollbackChannelBody b;
            if (!ChannelBody(&b)) return false;
            if (o) RollbackCurve_FillChannel(*static_cast<CAnimCurveChannel*>(o), b);
            return true;
        }
        if (Left() < kPointBody) return Fail(ROLLBACK_STREAM_TRUNCATED);
        if (o) RollbackCurve_FillPoint(*static_cast<CCurvePoint*>(o), data + pos);
        pos += kPointBody;
        return true;
    }

    // A channel body, its points left where they lie in the stream.
    bool ChannelBody(RollbackChannelBody* b)
    {
        if (!GetString(&b->name) || !Get(&b->type) || !Get(&b->iterations) || !Get(&b->count) ||
            !Count(b->count, kPointBody))
            return false;
        b->points = data + pos;
        pos += static_cast<size_t>(b->count) * kPointBody;
        return true;
    }

    // A curve body into c (null: read past). A curve refilled keeps each
    // channel equal to its saved one; a channel that differs is replaced by
    // a new one.
    bool CurveBody(CAnimCurve* c)
    {
        const char* name = nullptr;
        int32_t count = 0, asset = 0;
        if (!GetString(&name) || !Get(&count) || !Get(&asset) || !Count(count, kMinChannelBody)) return false;
        bool changed = false;
        if (c) {
            if (strcmp(c->hasName ? c->name.c_str() : "", name) != 0) {
                c->name = name;
                c->hasName = name[0] != '\0';
                changed = true;
                if (c->index >= 0) AnimCurve_NameChanged();
            }
            c->fromGameData = asset > 0;
            if (c->channels.size() != static_cast<size_t>(count)) {
                c->channels.resize(static_cast<size_t>(count));
                changed = true;
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            RollbackChannelBody b;
            if (!ChannelBody(&b)) return false;
            if (c == nullptr) continue;
            std::shared_ptr<CAnimCurveChannel>& channel = c->channels[static_cast<size_t>(k)];
            if (channel && RollbackCurve_SameChannel(*channel, b)) continue;
            channel = std::make_shared<CAnimCurveChannel>();
            RollbackCurve_FillChannel(*channel, b);
            changed = true;
        }
        if (c && changed) c->MarkChanged();
        return true;
    }

    // A struct that no value keeps: it takes what is read to be dropped.
    ZBObjectBase* Scratch()
    {
        if (scratch == nullptr) {
            scratch = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
            GC_AddRoot(scratch);
        }
        return scratch;
    }

    void MakeMethod(RValue* out, ZBObjectBase* container, int32_t index)
    {
        const int32_t row = Function_FindBuiltin("method");
        RValue args[2];
        // With nothing to bind (a single value) the built-in hands out the
        // one unbound method it keeps for the function, which this reader
        // would then bind and fill for the whole game: bound to the scratch
        // object it makes a new one, whose bound self is then set as saved.
        args[0].pObj = container ? container : Scratch();
        args[0].flags = 0;
        args[0].kind = VALUE_STRUCT;
        RValue_InitReal(&args[1], index);
        RValue_InitUndefined(out);
        if (row >= 0) g_BuiltinFunctions[row].fn(*out, nullptr, nullptr, 2, args);
        if (KindOf(out) == VALUE_STRUCT && out->pObj && container) GC_WriteBarrier(container, out->pObj);
    }

    bool Value(RValue* out, ZBObjectBase* container)
    {
        // An offer is for this value only, not for values nested in it.
        ZBObjectBase* offered = offer;
        const RValue* held = heldText;
        offer = nullptr;
        heldText = nullptr;
        uint32_t word = 0;
        if (!Get(&word)) return false;
        const uint32_t kind = word & KIND_MASK;
        RValue_Release(out);
        out->bits = 0;
        out->flags = 0;
        out->kind = word;
        switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return Get(&out->val);
        case VALUE_STRING: {
            const char* text = nullptr;
            const size_t start = pos;
            if (!GetString(&text)) return false;
            RValue_InitUndefined(out);
            if (!apply) return true;
            // The held text is kept when it equals the saved one (lengths
            // first: a string record knows its length).
            const size_t length = pos - start - 1;
            const RefString* now = held ? held->pRefString : nullptr;
            if (now && now->text && static_cast<size_t>(now->length & 0x7FFFFFFF) == length &&
                memcmp(now->text, text, length + 1) == 0)
                keepHeld = true;
            else
                RValue_InitString(out, text);
            return true;
        }
        case VALUE_ARRAY: {
            RValue_InitUndefined(out);
            if (nesting >= ROLLBACK_STREAM_MAX_NESTING) return Fail(ROLLBACK_STREAM_TOO_DEEP);
            ++nesting;
            const bool read = Array(out, container);
            --nesting;
            return read;
        }
        case VALUE_PTR:
        case VALUE_INT64: return Get(&out->bits);
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        case VALUE_STRUCT: {
            RValue_InitUndefined(out);
            if (nesting >= ROLLBACK_STREAM_MAX_NESTING) return Fail(ROLLBACK_STREAM_TOO_DEEP);
            ++nesting;
            const bool read = Object(out, container, offered);
            --nesting;
            return read;
        }
        case VALUE_INT32: return Get(&out->v32);
        case VALUE_REF: {
            int32_t r = 0;
            if (word == kTypedRefWord) {
                uint32_t type = 0;
                if (!Get(&type) || !Get(&r)) return false;
                RValue_InitRef(out, type, r);
                return true;
            }
            if (!Get(&r)) return false;
            if (mappingSize > 0) {
                if (r >= 0 && static_cast<size_t>(r) < mappingSize) {
                    r = mapping[static_cast<size_t>(r)];
                } else if (apply) {
                    ErrorConsole_Output("Instance mapping is enabled but we tried to deserialise an out of range "
                                        "index. %d is not in [0, %d].\n",
                                        r, static_cast<int32_t>(mappingSize));
                }
            }
            RValue_InitRef(out, REFTYPE_INSTANCE, r);
            return true;
        }
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_ITERATOR:
        case VALUE_UNSET:
            // Kinds a state cannot carry: the writer reported them and wrote
            // only the kind word.
            if (apply) ErrorConsole_Output("Invalid RValue in deserialisation.\n");
            RValue_InitUndefined(out);
            return true;
        default: RValue_InitUndefined(out); return Fail(ROLLBACK_STREAM_BAD_KIND);
        }
    }

    // The fixed part of a record, read and (apply) set on the instance. Its
    // length is checked once; a part cut short fails at the byte a read
    // field by field stops at.
    bool Fixed(CInstance* i, bool create)
    {
        const size_t n = RollbackDiff_FixedLength(data + pos, Left());
        if (n == 0) {
            const size_t left = Left();
            if (left >= sizeof(RollbackFixedPart)) {
                // Past the part up to the path flag, the 4-byte path fields and the 2-byte mouse-over state that fit.
                const size_t rest = left - sizeof(RollbackFixedPart);
                const bool hasPath = FixedField<int32_t>(data + pos, offsetof(RollbackFixedPart, hasPath)) > 0;
                const size_t path = hasPath ? kPathFields : 0;
                pos += sizeof(RollbackFixedPart) + (rest < path ? rest / 4 * 4 : path + (rest - path >= 2 ? 2 : 0));
            }
            return Fail(ROLLBACK_STREAM_TRUNCATED);
        }
        // A state saves managed instances that are live only; an
        // instance made or set from another record would be one that no
        // later load takes back.
        const uint32_t flags = FixedField<uint32_t>(data + pos, offsetof(RollbackFixedPart, flags));
        if (!(flags & INSTANCE_MANAGED) || (flags & kUnsavedFlags)) return Fail(ROLLBACK_STREAM_UNSAVED_INSTANCE);
        if (apply && i) SetFixedPart(i, data + pos, create);
        pos += n;
        return true;
    }

    bool Instance(CInstance* i, bool create)
    {
        self = i;
        if (!Fixed(i, create)) return false;
        // A reused instance takes exactly the saved members: one it gained
        // after the saved frame would otherwise outlive the load and make the
        // frames run again differ from the first run.
        const bool ok = Members(apply ? i : nullptr, apply && i && !create);
        self = nullptr;
        return ok;
    }

    // Reads the record of instance i over the world's record of it at *at
    // in base (the bytes a save of the room gave, nothing changed since):
    // what is byte-equal to the world's is left as it is, which a whole read
    // would also leave (a plain struct refilled with what it holds, a number
    // or text set to itself), except that an array keeps its identity; the
    // rest is set as a whole read sets it. False, the instance perhaps set in
    // part, for a record whose members differ from the world's in name or in
    // a value holding arrays or structs: those take the whole read.
    bool InstanceOver(CInstance* i, const uint8_t* base, size_t baseSize, size_t* at)
    {
        const size_t fixedHere = RollbackDiff_FixedLength(data + pos, Left());
        const size_t fixedThere = RollbackDiff_FixedLength(base + *at, baseSize - *at);
        if (fixedHere == 0 || fixedThere == 0) return false;
        // A path's position is clamped as it is set: a record with a path is
        // set whole.
        if (fixedHere == sizeof(RollbackFixedPart) + kFixedTail && fixedHere == fixedThere &&
            memcmp(data + pos, base + *at, fixedHere) == 0)
            pos += fixedHere;
        else if (!Fixed(i, false))
            return false;
        *at += fixedThere;
        if (!i->IsExtensible() || i->m_slotMap == nullptr || (i->m_directSlots && i->m_directCapacity > 0))
            return false;
        int32_t m = 0, was = 0;
        if (Left() < 4 || baseSize - *at < 4) return false;
        memcpy(&m, data + pos, 4);
        memcpy(&was, base + *at, 4);
        if (m != was || m < 0) return false;
        pos += 4;
        *at += 4;
        // The world's section lists the members with a set value in id
        // order: its k-th name is the k-th such member of the instance.
        int32_t count = 0, next = 0;
        const ZBSlotEntry* order = i->m_slotMap->Sorted(&count);
        // Without unset records in the view its k-th entry is the k-th
        // member; else those are passed over.
        const bool dense = count == m;
        self = i;
        for (int32_t k = 0; k < m; ++k) {
            if (!dense)
                while (next < count && order[next].record->kind == VALUE_UNSET) ++next;
            if (next >= count) return false;
            RValue* now = order[next].record;
            const int32_t id = order[next].id;
            ++next;
            // The world's k-th name is the one its writer gave the member:
            // the saved name must be the same.
            const char* name = reinterpret_cast<const char*>(data + pos);
            const size_t nameSize = RollbackDiff_NameSize(data + pos, Left());
            if (nameSize == 0 || !RollbackDiff_Same(data + pos, Left(), base + *at, baseSize - *at, nameSize))
                return false;
            pos += nameSize;
            *at += nameSize;
            // A number in both: its 8 bytes settle it.
            uint32_t word = 0, was = 0;
            const bool room = Left() >= kNumberBytes && baseSize - *at >= kNumberBytes;
            if (room) {
                memcpy(&word, data + pos, 4);
                memcpy(&was, base + *at, 4);
            }
            if (room && word == was && word == VALUE_NUMBER) {
                *at += kNumberBytes;
                if (memcmp(data + pos + 4, base + *at - 8, 8) != 0) {
                    PlaceNumber(now);
                    continue;
                }
                if (now->flags != PROP_DEFAULT) now->flags = PROP_DEFAULT;
                pos += kNumberBytes;
                continue;
            }
            // The saved value is measured; when the world's bytes there are
            // the same, so is the world's value.
            RollbackSpan here{data + pos, Left()}, there{base + *at, baseSize - *at};
            if (!here.Value(0)) return false;
            if (RollbackDiff_Same(data + pos, Left(), there.p, there.left, here.at)) {
                if (here.newStruct && !RefillAsHeld(now)) return false;
                if (now->flags != PROP_DEFAULT) now->flags = PROP_DEFAULT;
                pos += here.at;
                *at += here.at;
                continue;
            }
            if (!there.Value(0)) return false;
            *at += there.at;
            if (here.shared || there.shared) return false;
            if (PlaceNumber(now)) continue;
            offer = nullptr;
            heldText = KindOf(now) == VALUE_STRING ? now : nullptr;
            if (!MemberValue(i, id, name, now)) return false;
        }
        self = nullptr;
        return true;
    }

    // A saved struct byte-equal to the one the member holds: what a whole read
    // does refilling it (false when the member's struct is one it would not
    // refill but replace).
    bool RefillAsHeld(RValue* now)
    {
        // The stream holds the struct once, so no other member takes it.
        ZBObjectBase* o = KindOf(now) == VALUE_STRUCT ? now->pObj : nullptr;
        if (o == nullptr || !PlainStruct(o)) return false;
        o->m_className = kLoadedStructClass;
        int32_t n = 0;
        const ZBSlotEntry* members = o->m_slotMap ? o->m_slotMap->Sorted(&n) : nullptr;
        for (int32_t k = 0; k < n; ++k)
            if (members[k].record->kind != VALUE_UNSET) members[k].record->flags = PROP_DEFAULT;
        return true;
    }

    void ResolvePending()
    {
        for (PendingInstance& p : pending) {
            CInstance* found = Instance_FindById(p.id);
            if (found == nullptr) {
                const char* name = Object_Exists(p.objectIndex) ? Object_GetName(p.objectIndex) : "<undefined>";
                ErrorConsole_Output("Couldn't find instance %d of object %d (%s) referenced in rollback data.\n", p.id,
                                    p.objectIndex, name ? name : "<undefined>");
                continue;
            }
            RValue v;
            v.pObj = found;
            v.flags = 0;
            v.kind = VALUE_STRUCT;
            if (p.holder) {
                p.holder->AddRValue(p.name.c_str(), &v, PROP_DEFAULT);
            } else if (p.array && p.index < p.array->length) {
                RValue_Assign(&p.array->items[p.index], &v);
            } else if (p.method) {
                RValue_Assign(&p.method->m_boundSelf, &v);
                GC_WriteBarrier(p.method, found);
            }
        }
        pending.clear();
        if (scratch) {
            GC_RemoveRoot(scratch);
            scratch = nullptr;
        }
    }
};

// The saved-instance list as outside bytes: its count must fit its size.
bool ListIds(const int32_t* list, int32_t listBytes, std::vector<int32_t>* ids)
{
    ids->clear();
    if (list == nullptr) return true;
    if (listBytes < 4 || list[0] < 0 || list[0] > (listBytes - 4) / 4) {
        ++g_RollbackStreamErrors[ROLLBACK_STREAM_COUNT_OVER_DATA];
        ErrorConsole_Output("Rollback: the saved-instance list is damaged; nothing loaded.\n");
        return false;
    }
    ids->assign(list + 1, list + 1 + list[0]);
    return true;
}

// Checks the whole block without changing anything.
bool CheckBlock(const uint8_t* bytes, int32_t length, int32_t at)
{
    Deserializer d(bytes, static_cast<size_t>(length), static_cast<size_t>(at), false);
    int32_t n = 0;
    if (!d.Get(&n) || !d.Count(n, kMinInstanceRecord)) return false;
    for (int32_t k = 0; k < n; ++k)
        if (!d.Instance(nullptr, false)) return false;
    return true;
}

// A new instance for a record: in the running room without events; it takes
// back its saved id when no live instance holds it.
CInstance* Recreate(int32_t savedId)
{
    s_recreated = true;
    CInstance* i = Instance_CreateAtDepth(g_RunRoom, 0, 0, 0, g_InternalObjectIndex);
    if (i == nullptr || savedId < 0 || Instance_FindById(savedId) != nullptr) return i;
    if (g_RoomLayerHooks.removeInstance) g_RoomLayerHooks.removeInstance(g_RunRoom, i);
    Instance_RemoveFromIdMap(i);
    i->m_id = savedId;
    Instance_AddToIdMap(i);
    if (g_RoomLayerHooks.addInstance) g_RoomLayerHooks.addInstance(g_RunRoom, i);
    return i;
}

}  // namespace

namespace {

// Rollback_SetFixedFields for any part: flags or an object that change, a
// path, an instance in the collision tree.
__attribute__((noinline)) bool SetFixedFieldsWhole(CInstance* i, const uint8_t* p)
{
    const uint32_t flags = FixedField<uint32_t>(p, offsetof(RollbackFixedPart, flags));
    if ((flags ^ i->m_instanceFlags) & (INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING)) return false;
    SetFixedPart(i, p, false);
    // A save that sets the room to an earlier state changes an instance back
    // outside any load: it takes back its place in its object's lists now,
    // as a load would have it (the load after finds nothing to change).
    PlaceChangedBack();
    return true;
}

}  // namespace

bool Rollback_SetFixedFields(CInstance* i, const uint8_t* p)
{
    // Most often only the fields change: the instance keeps its flags and
    // object and is on no path in either. Its fields are then set as
    // SetFixedPart sets them, without what a change of the rest asks for.
    using F = RollbackFixedPart;
    const uint32_t now = i->m_instanceFlags;
    uint32_t flags = (FixedField<uint32_t>(p, offsetof(F, flags)) & ~kKeptFlags) | (now & kKeptFlags);
    if (FixedField<int32_t>(p, offsetof(F, persistent)) > 0) flags |= INSTANCE_PERSISTENT;
    else flags &= ~INSTANCE_PERSISTENT;
    if (flags != now || FixedField<int32_t>(p, offsetof(F, objectIndex)) != i->m_objectIndex ||
        FixedField<int32_t>(p, offsetof(F, hasPath)) > 0 || i->m_pathTimeline != nullptr ||
        (now & INSTANCE_IN_COLLISION_TREE))
        return SetFixedFieldsWhole(i, p);
    // Only the whole path changes an instance back (and places it itself):
    // here nothing waits to be placed.
    SetPlainFields(i, p);
    i->m_mouseOverState = static_cast<uint16_t>(FixedField<int16_t>(p, sizeof(F)));
    i->m_cachedFrameCount = FixedField<float>(p, sizeof(F) + 2);
    return true;
}

bool Rollback_ReadSingleValue(const uint8_t* bytes, int32_t length, RValue* out)
{
    RValue_InitUndefined(out);
    if (bytes == nullptr || length <= 0) return false;
    {
        Deserializer check(bytes, static_cast<size_t>(length), 0, false);
        RValue v;
        RValue_InitUndefined(&v);
        const bool ok = check.Value(&v, nullptr);
        RValue_Release(&v);
        if (!ok) return false;
    }
    Deserializer d(bytes, static_cast<size_t>(length), 0, true);
    const bool ok = d.Value(out, nullptr);
    d.ResolvePending();
    return ok;
}

namespace {

// Reads a block over the state the room is in through the writer's notes on
// that state's stream (map, of base, which may be null when the notes found
// already where the block differs): only the spans whose bytes differ are
// read, and what a load sets where nothing differs is set. False, nothing
// changed, when the block differs elsewhere or the notes are not of these
// instances. checked: the block is outside bytes (not known to be the
// writer's), so a fixed part that differs must have the flags of a saved
// instance, as the whole read would check.
bool LoadOverMap(const uint8_t* bytes, size_t length, size_t at, const uint8_t* base, const std::vector<int32_t>& ids,
                 const std::vector<CInstance*>& live, const RollbackWorldMap& map, bool checked)
{
    if (at != map.blockStart || length < map.blockEnd || map.instances != live) return false;
    // A block the notes were taken against differs where they found it to.
    static std::vector<uint32_t> found;
    const bool diffed = map.diffedWith != nullptr && map.diffedWith == bytes;
    if (!diffed && (base == nullptr || !RollbackMap_Differences(bytes, base, map, &found))) return false;
    const std::vector<uint32_t>& changed = diffed ? map.differences : found;
    // The spans set already were not looked at: only the writer's own bytes
    // are so set.
    const bool setAlready = diffed && map.differencesSet;
    if (checked && setAlready) return false;
    if (checked)
        for (const uint32_t e : changed) {
            const RollbackSpanEntry& s = map.spans[e];
            if (s.end - s.start == kNumberBytes) continue;
            const uint32_t flags = FixedField<uint32_t>(bytes + s.start, offsetof(RollbackFixedPart, flags));
            if (!(flags & INSTANCE_MANAGED) || (flags & kUnsavedFlags)) return false;
        }
    Deserializer d(bytes, length, at, true, ids.data(), ids.size());
    // The spans lie in the block, their forms checked (a number's kind, a
    // fixed part's length). The patch may have set every span: the flags it
    // left are the forced ones below.
    if (!setAlready)
        for (const uint32_t e : changed) {
            const RollbackSpanEntry& s = map.spans[e];
            if (s.end - s.start == kNumberBytes) SetNumberRecord(static_cast<RValue*>(s.target), bytes + s.start);
            else SetFixedPart(static_cast<CInstance*>(s.target), bytes + s.start, false);
        }
    for (const RollbackForcedEntry& f : map.forced) {
        switch (f.kind) {
        case FORCED_FLAGS: static_cast<RValue*>(f.target)->flags = PROP_DEFAULT; break;
        case FORCED_STRUCT: d.RefillAsHeld(static_cast<RValue*>(f.target)); break;
        case FORCED_FIXED:
            // Read above, unless the patch set the others.
            if (!setAlready && std::binary_search(changed.begin(), changed.end(), f.span)) break;
            d.pos = map.spans[f.span].start;
            d.Fixed(static_cast<CInstance*>(f.target), false);
            break;
        default: break;
        }
    }
    return true;
}

// Puts a reused instance back on its layer when the layer no longer holds it.
struct Relayer {
    CRoom* room;
    // Instances mostly share a few layers: the last one found is kept.
    int32_t lastLayerId = -1;
    CLayer* lastLayer = nullptr;
    void operator()(CInstance* i)
    {
        if (i->m_layerId == -1) return;
        if (i->m_layerId != lastLayerId) {
            lastLayerId = i->m_layerId;
            lastLayer = Room_FindLayer(room, lastLayerId);
        }
        CLayer* layer = lastLayer;
        const int32_t holder = Room_GetInstanceLayerId(room, i->m_id);
        if (layer == nullptr) {
            ErrorConsole_Output(
                "Rollback: the layer %d of instance %d no longer exists; the instance stays off "
                "the layers.\n",
                i->m_layerId, i->m_id);
        } else if (holder != i->m_layerId) {
            i->m_layerId = holder;
            Layer_AddInstance(room, layer, i);
        }
    }
};

// Reads a block over the state the room is in now, compared with the room
// through the writer's plan (so only where it holds), which takes the notes
// a patch would for a load: only what differs from it is set, as the sync
// test's load over the state just saved sets it, and every instance is put back on
// its layer as a whole read puts it. False, nothing changed, when the room
// cannot be so written or the block differs from it in anything but the
// values of its numbers and fixed parts, or names other instances.
bool LoadOverOwnState(const uint8_t* bytes, int32_t length, int32_t* pos, const int32_t* list, int32_t listBytes,
                      const std::vector<int32_t>& ids, bool written)
{
    static RollbackWorldMap notes;
    static std::vector<int32_t> ownList;
    const int32_t at = *pos;
    if (g_RunRoom == nullptr || list == nullptr || at < 0 || at > length) return false;
    int32_t count = 0;
    if (!Rollback_DiffInstances(bytes, static_cast<size_t>(length), static_cast<size_t>(at), &ownList, &count, &notes))
        return false;
    // The same instances in the same order, their ids ascending (so none
    // twice), and no other managed instance that a whole read would remove.
    if (!notes.allSaved || static_cast<size_t>(listBytes) != ownList.size() * 4 ||
        memcmp(list, ownList.data(), static_cast<size_t>(listBytes)) != 0)
        return false;
    for (size_t k = 1; k < ids.size(); ++k)
        if (ids[k] <= ids[k - 1]) return false;
    if (!LoadOverMap(bytes, static_cast<size_t>(length), static_cast<size_t>(at), nullptr, ids, notes.instances, notes,
                     !written))
        return false;
    Rollback_UnmapBlock(g_RollbackWorldMap.block);
    Relayer relayer{g_RunRoom};
    for (CInstance* i : notes.instances) relayer(i);
    *pos = static_cast<int32_t>(notes.blockEnd);
    return true;
}

// True when a block may be read over the world's state: both written and
// verified, the same saved-instance list (ids without repeats) and count,
// nothing to remove from the room.
bool OverWorld(const uint8_t* bytes, int32_t length, int32_t at, const int32_t* list, int32_t listBytes,
               const RollbackWorldState& world, bool plain)
{
    if (!plain || list == nullptr || world.list == nullptr || world.bytes == nullptr || world.bytes == bytes ||
        listBytes != world.listBytes || memcmp(list, world.list, static_cast<size_t>(listBytes)) != 0)
        return false;
    if (at < 0 || length - at < 4 || world.pos < 0 || world.length - world.pos < 4) return false;
    int32_t n = 0, was = 0;
    memcpy(&n, bytes + at, 4);
    memcpy(&was, world.bytes + world.pos, 4);
    return n == was && n == list[0];
}

// Positions in the active list, by instance (sorted by address).
using ActiveRanks = std::vector<std::pair<const CInstance*, size_t>>;
size_t RankOf(const ActiveRanks& ranks, const CInstance* i)
{
    const auto at = std::lower_bound(ranks.begin(), ranks.end(), std::make_pair(i, size_t{0}));
    return at != ranks.end() && at->first == i ? at->second : ~size_t{0};
}

// Moves the instance in an object's list to just before the first instance
// there that follows it in the active list, the items of the nodes between
// shifted on by one.
void PlaceInTypeList(SLinkedList<CInstance*>& list, CInstance* instance, const ActiveRanks& ranks)
{
    const size_t rank = RankOf(ranks, instance);
    using Node = SLinkedList<CInstance*>::Node;
    Node* later = nullptr;
    for (Node* n = list.First(); n; n = n->next) {
        if (n->item == instance) {
            if (later == nullptr) return;  // nothing that follows it comes before it
            CInstance* carried = instance;
            for (Node* m = later; m != n->next; m = m->next) std::swap(m->item, carried);
            return;
        }
        if (later == nullptr && n->item && RankOf(ranks, n->item) > rank && RankOf(ranks, n->item) != ~size_t{0})
            later = n;
    }
}

// Each active instance of the list takes its place in its object's lists by
// its place in the room's active list.
void PlaceInTypeLists(CRoom* room, const std::vector<CInstance*>& instances)
{
    if (instances.empty()) return;
    static ActiveRanks ranks;
    ranks.clear();
    size_t rank = 0;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) ranks.emplace_back(i, rank++);
    std::sort(ranks.begin(), ranks.end());
    for (CInstance* i : instances) {
        CObjectType* const type = i->m_pObject;
        if (type == nullptr || (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) continue;
        PlaceInTypeList(type->m_instances, i, ranks);
        for (CObjectType* t = type; t; t = t->m_parent) PlaceInTypeList(t->m_instancesRecursive, i, ranks);
    }
}

// The instances changed back into the object they were saved as take their
// places in its lists. One the load also destroyed or deactivated is on no
// object list.
void PlaceChangedBack()
{
    if (s_changedBack.empty()) return;
    if (g_RunRoom) {
        std::erase_if(s_changedBack, [](CInstance* i) {
            return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) != 0 || !i->m_pObject ||
                   !i->m_pObject->m_instances.Contains(i);
        });
        PlaceInTypeLists(g_RunRoom, s_changedBack);
    }
    s_changedBack.clear();
}

// A saved instance the load kept (managed, not destroyed, no destroy to come).
inline bool SavedInRoom(const CInstance* i)
{
    return (i->m_instanceFlags & INSTANCE_MANAGED) &&
           !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING));
}

// True when the room's lists hold the saved instances in the order of the
// saved ids (the active list's, then the inactive list's).
bool InSavedOrder(CRoom* room, const std::vector<int32_t>& ids)
{
    size_t k = 0;
    for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (const CInstance* i = list->first; i; i = i->m_roomNext) {
            if (!SavedInRoom(i)) continue;
            if (k >= ids.size() || i->m_id != ids[k]) return false;
            ++k;
        }
    return k == ids.size();
}

// Adds to moved the saved instances that stand out of their saved order in
// their room list: an instance deactivated and activated again since the
// state was saved went to the end of its list. Those left form the longest
// run in saved order met first.
void AddOutOfOrder(CRoom* room, const std::vector<int32_t>& ids, std::vector<CInstance*>* moved)
{
    static RollbackKeyIndex savedAt;
    savedAt.Clear();
    for (size_t k = 0; k < ids.size(); ++k)
        savedAt.FindOrInsert(static_cast<uint32_t>(ids[k]), static_cast<int32_t>(k));
    for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive}) {
        int32_t last = -1;
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            if (!SavedInRoom(i)) continue;
            const int32_t* at = savedAt.Find(static_cast<uint32_t>(i->m_id));
            if (at == nullptr) continue;
            if (*at > last) last = *at;
            else moved->push_back(i);
        }
    }
}

// The instances whose deactivated bit a load changed go to the room list it
// names, as the end of a step moves them; one the load activates asks for
// its collision tree entry to be made current, as activating it does. Each
// moved one, and each saved one that went off its lists and back since the
// state was saved, takes back its place in its list, just before the next
// saved instance there (ids: the saved ids in order), and an active one its
// place in its object's lists, so that the room and the events walk the
// instances in the order they were saved in.
void ApplyLoadedActivation(CRoom* room, const std::vector<int32_t>& ids)
{
    static std::vector<CInstance*> moved, activated;
    moved.clear();
    activated.clear();
    for (CInstance* i = room->m_inactive.first; i; i = i->m_roomNext)
        if (!(i->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_DESTROYED))) {
            i->UpdateCollisionTree();
            activated.push_back(i);
        }
    moved = activated;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
        if (i->m_instanceFlags & INSTANCE_DEACTIVATED) moved.push_back(i);
    room->ApplyActivation();
    const size_t changed = moved.size();
    if (!InSavedOrder(room, ids)) {
        AddOutOfOrder(room, ids, &moved);
        for (size_t k = changed; k < moved.size(); ++k)
            if (!(moved[k]->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) activated.push_back(moved[k]);
    }
    if (moved.empty()) return;
    std::sort(moved.begin(), moved.end());
    CInstance* next[2] = {nullptr, nullptr};  // in the active list, in the inactive one
    for (size_t k = ids.size(); k-- > 0;) {
        CInstance* i = Instance_FindById(ids[k]);
        if (i == nullptr || (i->m_instanceFlags & INSTANCE_DESTROYED)) continue;
        const bool inactive = (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) != 0;
        RoomInstanceList& list = inactive ? room->m_inactive : room->m_active;
        // A damaged list may name it twice in a row: it is in its place
        // already (put before itself it would close the list in a circle).
        if (next[inactive] == i) continue;
        if (std::binary_search(moved.begin(), moved.end(), i)) {
            list.Remove(i);
            if (next[inactive]) list.InsertBefore(i, next[inactive]);
            else list.Append(i);
        }
        next[inactive] = i;
    }
    PlaceInTypeLists(room, activated);
}

bool ReadInstances(const uint8_t* bytes, int32_t length, int32_t* pos, const int32_t* list, int32_t listBytes,
                   bool written, const RollbackWorldState* world, std::vector<int32_t>& ids)
{
    if (!ListIds(list, listBytes, &ids)) return false;
    // Without a state the room is known to be in, the one it is in now.
    if (world == nullptr && LoadOverOwnState(bytes, length, pos, list, listBytes, ids, written)) return true;
    if (!written && !CheckBlock(bytes, length, *pos)) return false;
    CRoom* room = g_RunRoom;
    if (room == nullptr) return false;

    // Reconcile: reuse the saved ids, remove what did not exist then.
    const RollbackWorldMap& map = g_RollbackWorldMap;
    const bool mapped = world && map.usable && map.block == world->bytes && map.length == world->length;
    static RollbackRoomMatch match;
    Rollback_MatchRoom(room, ids, mapped, &match);
    const std::vector<CInstance*>& live = match.live;
    const std::vector<CInstance*>& remove = match.remove;
    const bool indexed = match.indexed, distinct = match.distinct;
    RollbackKeyIndex& savedAt = match.savedAt;
    for (CInstance* i : remove) {
        if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
        if (i->m_instanceFlags & INSTANCE_DESTROY_PENDING) {
            i->m_instanceFlags &= ~INSTANCE_DESTROY_PENDING;
            if (room->m_pendingDestroyCount > 0) --room->m_pendingDestroyCount;
        }
        // A deactivated one (made after the saved frame) goes the same way,
        // where it is: destroying skips a deactivated instance.
        const uint32_t deactivated = i->m_instanceFlags & INSTANCE_DEACTIVATED;
        i->m_instanceFlags &= ~deactivated;
        Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        i->m_instanceFlags |= deactivated;
    }

    Relayer relayer{room};

    // Whatever is read, the room leaves the state the writer's notes are of.
    Rollback_UnmapBlock(map.block);
    if (world && OverWorld(bytes, length, *pos, list, listBytes, *world, remove.empty() && distinct)) {
        if (mapped && LoadOverMap(bytes, static_cast<size_t>(length), static_cast<size_t>(*pos), world->bytes, ids,
                                  live, map, false)) {
            // The instances are the ones the world saved, none brought back
            // and no layer changed since: each is still on its layer.
            *pos = static_cast<int32_t>(map.blockEnd);
            return true;
        }
        // The room is in the world's state: each record is read over the
        // world's record of its instance (the lists are equal, so the k-th
        // instance is the same in both).
        Deserializer d(bytes, static_cast<size_t>(length), static_cast<size_t>(*pos) + 4, true, ids.data(),
                       ids.size());
        size_t at = static_cast<size_t>(world->pos) + 4;
        bool over = true;
        for (size_t k = 0; k < ids.size() && over; ++k) {
            if (k + 2 < live.size() && live[k + 2]) __builtin_prefetch(live[k + 2]->m_slotMap);
            CInstance* i = live[k];
            over = i && d.InstanceOver(i, world->bytes, static_cast<size_t>(world->length), &at);
            if (over) relayer(i);
        }
        if (over && !d.failed) {
            d.ResolvePending();
            *pos = static_cast<int32_t>(d.pos);
            return true;
        }
        // A record this read leaves to the whole read: the whole block is read
        // (what was set so far is set again).
        d.ResolvePending();
    }

    Deserializer d(bytes, static_cast<size_t>(length), static_cast<size_t>(*pos), true, ids.data(), ids.size());
    int32_t n = 0;
    d.Get(&n);
    for (int32_t k = 0; k < n; ++k) {
        // The instance of a record two ahead (in a list without repeats) is
        // asked for early: finding its members would otherwise wait for it.
        if (static_cast<size_t>(k) + 2 < live.size() && live[static_cast<size_t>(k) + 2])
            __builtin_prefetch(&live[static_cast<size_t>(k) + 2]->m_slotIndex);
        const int32_t id = list && k < static_cast<int32_t>(ids.size()) ? ids[static_cast<size_t>(k)] : -1;
        const int32_t* at = id >= 0 && indexed ? savedAt.Find(static_cast<uint32_t>(id)) : nullptr;
        const size_t slot = at ? static_cast<size_t>(*at) : static_cast<size_t>(k);
        CInstance* i = at || (id >= 0 && !indexed) ? live[slot] : nullptr;
        // A read that fails (possible only for bytes not checked first)
        // ends the load at that record.
        if (i == nullptr) {
            i = Recreate(id);
            if (i == nullptr || !d.Instance(i, true)) break;
            continue;
        }
        if (!d.Instance(i, false)) break;
        relayer(i);
    }
    d.ResolvePending();
    *pos = static_cast<int32_t>(d.pos);
    return !d.failed;
}

}  // namespace

bool Rollback_DeserialiseInstances(const uint8_t* bytes, int32_t length, int32_t* pos, const int32_t* list,
                                   int32_t listBytes, bool written, const RollbackWorldState* world, bool listsKept)
{
    // A state is loaded every frame of a sync test: the tables are kept.
    static std::vector<int32_t> ids;
    s_activationChanged = false;
    s_recreated = false;
    s_changedBack.clear();
    const bool read = ReadInstances(bytes, length, pos, list, listBytes, written, world, ids);
    // Instances whose lists changed since the state was saved take back
    // their saved places; lists that linked nothing anew since, where the
    // load made nothing anew, hold them in that order still.
    const bool mayBeOutOfOrder = read && (s_recreated || !listsKept);
    if (g_RunRoom && (s_activationChanged || (mayBeOutOfOrder && !InSavedOrder(g_RunRoom, ids))))
        ApplyLoadedActivation(g_RunRoom, ids);
    s_activationChanged = false;
    PlaceChangedBack();
    return read;
}

bool Rollback_DeserialiseDetached(const uint8_t* bytes, int32_t length, int32_t* pos, std::vector<CInstance*>* out)
{
    if (!CheckBlock(bytes, length, *pos)) return false;
    Deserializer d(bytes, static_cast<size_t>(length), static_cast<size_t>(*pos), true);
    int32_t n = 0;
    d.Get(&n);
    for (int32_t k = 0; k < n; ++k) {
        CInstance* i = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        out->push_back(i);
        d.Instance(i, true);
    }
    d.pending.clear();
    s_activationChanged = false;  // these instances are in no room
    if (d.scratch) GC_RemoveRoot(d.scratch);
    *pos = static_cast<int32_t>(d.pos);
    return true;
}

void Rollback_FreeDetached(std::vector<CInstance*>& instances)
{
    for (CInstance* i : instances) delete i;
    instances.clear();
}
