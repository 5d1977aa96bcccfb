// Array searches, set operations (unique, union, intersection) and the
// built-ins that call a script function for each element.
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/Function_Array.h"
#include "library/Function_Math.h"
#include "library/Function_Type.h"

#define BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

namespace {

// Values grouped by their value hash and matched by the epsilon comparison.
// The table keeps its own references, so later writes into the walked array
// cannot pull a value from under it.
//
// Numbers share one hash for every value with the same int32 truncation (all
// of [0, 1), every number past the int32 range), so the numbers of a hash are
// also kept in value order: a number is looked up among those near it
// (within the epsilon, with room for rounding) instead of among every number
// of its hash, which made a set of many such numbers quadratic. Every other
// value, and NaN, is compared with the whole hash group as before. The match
// is the earliest entry that compares equal, as a walk of the group finds it.
class ValueTable {
public:
    struct Entry {
        RValue value;
        int32_t state;
    };

    ValueTable() { m_others.reserve(8); }
    ~ValueTable()
    {
        for (Entry& e : m_entries) RValue_Release(&e.value);
    }
    ValueTable(const ValueTable&) = delete;
    ValueTable& operator=(const ValueTable&) = delete;

    Entry* Find(const RValue* v)
    {
        const uint32_t hash = RValue_Hash(v);
        int32_t found = -1;
        auto consider = [&](int32_t i) {
            if (found >= 0 && i > found) return;
            if (RValue_Compare(&m_entries[(size_t)i].value, v, g_MathEpsilon, false) == 0) found = i;
        };
        auto others = m_others.equal_range(hash);
        for (auto it = others.first; it != others.second; ++it) consider(it->second);
        if (IsOrderedNumber(v)) {
            double low = v->val, high = v->val;
            if (!std::isinf(v->val)) {
                // Wider than the epsilon: the comparison takes the difference
                // in doubles, which may round a value just outside to inside.
                const double reach = 2.0 * g_MathEpsilon + std::fabs(v->val) * kRoundingSlack + kTiniestReach;
                low = v->val - reach;
                high = v->val + reach;
            }
            for (auto it = m_numbers.lower_bound({hash, low});
                 it != m_numbers.end() && it->first.first == hash && it->first.second <= high; ++it)
                consider(it->second);
        } else {
            for (auto it = m_numbers.lower_bound({hash, -INFINITY}); it != m_numbers.end() && it->first.first == hash;
                 ++it)
                consider(it->second);
        }
        return found >= 0 ? &m_entries[(size_t)found] : nullptr;
    }

    Entry* Insert(const RValue* v, int32_t state)
    {
        Entry e;
        RValue_CopyConstruct(&e.value, v);
        e.state = state;
        m_entries.push_back(e);
        const int32_t i = (int32_t)m_entries.size() - 1;
        if (IsOrderedNumber(v)) m_numbers.emplace(std::make_pair(RValue_Hash(v), v->val), i);
        else m_others.emplace(RValue_Hash(v), i);
        return &m_entries.back();
    }

    // True when the value was not there yet (it is then added).
    bool Add(const RValue* v)
    {
        if (Find(v)) return false;
        Insert(v, 0);
        return true;
    }

private:
    static constexpr double kRoundingSlack = 1e-15;  // a few units in the last place, relative
    static constexpr double kTiniestReach = 1e-300;

    static bool IsOrderedNumber(const RValue* v) { return KindOf(v) == VALUE_NUMBER && !std::isnan(v->val); }

    std::vector<Entry> m_entries;
    std::unordered_multimap<uint32_t, int32_t> m_others;
    std::multimap<std::pair<uint32_t, double>, int32_t> m_numbers;
};

// One call of the callback with the element and its index; the return value
// lands in out. The element is held for the call: a callback that deletes it
// from the walked array may still read its argument. Both arguments are
// released after it: an interpreted callback that assigns to a parameter
// leaves the new value in its slot.
void CallWithElement(CInstance* self, CInstance* other, const RValue* method, RValue* out, const RValue* element,
                     int32_t index)
{
    RValue values[2];
    RValue_CopyConstruct(&values[0], element);
    RValue_InitReal(&values[1], index);
    RValueArrayGuard held{values, 2};
    Method_CallWithArgs(self, other, out, method, 2, values);
}

bool Predicate(CInstance* self, CInstance* other, const RValue* method, const RValue* element, int32_t index)
{
    RValue out;
    RValue_InitUndefined(&out);
    RValueArrayGuard guard{&out, 1};
    CallWithElement(self, other, method, &out, element, index);
    return RValue_ToBool(&out);
}

// The element at i while the walked array still has it (a callback may have
// shortened it), else null.
inline RValue* ElementAt(RefArray* a, int32_t i) { return i >= 0 && i < a->length ? &a->items[i] : nullptr; }

// The common start of the higher-order built-ins: the array, the callback and
// the range; false when an argument was refused.
struct Walk {
    RefArray* array = nullptr;
    RValue* method = nullptr;
    ArrayRange range{0, 1, 0};
};

bool StartWalk(Walk& w, CInstance* self, CInstance* other, int32_t argc, RValue* args, bool forWriting)
{
    RValue slots[2];
    RValue* given = Array_ArgumentsWithMissing(args, argc, slots);
    w.array = ZBGetArray(given, 0, forWriting);
    if (w.array == nullptr) return false;
    w.method = ZBGetMethod(given, 1, self, other);
    if (w.method == nullptr) return false;
    w.range = Array_RangeFromArgs(w.array, argc, args, 2);
    return true;
}

// The index of the first visited element equal to value, or -1.
int32_t FindValue(RefArray* a, const RValue* value, const ArrayRange& r)
{
    for (int32_t k = 0, i = r.start; k < r.count; ++k, i += r.step)
        if (RValue_Compare(&a->items[i], value, g_MathEpsilon, false) == 0) return i;
    return -1;
}

}  // namespace

