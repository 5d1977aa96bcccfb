#include "rollback/Rollback_Stream.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Type.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rollback/Rollback_Blocks.h"
#include "rooms/Layer.h"

int32_t g_RollbackStreamErrors[ROLLBACK_STREAM_ERROR_KINDS] = {};

namespace {

constexpr uint8_t REF_NEW = 0, REF_SEEN = 1, REF_SELF = 2, REF_UNREGISTERED = 3;
// Bits of the saved flags that follow the instance's present place instead.
constexpr uint32_t kPlaceFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE;
// The smallest encodings, for counts checked against the data left.
constexpr size_t kMinInstanceRecord = 194, kMinMember = 5, kMinValue = 4;

const char* NameOf(int32_t id)
{
    const char* n = Code_Variable_GetName(0, id);
    return n ? n : "";
}

using MemberList = std::vector<std::pair<int32_t, RValue*>>;

// Members with a set value, in ascending variable id, into members.
void SortMembersInto(ZBObjectBase* o, MemberList& members)
{
    members.clear();
    if (o->m_slotMap == nullptr) return;
    o->m_slotMap->ForEach([&](int32_t id, RValue* v) {
        if (v->kind != VALUE_UNSET) members.emplace_back(id, v);
    });
    // Objects hold a handful of members: an insertion sort, which a map's
    // order, often ascending already, leaves with little to do.
    for (size_t k = 1; k < members.size(); ++k) {
        const auto m = members[k];
        size_t j = k;
        for (; j > 0 && members[j - 1].first > m.first; --j) members[j] = members[j - 1];
        members[j] = m;
    }
}

// Member names as the stream holds them (the text and its terminator), by
// variable id, for the name table they were taken from. A name the table
// does not know yet is not kept: it may be entered later.
struct StreamNameCache {
    struct Name {
        std::string text;
        bool known = false;
    };
    uint32_t generation = 0;
    std::vector<Name> named, builtIn;
};
StreamNameCache s_streamNames;

void PutName(RollbackWriter& out, int32_t id)
{
    StreamNameCache& c = s_streamNames;
    if (c.generation != Code_Variable_TableGeneration()) {
        c.named.clear();
        c.builtIn.clear();
        c.generation = Code_Variable_TableGeneration();
    }
    std::vector<StreamNameCache::Name>* table = id >= VARIABLE_ID_BASE ? &c.named : &c.builtIn;
    const size_t at = static_cast<size_t>(id >= VARIABLE_ID_BASE ? id - VARIABLE_ID_BASE : id);
    if (id < 0 || at > (1u << 24)) {
        out.PutString(NameOf(id));
        return;
    }
    if (at >= table->size()) table->resize(at + 1);
    StreamNameCache::Name& name = (*table)[at];
    if (!name.known) {
        const char* text = Code_Variable_GetName(0, id);
        if (text == nullptr || strcmp(text, "<unknown variable>") == 0) {
            out.PutString(text ? text : "");
            return;
        }
        name.text = text;
        name.known = true;
    }
    out.Put(name.text.c_str(), name.text.size() + 1);
}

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

// ---------------------------------------------------------------------------
// The writer.

struct Serializer {
    RollbackWriter& out;
    RollbackKeyIndex& refIds;
    RollbackKeyIndex& ordinals;
    int32_t nextRef = 0;
    CInstance* self = nullptr;
    // One member list per nesting level, kept between objects.
    std::deque<MemberList> lists = {};
    size_t depth = 0;

    // True when the object was written before (Seen) or is the instance
    // being written (Self); after New the caller writes the content.
    bool Reference(const void* identity)
    {
        if (self && identity == static_cast<const void*>(self)) {
            out.Put<uint8_t>(REF_SELF);
            return true;
        }
        const uint64_t key = reinterpret_cast<uintptr_t>(identity);
        if (const int32_t* seen = refIds.Find(key)) {
            out.Put<uint8_t>(REF_SEEN);
            out.Put<int32_t>(*seen);
            return true;
        }
        out.Put<uint8_t>(REF_NEW);
        out.Put<int32_t>(nextRef);
        refIds.Insert(key, nextRef++);
        return false;
    }

