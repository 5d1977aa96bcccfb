// Text forms of the data structures: a little-endian stream with a version
// per kind, shown as upper-case hexadecimal. Readers parse the whole text into
// owned values first and change the structure only when the text holds
// everything its counts promise.
#include "library/Function_DsText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/DsQueue.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Stream.h"

namespace {

constexpr int32_t kTextMaxDepth = 64;

// ---- writing ----

// The arrays being written around a value, outermost first.
struct ArrayPath {
    const RefArray* arrays[kTextMaxDepth];
    int32_t depth = 0;
    bool Holds(const RefArray* a) const
    {
        for (int32_t i = 0; i < depth; ++i)
            if (arrays[i] == a) return true;
        return false;
    }
};

void WriteValue(CStream& s, const RValue* v, ArrayPath& path)
{
    uint32_t kind = v->kind & KIND_MASK;
    s.WriteInteger(static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_NUMBER:
    case VALUE_BOOL: s.WriteReal(v->val); break;
    case VALUE_STRING: s.WriteString(RValue_GetText(v)); break;
    case VALUE_ARRAY: {
        RefArray* a = v->pRefArray;
        if (a == nullptr) {  // no array record: length 0, and no place on the path
            s.WriteInteger(0);
            break;
        }
        // An array inside itself would never end, and one nested deeper than
        // the readers go would not read back: either is written empty.
        if (path.depth >= kTextMaxDepth || path.Holds(a)) {
            DebugConsole_Output("Attempting to WriteValue for an array holding itself or nested deeper than %d: "
                                "written empty\n",
                                kTextMaxDepth);
            s.WriteInteger(0);
            break;
        }
        int32_t n = Array_Length(a);
        s.WriteInteger(n);
        path.arrays[path.depth++] = a;
        for (int32_t i = 0; i < n; ++i) WriteValue(s, Array_ItemPtr(a, i), path);
        --path.depth;
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: s.WriteInt64(v->v64); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: s.WriteInteger(v->v32); break;
    default: DebugConsole_Output("Attempting to WriteValue for unsupported type %d\n", v->kind); break;
    }
}

void WriteValue(CStream& s, const RValue* v)
{
    ArrayPath path;
    WriteValue(s, v, path);
}

// The most stream bytes whose text (two digits a byte) a string holds.
constexpr uint64_t kTextMostBytes = static_cast<uint64_t>(STRING_MOST_BYTES) / 2;

// Adds the stream bytes WriteValue writes for v, arrays cut where it cuts
// them. It stops once the sum is past kTextMostBytes: arrays that hold one
// array many times over would take as long to measure as to write.
void AddValueBytes(const RValue* v, ArrayPath& path, uint64_t& bytes)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: bytes += 4 + 8; break;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        bytes += 4 + 4 + (text ? strlen(text) : 0);
        break;
    }
    case VALUE_INT32: bytes += 4 + 4; break;
    case VALUE_ARRAY: {
        bytes += 4 + 4;
        RefArray* a = v->pRefArray;
        if (a == nullptr || path.depth >= kTextMaxDepth || path.Holds(a)) break;
        path.arrays[path.depth++] = a;
        for (int32_t i = 0; i < Array_Length(a) && bytes <= kTextMostBytes; ++i)
            AddValueBytes(Array_ItemPtr(a, i), path, bytes);
        --path.depth;
        break;
    }
    default: bytes += 4; break;
    }
}

void AddValuesBytes(const RValue* values, int64_t count, uint64_t& bytes)
{
    ArrayPath path;
    for (int64_t i = 0; i < count && bytes <= kTextMostBytes; ++i) AddValueBytes(&values[i], path, bytes);
}

// A text of more stream bytes than kTextMostBytes cannot be made: reported
// before the stream is built, and the result is then the empty text.
bool RefuseLongText(RValue& result, const char* builtin, uint64_t bytes)
{
    if (bytes <= kTextMostBytes) return false;
    RValue_Release(&result);
    RValue_InitString(&result, "");
    Error_Report("%s: the text would be longer than a string can hold", builtin);
    return true;
}

void ReturnText(RValue& result, CStream& s)
{
    char* text = s.ToHexString();
    RValue_Release(&result);
    RValue_InitString(&result, text ? text : "");
    MEM_FREE(text);
}

