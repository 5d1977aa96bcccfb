#include "library/Json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Code_Call.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "core/ValueText.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "platform/Console.h"

namespace {

constexpr int kMaxDepth = 128;

// Values nested deeper than this are written as null: the conversion, and
// json-c's printer after it, go one call deeper per level, and a long chain
// of structs or arrays would otherwise run the stack out. Far above what
// the parser reads back (kMaxDepth).
constexpr int kMaxWriteDepth = 4096;
thread_local int t_writeDepth = 0;
thread_local bool t_writeDepthReported = false;

// One level of RValue_ToJSON; the first level clears the reported mark.
struct WriteLevel {
    WriteLevel()
    {
        if (t_writeDepth++ == 0) t_writeDepthReported = false;
    }
    ~WriteLevel() { --t_writeDepth; }
    WriteLevel(const WriteLevel&) = delete;
    WriteLevel& operator=(const WriteLevel&) = delete;
    bool TooDeep() const
    {
        if (t_writeDepth <= kMaxWriteDepth) return false;
        if (!t_writeDepthReported)
            ErrorConsole_Output("JSON: a value nested more than %d levels deep is written as null\n", kMaxWriteDepth);
        t_writeDepthReported = true;
        return true;
    }
};

// The containers (maps, lists, arrays, structs) being converted around the
// value in hand: one met again is a cycle and becomes null. Separate from
// the value-to-text walk's visited set, which every text formatting of a
// value empties when it starts afresh, as a map key that is not a string
// does (and a getter that turns a value into text).
thread_local std::vector<const void*> t_converting;

bool Converting(const void* container)
{
    return std::find(t_converting.begin(), t_converting.end(), container) != t_converting.end();
}

// A container on the set for a scope; taken off however the scope ends (a
// getter's error unwinds through here).
class ConvertingScope {
public:
    explicit ConvertingScope(const void* container) { t_converting.push_back(container); }
    ~ConvertingScope() { t_converting.pop_back(); }
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;
};

// A JSON value being built, let go when an error raised by game code (a
// getter, a toString) unwinds past it.
struct JsonPut {
    void operator()(json_object* json) const { json_object_put(json); }
};
using JsonBuilding = std::unique_ptr<json_object, JsonPut>;

json_object* NumberToJSON(double d)
{
    if (std::isnan(d)) return json_object_new_string("@@nan$$");
    if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(d);
}

json_object* Int64ToJSON(int64_t i)
{
    if (i >= -2147483647 && i <= 2147483646) return json_object_new_int(static_cast<int32_t>(i));
    double d = static_cast<double>(i);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i)
        return json_object_new_double(d);
    char text[32];
    std::snprintf(text, sizeof text, "@i64@%" PRIx64 "$i64$", static_cast<uint64_t>(i));
    return json_object_new_string(text);
}

// The child index a marked value names.
int32_t MarkedIndex(const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    // A number past int32 (NaN among them) names no structure.
    case VALUE_NUMBER: return v->val > -1 && v->val < 2147483648.0 ? static_cast<int32_t>(v->val) : -1;
    case VALUE_INT32: case VALUE_REF: return v->v32;
    // Past int32 too: its low word is another structure's index.
    case VALUE_INT64: return v->v64 >= 0 && v->v64 <= INT32_MAX ? static_cast<int32_t>(v->v64) : -1;
    default: return -1;
    }
}

// The walks below keep their held copies in frames of their own, off the
// path that each level of nesting repeats (see kMaxWriteDepth).
[[gnu::noinline]] json_object* ListToJSON(int32_t index)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr || Converting(list)) return nullptr;
    ConvertingScope scope(list);
    // The items are held first: a nested map's key text (a struct's toString)
    // is game code that may change or destroy the list.
    HeldValues held;
    held.values.reserve(static_cast<size_t>(list->Size()));
    for (int32_t i = 0; i < list->Size(); ++i) held.Add(list->GetItem(i));
    JsonBuilding array(json_object_new_array());
    for (const RValue& item : held.values) json_object_array_add(array.get(), RValue_ToJSON(&item));
    return array.release();
}

