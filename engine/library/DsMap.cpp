#include "library/DsMap.h"

#include <endian.h>

#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsList.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

DsPool<CDS_Map> g_DsMapPool;

// ---- CRC-32 --------------------------------------------------------------------

namespace {

// Slice-by-16 tables: row 0 is the byte table, row k advances a byte k more
// bytes through the register, so sixteen bytes take one step.
constexpr int kDsMapCrcRows = 16;
struct DsMapCrcTables {
    uint32_t row[kDsMapCrcRows][256];
};

constexpr DsMapCrcTables DsMap_MakeCrcTables()
{
    DsMapCrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.row[0][i] = c;
    }
    for (int k = 1; k < kDsMapCrcRows; ++k)
        for (uint32_t i = 0; i < 256; ++i) t.row[k][i] = (t.row[k - 1][i] >> 8) ^ t.row[0][t.row[k - 1][i] & 0xFF];
    return t;
}

constexpr DsMapCrcTables kDsMapCrc = DsMap_MakeCrcTables();
static_assert(kDsMapCrc.row[0][1] == 0x77073096u, "the reflected CRC-32 table");

}  // namespace

// The tables are built at compile time; kept for callers that prepare them.
void Crc32_InitTable() {}

// Each step takes up to sixteen bytes at once: byte i of an n-byte step (the
// register's byte i folded into the first four) advances through row n-1-i,
// and for n < 4 what is left of the register shifts out past the bytes. The
// lookups of a step are independent, so a short key costs one or two steps.
uint32_t Crc32_Compute(const void* bytes, int64_t length)
{
    const auto& t = kDsMapCrc.row;
    uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (; length >= 16; length -= 16, p += 16) {
        uint32_t w[4];
        memcpy(w, p, 16);
        const uint32_t a = le32toh(w[0]) ^ crc, b = le32toh(w[1]), c = le32toh(w[2]), d = le32toh(w[3]);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    const int n = static_cast<int>(length);
    if (n == 0) return crc;
    uint32_t next = n < 4 ? crc >> (8 * n) : 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t folded = i < 4 ? (crc >> (8 * i)) & 0xFF : 0;
        next ^= t[n - 1 - i][p[i] ^ folded];
    }
    return next;
}

// The text of a string value; null for a string without one.
static inline const char* DsMap_TextOf(const RValue* v)
{
    return v->pRefString ? v->pRefString->text : nullptr;
}

uint32_t Crc32_ComputeString(const char* text)
{
    if (text == nullptr) return 0xFFFFFFFFu;
    return Crc32_Compute(text, static_cast<int64_t>(strlen(text)));
}

// The CRC-32 of a string value's text, as Crc32_ComputeString gives it. A
// record's length is its text's, taken when the record was made: where the
// terminator stands at that length, no scan for it is needed.
static uint32_t DsMap_HashText(const RValue* key)
{
    const RefString* s = key->pRefString;
    if (s == nullptr || s->text == nullptr) return 0xFFFFFFFFu;
    const int64_t n = s->length & 0x7FFFFFFF;
    if (s->text[n] != 0) return Crc32_ComputeString(s->text);
    return Crc32_Compute(s->text, n);
}

// ---- Entries and the key hash --------------------------------------------------

DsMapEntry::DsMapEntry()
{
    RValue_InitUndefined(&key);
    RValue_InitUndefined(&value);
}

DsMapEntry::~DsMapEntry()
{
    RValue_Release(&key);
    RValue_Release(&value);
}

// Entries come and go with every small map: a thread keeps up to 1,024 freed
// ones (64 KiB), so that a burst of maps made and dropped together (a network
// step's packets) finds its entries again.
using DsMapEntryCache = ThreadObjectCache<DsMapEntry, 1024>;

void* DsMapEntry::operator new(size_t size) { return DsMapEntryCache::Take(size); }

void DsMapEntry::operator delete(void* p) { DsMapEntryCache::Give(p); }