// ---- Creation from a function and set operations ----------------------------------------------

BUILTIN(F_ArrayCreateExt)
{
    Array_NewResult(result);
    int64_t size = 0;
    if (!Array_SizeArgument(args, 0, &size)) return;
    RValue* method = ZBGetMethod(args, 1, self, other);
    if (method == nullptr) return;
    // Sized once: a size the memory cannot hold calls the function never.
    if (size > 0 && !Array_Resize(result.pRefArray, (int32_t)size))
        return Error_Report("array_create_ext: could not allocate %lld elements", (long long)size);
    for (int32_t i = size > 0 ? (int32_t)size - 1 : -1; i >= 0; --i) {
        RValue values[2];  // the index (the callback may assign to it), the result
        RValue_InitReal(&values[0], i);
        RValue_InitUndefined(&values[1]);
        RValueArrayGuard guard{values, 2};
        Method_CallWithArgs(self, other, &values[1], method, 1, values);
        Array_SetValueDirect(&result, &values[1], self, i);
    }
}

BUILTIN(F_ArrayUnique)
{
    RefArray* out = Array_NewResult(result);
    RValue slots[2];
    RefArray* a = ZBGetArray(Array_ArgumentsWithMissing(args, argc, slots), 0, false);
    if (a == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    if (!Array_Resize(out, r.count)) return;  // reported; the result stays empty
    ValueTable table;
    int32_t written = 0;
    for (int32_t k = 0, i = r.start; k < r.count; ++k, i += r.step) {
        if (table.Add(&a->items[i])) Array_SetValueDirect(&result, &a->items[i], self, written++);
    }
    Array_SetLength(out, written);
}

BUILTIN(F_ArrayUniqueExt)
{
    RValue_SetReal(&result, 0);
    RValue slots[2];
    RefArray* a = ZBGetArray(Array_ArgumentsWithMissing(args, argc, slots), 0, true);
    if (a == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    ValueTable table;
    int32_t written = 0;
    for (int32_t k = 0, i = r.start; k < r.count; ++k, i += r.step) {
        // An accessor's setter among the written elements may have shortened the array.
        RValue* e = ElementAt(a, i);
        if (e == nullptr) break;
        if (!table.Add(e)) continue;
        const int32_t to = r.start + written * r.step;
        if (ElementAt(a, to) == nullptr) break;
        Array_SetValueDirect(&args[0], e, self, to);
        ++written;
    }
    RValue_SetReal(&result, written);
}

BUILTIN(F_ArrayUnion)
{
    Array_NewResult(result);
    if (argc < 2) {
        Error_Report("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    for (int32_t i = 0; i < argc; ++i)
        if (ZBGetArray(args, i, false) == nullptr) return;
    ValueTable table;
    std::vector<const RValue*> list;
    for (int32_t i = 0; i < argc; ++i) {
        RefArray* a = args[i].pRefArray;
        for (int32_t k = 0; k < a->length; ++k)
            if (table.Add(&a->items[k])) list.push_back(&a->items[k]);
    }
    for (int32_t k = (int32_t)list.size() - 1; k >= 0; --k) Array_SetValueDirect(&result, list[(size_t)k], self, k);
}

BUILTIN(F_ArrayIntersection)
{
    RefArray* out = Array_NewResult(result);
    if (argc < 2) {
        Error_Report("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    for (int32_t i = 0; i < argc; ++i)
        if (ZBGetArray(args, i, false) == nullptr) return;
    int32_t smallest = INT32_MAX;
    for (int32_t i = 1; i < argc; ++i)
        if (args[i].pRefArray->length < smallest) smallest = args[i].pRefArray->length;
    RefArray* first = args[0].pRefArray;
    if (!Array_Resize(out, (first->length < smallest ? first->length : smallest) + 1)) return;
    ValueTable table;
    for (int32_t i = 1; i < argc; ++i) {
        RefArray* a = args[i].pRefArray;
        for (int32_t k = 0; k < a->length; ++k) {
            ValueTable::Entry* e = table.Find(&a->items[k]);
            if (e == nullptr) e = table.Insert(&a->items[k], 0);
            if (i == 1) e->state = 1;
            else if (e->state == i - 1) e->state = i;
        }
    }
    int32_t written = 0;
    for (int32_t k = 0; k < first->length; ++k) {
        ValueTable::Entry* e = table.Find(&first->items[k]);
        if (e == nullptr || e->state != argc - 1) continue;
        Array_SetValueDirect(&result, &first->items[k], self, written++);
        e->state = -1;
    }
    Array_SetLength(out, written);
}

// ---- Changing the array in place ------------------------------------------------------------------

BUILTIN(F_ArrayFilterExt)
{
    RValue_SetReal(&result, 0);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, true)) return;
    int32_t written = 0;
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) break;
        if (!Predicate(self, other, w.method, e, i)) continue;
        // The predicate may have shortened the array: below the element (a
        // backward walk writes above it) as well as at it.
        const int32_t to = w.range.start + written * w.range.step;
        e = ElementAt(w.array, i);
        if (e == nullptr || ElementAt(w.array, to) == nullptr) break;
        Array_SetValueDirect(&args[0], e, self, to);
        ++written;
        RValue_SetReal(&result, written);
    }
}

BUILTIN(F_ArrayMapExt)
{
    RValue_SetReal(&result, 0);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, true)) return;
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) break;
        RValue out;
        RValue_InitUndefined(&out);
        RValueArrayGuard guard{&out, 1};
        CallWithElement(self, other, w.method, &out, e, i);
        // A callback that shortened the array took the element away: writing
        // it back would grow the array again with a gap of zeros.
        if (ElementAt(w.array, i) == nullptr) break;
        Array_SetValueDirect(&args[0], &out, self, i);
    }
    RValue_SetReal(&result, w.range.count);
}