std::string KeyText(const RValue* key)
{
    if ((key->kind & KIND_MASK) == VALUE_STRING && key->pRefString && key->pRefString->text)
        return key->pRefString->text;
    return RValue_Text(key, 64);
}

// A marked child value for a nested object or array (under DsMutex).
void ChildValue(json_object* json, RValue* out)
{
    if (json_object_is_type(json, json_type_object)) {
        RValue_InitReal(out, DsMap_FromJSONObject(json));
        out->kind |= DS_MARK_MAP;
    } else {
        RValue_InitReal(out, DsList_FromJSONArray(json, nullptr));
        out->kind |= DS_MARK_LIST;
    }
}

[[gnu::noinline]] json_object* ArrayToJSON(RefArray* a)
{
    ConvertingScope scope(a);
    JsonBuilding array(json_object_new_array());
    for (int32_t i = 0; i < Array_Length(a); ++i) json_object_array_add(array.get(), RValue_ToJSON(Array_ItemPtr(a, i)));
    return array.release();
}

// Adds a struct member unless it is unset, a method, or already there (an own
// member hides the inherited one of the same name).
[[gnu::noinline]] void AddMember(json_object* object, ZBObjectBase* self, int32_t id, const RValue* member)
{
    uint32_t kind = member->kind & KIND_MASK;
    if (kind == VALUE_UNSET) return;
    const char* name = Code_Variable_GetName(0, id);
    if (name == nullptr || json_object_object_get_ex(object, name, nullptr)) return;
    if (kind == VALUE_STRUCT && member->pObj) {
        if (member->pObj->IsMethod()) return;
        if (member->pObj->m_kind == OBJECT_KIND_PROPERTY) {
            // An accessor of a prototype: the value its getter gives.
            ReleasedValue got;
            Array_GetElement(&got.value, const_cast<RValue*>(member), reinterpret_cast<CInstance*>(self),
                             NO_ARRAY_INDEX, false, false);
            json_object_object_add(object, name, RValue_ToJSON(&got.value));
            return;
        }
    }
    json_object_object_add(object, name, RValue_ToJSON(member));
}

// Calls f(id, value) for a struct's own and inherited members (unset ones
// left out), own ones first. Of the members of one name only the nearest is
// given: an own method hides an inherited value as it does when the member
// is read.
template <typename F>
void ForEachNearestMember(ZBObjectBase* object, F&& f)
{
    std::unordered_set<int32_t> seen;
    auto visit = [&](int32_t id, const RValue* r) {
        if ((r->kind & KIND_MASK) != VALUE_UNSET && seen.insert(id).second) f(id, r);
    };
    for (ZBObjectBase* o = object; o; o = o->m_prototype) {
        for (uint32_t id = 0; o->m_directSlots && id < o->m_directCapacity; ++id)
            visit(static_cast<int32_t>(id), &o->m_directSlots[id]);
        if (o->m_slotMap) o->m_slotMap->ForEach([&](int32_t id, RValue* r) { visit(id, r); });
    }
}

// The members JSON_StructToObject writes, each value held with its reference.
[[gnu::noinline]] void HoldMembers(ZBObjectBase* object, HeldMembers* held)
{
    ForEachNearestMember(object, [&](int32_t id, const RValue* r) { held->Add(id, r); });
}

// The longest JSON text the built-ins make: a string holds at most
// STRING_MOST_BYTES with its terminator, and json-c's printer stops a few
// bytes short of INT32_MAX (it then leaves out what does not fit, silently).
constexpr uint64_t kMostTextBytes = static_cast<uint64_t>(STRING_MOST_BYTES) - 16;