uint32_t DsMap_HashKey(const RValue* key)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_NUMBER:
        return Crc32_Compute(&key->val, 8);
    case VALUE_STRING:
        return DsMap_HashText(key);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_STRUCT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return Crc32_Compute(&key->bits, 8);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    default: {
        // int32, int64, bool, ref and the rest hash as the number they stand for.
        double d = RValue_ToReal(key);
        return Crc32_Compute(&d, 8);
    }
    }
}

// ---- CDS_Map -------------------------------------------------------------------

// Bucket counts outside this range fall back to the default (the table must
// stay indexable and allocatable).
static constexpr int32_t MAP_DEFAULT_BUCKETS = kDsMapDefaultBuckets;
static constexpr int32_t MAP_MAX_BUCKETS = 1 << 20;

static int32_t SaneBucketCount(int32_t n)
{
    return (n < 1 || n > MAP_MAX_BUCKETS) ? MAP_DEFAULT_BUCKETS : n;
}

CDS_Map::CDS_Map() : m_hash(MAP_DEFAULT_BUCKETS)
{
    Crc32_InitTable();
}

CDS_Map::CDS_Map(int32_t bucketCount) : m_hash(SaneBucketCount(bucketCount))
{
    Crc32_InitTable();
}

CDS_Map::~CDS_Map()
{
    Clear();
    DsProxy_Detach(&m_proxy);
}

void CDS_Map::Reserve(int32_t pairs) { m_index.Reserve(pairs); }

namespace {

// Destroyed maps of at most 8 buckets (the maps of network and other events,
// made and dropped by the hundred a frame) kept by the thread, emptied, with
// their bucket and index tables: a new small map then allocates nothing. Only
// while the manager pools small blocks, so that sanitizer builds see every map
// come and go.
// Maps with the default bucket count that never held a pair (the header map
// of every asynchronous record) have no table to keep and are kept apart.
constexpr int32_t kDsMapRecycledBuckets = 8;
constexpr int32_t kDsMapRecycledCount = 256;
struct DsMapRecycler {
    struct Stack {
        CDS_Map* maps[kDsMapRecycledCount];
        int32_t count = 0;
    };
    Stack small, plain;
    ~DsMapRecycler()
    {
        for (Stack* s : {&small, &plain})
            while (s->count > 0) delete s->maps[--s->count];
    }
};
thread_local DsMapRecycler t_dsMapRecycler;

}  // namespace

CDS_Map* DsMap_New(int32_t bucketCount)
{
    DsMapRecycler& r = t_dsMapRecycler;
    const int32_t buckets = SaneBucketCount(bucketCount);
    DsMapRecycler::Stack& s = buckets <= kDsMapRecycledBuckets ? r.small : r.plain;
    if (s.count > 0 && s.maps[s.count - 1]->m_hash.BucketCount() == buckets) {
        CDS_Map* map = s.maps[--s.count];
        map->m_destroyStamp = 0;
        return map;
    }
    return new CDS_Map(buckets);
}

void DsMap_Delete(CDS_Map* map)
{
    if (map == nullptr) return;
    if (!MemoryManager::PoolsEnabled()) {
        delete map;
        return;
    }
    if (DsMapShape* shape = map->m_shape; shape && shape->spareCount < DsMapShape::kMaxSpares) {
        // Without marked children or values the collector sees, emptying would
        // only forget numbers and keep strings: the walk is skipped.
        if (map->m_marked || map->m_proxy) map->Empty(true);
        else map->m_destroyStamp = DsDestroyChain::Stamp();
        shape->spares[shape->spareCount++] = DsMapShape::Spare{map, map->m_shapeEntries};
        return;
    }
    DsMapRecycler& r = t_dsMapRecycler;
    const int32_t buckets = map->m_hash.BucketCount();
    DsMapRecycler::Stack* s = nullptr;
    if (buckets <= kDsMapRecycledBuckets) s = &r.small;
    else if (buckets == MAP_DEFAULT_BUCKETS && map->m_hash.Table() == nullptr) s = &r.plain;
    if (s == nullptr || s->count >= kDsMapRecycledCount) {
        delete map;
        return;
    }
    // What the destructor does, the tables kept: the pairs (and the children
    // they mark) go, the collector proxy is detached. A map that never held a
    // pair has nothing to give up.
    if (map->m_hash.Table() == nullptr && map->m_proxy == nullptr) map->m_destroyStamp = DsDestroyChain::Stamp();
    else map->Empty(false);
    s->maps[s->count++] = map;
}