// ---- Searches and higher-order queries ------------------------------------------------------------

BUILTIN(F_ArrayGetIndex)
{
    RValue_SetReal(&result, -1);
    RValue slots[2];
    RefArray* a = ZBGetArray(Array_ArgumentsWithMissing(args, argc, slots), 0, false);
    if (a == nullptr || argc < 2) return;  // without a value there is nothing to look for
    RValue_SetReal(&result, FindValue(a, &args[1], Array_RangeFromArgs(a, argc, args, 2)));
}

BUILTIN(F_ArrayContains)
{
    RValue_SetBool(&result, 0);
    RValue slots[2];
    RefArray* a = ZBGetArray(Array_ArgumentsWithMissing(args, argc, slots), 0, false);
    if (a == nullptr || argc < 2) return;
    RValue_SetBool(&result, FindValue(a, &args[1], Array_RangeFromArgs(a, argc, args, 2)) >= 0);
}

BUILTIN(F_ArrayContainsExt)
{
    RValue_SetBool(&result, 0);
    RValue slots[2];
    RValue* given = Array_ArgumentsWithMissing(args, argc, slots);
    RefArray* a = ZBGetArray(given, 0, false);
    if (a == nullptr) return;
    RefArray* values = ZBGetArray(given, 1, false);
    if (values == nullptr) return;
    if (values->length == 0) {
        RValue_SetBool(&result, 1);
        return;
    }
    bool requireAll = argc >= 3 && ZBGetBool(args, 2);
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 3);
    int32_t matched = 0;
    for (int32_t k = 0, i = r.start; k < r.count; ++k, i += r.step) {
        bool equal = false;
        for (int32_t v = 0; v < values->length && !equal; ++v)
            equal = RValue_Compare(&a->items[i], &values->items[v], g_MathEpsilon, false) == 0;
        if (!equal) continue;
        if (!requireAll) {
            RValue_SetBool(&result, 1);
            return;
        }
        ++matched;
    }
    RValue_SetBool(&result, requireAll && matched == values->length);
}

// The index of the first element of the walk whose predicate answers want, or
// -1 (also when the array shrank under the callback).
static int32_t FirstWhere(Walk& w, CInstance* self, CInstance* other, bool want)
{
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) return -1;
        if (Predicate(self, other, w.method, e, i) == want) return i;
    }
    return -1;
}

BUILTIN(F_ArrayFindIndex)
{
    RValue_SetReal(&result, -1);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    int32_t found = FirstWhere(w, self, other, true);
    if (found >= 0) RValue_SetReal(&result, found);
}

BUILTIN(F_ArrayAny)
{
    RValue_SetBool(&result, 0);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    if (FirstWhere(w, self, other, true) >= 0) RValue_SetBool(&result, 1);
}