// ---- reading ----

// Decoded bytes with a cursor; fields past the end read as 0, and a text
// that needed them is refused whole.
struct Reader {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int form = 3;  // 1, 2, 3 or 0 for the legacy records
    // Bytes the values still to come after the one being read need at
    // least: a count inside a value must fit what is left once they are
    // set aside, or nested arrays could each claim the whole rest.
    uint64_t owed = 0;

    size_t Remaining() const { return pos < bytes.size() ? bytes.size() - pos : 0; }
    // Whether a field read so far ran past the end: a value or a string's
    // bytes cut short, read as zeros or as what remains.
    bool Overran() const { return pos > bytes.size(); }
    // Whether the text still holds n whole bytes (a header field).
    bool Holds(size_t n) const { return Remaining() >= n; }
    // A field the text does not hold whole reads as 0: a version cut short
    // is no version, not the bytes it has padded with zeros.
    void Take(void* out, size_t n)
    {
        memset(out, 0, n);
        if (Holds(n)) memcpy(out, bytes.data() + pos, n);
        pos += n;
    }
    int32_t I32()
    {
        int32_t v;
        Take(&v, 4);
        return v;
    }
    int64_t I64()
    {
        int64_t v;
        Take(&v, 8);
        return v;
    }
    double Real()
    {
        double v;
        Take(&v, 8);
        return v;
    }
    std::string Str()
    {
        uint32_t n = static_cast<uint32_t>(I32());
        size_t k = n < Remaining() ? n : Remaining();
        std::string s(k ? reinterpret_cast<const char*>(bytes.data() + pos) : "", k);
        pos += n;
        return s;
    }
    // Smallest stream size of one value in this form.
    size_t MinValueBytes() const { return form == 0 ? 16 : 4; }
    // A count the rest of the text can actually hold besides what is owed
    // (negative reads as 0).
    bool Fits(int64_t count, size_t each) const
    {
        const uint64_t left = Remaining() > owed ? Remaining() - owed : 0;
        return count <= 0 || static_cast<uint64_t>(count) * each <= left;
    }
};