DsMapShape::DsMapShape(std::initializer_list<const char*> names, int32_t bucketCount) : buckets(bucketCount)
{
    for (RValue& k : keys) RValue_InitUndefined(&k);
    for (const char* name : names) {
        if (count == kMaxKeys) break;
        RValue_InitString(&keys[count], name);
        hashes[count] = DsMap_HashKey(&keys[count]);
        ++count;
    }
}

DsMapShape::~DsMapShape()
{
    ReleaseSpares();
    for (RValue& k : keys) RValue_Release(&k);
}

void DsMapShape::ReleaseSpares()
{
    DsLock lock;
    while (spareCount > 0) {
        CDS_Map* map = spares[--spareCount].map;
        map->ForgetShape();
        delete map;
    }
}

// A string value left in a kept map for the next map of its shape: the
// same string then costs that map nothing (a count is the same either way).
static inline bool DsMap_KeepsString(const RValue* v) { return v->kind == VALUE_STRING; }

// Stores v as the value of a pair of a map that came back to its shape.
static inline void DsMap_SetShapedValue(CDS_Map* map, DsMapEntry* e, const RValue* v)
{
    // A number over a number (most pairs of an event map): nothing to release
    // and nothing the collector sees, as the copy below would find.
    if ((v->kind | e->value.kind) == VALUE_NUMBER && map->m_proxy == nullptr) {
        e->value.bits = v->bits;
        e->value.flags = v->flags & ~RVALUE_FLAG_OWNED;
        return;
    }
    if (DsMap_KeepsString(&e->value)) {
        // The string the last map of the shape held, kept for this one.
        if (v->kind == VALUE_STRING && v->pRefString == e->value.pRefString &&
            (v->flags & ~RVALUE_FLAG_OWNED) == e->value.flags)
            return;
        RValue_Release(&e->value);
    }
    if (map->m_proxy == nullptr && !DsValue_NeedsCollector(v)) {
        RValue_CopyConstruct(&e->value, v);
        return;
    }
    DsStoreScope scope(&map->m_proxy, DS_TYPE_MAP, map, v);
    RValue_CopyConstruct(&e->value, v);
}

CDS_Map* DsMap_NewShaped(DsMapShape* shape, const RValue* values)
{
    if (shape->spareCount > 0) {
        const DsMapShape::Spare spare = shape->spares[--shape->spareCount];
        // Maps are made by the hundred from one shape, and the kept ones are
        // cold by then: the pair lists of the next two are asked for ahead,
        // the next one's pairs too, so that their lines arrive while this map
        // is filled.
        const int32_t left = shape->spareCount;
        if (left >= 2) __builtin_prefetch(shape->spares[left - 2].entries);
        if (left >= 1) {
            const DsMapShape::Spare& next = shape->spares[left - 1];
            __builtin_prefetch(next.map, 1);
            for (int32_t at = 0; at < shape->count; ++at) __builtin_prefetch(next.entries[at], 1);
        }
        CDS_Map* map = spare.map;
        map->m_destroyStamp = 0;
        // Its pairs, as the map noted them when it was made, take the values
        // in the order every map of the shape iterates.
        DsMapEntry* const* entries = spare.entries;
        uint32_t kinds = 0;
        for (int32_t at = 0; at < shape->count; ++at) {
            const RValue* v = &values[shape->order[at]];
            kinds |= v->kind;
            DsMap_SetShapedValue(map, entries[at], v);
        }
        if (kinds & DS_MARKS) map->m_marked = true;
        return map;
    }
    CDS_Map* map = DsMap_New(shape->buckets);
    try {
        map->Reserve(shape->count);
        for (int32_t i = 0; i < shape->count; ++i) map->AddHashed(&shape->keys[i], shape->hashes[i], &values[i]);
    } catch (...) {
        // A pair the memory refused, reported by a script exception: the
        // map, in no slot yet, goes with it.
        DsMap_Delete(map);
        throw;
    }
    // Repeated names leave the map with fewer pairs than the shape: not one of its maps.
    if (map->Size() != shape->count) return map;
    map->m_shapeEntries = static_cast<DsMapEntry**>(MEM_ALLOC(sizeof(DsMapEntry*) * static_cast<uint64_t>(shape->count)));
    if (map->m_shapeEntries == nullptr) return map;
    map->m_shape = shape;
    int32_t at = 0;
    map->ForEach([map, shape, &at](DsMapEntry* e) {
        map->m_shapeEntries[at] = e;
        // Every map of the shape iterates its pairs alike: which key each
        // position holds is noted once.
        int32_t i = 0;
        while (i < shape->count - 1 && e->key.pRefString != shape->keys[i].pRefString) ++i;
        shape->order[at++] = static_cast<int8_t>(i);
    });
    return map;
}

