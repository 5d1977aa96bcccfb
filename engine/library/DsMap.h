// ds_map: a chained hash table of key/value pairs keyed by the CRC-32 of the
// key's bytes (the chains give the iteration order, an index beside them the
// lookups), plus the CRC-32 routines and the map entry points that other
// subsystems (asynchronous results, JSON, extensions) call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/RValue.h"
#include "library/DsMap_Index.h"
#include "library/DsPool.h"
#include "platform/Hash.h"

// Reflected CRC-32 (polynomial 0xEDB88320), register starting at 0xFFFFFFFF,
// returned without the final inversion ("abc" -> 0xCADBBE3D; nothing -> 0xFFFFFFFF).
void Crc32_InitTable();
uint32_t Crc32_Compute(const void* bytes, int64_t length);
uint32_t Crc32_ComputeString(const char* text);  // null as empty

// A pair; the entry owns both values.
struct DsMapEntry {
    RValue key;
    RValue value;
    CHash<DsMapEntry>::Node node{};  // its place in the bucket chains
    DsMapEntry();
    ~DsMapEntry();
    DsMapEntry(const DsMapEntry&) = delete;
    DsMapEntry& operator=(const DsMapEntry&) = delete;
    // Entries come and go with every small map (one per network or
    // asynchronous event): each thread keeps a few freed ones for reuse.
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

uint32_t DsMap_HashKey(const RValue* key);

struct DsMapShape;

class CDS_Map {
public:
    CDS_Map();
    explicit CDS_Map(int32_t bucketCount);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    DsMapEntry* Find(const RValue* key) const;
    bool Add(const RValue* key, const RValue* value);
    // Add for a key whose DsMap_HashKey the caller worked out once and keeps.
    bool AddHashed(const RValue* key, uint32_t hash, const RValue* value);
    bool AddByName(const char* name, double number, const char* text);
    void Set(const RValue* key, const RValue* value, RValue* previous);
    bool Replace(const RValue* key, const RValue* value);
    void Delete(const RValue* key);
    void Clear();
    int32_t Size() const { return m_hash.Count(); }
    // Makes room for this many pairs, so that adding them never regrows the index.
    void Reserve(int32_t pairs);
    // Whether the lookup index counts exactly the nodes of the buckets and
    // keeps the text of each key it names (a consistency check).
    bool IndexMatchesBuckets() const;

    // Iteration order: buckets 0..mask, each chain first to last.
    DsMapEntry* FindFirst() const;
    DsMapEntry* FindLast() const;
    DsMapEntry* FindNext(const RValue* key) const;
    DsMapEntry* FindPrevious(const RValue* key) const;
    template <typename F>
    void ForEach(F&& f) const
    {
        if (m_hash.Count() == 0) return;  // a table exists from here on
        const auto* table = m_hash.Table();
        for (int32_t b = 0; b <= m_hash.Mask(); ++b)
            for (auto* n = table[b].head; n; n = n->next) f(n->value);
    }

    // The pairs in iteration order; read only outside the map, whose index
    // must follow every change.
    CHash<DsMapEntry> m_hash;
    uint32_t m_destroyStamp = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    friend void DsMap_CopyFrom(CDS_Map* destination, CDS_Map* source);
    friend bool DsMap_TakePairs(CDS_Map* destination, CDS_Map* source);
    friend CDS_Map* DsMap_NewShaped(DsMapShape* shape, const RValue* values);
    friend void DsMap_Delete(CDS_Map* map);
    friend struct DsMapShape;

    DsMapEntry* FindEntry(const RValue* key, uint32_t hash) const;
    // False when the pair could not be stored (see Link).
    bool Insert(const RValue* key, const RValue* value, uint32_t hash);
    // Links a new pair into its chain and the index. A pair the chains or the
    // index have no room for (the memory refused the bucket table or a larger
    // index, reported there) is left out and deleted: false.
    bool Link(uint32_t hash, DsMapEntry* entry);
    void DropPairs();
    // Takes the source's pairs (same bucket count), in their order, with their
    // index and the proxy they were stored under; this map holds none and has
    // its bucket table, so nothing can fail. The source is left empty.
    void AdoptPairs(CDS_Map* source);
    // Clear's work with DsMutex held; with keepKeys only the values go.
    void Empty(bool keepKeys);
    void ForgetShape();