    void Members(ZBObjectBase* o)
    {
        const size_t at = out.Size();
        out.Put<int32_t>(0);
        if (lists.size() <= depth) lists.emplace_back();
        MemberList& members = lists[depth++];
        SortMembersInto(o, members);
        for (const auto& [id, v] : members) {
            PutName(out, id);
            Value(v);
        }
        out.PatchAt<int32_t>(at, static_cast<int32_t>(members.size()));
        --depth;
    }

    void Object(const RValue* v)
    {
        ZBObjectBase* o = v->pObj;
        out.Put<int32_t>(o == nullptr ? 1 : 0);
        if (o == nullptr) return;
        out.Put<int32_t>(o->m_kind);
        if (o->m_kind == OBJECT_KIND_INSTANCE) {
            CInstance* i = static_cast<CInstance*>(o);
            out.Put<int32_t>(i == self ? -1 : i->m_id);
            out.Put<int32_t>(i->m_objectIndex);
            return;
        }
        if (Reference(o)) return;
        if (o->m_kind == OBJECT_KIND_METHOD) {
            CScriptRef* m = static_cast<CScriptRef*>(o);
            out.Put<int32_t>(Method_GetFunctionIndex(v));
            const bool bound = m->m_boundSelf.kind != VALUE_UNSET;
            out.Put<int32_t>(bound ? 1 : 0);
            if (bound) Value(&m->m_boundSelf);
        }
        Members(o);
    }

    void Value(const RValue* v)
    {
        const uint32_t kind = KindOf(v);
        if (kind == VALUE_REF) {
            const int32_t id = static_cast<int32_t>(v->v64 & 0xFFFFFFFF);
            if (ordinals.Empty()) {
                out.Put<uint32_t>(v->kind);
                out.Put<int32_t>(id);
                return;
            }
            const int32_t* ordinal = ordinals.Find(static_cast<uint32_t>(id));
            if (ordinal == nullptr) {
                out.Put<int32_t>(VALUE_UNDEFINED);
                return;
            }
            out.Put<uint32_t>(v->kind);
            out.Put<int32_t>(*ordinal);
            return;
        }
        switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            uint8_t* p = out.Room(12);
            memcpy(p, &v->kind, 4);
            memcpy(p + 4, &v->val, 8);
            out.Advance(12);
            return;
        }
        default: break;
        }
        out.Put<uint32_t>(v->kind);
        switch (kind) {
        case VALUE_STRING: out.PutString(RValue_GetText(v)); return;
        case VALUE_ARRAY: {
            RefArray* a = v->pRefArray;
            if (a == nullptr) {
                out.Put<uint8_t>(REF_UNREGISTERED);
                out.Put<int32_t>(0);
                return;
            }
            if (Reference(a->thing ? static_cast<const void*>(a->thing) : static_cast<const void*>(a))) return;
            out.Put<int32_t>(a->length);
            for (int32_t k = 0; k < a->length; ++k) Value(&a->items[k]);
            return;
        }
        case VALUE_PTR:
        case VALUE_INT64: out.Put<uint64_t>(v->bits); return;
        case VALUE_UNDEFINED:
        case VALUE_NULL: return;
        case VALUE_STRUCT: Object(v); return;
        case VALUE_INT32: out.Put<int32_t>(v->v32); return;
        default:
            // Reported, and the state is still written: only the kind word
            // stands for the value.
            ErrorConsole_Output("Can't serialize RValue with kind=%u (%s).\n", v->kind, RValue_KindName(v));
            return;
        }
    }

    void Instance(CInstance* i)
    {
        if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) i->EnsureBoundingBox(true);
        self = i;
        // The fixed part, at most 242 bytes, through one reservation.
        uint8_t* const start = out.Room(256);
        uint8_t* p = start;
        auto put = [&p](const auto& v) {
            memcpy(p, &v, sizeof v);
            p += sizeof v;
        };
        put(static_cast<uint32_t>(i->m_instanceFlags & ~kPlaceFlags));
        put(static_cast<int32_t>(i->m_objectIndex));
        put(static_cast<int32_t>(i->m_spriteIndex));
        const float image[] = {i->m_sequenceFrameTime, i->m_sequenceFrameTimePrevious, i->m_sequenceSpeedFactor,
                               i->m_imageIndex,        i->m_imageSpeed,                i->m_imageXScale,
                               i->m_imageYScale,       i->m_imageAngle,                i->m_imageAlpha};
        put(image);
        put(static_cast<uint32_t>(i->m_imageBlend));
        put(static_cast<int32_t>(i->m_maskIndex));
        put(static_cast<float>(i->m_depth));
        const float motion[] = {i->m_x,        i->m_y,         i->m_xStart,   i->m_yStart,
                                i->m_xPrevious, i->m_yPrevious, i->m_direction, i->m_speed,
                                i->m_friction, i->m_gravityDirection, i->m_gravity, i->m_hspeed,
                                i->m_vspeed,   i->m_bboxLeft,  i->m_bboxRight, i->m_bboxTop,
                                i->m_bboxBottom};
        put(motion);
        put(static_cast<int32_t>((i->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0));
        memcpy(p, i->m_alarms, sizeof i->m_alarms);
        p += sizeof i->m_alarms;
        const InstancePathTimeline* path = i->m_pathTimeline;
        put(static_cast<int32_t>(path ? 1 : 0));
        if (path) {
            put(static_cast<int32_t>(path->pathIndex));
            const float a[] = {path->pathPosition, path->pathPositionPrevious, path->pathSpeed, path->pathScale,
                               path->pathOrientation};
            put(a);
            put(static_cast<int32_t>(path->pathEndAction));
            const float b[] = {path->pathStartX, path->pathStartY};
            put(b);
            put(static_cast<int32_t>(path->timelineIndex));
            const float c[] = {path->timelinePrevPosition, path->timelinePosition, path->timelineSpeed};
            put(c);
        }
        put(static_cast<int16_t>(i->m_mouseOverState));
        put(static_cast<float>(i->m_cachedFrameCount));
        out.Advance(static_cast<size_t>(p - start));
        Members(i);
        self = nullptr;
    }
};

}  // namespace