// Adds up the least bytes of a value's JSON text as json-c prints it (plain,
// or pretty with its line breaks and indents), walking the value as
// RValue_ToJSON does (cycles and levels past kMaxWriteDepth as null), before
// any JSON value is built: a text past kMostTextBytes cannot be held, and the
// JSON values of one would take many times its size (an array holding one
// array twice at every level writes 2^n elements). No game code runs: a
// getter's value and a key that is not a string count as the least text they
// could have. The walk stops once the sum is past the limit.
//
// One array, struct, list or map may be met many times; its text is counted
// once for each depth (the indents of pretty text follow it) and, when it
// met a container on the path (a cycle, written as null) or the depth limit
// on the way, once for each path to it, since the same containers then give
// the same text. Without either its text is the same on any path at that
// depth: a container of the path it could reach would have led back to
// itself, a cycle met on the way.
class TextMeasure {
public:
    // json_encode's own map is at depth 0: its level of indentation is
    // one more than that of a value at the same depth (shift 1).
    TextMeasure(bool pretty, int levelShift) : m_pretty(pretty), m_levelShift(levelShift) { m_pathIds.push_back(0); }
    bool TooLong() const { return m_bytes > kMostTextBytes; }

    void AddValue(const RValue* v, int depth)
    {
        if (TooLong()) return;
        if (depth > kMaxWriteDepth) return AddPathNull();
        if (v->kind & DS_MARK_MAP) return AddMap(g_DsMapPool.Get(MarkedIndex(v)), depth, true);
        if (v->kind & DS_MARK_LIST) return AddList(g_DsListPool.Get(MarkedIndex(v)), depth);
        switch (v->kind & KIND_MASK) {
        case VALUE_NUMBER:
            // The markers of NaN and the infinities in quotes; a double has
            // at least three characters ("0.0").
            return Add(std::isnan(v->val) ? 9 : std::isinf(v->val) ? (v->val > 0 ? 14 : 15) : 3);
        case VALUE_STRING: return AddString(v->pRefString ? v->pRefString->text : nullptr);
        case VALUE_ARRAY: return AddArray(v->pRefArray, depth);
        case VALUE_PTR: return Add(v->ptr ? 3 : 4);
        case VALUE_INT32:
        case VALUE_REF: return Add(1);
        case VALUE_INT64: return AddInt64(v->v64);
        case VALUE_BOOL: return Add(4);
        case VALUE_STRUCT:
            return AddStruct(v->pObj, depth);
        default: return Add(4);
        }
    }

    // A map's object at depth (0 for json_encode's own map); onPath: whether
    // it counts as being converted while its values are (RValue_ToJSON's maps
    // do, json_encode's own map does not).
    [[gnu::noinline]] void AddMap(CDS_Map* map, int depth, bool onPath)
    {
        if (map == nullptr) return Add(onPath ? 4 : 2);
        if (onPath && OnPath(map)) return AddPathNull();
        if (onPath && AddKnown(map, depth)) return;
        const Mark mark = MarkNow();
        {
            PathScope scope(this, onPath ? map : nullptr);
            int32_t members = 0;
            map->ForEach([&](DsMapEntry* e) {
                if (TooLong()) return;
                const RValue* key = &e->key;
                AddMember(members++, depth);
                if ((key->kind & KIND_MASK) == VALUE_STRING && key->pRefString && key->pRefString->text)
                    AddString(key->pRefString->text);
                else Add(3);  // a key of at least one character in quotes
                Add(1);       // ':'
                AddValue(&e->value, depth + 1);
            });
            AddContainer(members, depth);
        }
        if (onPath) Remember(map, depth, mark);
    }

private:
    // What a container's text was counted as, for a depth and a path (an
    // index of m_pathNodes, or kAnyPath).
    struct KnownKey {
        const void* container;
        int32_t depth;
        uint32_t path;
        bool operator==(const KnownKey&) const = default;
    };
    struct KnownKeyHash {
        size_t operator()(const KnownKey& k) const
        {
            return std::hash<const void*>()(k.container) ^ (static_cast<size_t>(k.depth) * 0x9E3779B97F4A7C15u) ^
                   (static_cast<size_t>(k.path) << 20);
        }
    };
    // A path: the one it extends and the container it ends with.
    struct PathNode {
        uint32_t parent;
        const void* container;
        bool operator==(const PathNode&) const = default;
    };
    struct PathNodeHash {
        size_t operator()(const PathNode& n) const
        {
            return std::hash<const void*>()(n.container) ^ (static_cast<size_t>(n.parent) * 0x9E3779B97F4A7C15u);
        }
    };
    static constexpr uint32_t kAnyPath = UINT32_MAX;
    static constexpr uint32_t kPathUnknown = UINT32_MAX - 1;