// Two string keys are equal when their texts are (the comparison's rule for
// two strings, without its kind dispatch); other keys go through the comparison.
static bool DsMap_KeyEquals(const RValue* stored, const RValue* key)
{
    if (KindOf(stored) == VALUE_STRING && KindOf(key) == VALUE_STRING) {
        if (stored->pRefString == key->pRefString) return true;
        const char* a = DsMap_TextOf(stored);
        const char* b = DsMap_TextOf(key);
        return strcmp(a ? a : "", b ? b : "") == 0;
    }
    return RValue_Compare(stored, key, g_DsPrecision, false) == 0;
}

// A pair with the text its key compares by (a string key's text, else null),
// as the index keeps them.
static DsMapIndex::Pair DsMap_IndexPair(DsMapEntry* entry)
{
    const bool text = entry && KindOf(&entry->key) == VALUE_STRING;
    return {entry, text ? DsMap_TextOf(&entry->key) : nullptr};
}

// The first pair of the key's chain with the key's hash and an equal key. The
// index names it directly unless several pairs share the hash.
DsMapEntry* CDS_Map::FindEntry(const RValue* key, uint32_t hash) const
{
    const DsMapIndex::Slot* slot = m_index.Find(hash);
    if (slot == nullptr) return nullptr;
    if (slot->count == 1) {
        // A string key against the slot's string key: DsMap_KeyEquals's rule
        // on the text the slot keeps.
        if (slot->text && KindOf(key) == VALUE_STRING) {
            const char* text = DsMap_TextOf(key);
            return strcmp(slot->text, text ? text : "") == 0 ? slot->entry : nullptr;
        }
        return DsMap_KeyEquals(&slot->entry->key, key) ? slot->entry : nullptr;
    }
    int32_t h = static_cast<int32_t>(hash);
    for (auto* n = m_hash.BucketAt(h & m_hash.Mask()).head; n; n = n->next) {
        if (n->key == h && DsMap_KeyEquals(&n->value->key, key)) return n->value;
    }
    return nullptr;
}

void CDS_Map::ForgetShape()
{
    if (m_shape == nullptr) return;
    m_shape = nullptr;
    MEM_FREE(m_shapeEntries);
    m_shapeEntries = nullptr;
}

bool CDS_Map::Link(uint32_t hash, DsMapEntry* entry)
{
    ForgetShape();
    // The memory's refusal may be reported by a script exception: the pair
    // is taken out of the chains again and deleted (its key and value with
    // it) on either way out, so that no pair is left unindexed or unowned.
    struct Undo {
        CHash<DsMapEntry>& chains;
        DsMapEntry* entry;
        bool linked = false;
        ~Undo()
        {
            if (entry == nullptr) return;
            if (linked) chains.Unlink(&entry->node);
            delete entry;
        }
    } undo{m_hash, entry};
    if (!m_hash.Link(&entry->node, static_cast<int32_t>(hash), entry)) return false;
    undo.linked = true;
    if (!m_index.Add(hash, DsMap_IndexPair(entry))) return false;
    undo.entry = nullptr;
    return true;
}

// Deletes every pair without touching the values' children.
void CDS_Map::DropPairs()
{
    ForgetShape();
    m_hash.Drain([](CHash<DsMapEntry>::Node* n) { delete n->value; });
    m_index.Clear();
}