RollbackWriter::~RollbackWriter() { RollbackBlock_Give(m_data); }

void RollbackWriter::Grow(size_t n)
{
    size_t capacity = m_capacity * 2 > 4096 ? m_capacity * 2 : 4096;
    if (capacity < m_size + n) capacity = m_size + n;
    uint8_t* data = static_cast<uint8_t*>(RollbackBlock_Take(capacity));
    if (data == nullptr) throw std::bad_alloc();
    if (m_size) memcpy(data, m_data, m_size);
    RollbackBlock_Give(m_data);
    m_data = data;
    m_capacity = RollbackBlock_Capacity(data);
}

uint8_t* RollbackWriter::Detach()
{
    if (m_data == nullptr) Grow(1);
    uint8_t* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
    return data;
}

void RollbackWriter::PutString(const char* text)
{
    const size_t n = text ? strlen(text) : 0;
    uint8_t* p = Room(n + 1);
    if (n) memcpy(p, text, n);
    p[n] = 0;
    m_size += n + 1;
}

namespace {

void SavedInstancesInto(std::vector<CInstance*>& kept)
{
    kept.clear();
    if (g_RunRoom == nullptr) return;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if ((i->m_instanceFlags & INSTANCE_MANAGED) &&
            !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING | INSTANCE_DEACTIVATED)))
            kept.push_back(i);
}

}  // namespace

std::vector<CInstance*> Rollback_SavedInstances()
{
    std::vector<CInstance*> kept;
    SavedInstancesInto(kept);
    return kept;
}