    // A container of the path or one past the depth limit: null, and text
    // that follows from the path.
    void AddPathNull()
    {
        ++m_pathNulls;
        Add(4);
    }

    // The index of the path in hand, given one when it is first needed.
    [[gnu::noinline]] uint32_t PathId()
    {
        size_t known = m_pathIds.size() - 1;
        while (m_pathIds[known] == kPathUnknown) --known;
        for (size_t i = known + 1; i < m_pathIds.size(); ++i) {
            const PathNode node{m_pathIds[i - 1], m_path[i - 1]};
            auto found = m_pathNodes.try_emplace(node, static_cast<uint32_t>(m_pathNodes.size() + 1));
            m_pathIds[i] = found.first->second;
        }
        return m_pathIds.back();
    }

    [[gnu::noinline]] const uint64_t* Known(const void* container, int depth, uint32_t path) const
    {
        auto found = m_known.find(KnownKey{container, depth, path});
        return found == m_known.end() ? nullptr : &found->second;
    }

    // Adds a container's text at depth when it was counted before on any
    // path, or on this one.
    [[gnu::noinline]] bool AddKnown(const void* container, int depth)
    {
        ++m_containers;
        if (const uint64_t* known = Known(container, depth, kAnyPath)) {
            Add(*known);
            return true;
        }
        if (m_pathKeyed == 0) return false;
        const uint64_t* known = Known(container, depth, PathId());
        if (known == nullptr) return false;
        ++m_pathNulls;
        Add(*known);
        return true;
    }

    // The counts before a container's contents are added.
    struct Mark {
        uint64_t bytes, pathNulls, containers;
    };
    Mark MarkNow() const { return Mark{m_bytes, m_pathNulls, m_containers}; }

    // Keeps what a container's text at depth was counted as since mark: for
    // any path unless the path gave nulls in it. Containers that hold no
    // container are walked again each time: theirs is not worth keeping.
    [[gnu::noinline]] void Remember(const void* container, int depth, const Mark& mark)
    {
        if (TooLong() || m_containers == mark.containers) return;
        const bool anyPath = m_pathNulls == mark.pathNulls;
        if (!anyPath) ++m_pathKeyed;
        m_known.emplace(KnownKey{container, depth, anyPath ? kAnyPath : PathId()}, m_bytes - mark.bytes);
    }

    struct PathScope {
        TextMeasure* measure;
        bool pushed;
        PathScope(TextMeasure* m, const void* container) : measure(m), pushed(container != nullptr)
        {
            if (!pushed) return;
            measure->m_path.push_back(container);
            measure->m_pathIds.push_back(kPathUnknown);
        }
        ~PathScope()
        {
            if (!pushed) return;
            measure->m_path.pop_back();
            measure->m_pathIds.pop_back();
        }
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;
    };