bool CDS_Map::IndexMatchesBuckets() const
{
    if (m_index.PairCount() != m_hash.Count()) return false;
    int32_t hashes = 0;
    for (int32_t b = 0; b <= m_hash.Mask(); ++b) {
        for (auto* n = m_hash.BucketAt(b).head; n; n = n->next) {
            const DsMapIndex::Slot* slot = m_index.Find(static_cast<uint32_t>(n->key));
            if (&n->value->node != n || slot == nullptr) return false;
            if (slot->count == 1 && (slot->entry != n->value || slot->text != DsMap_IndexPair(n->value).text))
                return false;
            // Each hash is counted at the first of its nodes.
            uint32_t carriers = 0;
            bool first = false;
            for (auto* m = m_hash.BucketAt(b).head; m; m = m->next) {
                if (m->key != n->key) continue;
                if (carriers++ == 0) first = (m == n);
            }
            if (carriers != slot->count) return false;
            if (first) ++hashes;
        }
    }
    return hashes == m_index.HashCount();
}

DsMapEntry* CDS_Map::Find(const RValue* key) const
{
    // String keys, the usual ones, hash their text without the kind dispatch.
    if (KindOf(key) == VALUE_STRING) return FindEntry(key, DsMap_HashText(key));
    return FindEntry(key, DsMap_HashKey(key));
}

bool CDS_Map::Insert(const RValue* key, const RValue* value, uint32_t hash)
{
    DsStoreScope scope(&m_proxy, DS_TYPE_MAP, this, key, value);
    auto* e = new DsMapEntry();
    RValue_CopyConstruct(&e->key, key);
    RValue_CopyConstruct(&e->value, value);
    if (value->kind & DS_MARKS) m_marked = true;
    return Link(hash, e);
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    return AddHashed(key, DsMap_HashKey(key), value);
}

bool CDS_Map::AddHashed(const RValue* key, uint32_t hash, const RValue* value)
{
    if (FindEntry(key, hash)) return false;
    return Insert(key, value, hash);
}

bool CDS_Map::AddByName(const char* name, double number, const char* text)
{
    ReleasedValue key, value;
    RValue_InitString(&key.value, name);
    if (text) RValue_InitString(&value.value, text);
    else RValue_InitReal(&value.value, number);
    return Add(&key.value, &value.value);
}

static bool IllegalKeyKind(const RValue* key)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
        return true;
    default:
        return (key->kind & KIND_MASK) > VALUE_REF;
    }
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    if (IllegalKeyKind(key)) Error_Report("Illegal key type for ds_map");
    uint32_t hash = DsMap_HashKey(key);
    if (DsMapEntry* e = FindEntry(key, hash)) {
        if (previous) RValue_Assign(previous, &e->value);
        DsStoreScope scope(&m_proxy, DS_TYPE_MAP, this, key, value);
        ForgetShape();  // the key is replaced by an equal one
        RValue_Assign(&e->key, key);
        m_index.KeyReplaced(hash, DsMap_IndexPair(e));
        RValue_Assign(&e->value, value);
        if (value->kind & DS_MARKS) m_marked = true;
        return;
    }
    if (previous) RValue_Assign(previous, value);
    Insert(key, value, hash);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    uint32_t hash = DsMap_HashKey(key);
    if (DsMapEntry* e = FindEntry(key, hash)) {
        DsStoreScope scope(&m_proxy, DS_TYPE_MAP, this, value);
        RValue_Assign(&e->value, value);
        if (value->kind & DS_MARKS) m_marked = true;
        return true;
    }
    Insert(key, value, hash);
    return false;
}

void CDS_Map::Delete(const RValue* key)
{
    uint32_t hash = DsMap_HashKey(key);
    DsMapEntry* e = FindEntry(key, hash);
    if (e == nullptr) return;
    ForgetShape();
    delete m_hash.Unlink(&e->node);
    m_index.Remove(hash, [this](uint32_t h) { return DsMap_IndexPair(m_hash.Find(static_cast<int32_t>(h))); });
}