bool Rollback_SerialiseInstances(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count)
{
    // A state is saved every frame: the list and tables are kept from one to
    // the next.
    static std::vector<CInstance*> kept;
    SavedInstancesInto(kept);
    static RollbackKeyIndex refIds, ordinals;
    refIds.Clear();
    ordinals.Clear();
    Serializer s{out, refIds, ordinals};
    list->assign(1, static_cast<int32_t>(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        list->push_back(kept[k]->m_id);
        if (ordinals.Find(static_cast<uint32_t>(kept[k]->m_id)) == nullptr)
            ordinals.Insert(static_cast<uint32_t>(kept[k]->m_id), static_cast<int32_t>(k));
    }
    out.Put<int32_t>(static_cast<int32_t>(kept.size()));
    for (CInstance* i : kept) s.Instance(i);
    *count = static_cast<int32_t>(kept.size());
    return true;
}

void Rollback_WriteSingleValue(RollbackWriter& out, const RValue* value)
{
    RollbackKeyIndex refIds, ordinals;
    Serializer s{out, refIds, ordinals};
    s.Value(value);
}

// ---------------------------------------------------------------------------
// The reader. It runs twice over a block: first without changing anything,
// to check every count, length, RefID and kind against the data; then, only
// when that passed, for real.

namespace {

// Where a value naming a missing instance goes once that instance exists.
struct PendingInstance {
    ZBObjectBase* holder;  // the member's object, or null for an array element
    std::string name;
    RefArray* array;
    int32_t index;
    int32_t id;
    int32_t objectIndex;
};

// The member names of the last sections of each length, with their ids. The
// records of one state (and of the next) mostly hold the same names in the
// same order, so a name is usually settled by one compare instead of a
// lookup in the name map. Made anew with the name table.
struct MemberNameCache {
    uint32_t generation = 0;
    std::vector<std::vector<std::pair<std::string, int32_t>>> byLength;
};
MemberNameCache s_memberNames;
constexpr int32_t kCachedSectionLength = 64;

int32_t MemberId(int32_t length, int32_t k, const char* name)
{
    if (length > kCachedSectionLength) return Code_Variable_Lookup(name);
    MemberNameCache& c = s_memberNames;
    if (c.generation != Code_Variable_TableGeneration()) {
        c.byLength.clear();
        c.generation = Code_Variable_TableGeneration();
    }
    if (c.byLength.empty()) c.byLength.resize(kCachedSectionLength + 1);
    auto& names = c.byLength[static_cast<size_t>(length)];
    if (names.size() != static_cast<size_t>(length)) names.assign(static_cast<size_t>(length), {std::string(), -1});
    auto& entry = names[static_cast<size_t>(k)];
    if (entry.second >= 0 && entry.first == name) return entry.second;
    entry = {name, Code_Variable_Lookup(name)};
    return entry.second;
}

// The index of a finished load, kept so the next one starts with its room.
RollbackKeyIndex s_spareTaken;

RollbackKeyIndex SpareTakenIndex()
{
    RollbackKeyIndex index = std::move(s_spareTaken);
    s_spareTaken = RollbackKeyIndex{};
    index.Clear();
    return index;
}

struct Deserializer {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool apply;
    std::vector<int32_t> mapping;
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
    RollbackKeyIndex taken = SpareTakenIndex();
    // The ids placed by the members sections being read, innermost last.
    std::vector<int32_t> placed = {};

    ~Deserializer()
    {
        for (RValue& v : refs) RValue_Release(&v);
        s_spareTaken = std::move(taken);
    }

    bool Fail(RollbackStreamError why)
    {
        if (!failed) {
            static const char* const kWhy[] = {"truncated", "bad kind", "bad RefID", "count over the data left"};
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

    // Sets the member id of the target, taking the value over.
    void Place(ZBObjectBase* target, int32_t id, RValue* v)
    {
        if (apply && target && target->IsExtensible()) {
            RValue* slot = target->SlotById(id);
            RValue_Free(slot);
            GCContainerScope scope(target);
            RValue_CopyConstruct(slot, v);
            slot->flags = PROP_DEFAULT;
        }
        RValue_Release(v);
    }

    // Reads a members section into the target. With exact set (an object
    // that existed before the load) members the section does not hold are
    // removed afterwards, so the object holds just the saved ones.
    bool Members(ZBObjectBase* target, bool exact = false)
    {
        int32_t m = 0;
        if (!Get(&m) || !Count(m, kMinMember)) return false;
        // This section's ids follow the outer sections' ones; nested
        // sections take theirs away again before returning.
        const size_t first = placed.size();
        for (int32_t k = 0; k < m; ++k) {
            const char* name = nullptr;
            if (!GetString(&name)) return false;
            RValue v;
            RValue_InitUndefined(&v);
            const size_t pendingBefore = pending.size();
            int32_t id = -1;
            if (apply && target) {
                id = MemberId(m, k, name);
                if (exact) placed.push_back(id);
                // The plain struct the member holds now may take the saved
                // one; the text it holds now is kept when the saved one equals it.
                RValue* now = target->m_slotMap ? target->m_slotMap->Find(id) : nullptr;
                offer = now && KindOf(now) == VALUE_STRUCT ? Reusable(now->pObj) : nullptr;
                heldText = now && KindOf(now) == VALUE_STRING ? now : nullptr;
            }
            if (!Value(&v, target)) {
                RValue_Release(&v);
                placed.resize(first);
                return false;
            }
            for (size_t p = pendingBefore; p < pending.size(); ++p)
                if (pending[p].holder == nullptr && pending[p].array == nullptr) {
                    pending[p].holder = target;
                    pending[p].name = name;
                }
            Place(target, id, &v);
        }
        if (exact && apply && target && target->m_slotMap) {
            // Usually the object holds just the saved members.
            size_t set = 0;
            target->m_slotMap->ForEach([&](int32_t, RValue* v) { set += v->kind != VALUE_UNSET; });
            const auto begin = placed.begin() + static_cast<std::ptrdiff_t>(first);
            if (set > placed.size() - first) {
                std::sort(begin, placed.end());
                target->m_slotMap->ForEach([&](int32_t id, RValue* v) {
                    if (v->kind == VALUE_UNSET || std::binary_search(begin, placed.end(), id)) return;
                    RValue_Release(v);
                    v->kind = VALUE_UNSET;
                });
            }
        }
        placed.resize(first);
        return true;
    }

    // A plain struct (what the load would make: the object prototype, class
    // "Object" or the loader's own) that existed before the load and has not
    // been taken by it yet, else null. Refilling it spares making a new
    // struct for every saved one on every load; its members are then set
    // exactly and it takes the loader's class name.
    ZBObjectBase* Reusable(ZBObjectBase* o)
    {
        if (o == nullptr || o->m_kind != OBJECT_KIND_STRUCT || o->m_className == nullptr ||
            o->m_prototype != Struct_GetObjectPrototype() ||
            (strcmp(o->m_className, "___struct___") != 0 && strcmp(o->m_className, "Object") != 0))
            return nullptr;
        return taken.Find(reinterpret_cast<uintptr_t>(o)) ? nullptr : o;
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
                if (id != static_cast<int32_t>(refKinds.size())) return Fail(ROLLBACK_STREAM_BAD_REFID);
                refKinds.push_back(kind);
                if (apply) {
                    make(out);
                    RValue held;
                    RValue_CopyConstruct(&held, out);
                    refs.push_back(held);
                }
                *settled = false;
                return true;
            }
            if (id < 0 || id >= static_cast<int32_t>(refKinds.size()) || refKinds[static_cast<size_t>(id)] != kind)
                return Fail(ROLLBACK_STREAM_BAD_REFID);
            if (apply) RValue_Assign(out, &refs[static_cast<size_t>(id)]);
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
                if (pending[p].holder == nullptr && pending[p].array == nullptr) {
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
            if (id != static_cast<int32_t>(refKinds.size())) return Fail(ROLLBACK_STREAM_BAD_REFID);
            refKinds.push_back(refKind);
            if (!Get(&index) || !Get(&bound)) return false;
            ZBObjectBase* method = nullptr;
            if (apply) {
                MakeMethod(out, container, index);
                method = KindOf(out) == VALUE_STRUCT ? out->pObj : nullptr;
                RValue held;
                RValue_CopyConstruct(&held, out);
                refs.push_back(held);
            }
            if (bound > 0) {
                RValue b;
                RValue_InitUndefined(&b);
                if (!Value(&b, method)) {
                    RValue_Release(&b);
                    return false;
                }
                if (method && method->m_kind == OBJECT_KIND_METHOD) {
                    RValue_Assign(&static_cast<CScriptRef*>(method)->m_boundSelf, &b);
                    if (KindOf(&b) == VALUE_STRUCT && b.pObj) GC_WriteBarrier(method, b.pObj);
                }
                RValue_Release(&b);
            } else if (method && method->m_kind == OBJECT_KIND_METHOD) {
                RValue_Release(&static_cast<CScriptRef*>(method)->m_boundSelf);
                RValue_InitUnset(&static_cast<CScriptRef*>(method)->m_boundSelf);
            }
            return Members(method);
        }
        bool reused = false;
        auto make = [&](RValue* v) {
            if (kind == OBJECT_KIND_STRUCT && offered) {
                reused = true;
                offered->m_className = "___struct___";
                RValue_Release(v);
                v->pObj = offered;
                v->flags = 0;
                v->kind = VALUE_STRUCT;
            } else {
                MakeObject(v, kind, container);
            }
            if (KindOf(v) == VALUE_STRUCT && v->pObj) taken.Insert(reinterpret_cast<uintptr_t>(v->pObj), 0);
        };
        if (!Reference(refKind, out, &settled, make)) return false;
        if (settled) return true;
        ZBObjectBase* target = apply && KindOf(out) == VALUE_STRUCT ? out->pObj : nullptr;
        if (apply && target == nullptr) {
            // Read into a scratch object so reading stays in step, then dropped.
            if (scratch == nullptr) {
                scratch = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
                GC_AddRoot(scratch);
            }
            target = scratch;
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
        o->m_className = "___struct___";
        if (container) GC_WriteBarrier(container, o);
    }

    void MakeMethod(RValue* out, ZBObjectBase* container, int32_t index)
    {
        const int32_t row = Function_FindBuiltin("method");
        RValue args[2];
        if (container) {
            args[0].pObj = container;
            args[0].flags = 0;
            args[0].kind = VALUE_STRUCT;
        } else {
            RValue_InitUndefined(&args[0]);
        }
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
            if (!GetString(&text)) return false;
            RValue_InitUndefined(out);
            if (!apply) return true;
            const char* now = held ? RValue_GetText(held) : nullptr;
            if (now && strcmp(now, text) == 0) RValue_CopyConstruct(out, held);
            else RValue_InitString(out, text);
            return true;
        }
        case VALUE_ARRAY:
            RValue_InitUndefined(out);
            return Array(out, container);
        case VALUE_PTR:
        case VALUE_INT64: return Get(&out->bits);
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        case VALUE_STRUCT:
            RValue_InitUndefined(out);
            return Object(out, container, offered);
        case VALUE_INT32: return Get(&out->v32);
        case VALUE_REF: {
            int32_t r = 0;
            if (!Get(&r)) return false;
            if (!mapping.empty()) {
                if (r >= 0 && r < static_cast<int32_t>(mapping.size())) {
                    r = mapping[static_cast<size_t>(r)];
                } else if (apply) {
                    ErrorConsole_Output("Instance mapping is enabled but we tried to deserialise an out of range "
                                        "index. %d is not in [0, %d].\n",
                                        r, static_cast<int32_t>(mapping.size()));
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

    bool Instance(CInstance* i, bool create)
    {
        self = i;
        struct Fixed {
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
        } f;
        if (!Get(&f.flags) || !Get(&f.objectIndex) || !Get(&f.sprite)) return false;
        if (!GetArray(f.image) || !Get(&f.blend) || !Get(&f.mask) || !Get(&f.depth)) return false;
        if (!GetArray(f.motion) || !Get(&f.persistent) || !GetArray(f.alarms) || !Get(&f.hasPath)) return false;
        InstancePathTimeline path;
        if (f.hasPath > 0) {
            if (!Get(&path.pathIndex) || !Get(&path.pathPosition) || !Get(&path.pathPositionPrevious) ||
                !Get(&path.pathSpeed) || !Get(&path.pathScale) || !Get(&path.pathOrientation) ||
                !Get(&path.pathEndAction) || !Get(&path.pathStartX) || !Get(&path.pathStartY) ||
                !Get(&path.timelineIndex) || !Get(&path.timelinePrevPosition) || !Get(&path.timelinePosition) ||
                !Get(&path.timelineSpeed))
                return false;
        }
        int16_t mouseOver = 0;
        float lastImageNumber = 0;
        if (!Get(&mouseOver) || !Get(&lastImageNumber)) return false;

        if (apply) {
            const uint32_t place = i->m_instanceFlags & kPlaceFlags;
            if (create) {
                if (Object_Exists(f.objectIndex)) i->SetObjectIndex(f.objectIndex, !(f.flags & INSTANCE_DEACTIVATED) && i->m_id != 0);
                else i->m_objectIndex = f.objectIndex;
            }
            const uint32_t now = i->m_instanceFlags;
            i->m_instanceFlags = (f.flags & ~kPlaceFlags) | (i->m_instanceFlags & kPlaceFlags);
            if (create) i->m_instanceFlags = (f.flags & ~kPlaceFlags) | place;
            if ((now & INSTANCE_DESTROY_PENDING) && !(i->m_instanceFlags & INSTANCE_DESTROY_PENDING) && g_RunRoom &&
                g_RunRoom->m_pendingDestroyCount > 0)
                --g_RunRoom->m_pendingDestroyCount;
            i->m_spriteIndex = f.sprite;
            i->m_sequenceFrameTime = f.image[0];
            i->m_sequenceFrameTimePrevious = f.image[1];
            i->m_sequenceSpeedFactor = f.image[2];
            i->m_imageIndex = f.image[3];
            i->m_imageSpeed = f.image[4];
            i->m_imageXScale = f.image[5];
            i->m_imageYScale = f.image[6];
            i->m_imageAngle = f.image[7];
            i->m_imageAlpha = f.image[8];
            i->m_imageBlend = f.blend;
            i->m_maskIndex = f.mask;
            i->m_depth = f.depth;
            float* fields[] = {&i->m_x,        &i->m_y,         &i->m_xStart,    &i->m_yStart,
                               &i->m_xPrevious, &i->m_yPrevious, &i->m_direction, &i->m_speed,
                               &i->m_friction, &i->m_gravityDirection, &i->m_gravity, &i->m_hspeed,
                               &i->m_vspeed,   &i->m_bboxLeft,  &i->m_bboxRight, &i->m_bboxTop,
                               &i->m_bboxBottom};
            const float oldBox[4] = {i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom};
            for (size_t k = 0; k < 17; ++k) *fields[k] = f.motion[k];
            if (f.persistent > 0) i->m_instanceFlags |= INSTANCE_PERSISTENT;
            else i->m_instanceFlags &= ~INSTANCE_PERSISTENT;
            memcpy(i->m_alarms, f.alarms, sizeof f.alarms);
            if (f.hasPath > 0) {
                InstancePathTimeline* p = i->PathTimeline();
                const float position = path.pathPosition, previous = path.pathPositionPrevious;
                *p = path;
                i->SetPathPosition(position);
                i->SetPathPositionPrevious(previous);
            }
            i->m_mouseOverState = static_cast<uint16_t>(mouseOver);
            i->m_cachedFrameCount = lastImageNumber;
            if (i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) i->ReinsertInCollisionTree(oldBox);
        }
        // A reused instance takes exactly the saved members: one it gained
        // after the saved frame would otherwise outlive the load and make the
        // frames run again differ from the first run.
        const bool ok = Members(apply ? i : nullptr, apply && !create);
        self = nullptr;
        return ok;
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
            if (p.holder) p.holder->AddRValue(p.name.c_str(), &v, PROP_DEFAULT);
            else if (p.array && p.index < p.array->length) RValue_Assign(&p.array->items[p.index], &v);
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
    Deserializer d{bytes, static_cast<size_t>(length), static_cast<size_t>(at), false, {}, {}, {}, {}};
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

bool Rollback_ReadSingleValue(const uint8_t* bytes, int32_t length, RValue* out)
{
    RValue_InitUndefined(out);
    if (bytes == nullptr || length <= 0) return false;
    {
        Deserializer check{bytes, static_cast<size_t>(length), 0, false, {}, {}, {}, {}};
        RValue v;
        RValue_InitUndefined(&v);
        const bool ok = check.Value(&v, nullptr);
        RValue_Release(&v);
        if (!ok) return false;
    }
    Deserializer d{bytes, static_cast<size_t>(length), 0, true, {}, {}, {}, {}};
    const bool ok = d.Value(out, nullptr);
    d.ResolvePending();
    return ok;
}

bool Rollback_DeserialiseInstances(const uint8_t* bytes, int32_t length, int32_t* pos, const int32_t* list,
                                   int32_t listBytes)
{
    std::vector<int32_t> ids;
    if (!ListIds(list, listBytes, &ids) || !CheckBlock(bytes, length, *pos)) return false;
    CRoom* room = g_RunRoom;
    if (room == nullptr) return false;

    // Reconcile: reuse the saved ids, remove what did not exist then.
    std::unordered_set<int32_t> saved(ids.begin(), ids.end());
    std::unordered_map<int32_t, CInstance*> live;
    std::vector<CInstance*> remove;
    const int64_t frame = g_InstanceBuiltinServices.rollbackFrame ? g_InstanceBuiltinServices.rollbackFrame() : 0;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        if (!(i->m_instanceFlags & INSTANCE_MANAGED)) continue;
        if (saved.count(i->m_id)) live[i->m_id] = i;
        else if (!(i->m_instanceFlags & INSTANCE_DESTROY_PENDING) || i->m_destroyFrame > frame) remove.push_back(i);
    }
    for (CInstance* i : remove) {
        if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
        if (i->m_instanceFlags & INSTANCE_DESTROY_PENDING) {
            i->m_instanceFlags &= ~INSTANCE_DESTROY_PENDING;
            if (room->m_pendingDestroyCount > 0) --room->m_pendingDestroyCount;
        }
        Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
    }

    Deserializer d{bytes, static_cast<size_t>(length), static_cast<size_t>(*pos), true, ids, {}, {}, {}};
    int32_t n = 0;
    d.Get(&n);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t id = list && k < static_cast<int32_t>(ids.size()) ? ids[static_cast<size_t>(k)] : -1;
        auto it = id >= 0 ? live.find(id) : live.end();
        if (it == live.end()) {
            CInstance* i = Recreate(id);
            if (i == nullptr) break;
            d.Instance(i, true);
            continue;
        }
        CInstance* i = it->second;
        d.Instance(i, false);
        if (i->m_layerId != -1) {
            CLayer* layer = Room_FindLayer(room, i->m_layerId);
            const int32_t holder = Room_GetInstanceLayerId(room, i->m_id);
            if (layer == nullptr) {
                ErrorConsole_Output("Rollback: the layer %d of instance %d no longer exists; the instance stays off "
                                    "the layers.\n",
                                    i->m_layerId, i->m_id);
            } else if (holder != i->m_layerId) {
                i->m_layerId = holder;
                Layer_AddInstance(room, layer, i);
            }
        }
    }
    d.ResolvePending();
    *pos = static_cast<int32_t>(d.pos);
    return true;
}

bool Rollback_DeserialiseDetached(const uint8_t* bytes, int32_t length, int32_t* pos, std::vector<CInstance*>* out)
{
    if (!CheckBlock(bytes, length, *pos)) return false;
    Deserializer d{bytes, static_cast<size_t>(length), static_cast<size_t>(*pos), true, {}, {}, {}, {}};
    int32_t n = 0;
    d.Get(&n);
    for (int32_t k = 0; k < n; ++k) {
        CInstance* i = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        out->push_back(i);
        d.Instance(i, true);
    }
    d.pending.clear();
    if (d.scratch) GC_RemoveRoot(d.scratch);
    *pos = static_cast<int32_t>(d.pos);
    return true;
}

void Rollback_FreeDetached(std::vector<CInstance*>& instances)
{
    for (CInstance* i : instances) delete i;
    instances.clear();
}

// ---------------------------------------------------------------------------
// The reference check.

namespace {

struct RefChecker {
    std::unordered_set<int32_t> ids;
    std::unordered_set<const void*> visited;

    void Check(const RValue* v, int32_t id)
    {
        switch (KindOf(v)) {
        case VALUE_ARRAY: {
            RefArray* a = v->pRefArray;
            if (a == nullptr || !visited.insert(a->thing ? static_cast<const void*>(a->thing) : a).second) return;
            for (int32_t k = 0; k < a->length; ++k) Check(&a->items[k], id);
            return;
        }
        case VALUE_STRUCT: {
            ZBObjectBase* o = v->pObj;
            if (o == nullptr || o->m_kind == OBJECT_KIND_INSTANCE || !visited.insert(o).second) return;
            Walk(o);
            return;
        }
        case VALUE_REF:
            if (!ids.count(static_cast<int32_t>(v->v64 & 0xFFFFFFFF)))
                ErrorConsole_Output("Warning! Object referenced in variable '%s' does not exist in the current room. "
                                    "Likely caused by creating the object in a different room. This reference will "
                                    "be replaced with 'undefined' in Rollback state.\n",
                                    NameOf(id));
            return;
        default: return;
        }
    }
    void Walk(ZBObjectBase* o)
    {
        if (o->m_slotMap == nullptr) return;
        o->m_slotMap->ForEach([&](int32_t id, RValue* v) {
            if (v->kind != VALUE_UNSET) Check(v, id);
        });
    }
};

}  // namespace

void Rollback_CheckInstanceReferences(const std::vector<CInstance*>& instances, CInstance* instance)
{
    RefChecker c;
    for (CInstance* i : instances) c.ids.insert(i->m_id);
    c.visited.insert(instance);
    c.Walk(instance);
}