// Sets bytes aside for the values that follow the one read in its scope.
struct Owing {
    Reader& r;
    uint64_t n;
    Owing(Reader& reader, uint64_t bytes) : r(reader), n(bytes) { r.owed += n; }
    ~Owing() { r.owed -= n; }
    Owing(const Owing&) = delete;
    Owing& operator=(const Owing&) = delete;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void Decode(const char* text, Reader& r)
{
    for (const char* p = text; p && p[0] && p[1]; p += 2) {
        int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
        if (hi < 0 || lo < 0) break;
        r.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
}

bool ReadValue(Reader& r, RValue* out, int32_t depth);

bool ReadArray(Reader& r, RValue* out, int32_t length, int32_t depth)
{
    if (length < 0) length = 0;
    if (!r.Fits(length, r.MinValueBytes())) return false;
    RefArray* a = RValue_InitArray(out);
    if (!Array_Resize(a, length)) return false;
    for (int32_t i = 0; i < length; ++i) {
        const Owing rest(r, static_cast<uint64_t>(length - 1 - i) * r.MinValueBytes());
        if (!ReadValue(r, Array_ItemPtr(a, i), depth + 1)) return false;
    }
    return true;
}

bool ReadRows(Reader& r, RValue* out, int32_t rows, int32_t depth)
{
    if (rows < 0) rows = 0;
    if (!r.Fits(rows, 4)) return false;
    RefArray* a = RValue_InitArray(out);
    if (!Array_Resize(a, rows)) return false;
    for (int32_t i = 0; i < rows; ++i) {
        const Owing rest(r, static_cast<uint64_t>(rows - 1 - i) * 4);  // each row's length
        if (!ReadArray(r, Array_ItemPtr(a, i), r.I32(), depth + 1)) return false;
    }
    return true;
}

// One value; false when the text cannot hold what it announces. out is
// always left a valid value.
bool ReadValue(Reader& r, RValue* out, int32_t depth)
{
    RValue_InitUndefined(out);
    if (depth > kTextMaxDepth) return false;
    int32_t kind = r.I32();
    if (r.form == 0) {
        double d = r.Real();
        std::string s = r.Str();
        if (kind == VALUE_STRING) RValue_InitString(out, s.c_str());
        else RValue_InitReal(out, d);
        return true;
    }
    switch (kind) {
    case VALUE_NUMBER: RValue_InitReal(out, r.Real()); return true;
    case VALUE_STRING: RValue_InitString(out, r.Str().c_str()); return true;
    case VALUE_ARRAY: {
        if (r.form == 1) return ReadRows(r, out, r.I32(), depth);
        if (r.form == 2) {
            int32_t n = r.I32();
            if (n == 1) return ReadArray(r, out, r.I32(), depth);
            return ReadRows(r, out, n, depth);
        }
        return ReadArray(r, out, r.I32(), depth);
    }
    default: break;
    }
    if (r.form == 1) return true;  // no payload: undefined
    switch (kind) {
    case VALUE_BOOL: RValue_InitBool(out, r.Real() != 0.0); return true;
    // A pointer never comes back from text: the number is kept as an int64.
    case VALUE_PTR:
    case VALUE_INT64: RValue_InitInt64(out, r.I64()); return true;
    case VALUE_REF: {
        int64_t v = r.I64();
        out->v64 = v;
        out->flags = 0;
        out->kind = VALUE_REF;
        return true;
    }
    case VALUE_UNDEFINED: return true;
    case VALUE_INT32: RValue_InitInt32(out, r.I32()); return true;
    default: DebugConsole_Output("Attempting to ReadValue for unsupported type %d\n", kind); return true;
    }
}

// Owned values read from a text.
struct Values {
    std::vector<RValue> items;
    ~Values()
    {
        for (RValue& v : items) RValue_Release(&v);
    }
    bool ReadN(Reader& r, int64_t n)
    {
        if (n < 0) n = 0;
        if (!r.Fits(n, r.MinValueBytes())) return false;
        items.resize(static_cast<size_t>(n));
        for (RValue& v : items) RValue_InitUndefined(&v);
        for (size_t i = 0; i < items.size(); ++i) {
            const Owing rest(r, (items.size() - 1 - i) * r.MinValueBytes());
            if (!ReadValue(r, &items[i], 0)) return false;
        }
        return !r.Overran();
    }
};

// Decodes and checks the version; 0 when it is not one of base+1..base+3.
bool Open(const char* text, int32_t base, bool legacy, Reader& r)
{
    Decode(text, r);
    int32_t version = r.I32();
    if (version < base + 1 || version > base + 3) return false;
    r.form = legacy ? 0 : version - base;
    return true;
}

bool LegacyArg(int32_t argc, RValue* args) { return argc >= 3 && ZBGetInt32(args, 2) > 0; }

// A text of the right version that does not hold what it announces is refused
// whole; the console says why the structure did not change.
void ReportRefused(const char* builtin)
{
    ReleaseConsole_Output("%s() - the text is damaged or cut short, nothing was read\n", builtin);
}

// New storage for what a text read, sized exactly (its slots the number 0),
// made before the structure lets go of its own: a text the memory cannot hold
// a second time leaves the structure as it was. Freed unless a structure
// takes it.
struct FreshSlots {
    RValue* items = nullptr;
    int32_t slots = 0;
    FreshSlots() = default;
    FreshSlots(const FreshSlots&) = delete;
    FreshSlots& operator=(const FreshSlots&) = delete;
    ~FreshSlots() { DsValues_Resize(&items, slots, 0); }
    // False (reported there) when the memory refuses them.
    bool Make(int32_t n)
    {
        if (n > 0 && !DsValues_Resize(&items, 0, n)) return false;
        slots = n;
        return true;
    }
    // The structure's storage becomes this block; its own (every slot
    // released already) is freed.
    void Into(RValue** storage, int32_t storageSlots)
    {
        DsValues_Resize(storage, storageSlots, 0);
        *storage = items;
        items = nullptr;
        slots = 0;
    }
};

template <typename T>
void StoreInto(T* ds, int32_t kind, RValue* cell, const RValue* v)
{
    DsStoreScope scope(&ds->m_proxy, kind, ds, v);
    RValue_Assign(cell, v);
}

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

BUILTIN(F_DsStackWrite)
{
    (void)argc;
    CDS_Stack* st = DsPool_Resolve(args, 0, REFTYPE_DS_STACK, g_DsStackPool);
    if (!st) return;
    uint64_t bytes = 8;
    AddValuesBytes(st->m_items, st->m_count, bytes);
    if (RefuseLongText(result, "ds_stack_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(103);
    s.WriteInteger(st->m_count);
    for (int32_t i = 0; i < st->m_count; ++i) WriteValue(s, &st->m_items[i]);
    ReturnText(result, s);
}

BUILTIN(F_DsStackRead)
{
    (void)result;
    int32_t index = -1;
    CDS_Stack* st = DsPool_Resolve(args, 0, REFTYPE_DS_STACK, g_DsStackPool, &index);
    Reader r;
    Values vals;
    if (!st) return;
    const char* text = ZBGetString(args, 1);
    const bool legacy = LegacyArg(argc, args);
    // Reading the arguments may have run script code that destroyed it.
    if ((st = DsPool_Again(g_DsStackPool, index, 0, REFTYPE_DS_STACK)) == nullptr) return;
    if (!Open(text, 100, legacy, r)) return;
    if (!r.Holds(4) || !vals.ReadN(r, r.I32())) {
        ReportRefused("ds_stack_read");
        return;
    }
    // The storage holds exactly the items read.
    const auto n = static_cast<int32_t>(vals.items.size());
    FreshSlots fresh;
    if (!fresh.Make(n)) return;
    st->Clear();
    fresh.Into(&st->m_items, st->m_capacity);
    st->m_capacity = n;
    for (RValue& v : vals.items) st->Push(&v);
}

BUILTIN(F_DsQueueWrite)
{
    (void)argc;
    CDS_Queue* q = DsPool_Resolve(args, 0, REFTYPE_DS_QUEUE, g_DsQueuePool);
    if (!q) return;
    uint64_t bytes = 16;
    AddValuesBytes(q->m_items, q->m_capacity, bytes);
    if (RefuseLongText(result, "ds_queue_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(203);
    s.WriteInteger(q->m_tail);
    s.WriteInteger(q->m_head);
    s.WriteInteger(q->m_capacity);
    for (int32_t i = 0; i < q->m_capacity; ++i) WriteValue(s, &q->m_items[i]);
    ReturnText(result, s);
}

BUILTIN(F_DsQueueRead)
{
    (void)result;
    int32_t index = -1;
    CDS_Queue* q = DsPool_Resolve(args, 0, REFTYPE_DS_QUEUE, g_DsQueuePool, &index);
    Reader r;
    Values vals;
    if (!q) return;
    const char* text = ZBGetString(args, 1);
    const bool legacy = LegacyArg(argc, args);
    // Reading the arguments may have run script code that destroyed it.
    if ((q = DsPool_Again(g_DsQueuePool, index, 0, REFTYPE_DS_QUEUE)) == nullptr) return;
    if (!Open(text, 200, legacy, r)) return;
    const bool windowed = r.Holds(12);  // tail, head and capacity all there
    int32_t tail = r.I32(), head = r.I32(), capacity = r.I32();
    if (capacity < 0) capacity = 0;
    // The window must lie inside the storage.
    if (!windowed || head < 0 || tail < head || tail > capacity || !vals.ReadN(r, capacity)) {
        ReportRefused("ds_queue_read");
        return;
    }
    FreshSlots fresh;
    if (!fresh.Make(capacity)) return;
    q->Clear();
    // Only the window holds items: the collector sees no other slot, so the
    // slots outside it hold the number 0, as a dequeue leaves them.
    fresh.Into(&q->m_items, q->m_storage);
    q->m_storage = q->m_capacity = capacity;
    for (int32_t i = head; i < tail; ++i) StoreInto(q, DS_TYPE_QUEUE, &q->m_items[i], &vals.items[i]);
    q->m_tail = tail;
    q->m_head = head;
}

BUILTIN(F_DsListWrite)
{
    (void)argc;
    CDS_List* list = DsPool_Resolve(args, 0, REFTYPE_DS_LIST, g_DsListPool);
    if (!list) return;
    uint64_t bytes = 8;
    AddValuesBytes(list->m_items, list->m_count, bytes);
    if (RefuseLongText(result, "ds_list_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(303);
    s.WriteInteger(list->m_count);
    for (int32_t i = 0; i < list->m_count; ++i) WriteValue(s, &list->m_items[i]);
    ReturnText(result, s);
}

BUILTIN(F_DsListRead)
{
    (void)result;
    int32_t index = -1;
    CDS_List* list = DsPool_Resolve(args, 0, REFTYPE_DS_LIST, g_DsListPool, &index);
    Reader r;
    Values vals;
    if (!list) return;
    const char* text = ZBGetString(args, 1);
    const bool legacy = LegacyArg(argc, args);
    // Reading the arguments may have run script code that destroyed it.
    if ((list = DsPool_Again(g_DsListPool, index, 0, REFTYPE_DS_LIST)) == nullptr) return;
    if (!Open(text, 300, legacy, r)) return;
    if (!r.Holds(4) || !vals.ReadN(r, r.I32())) {
        ReportRefused("ds_list_read");
        return;
    }
    // The storage holds exactly the items read: slots a later ds_list_set
    // grows into are new, so they hold the number 0.
    const auto n = static_cast<int32_t>(vals.items.size());
    FreshSlots fresh;
    if (!fresh.Make(n)) return;
    list->Clear();
    fresh.Into(&list->m_items, list->m_capacity);
    list->m_capacity = n;
    for (RValue& v : vals.items) list->Add(&v);
}

BUILTIN(F_DsMapWrite)
{
    (void)argc;
    DsLock lock;
    CDS_Map* map = DsPool_Resolve(args, 0, REFTYPE_DS_MAP, g_DsMapPool);
    if (!map) return;
    uint64_t bytes = 8;
    for (int32_t b = 0; b <= map->m_hash.Mask(); ++b)
        for (auto* n = map->m_hash.BucketAt(b).head; n && bytes <= kTextMostBytes; n = n->next) {
            AddValuesBytes(&n->value->key, 1, bytes);
            AddValuesBytes(&n->value->value, 1, bytes);
        }
    if (RefuseLongText(result, "ds_map_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(403);
    s.WriteInteger(map->Size());
    for (int32_t b = 0; b <= map->m_hash.Mask(); ++b)
        for (auto* n = map->m_hash.BucketAt(b).head; n; n = n->next) {
            WriteValue(s, &n->value->key);
            WriteValue(s, &n->value->value);
        }
    ReturnText(result, s);
}

BUILTIN(F_DsMapRead)
{
    (void)result;
    (void)argc;
    DsLock lock;
    int32_t index = -1;
    CDS_Map* map = DsPool_Resolve(args, 0, REFTYPE_DS_MAP, g_DsMapPool, &index);
    const char* text = ZBGetString(args, 1);
    if (!map || strlen(text) < 2) return;
    // Reading the text may have run script code that destroyed it.
    if ((map = DsPool_Again(g_DsMapPool, index, 0, REFTYPE_DS_MAP)) == nullptr) return;
    Values keys, vals;
    if (text[1] == ':') {
        // Colon form: flag ':' key ':' value [',' ...]; hexadecimal fields.
        const char* p = text;
        while (*p) {
            int flag = *p++;
            if (*p++ != ':') {
                ReportRefused("ds_map_read");
                return;
            }
            // The pair is kept with the others before its fields are made:
            // a text refused part way (reported by a script exception) goes
            // with them.
            keys.items.emplace_back();
            RValue_InitUndefined(&keys.items.back());
            vals.items.emplace_back();
            RValue_InitUndefined(&vals.items.back());
            RValue* fields[2] = {&keys.items.back(), &vals.items.back()};
            for (int f = 0; f < 2; ++f) {
                std::string bytes;
                while (*p && *p != ',' && *p != ':') {
                    int hi = HexDigit(p[0]), lo = p[1] ? HexDigit(p[1]) : -1;
                    if (hi < 0 || lo < 0) {
                        ReportRefused("ds_map_read");
                        return;  // not hexadecimal: the map stays as it was
                    }
                    bytes.push_back(static_cast<char>(hi * 16 + lo));
                    p += 2;
                }
                if ((flag >> f) & 1) {
                    RValue_InitString(fields[f], bytes.c_str());
                } else {
                    uint64_t bits = 0;
                    for (unsigned char c : bytes) bits = (bits << 8) | c;
                    double d;
                    memcpy(&d, &bits, 8);
                    RValue_InitReal(fields[f], d);
                }
                if (f == 0) {
                    if (*p != ':') {
                        ReportRefused("ds_map_read");
                        return;
                    }
                    ++p;
                }
            }
            if (*p) ++p;
        }
    } else {
        Reader r;
        if (!Open(text, 400, false, r)) return;
        const bool counted = r.Holds(4);
        int32_t n = r.I32();
        if (n < 0) n = 0;
        if (!counted || !r.Fits(n, 2 * r.MinValueBytes())) {
            ReportRefused("ds_map_read");
            return;
        }
        keys.items.reserve(static_cast<size_t>(n));
        vals.items.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // Both are kept whatever happens: a value read in part (an array
            // cut short) is released with the others.
            RValue k, v;
            RValue_InitUndefined(&v);
            const Owing rest(r, static_cast<uint64_t>(n - 1 - i) * 2 * r.MinValueBytes());
            bool ok;
            {
                const Owing value(r, r.MinValueBytes());
                ok = ReadValue(r, &k, 0);
            }
            keys.items.push_back(k);
            if (ok) ok = ReadValue(r, &v, 0);
            vals.items.push_back(v);
            if (!ok) {
                ReportRefused("ds_map_read");
                return;
            }
        }
        if (r.Overran()) {
            ReportRefused("ds_map_read");
            return;
        }
    }
    // The pairs go into a map of their own first: a text the memory cannot
    // hold a second time as pairs (refused, reported there) leaves the map as
    // it was, however the refusal comes back.
    CDS_Map fresh(map->m_hash.BucketCount());
    for (size_t i = 0; i < keys.items.size(); ++i)
        if (!fresh.Add(&keys.items[i], &vals.items[i]) && fresh.Find(&keys.items[i]) == nullptr) return;
    DsMap_TakePairs(map, &fresh);
}

BUILTIN(F_DsPriorityWrite)
{
    (void)argc;
    CDS_Priority* pq = DsPool_Resolve(args, 0, REFTYPE_DS_PRIORITY, g_DsPriorityPool);
    if (!pq) return;
    uint64_t bytes = 8;
    AddValuesBytes(pq->m_priorities, pq->m_count, bytes);
    AddValuesBytes(pq->m_values, pq->m_count, bytes);
    if (RefuseLongText(result, "ds_priority_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(503);
    s.WriteInteger(pq->m_count);
    for (int32_t i = 0; i < pq->m_count; ++i) WriteValue(s, &pq->m_priorities[i]);
    for (int32_t i = 0; i < pq->m_count; ++i) WriteValue(s, &pq->m_values[i]);
    ReturnText(result, s);
}

BUILTIN(F_DsPriorityRead)
{
    (void)result;
    int32_t index = -1;
    CDS_Priority* pq = DsPool_Resolve(args, 0, REFTYPE_DS_PRIORITY, g_DsPriorityPool, &index);
    Reader r;
    Values pri, vals;
    if (!pq) return;
    const char* text = ZBGetString(args, 1);
    const bool legacy = argc >= 3 && ZBGetBool(args, 2);
    // Reading the arguments may have run script code that destroyed it.
    if ((pq = DsPool_Again(g_DsPriorityPool, index, 0, REFTYPE_DS_PRIORITY)) == nullptr) return;
    if (!Open(text, 500, legacy, r)) return;
    const bool counted = r.Holds(4);
    int32_t n = r.I32();
    // The values follow the priorities: their bytes are owed while those are read.
    bool ok = counted && r.Fits(n, 2 * r.MinValueBytes());
    if (ok) {
        const Owing values(r, static_cast<uint64_t>(n > 0 ? n : 0) * r.MinValueBytes());
        ok = pri.ReadN(r, n);
    }
    if (!ok || !vals.ReadN(r, n)) {
        ReportRefused("ds_priority_read");
        return;
    }
    // Both arrays hold exactly the entries read.
    const auto entries = static_cast<int32_t>(pri.items.size());
    FreshSlots freshValues, freshPriorities;
    if (!freshValues.Make(entries) || !freshPriorities.Make(entries)) return;
    pq->Clear();
    freshValues.Into(&pq->m_values, pq->m_valueCapacity);
    freshPriorities.Into(&pq->m_priorities, pq->m_priorityCapacity);
    pq->m_valueCapacity = pq->m_priorityCapacity = entries;
    for (size_t i = 0; i < pri.items.size(); ++i) pq->Add(&vals.items[i], &pri.items[i]);
}

BUILTIN(F_DsGridWrite)
{
    (void)argc;
    CDS_Grid* g = DsPool_Resolve(args, 0, REFTYPE_DS_GRID, g_DsGridPool);
    if (!g) return;
    const int64_t cells = g->HasCells() ? DsGrid_CellCount(g->m_width, g->m_height) : 0;
    uint64_t bytes = 12;
    AddValuesBytes(g->m_cells, cells, bytes);
    if (RefuseLongText(result, "ds_grid_write", bytes)) return;
    CStream s(64);
    s.WriteInteger(603);
    s.WriteInteger(g->m_width);
    s.WriteInteger(g->m_height);
    // A grid without cells writes none, however wide it claims to be.
    for (int32_t x = 0; x < g->m_width && g->HasCells(); ++x)
        for (int32_t y = 0; y < g->m_height; ++y) WriteValue(s, g->Cell(x, y));
    ReturnText(result, s);
}

BUILTIN(F_DsGridRead)
{
    (void)result;
    int32_t index = -1;
    CDS_Grid* g = DsPool_Resolve(args, 0, REFTYPE_DS_GRID, g_DsGridPool, &index);
    Reader r;
    Values vals;
    if (!g) return;
    const char* text = ZBGetString(args, 1);
    const bool legacy = LegacyArg(argc, args);
    // Reading the arguments may have run script code that destroyed it.
    if ((g = DsPool_Again(g_DsGridPool, index, 0, REFTYPE_DS_GRID)) == nullptr) return;
    if (!Open(text, 600, legacy, r)) return;
    const bool sized = r.Remaining() >= 8;
    int32_t w = r.I32(), h = r.I32();
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // An empty grid of a huge width would cost every later walk over its
    // columns. A grid with cells has each side fit the text as well as their
    // product; one without (a side of 0, as a grid made 0 x 2 writes) may
    // have its other side as long as a grid with cells could have it.
    const bool fits = (w == 0 || h == 0) ? std::max(w, h) <= DS_MAX_SLOTS
                                         : r.Fits(w, r.MinValueBytes()) && r.Fits(h, r.MinValueBytes());
    if (!sized || !fits) {
        ReleaseConsole_Output("ds_grid_read() - a grid of %d x %d does not fit the text\n", w, h);
        return;
    }
    if (!vals.ReadN(r, static_cast<int64_t>(w) * h)) {
        ReportRefused("ds_grid_read");
        return;
    }
    g->SetSize(w, h);
    // Cells the memory refused (reported there) leave a grid without cells,
    // as a grid created that large is: there is nowhere to store the values.
    if (!g->HasCells() && !vals.items.empty()) return;
    size_t i = 0;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) StoreInto(g, DS_TYPE_GRID, g->Cell(x, y), &vals.items[i++]);
}

#undef BUILTIN

}  // namespace

void DsText_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_stack_write", F_DsStackWrite, 1},
        {"ds_stack_read", F_DsStackRead, 2},
        {"ds_queue_write", F_DsQueueWrite, 1},
        {"ds_queue_read", F_DsQueueRead, 2},
        {"ds_list_write", F_DsListWrite, 1},
        {"ds_list_read", F_DsListRead, 2},
        {"ds_map_write", F_DsMapWrite, 1},
        {"ds_map_read", F_DsMapRead, 2},
        {"ds_priority_write", F_DsPriorityWrite, 1},
        {"ds_priority_read", F_DsPriorityRead, 2},
        {"ds_grid_write", F_DsGridWrite, 1},
        {"ds_grid_read", F_DsGridRead, 2},
    };
    Function_Attach(kRows);
}