    void Add(uint64_t n) { m_bytes += n; }
    // As Int64ToJSON writes it: an int, a double ("0.0" at least) or the
    // marker string of the hexadecimal digits.
    void AddInt64(int64_t i)
    {
        if (i >= -2147483647 && i <= 2147483646) return Add(1);
        const double d = static_cast<double>(i);
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i) return Add(3);
        uint64_t digits = 1;
        for (uint64_t bits = static_cast<uint64_t>(i) >> 4; bits; bits >>= 4) ++digits;
        Add(2 + 10 + digits);  // the quotes, "@i64@" and "$i64$"
    }
    // The quotes and the characters json-c writes for the text: two for a
    // quote, a backslash, a slash and the control characters with a short
    // escape, six ("\u00XX") for the other control characters.
    void AddString(const char* text)
    {
        static constexpr char kEscaped[] = "\"\\/\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                           "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";
        uint64_t n = 2;
        for (const char* p = text ? text : ""; *p; ++p) {
            const size_t run = std::strcspn(p, kEscaped);
            n += run;
            p += run;
            if (*p == 0) break;
            n += std::strchr("\"\\/\b\f\n\r\t", *p) ? 2 : 6;
        }
        Add(n);
    }
    // The indentation level of a container at depth.
    uint64_t Level(int depth) const { return static_cast<uint64_t>(depth - 1 + m_levelShift); }
    // What comes before element i of a container at depth: the comma, and when
    // pretty the line break and the indent of the level inside.
    void AddMember(int32_t i, int depth)
    {
        Add(i > 0 ? 1 : 0);
        if (m_pretty) Add((i > 0 ? 1 : 0) + 2 * (Level(depth) + 1));
    }
    // The brackets and, when pretty, the line breaks and the closing indent.
    void AddContainer(int32_t count, int depth)
    {
        Add(2);
        if (m_pretty) Add(1 + (count > 0 ? 1 : 0) + 2 * Level(depth));
    }
    bool OnPath(const void* container) const
    {
        return std::find(m_path.begin(), m_path.end(), container) != m_path.end();
    }

    [[gnu::noinline]] void AddList(CDS_List* list, int depth)
    {
        if (list == nullptr) return Add(4);
        if (OnPath(list)) return AddPathNull();
        if (AddKnown(list, depth)) return;
        const Mark mark = MarkNow();
        {
            PathScope scope(this, list);
            int32_t i = 0;
            for (; i < list->Size() && !TooLong(); ++i) {
                AddMember(i, depth);
                AddValue(list->GetItem(i), depth + 1);
            }
            AddContainer(i, depth);
        }
        Remember(list, depth, mark);
    }

    [[gnu::noinline]] void AddArray(RefArray* a, int depth)
    {
        if (a == nullptr) return AddContainer(0, depth);
        if (OnPath(a)) return AddPathNull();
        if (AddKnown(a, depth)) return;
        const Mark mark = MarkNow();
        {
            PathScope scope(this, a);
            int32_t i = 0;
            for (; i < Array_Length(a) && !TooLong(); ++i) {
                AddMember(i, depth);
                AddValue(Array_ItemPtr(a, i), depth + 1);
            }
            AddContainer(i, depth);
        }
        Remember(a, depth, mark);
    }

    [[gnu::noinline]] void AddStruct(ZBObjectBase* object, int depth)
    {
        if (object == nullptr) return Add(4);
        if (OnPath(object)) return AddPathNull();
        if (AddKnown(object, depth)) return;
        const Mark mark = MarkNow();
        {
            PathScope scope(this, object);
            int32_t members = 0;
            ForEachNearestMember(object, [&](int32_t id, const RValue* member) {
                if (TooLong()) return;
                const bool isObject = (member->kind & KIND_MASK) == VALUE_STRUCT && member->pObj;
                if (isObject && member->pObj->IsMethod()) return;
                const char* name = Code_Variable_GetName(0, id);
                if (name == nullptr) return;
                AddMember(members++, depth);
                AddString(name);
                Add(1);  // ':'
                // An accessor's getter gives at least one character.
                if (isObject && member->pObj->m_kind == OBJECT_KIND_PROPERTY) Add(1);
                else AddValue(member, depth + 1);
            });
            AddContainer(members, depth);
        }
        Remember(object, depth, mark);
    }

    const bool m_pretty;
    const int m_levelShift;
    uint64_t m_bytes = 0;
    std::vector<const void*> m_path;
    // The index of the path up to each container of m_path (0 before the first).
    std::vector<uint32_t> m_pathIds;
    std::unordered_map<PathNode, uint32_t, PathNodeHash> m_pathNodes;
    std::unordered_map<KnownKey, uint64_t, KnownKeyHash> m_known;
    // Nulls written for the path so far, and containers met.
    uint64_t m_pathNulls = 0;
    uint64_t m_containers = 0;
    uint64_t m_pathKeyed = 0;  // entries of m_known for one path
};