namespace {

// Holds the string lock over a run of string releases, one hold in place of
// one per string (a map's keys are nearly always strings), from the second
// string of the run on (a lone string takes the lock once either way); let go
// before anything else can run.
class DsMapStringHold {
public:
    DsMapStringHold() = default;
    ~DsMapStringHold() { Drop(); }
    DsMapStringHold(const DsMapStringHold&) = delete;
    DsMapStringHold& operator=(const DsMapStringHold&) = delete;

    void Release(RValue* v)
    {
        if (!RValue_NeedsRelease(v)) return;
        if (KindOf(v) != VALUE_STRING) {
            Drop();
        } else if (!m_held && m_run++ > 0) {
            MemoryManagerMutex_Lock();
            m_held = true;
        }
        RValue_Free(v);
    }
    void Drop()
    {
        m_run = 0;
        if (!m_held) return;
        MemoryManagerMutex_Unlock();
        m_held = false;
    }

private:
    bool m_held = false;
    int32_t m_run = 0;  // strings released since the last Drop
};

}  // namespace

// A released value left holding nothing (RValue_InitUndefined, inline: a map
// being emptied does it for every pair).
static inline void DsMap_Forget(RValue* v)
{
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

void CDS_Map::Empty(bool keepKeys)
{
    DsDestroyChain chain;
    m_destroyStamp = DsDestroyChain::Stamp();
    DsMapStringHold strings;
    ForEach([&strings, keepKeys](DsMapEntry* e) {
        if (e->value.kind & DS_MARKS) {
            strings.Drop();
            Ds_DestroyMarked(&e->value);
        }
        if (!keepKeys) {
            strings.Release(&e->key);
            DsMap_Forget(&e->key);
        } else if (DsMap_KeepsString(&e->value)) {
            return;
        }
        strings.Release(&e->value);
        DsMap_Forget(&e->value);
    });
    strings.Drop();
    m_marked = false;
    if (!keepKeys) DropPairs();
    DsProxy_Detach(&m_proxy);
}

void CDS_Map::Clear()
{
    DsLock lock;
    Empty(false);
}

DsMapEntry* CDS_Map::FindFirst() const
{
    for (int32_t b = 0; b <= m_hash.Mask(); ++b)
        if (m_hash.BucketAt(b).head) return m_hash.BucketAt(b).head->value;
    return nullptr;
}

DsMapEntry* CDS_Map::FindLast() const
{
    for (int32_t b = m_hash.Mask(); b >= 0; --b)
        if (m_hash.BucketAt(b).tail) return m_hash.BucketAt(b).tail->value;
    return nullptr;
}

// The key's node is the one a lookup finds (its equality is the comparison's);
// the next pair follows it in its chain or heads a later bucket.
DsMapEntry* CDS_Map::FindNext(const RValue* key) const
{
    uint32_t hash = DsMap_HashKey(key);
    DsMapEntry* e = FindEntry(key, hash);
    if (e == nullptr) return nullptr;
    if (e->node.next) return e->node.next->value;
    for (int32_t b = static_cast<int32_t>(hash & static_cast<uint32_t>(m_hash.Mask())) + 1; b <= m_hash.Mask(); ++b)
        if (m_hash.BucketAt(b).head) return m_hash.BucketAt(b).head->value;
    return nullptr;
}

// As FindNext: the key's node is the one a lookup finds, so that a key equal
// to another only by the comparison (the number 5 and the string "5", numbers
// within the precision) never stands for it; the pair before it precedes it in
// its chain or ends an earlier bucket.
DsMapEntry* CDS_Map::FindPrevious(const RValue* key) const
{
    uint32_t hash = DsMap_HashKey(key);
    DsMapEntry* e = FindEntry(key, hash);
    if (e == nullptr) return nullptr;
    if (e->node.prev) return e->node.prev->value;
    for (int32_t b = static_cast<int32_t>(hash & static_cast<uint32_t>(m_hash.Mask())) - 1; b >= 0; --b)
        if (m_hash.BucketAt(b).tail) return m_hash.BucketAt(b).tail->value;
    return nullptr;
}

// Makes the bucket table of chains that never held a pair; false (the memory
// manager has reported it) without it. Once made, no link can fail.
static bool DsMap_MakeTable(CHash<DsMapEntry>& chains)
{
    if (chains.Table()) return true;
    CHash<DsMapEntry>::Node probe{};
    if (!chains.Link(&probe, 0, nullptr)) return false;
    chains.Unlink(&probe);
    return true;
}

void CDS_Map::AdoptPairs(CDS_Map* source)
{
    source->ForgetShape();
    source->m_hash.Drain([this](CHash<DsMapEntry>::Node* n) { m_hash.Link(n, n->key, n->value); });
    m_index.Swap(source->m_index);
    m_marked = source->m_marked;
    source->m_marked = false;
    if (source->m_proxy) {
        // The proxy the copies were made under goes with them.
        DsProxy_Detach(&m_proxy);
        m_proxy = source->m_proxy;
        m_proxy->m_structure = this;
        source->m_proxy = nullptr;
    }
}

void DsMap_CopyFrom(CDS_Map* destination, CDS_Map* source)
{
    if (destination == source) return;
    DsLock lock;
    // The pairs are copied into a map of their own first: a copy the memory
    // cannot hold whole (refused, reported there, perhaps by a script
    // exception) leaves the destination as it was.
    CDS_Map copy(destination->m_hash.BucketCount());
    // Its marks are copies, the children the source's: its pairs are
    // dropped, never cleared.
    struct Drop {
        CDS_Map& map;
        ~Drop() { map.DropPairs(); }
    } drop{copy};
    if (source->Size() > 0 && !DsMap_MakeTable(destination->m_hash)) return;
    copy.Reserve(source->Size());
    DsProxy_CopyRule(&copy.m_proxy, source->m_proxy, DS_TYPE_MAP, &copy);
    bool whole = true;
    source->ForEach([&](const DsMapEntry* e) {
        if (!whole) return;
        DsStoreScope scope(&copy.m_proxy, DS_TYPE_MAP, &copy, &e->key, &e->value);
        auto* pair = new DsMapEntry();
        RValue_CopyConstruct(&pair->key, &e->key);
        RValue_CopyConstruct(&pair->value, &e->value);
        if (e->value.kind & DS_MARKS) copy.m_marked = true;
        whole = copy.Link(DsMap_HashKey(&pair->key), pair);
    });
    if (!whole) return;
    destination->DropPairs();  // marked children stay alive
    destination->AdoptPairs(&copy);
}

bool DsMap_TakePairs(CDS_Map* destination, CDS_Map* source)
{
    if (destination == source) return true;
    DsLock lock;
    if (!DsMap_MakeTable(destination->m_hash)) {
        source->DropPairs();
        return false;
    }
    destination->Empty(false);
    destination->AdoptPairs(source);
    return true;
}

// ---- Pool and lookups ----------------------------------------------------------

int32_t DsMap_AllocIndex()
{
    DsLock lock;
    return g_DsMapPool.AllocIndex();
}

CDS_Map* DsMap_Get(int32_t index)
{
    DsLock lock;
    return (index >= 0 && index < g_DsMapPool.capacity) ? g_DsMapPool.slots[index] : nullptr;
}

int32_t DsMap_CountInUse(int32_t* lastIndex, int32_t* used)
{
    DsLock lock;
    return g_DsMapPool.CountInUse(lastIndex, used);
}

// Per slot, how many times its map has been destroyed (guarded by DsMutex):
// the slot's serial, which tells a holder of an index whether the map it knew
// is still the one there. Never destroyed: maps go at exit too.
static std::vector<uint32_t>& DsMap_SlotSerials()
{
    static auto* serials = new std::vector<uint32_t>();
    return *serials;
}

void DsMap_DestroyIndex(int32_t index)
{
    DsLock lock;
    DsDestroyChain chain;
    CDS_Map* map = g_DsMapPool.Get(index);
    if (map == nullptr || map->m_destroyStamp == DsDestroyChain::Stamp()) return;
    map->m_destroyStamp = DsDestroyChain::Stamp();
    DsMap_Delete(map);
    g_DsMapPool.Release(index);
    std::vector<uint32_t>& serials = DsMap_SlotSerials();
    if (serials.size() <= static_cast<size_t>(index)) serials.resize(static_cast<size_t>(index) + 1, 0);
    ++serials[static_cast<size_t>(index)];
}

uint32_t DsMap_SlotSerial(int32_t index)
{
    DsLock lock;
    if (index < 0 || index >= g_DsMapPool.used) return 0;
    const std::vector<uint32_t>& serials = DsMap_SlotSerials();
    return static_cast<size_t>(index) < serials.size() ? serials[static_cast<size_t>(index)] : 0;
}

void DsMap_DestroyIfSerial(int32_t index, uint32_t serial)
{
    DsLock lock;
    if (g_DsMapPool.Get(index) != nullptr && DsMap_SlotSerial(index) == serial) DsMap_DestroyIndex(index);
}

// ---- Entry points of other subsystems ------------------------------------------

int32_t DsMap_CreateWithPairs(int32_t count, ...)
{
    DsLock lock;
    CDS_Map* map = DsMap_New(MAP_DEFAULT_BUCKETS);
    va_list args;
    va_start(args, count);
    try {
        for (int32_t i = 0; i < count; ++i) {
            const char* key = va_arg(args, const char*);
            double number = va_arg(args, double);
            const char* text = va_arg(args, const char*);
            map->AddByName(key, number, text);
        }
    } catch (...) {
        // A text or pair the memory refused, reported by a script exception:
        // the map, in no slot yet, goes with it.
        va_end(args);
        DsMap_Delete(map);
        throw;
    }
    va_end(args);
    return g_DsMapPool.Insert(map);
}

// Adds key -> value under DsMutex; false for a null key, a bad index or a
// pair the map refused.
// added (when given) receives whether the key was new.
static bool AddNamed(int32_t index, const char* key, const RValue* value, bool* added)
{
    if (key == nullptr) return false;
    DsLock lock;
    CDS_Map* map = g_DsMapPool.Get(index);
    if (map == nullptr) return false;
    ReleasedValue k;
    RValue_InitString(&k.value, key);
    bool isNew = map->Add(&k.value, value);
    // Neither added nor there: the map refused the pair (the memory manager
    // reported it).
    bool refused = !isNew && map->Find(&k.value) == nullptr;
    if (added) *added = isNew;
    return !refused;
}

bool DsMap_AddReal(int32_t index, const char* key, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    return AddNamed(index, key, &v, nullptr);
}

bool DsMap_AddBool(int32_t index, const char* key, bool flag)
{
    RValue v;
    RValue_InitBool(&v, flag ? 1 : 0);
    return AddNamed(index, key, &v, nullptr);
}

bool DsMap_AddRealLocked(int32_t index, const char* key, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    bool added = false;
    return AddNamed(index, key, &v, &added) && added;
}

bool DsMap_AddStringLocked(int32_t index, const char* key, const char* text)
{
    ReleasedValue v;
    RValue_InitString(&v.value, text ? text : "");
    bool added = false;
    return AddNamed(index, key, &v.value, &added) && added;
}

bool DsMap_AddInt64Locked(int32_t index, const char* key, int64_t number)
{
    RValue v;
    RValue_InitInt64(&v, number);
    bool added = false;
    return AddNamed(index, key, &v, &added) && added;
}

void DsMap_Free(int32_t index)
{
    DsMap_DestroyIndex(index);
}

void DsMap_ClearLocked(int32_t index)
{
    DsLock lock;
    if (CDS_Map* map = g_DsMapPool.Get(index)) map->Clear();
}

bool DsMap_AddMarkedListLocked(int32_t index, const char* key, int32_t listIndex)
{
    DsLock lock;
    if (g_DsMapPool.Get(index) == nullptr || key == nullptr) return false;
    if (g_DsListPool.Get(listIndex) == nullptr) {
        Error_Report("%s argument %d invalid reference to (%s)", "DsMap_AddMarkedListLocked", 3, "ds_list");
        return false;
    }
    RValue v;
    RValue_InitReal(&v, listIndex);
    v.kind |= DS_MARK_LIST;
    bool added = false;
    return AddNamed(index, key, &v, &added) && added;
}