BUILTIN(F_ArrayAll)
{
    RValue_SetBool(&result, 1);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    if (FirstWhere(w, self, other, false) >= 0) RValue_SetBool(&result, 0);
}

BUILTIN(F_ArrayForeach)
{
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) return;
        RValue out;
        RValue_InitUndefined(&out);
        RValueArrayGuard guard{&out, 1};
        CallWithElement(self, other, w.method, &out, e, i);
    }
}

// The elements the predicate accepts, in walk order; with stopAtFirstMiss the
// copy ends at the first element it rejects.
static void CopyAccepted(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                         bool stopAtFirstMiss)
{
    RefArray* out = Array_NewResult(result);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    // Sized once; without the memory for it no function is called.
    if (!Array_Resize(out, w.range.count)) return;
    int32_t written = 0;
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) break;
        if (!Predicate(self, other, w.method, e, i)) {
            if (stopAtFirstMiss) break;
            continue;
        }
        // The predicate may have changed the array.
        e = ElementAt(w.array, i);
        if (e == nullptr) break;
        Array_SetValueDirect(&result, e, self, written++);
    }
    Array_SetLength(out, written);
}

BUILTIN(F_ArrayFilter) { CopyAccepted(result, self, other, argc, args, false); }

BUILTIN(F_ArrayCopyWhile) { CopyAccepted(result, self, other, argc, args, true); }

BUILTIN(F_ArrayMap)
{
    RefArray* out = Array_NewResult(result);
    Walk w;
    if (!StartWalk(w, self, other, argc, args, false)) return;
    if (!Array_Resize(out, w.range.count)) return;  // reported; no function is called
    for (int32_t k = 0, i = w.range.start; k < w.range.count; ++k, i += w.range.step) {
        RValue* e = ElementAt(w.array, i);
        if (e == nullptr) break;
        RValue value;
        RValue_InitUndefined(&value);
        RValueArrayGuard guard{&value, 1};
        CallWithElement(self, other, w.method, &value, e, i);
        Array_SetValueDirect(&result, &value, self, k);
    }
}

BUILTIN(F_ArrayReduce)
{
    RValue slots[2];
    RValue* given = Array_ArgumentsWithMissing(args, argc, slots);
    RefArray* a = ZBGetArray(given, 0, false);
    if (a == nullptr) return;
    RValue* method = ZBGetMethod(given, 1, self, other);
    if (method == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 3);
    // Accumulator, element (held for the call), index, call result; the
    // callback may assign to any of its three arguments.
    RValue values[4];
    for (RValue& v : values) RValue_InitUndefined(&v);
    RValueArrayGuard guard{values, 4};
    int32_t k = 0, i = r.start;
    if (argc >= 3) {
        RValue_CopyConstruct(&values[0], &args[2]);
    } else {
        if (r.count == 0) {
            Error_Report("array_reduce :: called with both empty array and no initial value");
            return;
        }
        RValue_CopyConstruct(&values[0], &a->items[i]);
        ++k;
        i += r.step;
    }
    for (; k < r.count; ++k, i += r.step) {
        RValue* e = ElementAt(a, i);
        if (e == nullptr) break;
        RValue_Release(&values[1]);
        RValue_CopyConstruct(&values[1], e);
        RValue_SetReal(&values[2], i);
        Method_CallWithArgs(self, other, &values[3], method, 3, values);
        RValue_Release(&values[0]);
        values[0] = values[3];  // the call's result becomes the accumulator
        RValue_InitUndefined(&values[3]);
    }
    RValue_Release(&result);
    result = values[0];
    RValue_InitUndefined(&values[0]);
}

void ArraySearch_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"array_create_ext", F_ArrayCreateExt, 2},
        {"array_find_index", F_ArrayFindIndex, -1},
        {"array_get_index", F_ArrayGetIndex, -1},
        {"array_contains", F_ArrayContains, -1},
        {"array_contains_ext", F_ArrayContainsExt, -1},
        {"array_any", F_ArrayAny, -1},
        {"array_all", F_ArrayAll, -1},
        {"array_foreach", F_ArrayForeach, -1},
        {"array_reduce", F_ArrayReduce, -1},
        {"array_filter", F_ArrayFilter, -1},
        {"array_filter_ext", F_ArrayFilterExt, -1},
        {"array_map", F_ArrayMap, -1},
        {"array_map_ext", F_ArrayMapExt, -1},
        {"array_copy_while", F_ArrayCopyWhile, -1},
        {"array_unique", F_ArrayUnique, -1},
        {"array_unique_ext", F_ArrayUniqueExt, -1},
        {"array_union", F_ArrayUnion, -1},
        {"array_intersection", F_ArrayIntersection, -1},
    };
    Function_Attach(kRows);
}

#undef BUILTIN