bool IsContainer(json_object* json)
{
    return json_object_is_type(json, json_type_object) || json_object_is_type(json, json_type_array);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the digits of an integer name one beyond the 64-bit ranges: below
// INT64_MIN when negative, above UINT64_MAX when not.
bool BeyondInt64Range(const char* digits, size_t count, bool negative)
{
    while (count > 1 && *digits == '0') {
        ++digits;
        --count;
    }
    const char* limit = negative ? "9223372036854775808" : "18446744073709551615";
    const size_t limitCount = std::strlen(limit);
    return count > limitCount || (count == limitCount && std::memcmp(digits, limit, count) > 0);
}

// The text with ".0" after each integer beyond the 64-bit ranges, which
// json-c would clamp to the nearest 64-bit value (123456789012345678901234567890
// read as 18446744073709551615): so they read as the doubles they are. Empty
// when there is none. Strings and comments are passed over as json-c reads
// them (single quotes and comments included).
std::string WidenHugeIntegers(const char* text)
{
    std::string out;
    size_t copied = 0;
    const char* p = text;
    while (*p) {
        const char c = *p;
        if (c == '"' || c == '\'') {
            for (++p; *p && *p != c; ++p)
                if (*p == '\\' && p[1]) ++p;
            if (*p) ++p;
        } else if (c == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else if (c == '/' && p[1] == '/') {
            p += std::strcspn(p, "\n");
        } else if (c == '-' || IsDigit(c)) {
            const bool negative = c == '-';
            if (negative) ++p;
            const char* digits = p;
            while (IsDigit(*p)) ++p;
            if (*p == '.' || *p == 'e' || *p == 'E') {
                // A double: json-c reads it whole.
                while (IsDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-') ++p;
            } else if (p > digits && BeyondInt64Range(digits, static_cast<size_t>(p - digits), negative)) {
                out.append(text + copied, static_cast<size_t>(p - text) - copied);
                out += ".0";
                copied = static_cast<size_t>(p - text);
            }
        } else {
            ++p;
        }
    }
    if (copied > 0) out.append(text + copied);
    return out;
}

}  // namespace

bool JSON_TextTooLong(const RValue* value, bool pretty)
{
    DsLock lock;
    TextMeasure measure(pretty, 0);
    measure.AddValue(value, 1);
    return measure.TooLong();
}

bool JSON_MapTextTooLong(int32_t mapIndex, bool pretty)
{
    DsLock lock;
    TextMeasure measure(pretty, 1);
    measure.AddMap(g_DsMapPool.Get(mapIndex), 0, false);
    return measure.TooLong();
}

json_object* JSON_Parse(const char* text)
{
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (tok == nullptr) return nullptr;
    // Length -1: the terminator ends the text, so a lone number or literal at its end
    // completes instead of waiting for more characters.
    const std::string widened = WidenHugeIntegers(text);
    json_object* json = json_tokener_parse_ex(tok, widened.empty() ? text : widened.c_str(), -1);
    if (json_tokener_get_error(tok) != json_tokener_success) {
        if (json) json_object_put(json);
        json = nullptr;
    }
    json_tokener_free(tok);
    return json;
}

json_object* RValue_ToJSON(const RValue* value)
{
    WriteLevel level;
    if (level.TooDeep()) return nullptr;
    DsLock lock;
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = g_DsMapPool.Get(MarkedIndex(value));
        if (map == nullptr || Converting(map)) return nullptr;
        ConvertingScope scope(map);
        return DsMap_ToJSONObject(MarkedIndex(value));
    }
    if (value->kind & DS_MARK_LIST) return ListToJSON(MarkedIndex(value));
    switch (value->kind & KIND_MASK) {
    case VALUE_NUMBER:
        return NumberToJSON(value->val);
    case VALUE_STRING:
        return json_object_new_string(value->pRefString && value->pRefString->text ? value->pRefString->text : "");
    case VALUE_ARRAY: {
        RefArray* a = value->pRefArray;
        if (a == nullptr || Converting(a)) return a ? nullptr : json_object_new_array();
        return ArrayToJSON(a);
    }
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[19];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_INT32:
    case VALUE_REF:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return Int64ToJSON(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0.0 || std::isnan(value->val));
    case VALUE_STRUCT:
        if (value->pObj == nullptr || Converting(value->pObj)) return nullptr;
        return JSON_StructToObject(value->pObj);
    default:
        // Undefined and the rest.
        return nullptr;
    }
}

json_object* JSON_StructToObject(ZBObjectBase* object)
{
    DsLock lock;
    ConvertingScope scope(object);
    // The members (own ones first) are held before any is converted: a
    // getter is game code that may add or remove members, and the member map
    // moves the others when it regrows or closes a gap.
    HeldMembers held;
    HoldMembers(object, &held);
    JsonBuilding json(json_object_new_object());
    for (size_t i = 0; i < held.ids.size(); ++i) AddMember(json.get(), object, held.ids[i], &held.values.values[i]);
    return json.release();
}

void RValue_FromJSON(RValue* out, json_object* json)
{
    switch (json ? json_object_get_type(json) : json_type_null) {
    case json_type_int: {
        // Compared without taking the magnitude: -INT64_MIN does not exist.
        const int64_t i = json_object_get_int64(json);
        // Above the int64 range json-c holds an unsigned value, which the
        // int64 read would clamp: the number keeps its size.
        if (i == INT64_MAX && json_object_get_uint64(json) > static_cast<uint64_t>(INT64_MAX))
            RValue_InitReal(out, json_object_get_double(json));
        else if (i > 2147483647 || i < -2147483647) RValue_InitInt64(out, i);
        else RValue_InitReal(out, static_cast<double>(i));
        break;
    }
    case json_type_object: {
        ZBObjectBase* object = RValue_SetNewStruct(out);
        object->m_className = "___struct___";
        json_object_object_foreach(json, key, member)
        {
            RValue v;
            RValue_InitUndefined(&v);
            RValue_FromJSON(&v, member);
            object->AddRValue(key, &v, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);
            RValue_Release(&v);
        }
        break;
    }
    case json_type_array: {
        RValue_InitArray(out);
        for (size_t i = json_object_array_length(json); i-- > 0;) {
            RValue v;
            RValue_InitUndefined(&v);
            RValue_FromJSON(&v, json_object_array_get_idx(json, i));
            Array_SetValueDirect(out, &v, nullptr, static_cast<int32_t>(i));
            RValue_Release(&v);
        }
        break;
    }
    default:
        // Null, booleans, doubles and strings (with their markers) as for the maps.
        JSON_SimpleToRValue(json, out);
        break;
    }
}

bool JSON_TextToRValue(RValue* out, const char* text)
{
    RValue_Release(out);
    RValue_InitUndefined(out);
    if (text == nullptr) return true;
    json_object* json = JSON_Parse(text);
    if (json == nullptr) return false;
    RValue_FromJSON(out, json);
    json_object_put(json);
    return true;
}

void JSON_SimpleToRValue(json_object* json, RValue* out)
{
    if (json == nullptr) {
        RValue_InitPtr(out, nullptr);
        return;
    }
    switch (json_object_get_type(json)) {
    case json_type_boolean:
        RValue_InitReal(out, json_object_get_boolean(json) ? 1 : 0);
        break;
    case json_type_double:
        RValue_InitReal(out, json_object_get_double(json));
        break;
    case json_type_int: {
        // The whole 64-bit (or unsigned) value as a number: an int32 read
        // would clamp 3000000000 to 2147483647. An integer no double holds
        // exactly (a 64-bit id such as 76561198000000001) stays an int64, as
        // json_parse reads it: the nearest double is another number.
        const int64_t i = json_object_get_int64(json);
        const double d = static_cast<double>(i);
        const bool beyondInt64 = i == INT64_MAX && json_object_get_uint64(json) > static_cast<uint64_t>(INT64_MAX);
        if (!beyondInt64 && !(d < 9223372036854775808.0 && static_cast<int64_t>(d) == i)) RValue_InitInt64(out, i);
        else RValue_InitReal(out, json_object_get_double(json));
        break;
    }
    case json_type_string: {
        const char* s = json_object_get_string(json);
        int len = json_object_get_string_len(json);
        uint64_t bits;
        if (std::strcmp(s, "@@nan$$") == 0) RValue_InitReal(out, NAN);
        else if (std::strcmp(s, "@@infinity$$") == 0) RValue_InitReal(out, INFINITY);
        else if (std::strcmp(s, "@@-infinity$$") == 0) RValue_InitReal(out, -INFINITY);
        else if (len > 10 && std::strncmp(s, "@i64@", 5) == 0 && std::strcmp(s + len - 5, "$i64$") == 0 &&
                 std::sscanf(s, "@i64@%" SCNx64, &bits) == 1)
            RValue_InitInt64(out, static_cast<int64_t>(bits));
        else RValue_InitString(out, s);
        break;
    }
    default:
        RValue_InitUndefined(out);
        break;
    }
}

json_object* DsMap_ToJSONObject(int32_t mapIndex)
{
    DsLock lock;
    CDS_Map* map = g_DsMapPool.Get(mapIndex);
    JsonBuilding object(json_object_new_object());
    if (map == nullptr) return object.release();
    // The pairs are held first: a struct key's toString is script code that
    // may change or destroy the map while its text is made.
    HeldValues held;
    std::vector<RValue>& pairs = held.values;
    pairs.reserve(static_cast<size_t>(map->Size()) * 2);
    map->ForEach([&](DsMapEntry* e) {
        held.Add(&e->key);
        held.Add(&e->value);
    });
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const std::string key = KeyText(&pairs[i]);
        json_object_object_add(object.get(), key.c_str(), RValue_ToJSON(&pairs[i + 1]));
    }
    return object.release();
}