    DsMapIndex m_index;
    // The shape the map was made from while it holds exactly the shape's keys
    // (any change of its keys forgets it), and its pairs in iteration order.
    DsMapShape* m_shape = nullptr;
    DsMapEntry** m_shapeEntries = nullptr;
    // Set once a value carrying a child mark is stored, until the map is emptied.
    bool m_marked = false;
};

extern DsPool<CDS_Map> g_DsMapPool;

// A new empty map as new CDS_Map(bucketCount) makes it; a small one (at most
// 8 buckets) comes back from the thread's recycled maps when it has one.
constexpr int32_t kDsMapDefaultBuckets = 256;
CDS_Map* DsMap_New(int32_t bucketCount = kDsMapDefaultBuckets);
// Destroys a map as delete does; a small one (or an empty one that never
// held a pair) is emptied and kept by the thread for DsMap_New, a map that
// still holds exactly its shape's keys goes back to the shape. The caller
// holds DsMutex.
void DsMap_Delete(CDS_Map* map);

// A fixed list of string keys from which maps are made again and again (the
// maps of network events). A map made from a shape whose keys were never
// changed keeps them when it is destroyed: emptied of its values it waits in
// the shape for the next map of that shape, which then takes no reference to
// a key and adds nothing to the index. Guarded by DsMutex.
struct DsMapShape {
    static constexpr int32_t kMaxKeys = 16;
    static constexpr int32_t kMaxSpares = 256;
    // The keys in the order their pairs are added (at most kMaxKeys) and the
    // bucket count of the maps.
    DsMapShape(std::initializer_list<const char*> names, int32_t bucketCount);
    ~DsMapShape();
    DsMapShape(const DsMapShape&) = delete;
    DsMapShape& operator=(const DsMapShape&) = delete;
    // Destroys the maps kept for reuse (under DsMutex, which it takes).
    void ReleaseSpares();

    RValue keys[kMaxKeys];
    uint32_t hashes[kMaxKeys] = {};
    int32_t count = 0;
    int32_t buckets;
    // A kept map and its pairs in iteration order.
    struct Spare {
        CDS_Map* map;
        DsMapEntry** entries;
    };
    Spare spares[kMaxSpares] = {};
    int32_t spareCount = 0;
    // The key index of each position in the iteration order of the shape's
    // maps (the same for all of them).
    int8_t order[kMaxKeys] = {};
};
// A new map of the shape's pairs in order, each key with values[i] (copied);
// the caller holds DsMutex (it makes a run of maps under one hold).
CDS_Map* DsMap_NewShaped(DsMapShape* shape, const RValue* values);

// The destination's pairs are replaced by copies of the source's (its marked
// children stay alive); a copy the memory cannot hold whole (reported there)
// leaves the destination as it was.
void DsMap_CopyFrom(CDS_Map* destination, CDS_Map* source);
// The destination is cleared and takes the source's pairs, in their order,
// with their index and collector proxy; the source (of the same bucket count)
// is left empty. Nothing is allocated, except the bucket table of a
// destination that never held a pair: when the memory refuses it, the
// source's pairs are deleted and the result is false (the destination is left
// as it was, holding none).
bool DsMap_TakePairs(CDS_Map* destination, CDS_Map* source);

// Pool and lookups. AllocIndex takes DsMutex itself; callers that store the
// new map hold it across both.
int32_t DsMap_AllocIndex();
CDS_Map* DsMap_Get(int32_t index);
int32_t DsMap_CountInUse(int32_t* lastIndex, int32_t* used);
// Destroys the map in the slot (its marked children with it) and nulls the
// slot; nothing for an empty slot or an index outside the pool.
void DsMap_DestroyIndex(int32_t index);
// How many times the slot's map has been destroyed: an owner of a map index
// keeps it to know later whether the slot still holds its map.
uint32_t DsMap_SlotSerial(int32_t index);
// DsMap_DestroyIndex, only while the slot is still at that serial (its map was
// not destroyed by someone else, with perhaps another made in its slot).
void DsMap_DestroyIfSerial(int32_t index, uint32_t serial);

// Entry points of other subsystems and native extensions. Each holds DsMutex
// as it needs; a bad map index is refused (false / nothing), never followed.
int32_t DsMap_CreateWithPairs(int32_t count, ...);
bool DsMap_AddReal(int32_t index, const char* key, double number);
bool DsMap_AddBool(int32_t index, const char* key, bool flag);
bool DsMap_AddRealLocked(int32_t index, const char* key, double number);
bool DsMap_AddStringLocked(int32_t index, const char* key, const char* text);
bool DsMap_AddInt64Locked(int32_t index, const char* key, int64_t number);
void DsMap_Free(int32_t index);
void DsMap_ClearLocked(int32_t index);
// True when the pair was added: false for a key already there (the list is
// then not the map's), a bad map or list or a pair the map refused.
bool DsMap_AddMarkedListLocked(int32_t index, const char* key, int32_t listIndex);

// Secure map files: this machine's tag (80 lower-case hexadecimal characters,
// a digest of the machine identity) and the comparison of a file's first 80
// characters with it.
constexpr int32_t kDsMapSecureTagLength = 80;
std::string DsMap_SecureTag();
bool DsMap_SecureTagMatches(const char* tag80);
// What follows the tag: base64 of the map's JSON text with its terminating
// zero byte ("{ }" for a missing map); and the new map such a body decodes
// to, -1 when it is not a JSON object.
std::string DsMap_SecureBody(int32_t mapIndex);
int32_t DsMap_FromSecureBody(const std::string& body);

// Enters the map built-ins (in the registration order), the secure ones among
// them (Function_DsMap.cpp).
void DsMap_RegisterBuiltins();