void DsMap_FillFromJSON(json_object* object, int32_t mapIndex)
{
    DsLock lock;
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, key, member)
    {
        RValue k, v;
        RValue_InitString(&k, key);
        if (member == nullptr) RValue_InitPtr(&v, nullptr);
        else if (IsContainer(member)) ChildValue(member, &v);
        else JSON_SimpleToRValue(member, &v);
        // The map may have moved in its pool while children were made.
        CDS_Map* map = g_DsMapPool.Get(mapIndex);
        bool added = map && map->Add(&k, &v);
        if (!added) Ds_DestroyMarked(&v);
        RValue_Release(&k);
        RValue_Release(&v);
    }
}

int32_t DsMap_FromJSONObject(json_object* object)
{
    DsLock lock;
    int32_t index = g_DsMapPool.Insert(new CDS_Map());
    DsMap_FillFromJSON(object, index);
    return index;
}

int32_t DsList_FromJSONArray(json_object* value, const char* member)
{
    DsLock lock;
    if (member && value && !json_object_object_get_ex(value, member, &value)) value = nullptr;
    int32_t index = g_DsListPool.Insert(new CDS_List());
    // -1 when the pool's table could not grow (reported there).
    if (index < 0 || value == nullptr || !json_object_is_type(value, json_type_array)) return index;
    const size_t n = json_object_array_length(value);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(value, i);
        RValue v;
        if (element == nullptr) RValue_InitUndefined(&v);
        else if (IsContainer(element)) ChildValue(element, &v);
        else JSON_SimpleToRValue(element, &v);
        g_DsListPool.Get(index)->Add(&v);
        RValue_Release(&v);
    }
    return index;
}

int32_t DsMap_LoadJSON(const char* text, int32_t mapIndex)
{
    if (text == nullptr) return -1;
    json_object* json = JSON_Parse(text);
    if (json == nullptr || !json_object_is_type(json, json_type_object)) {
        if (json) json_object_put(json);
        return -1;
    }
    int32_t result = -1;
    {
        DsLock lock;
        if (mapIndex < 0) result = DsMap_FromJSONObject(json);
        else if (g_DsMapPool.Get(mapIndex)) DsMap_FillFromJSON(json, mapIndex);
    }
    json_object_put(json);
    return result;
}

bool DsMap_SaveJSON(int32_t mapIndex, std::string* text)
{
    DsLock lock;
    if (g_DsMapPool.Get(mapIndex) == nullptr) return false;
    json_object* object = DsMap_ToJSONObject(mapIndex);
    *text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
    json_object_put(object);
    return true;
}
