#include "library/Function_Array.h"

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_Refs.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Math.h"
#include "library/Function_Type.h"
#include "platform/Random.h"

#define BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

// ---- Shared rules -----------------------------------------------------------------------

ArrayRange Array_Range(int32_t length, double offset, double count)
{
    int64_t L = length < 0 ? 0 : length;
    int64_t o = VM_TruncHeld32(offset);
    int64_t c = VM_TruncHeld32(count);
    int64_t s = o >= 0 ? (o < L ? o : L) : (o + L > 0 ? o + L : 0);
    ArrayRange r{(int32_t)s, 1, 0};
    if (c >= 0) {
        int64_t most = L - s;
        r.count = (int32_t)(c < most ? c : most);
    } else {
        r.step = -1;
        int64_t most = s + 1;
        if (s >= L) {  // one past the end: start at the last element
            r.start = (int32_t)(L - 1);
            most = L;
        }
        r.count = (int32_t)(-c < most ? -c : most);
    }
    if (r.count < 0) r.count = 0;
    return r;
}

ArrayRange Array_RangeFromArgs(const RefArray* a, int32_t argc, RValue* args, int32_t i)
{
    double offset = argc > i ? ZBGetReal(args, i) : 0.0;
    bool counted = argc > i + 1;
    double count = counted ? ZBGetReal(args, i + 1) : 0.0;
    if (!counted) count = (double)a->length;
    return Array_Range(a->length, offset, count);
}

bool Array_SizeArgument(RValue* args, int32_t i, int64_t* out)
{
    // A text or struct is read through its number whole, as a number is.
    RValue converted;
    RValue_InitUndefined(&converted);
    RValueArrayGuard guard{&converted, 1};
    const RValue* v = ZBConvertNumberArgument(args, i, &converted) ? &converted : &args[i];
    if (KindOf(v) == VALUE_INT64) {
        // Whole, as a number is: read as an int32 it loses its high word.
        if (v->v64 > INT32_MAX) {
            Error_Report("Array size %lld is too large (at most %d elements)", (long long)v->v64, ARRAY_MAX_LENGTH);
            return false;
        }
        *out = v->v64 < INT32_MIN ? INT32_MIN : v->v64;
        return true;
    }
    if (KindOf(v) != VALUE_NUMBER) {
        *out = ZBGetInt32(args, i);
        return true;
    }
    const double t = std::trunc(v->val);
    if (t >= 2147483648.0) {
        Error_Report("Array size %.0f is too large (at most %d elements)", t, ARRAY_MAX_LENGTH);
        return false;
    }
    *out = VM_TruncHeld32(t);
    return true;
}

bool Array_SetLength(RefArray* a, int32_t n)
{
    if (n < 0) n = 0;
    for (int32_t i = n; i < a->length; ++i) {
        RValue_Release(&a->items[i]);
        RValue_InitUndefined(&a->items[i]);
    }
    return Array_Resize(a, n);
}

RValue* Array_ArgumentsWithMissing(RValue* args, int32_t argc, RValue (&slots)[2])
{
    if (argc >= 2) return args;
    for (int32_t i = 0; i < 2; ++i) {
        if (i < argc) slots[i] = args[i];
        else RValue_InitUndefined(&slots[i]);
    }
    return slots;
}

RefArray* Array_NewResult(RValue& result)
{
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    a->owner = g_CurrentArrayOwner;
    return a;
}

ArrayOwnerScope::ArrayOwnerScope(RefArray* a) : saved(g_CurrentArrayOwner) { g_CurrentArrayOwner = a->owner; }
ArrayOwnerScope::~ArrayOwnerScope() { g_CurrentArrayOwner = saved; }

namespace {

// The element-access forms accept a pointer to the variable holding the
// array: an element reference the engine handed out, found again through its
// array. Any other pointer value (one from ptr, a texture's, a buffer's) names
// no variable and is taken as it is.
RValue* Follow(RValue* v)
{
    if (KindOf(v) != VALUE_PTR) return v;
    RValue* element = VM_ElementOfRef(v->ptr);
    return element ? element : v;
}

bool IsArrayValue(const RValue* v) { return KindOf(v) == VALUE_ARRAY; }

// An element index: held inside the int32 range whole (past it, an index
// error), where the int32 getter keeps only its low word and names another
// element.
int32_t IndexArgument(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

// The array argument followed again once the numbers are read: an index given
// as a struct runs its valueOf, which may have taken the referenced element
// away (the reference then names nothing). Null when it holds no array now.
RValue* FollowAgain(RValue* arg)
{
    RValue* v = Follow(arg);
    return IsArrayValue(v) && v->pRefArray ? v : nullptr;
}

void CopyInto(RValue& result, const RValue* v)
{
    RValue copy;
    RValue_CopyConstruct(&copy, v);
    RValue_Release(&result);
    result = copy;
}

// Reads element index of the array value; false (nothing written) on an index error.
bool ReadElement(RValue& out, RValue* arrayValue, CInstance* self, int32_t index)
{
    RefArray* a = arrayValue->pRefArray;
    if (a == nullptr || index < 0 || index >= a->length) return false;
    RValue tmp;
    RValue_InitUndefined(&tmp);
    Array_GetElement(&tmp, arrayValue, self, index, false, false);
    RValue_Release(&out);
    out = tmp;
    return true;
}

// Reports a length no array can hold, as a resize past it does; the length
// may be past what an int32 counts.
void ReportTooLong(int64_t length)
{
    Error_Report("Array size %lld is too large (at most %d elements)", (long long)length, ARRAY_MAX_LENGTH);
}

// Removes m elements from b on: released, the rest moved down, the tail cut.
void RemoveBlock(RefArray* a, int32_t b, int32_t m)
{
    if (m <= 0) return;
    for (int32_t i = b; i < b + m; ++i) RValue_Release(&a->items[i]);
    int32_t tail = a->length - (b + m);
    if (tail > 0) memmove(static_cast<void*>(&a->items[b]), &a->items[b + m], sizeof(RValue) * (size_t)tail);
    memset(static_cast<void*>(&a->items[a->length - m]), 0, sizeof(RValue) * (size_t)m);
    Array_Resize(a, a->length - m);
}

// A new array of copies of count elements from start; null, the result left
// the empty new array, when the memory for them cannot be had (reported).
RefArray* CopyBlock(RValue& result, RefArray* source, int32_t start, int32_t count)
{
    RefArray* a = Array_NewResult(result);
    if (count <= 0) return a;
    if (!Array_Resize(a, count)) return nullptr;
    GCContainerScope scope(a->thing);
    for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&a->items[i], &source->items[start + i]);
    return a;
}

// Eight swaps per element, each drawing i then j.
void ShuffleBlock(RefArray* a, int32_t start, int32_t n)
{
    if (n <= 0) return;
    for (int64_t k = 0; k < 8 * (int64_t)n; ++k) {
        int32_t i = (int32_t)Random_Int(n);
        int32_t j = (int32_t)Random_Int(n);
        RValue t = a->items[start + j];
        a->items[start + j] = a->items[start + i];
        a->items[start + i] = t;
    }
}

// The block a shuffle works on: the range in array order.
void ShuffleBlockOf(const ArrayRange& r, int32_t* start, int32_t* n)
{
    *n = r.count;
    *start = r.step > 0 ? r.start : r.start - r.count + 1;
}

// Element pairs that are both arrays are compared the same way, at any
// depth: the pairs still to compare wait on a list instead of the stack, and
// a pair met again (arrays that hold themselves) is not compared twice, so a
// cycle ends and counts as equal where both sides have the same shape.
bool EqualArrays(RefArray* a, RefArray* b)
{
    std::vector<std::pair<RefArray*, RefArray*>> pending;
    std::set<std::pair<RefArray*, RefArray*>> met;
    for (RefArray *x = a, *y = b;;) {
        if (x != y) {
            if (x == nullptr || y == nullptr || x->length != y->length) return false;
            for (int32_t i = 0; i < x->length; ++i) {
                RValue* u = &x->items[i];
                RValue* v = &y->items[i];
                if (IsArrayValue(u) && IsArrayValue(v)) {
                    const std::pair<RefArray*, RefArray*> inner{u->pRefArray, v->pRefArray};
                    if (inner.first != inner.second && met.insert(inner).second) pending.push_back(inner);
                } else if (RValue_Compare(u, v, g_MathEpsilon, false) != 0) {
                    return false;
                }
            }
        }
        if (pending.empty()) return true;
        std::tie(x, y) = pending.back();
        pending.pop_back();
    }
}

// ---- Sorting ------------------------------------------------------------------------------

struct SortContext {
    RValue* method;  // null: compare values (ascending when `ascending`)
    bool ascending;
    CInstance* self;
    CInstance* other;
};

// Sort contexts, innermost last, so that a comparison may itself sort.
std::vector<SortContext>& ArraySortStack()
{
    static std::vector<SortContext> s_stack;
    return s_stack;
}

// The order a comparison function's result gives: its value truncated toward
// zero, so that -0.5 is equal. A number or int64 past the int32 range keeps
// its sign (read as an int32 it became the lowest int32, or its low word):
// a comparison such as a - b over values 2^31 or more apart would otherwise
// put them the wrong way round. NaN counts as equal.
int32_t ComparisonSign(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL: return v->val >= 1.0 ? 1 : (v->val <= -1.0 ? -1 : 0);
    case VALUE_INT64: return v->v64 > 0 ? 1 : (v->v64 < 0 ? -1 : 0);
    default: return RValue_ToInt32(v);
    }
}

int32_t CompareForSort(RValue* x, RValue* y)
{
    const SortContext& c = ArraySortStack().back();
    if (c.method == nullptr) {
        int32_t r = RValue_Compare(x, y, g_MathEpsilon, false);
        return c.ascending ? r : -r;
    }
    // The elements are held for the call: the comparison may delete them from the array.
    RValue values[3];
    RValue_CopyConstruct(&values[0], x);
    RValue_CopyConstruct(&values[1], y);
    RValue_InitUndefined(&values[2]);
    RValueArrayGuard guard{values, 3};
    SortContext local = c;
    Method_CallWithArgs(local.self, local.other, &values[2], local.method, 2, values);
    return ComparisonSign(&values[2]);
}

// In-place heap sort: never leaves the array whatever the comparison answers,
// and stops when a comparison changes the array's length.
void HeapSort(RefArray* a)
{
    const int32_t n = a->length;
    auto less = [&](int32_t i, int32_t j) { return CompareForSort(&a->items[i], &a->items[j]) < 0; };
    auto swap = [&](int32_t i, int32_t j) {
        RValue t = a->items[i];
        a->items[i] = a->items[j];
        a->items[j] = t;
    };
    auto siftDown = [&](int32_t root, int32_t end) {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child >= end) return true;
            if (child + 1 < end && less(child, child + 1)) ++child;
            if (a->length != n) return false;
            if (!less(root, child)) return a->length == n;
            if (a->length != n) return false;
            swap(root, child);
            root = child;
        }
    };
    for (int32_t start = n / 2 - 1; start >= 0; --start)
        if (!siftDown(start, n)) return;
    for (int32_t end = n - 1; end > 0; --end) {
        swap(0, end);
        if (!siftDown(0, end)) return;
    }
}

// ---- 2-D access --------------------------------------------------------------------------------

struct Names2D {
    const char* count;
    const char* notArray;
    const char* entry;
    const char* index;
};

const Names2D kSet2D = {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                        "array_set_2D :: first referenced entry is not an array",
                        "array_set_2d :: variable Index [%d] out of range [%d]"};
const Names2D kSet2DPre = {"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
                           "array_set_2D_pre :: first referenced entry is not an array",
                           "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
const Names2D kSet2DPost = {"array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
                            "array_set_2D_post :: first referenced entry is not an array",
                            "array_set_2d_post :: variable Index [%d] out of range [%d]"};

enum class SetResult { None, Pre, Post };

void Set2D(RValue& result, CInstance* self, int32_t argc, RValue* args, const Names2D& names, SetResult mode)
{
    if (argc != 4) {
        Error_Report("%s", names.count);
        return;
    }
    RValue* target = Follow(&args[0]);
    if (!IsArrayValue(target)) {
        Error_Report("%s", names.notArray);
        return;
    }
    RefArray* outer = target->pRefArray;
    if (outer == nullptr) {
        if (mode != SetResult::None) Error_Report("%s", names.count);
        return;
    }
    int32_t i = IndexArgument(args, 1);
    int32_t j = IndexArgument(args, 2);
    target = FollowAgain(&args[0]);
    if (target == nullptr) {
        Error_Report("%s", names.notArray);
        return;
    }
    outer = target->pRefArray;
    if (i < 0 || i > ARRAY_MAX_INDEX) {
        Error_Report(names.index, i, outer->length);
        return;
    }
    RValue slot;
    RValue_InitUndefined(&slot);
    {
        ArrayOwnerScope owner(outer);
        Array_GetElement(&slot, target, self, i, true, true);
    }
    RValue* slotOfInner = KindOf(&slot) == VALUE_PTR ? static_cast<RValue*>(slot.ptr) : nullptr;
    if (slotOfInner == nullptr || !IsArrayValue(slotOfInner) || slotOfInner->pRefArray == nullptr) {
        Error_Report("%s", names.entry);
        return;
    }
    // The inner array by its value, not by its slot: an accessor's getter
    // read for the old element may grow the outer array, moving the slot.
    RValue innerValue = *slotOfInner;
    RValue* inner = &innerValue;
    if (j < 0 || j > ARRAY_MAX_INDEX) {
        Error_Report(names.index, j, inner->pRefArray->length);
        return;
    }
    if (mode == SetResult::Post) ReadElement(result, inner, self, j);
    Array_SetValueDirect(inner, &args[3], self, j);
    if (mode == SetResult::Pre) CopyInto(result, &args[3]);
}

enum class Set1D { Plain, Pre, Post };

void Set1DValue(RValue& result, CInstance* self, int32_t argc, RValue* args, Set1D mode)
{
    static const char* const names[] = {"array_set", "array_set_pre", "array_set_post"};
    const char* name = names[(int)mode];
    RValue* target = Follow(&args[0]);
    bool array = IsArrayValue(target);
    if (array && (argc != 3 || target->pRefArray == nullptr)) {
        Error_Report("%s :: takes 3 arguments", name);
        return;
    }
    if (!array) {
        Error_Report("%s :: argument 0 is not an array", name);
        return;
    }
    int32_t index = IndexArgument(args, 1);
    target = FollowAgain(&args[0]);
    if (target == nullptr) {
        Error_Report("%s :: argument 0 is not an array", name);
        return;
    }
    // The array by its value: when it was named through an element
    // reference, an accessor's getter read for the old element may grow the
    // array holding it, moving that slot.
    RValue arrayValue = *target;
    target = &arrayValue;
    RefArray* a = target->pRefArray;
    if (mode == Set1D::Post) {
        if (!ReadElement(result, target, self, index)) {
            Error_Report("array_set_post :: variable Index [%d] out of range [%d]", index, a->length);
            return;
        }
    } else if (index < 0 || index > ARRAY_MAX_INDEX) {
        Error_Report("%s :: variable Index [%d] out of range [%d]", name, index, a->length);
        return;
    }
    Array_SetValueDirect(target, &args[2], self, index);
    if (mode == Set1D::Pre) CopyInto(result, &args[2]);
}

}  // namespace

// ---- Length and element access -------------------------------------------------------------------

BUILTIN(F_ArrayLength)
{
    if (IsArrayValue(&args[0]) && args[0].pRefArray) RValue_SetReal(&result, args[0].pRefArray->length);
}

BUILTIN(F_ArrayHeight2D)
{
    bool ok = argc == 1 && IsArrayValue(&args[0]) && args[0].pRefArray;
    RValue_SetReal(&result, ok ? args[0].pRefArray->length : 0);
}

BUILTIN(F_ArrayLength2D)
{
    RValue_SetReal(&result, 0);
    if (!IsArrayValue(&args[0]) || args[0].pRefArray == nullptr) return;
    RefArray* a = args[0].pRefArray;
    int32_t n = IndexArgument(args, 1);
    if (n < 0 || n >= a->length) return;
    RValue* e = &a->items[n];
    if (IsArrayValue(e) && e->pRefArray) RValue_SetReal(&result, e->pRefArray->length);
}

BUILTIN(F_ArrayFirst)
{
    RefArray* a = ZBGetArray(args, 0, false);
    if (a && a->length > 0) CopyInto(result, &a->items[0]);
}

BUILTIN(F_ArrayLast)
{
    RefArray* a = ZBGetArray(args, 0, false);
    if (a && a->length > 0) CopyInto(result, &a->items[a->length - 1]);
}

BUILTIN(F_ArrayGet)
{
    RValue* target = Follow(&args[0]);
    if (!IsArrayValue(target)) {
        Error_Report("array_get :: argument 0 is not an array %d(%08x)", (int)target->kind, (unsigned)target->kind);
        return;
    }
    if (target->pRefArray == nullptr) {
        Error_Report("array_get :: takes 2 arguments");
        return;
    }
    int32_t index = IndexArgument(args, 1);
    bool forWrite = argc > 2 && ZBGetBool(args, 2);
    if (RValue* again = FollowAgain(&args[0])) {
        target = again;
    } else {
        const uint32_t kind = Follow(&args[0])->kind;
        Error_Report("array_get :: argument 0 is not an array %d(%08x)", (int)kind, (unsigned)kind);
        return;
    }
    RefArray* a = target->pRefArray;
    if (index < 0 || index >= a->length) {
        Error_Report("array_get :: Index [%d] out of range [%d]", index, a->length);
        return;
    }
    if (!forWrite) {
        ReadElement(result, target, self, index);
        return;
    }
    RValue slot;
    RValue_InitUndefined(&slot);
    Array_GetElement(&slot, target, self, index, true, false);
    if (KindOf(&slot) == VALUE_PTR) VM_NoteBuiltinElementRef(slot.ptr, g_LastWrittenArray, index);
    RValue_Release(&result);
    result = slot;
}

BUILTIN(F_ArraySet) { Set1DValue(result, self, argc, args, Set1D::Plain); }
BUILTIN(F_ArraySetPre) { Set1DValue(result, self, argc, args, Set1D::Pre); }
BUILTIN(F_ArraySetPost) { Set1DValue(result, self, argc, args, Set1D::Post); }

BUILTIN(F_ArrayGet2D)
{
    if (argc != 3) {
        Error_Report("array_get_2D :: takes 3 arguments");
        return;
    }
    RValue* target = Follow(&args[0]);
    if (!IsArrayValue(target)) {
        Error_Report("array_get_2D :: argument 0 is not an array");
        return;
    }
    if (target->pRefArray == nullptr) {
        Error_Report("array_get_2D :: takes 3 arguments");
        return;
    }
    int32_t i = IndexArgument(args, 1);
    int32_t j = IndexArgument(args, 2);
    target = FollowAgain(&args[0]);
    if (target == nullptr) {
        Error_Report("array_get_2D :: argument 0 is not an array");
        return;
    }
    RefArray* outer = target->pRefArray;
    if (i < 0 || i >= outer->length) {
        Error_Report("array_get_2d :: variable Index [%d] out of range [%d]", i, outer->length);
        return;
    }
    RValue* inner = &outer->items[i];
    if (!IsArrayValue(inner) || inner->pRefArray == nullptr) {
        Error_Report("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (!ReadElement(result, inner, self, j))
        Error_Report("array_get_2d :: variable Index [%d] out of range [%d]", j, inner->pRefArray->length);
}

BUILTIN(F_ArraySet2D) { Set2D(result, self, argc, args, kSet2D, SetResult::None); }
BUILTIN(F_ArraySet2DPre) { Set2D(result, self, argc, args, kSet2DPre, SetResult::Pre); }
BUILTIN(F_ArraySet2DPost) { Set2D(result, self, argc, args, kSet2DPost, SetResult::Post); }

BUILTIN(F_ArraySetOwner)
{
    g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>((intptr_t)ZBGetInt64(args, 0));
}

// ---- Creation and copies ------------------------------------------------------------------------

BUILTIN(F_ArrayCreate)
{
    Array_NewResult(result);
    if (argc < 1) return;
    int64_t size = 0;
    if (!Array_SizeArgument(args, 0, &size) || size <= 0) return;
    // Sized once, so that a size the memory cannot hold is found before any fill.
    if (!Array_Resize(result.pRefArray, (int32_t)size))
        return Error_Report("array_create: could not allocate %lld elements", (long long)size);
    if (argc < 2) return;
    for (int32_t i = (int32_t)size - 1; i >= 0; --i) Array_SetValueDirect(&result, &args[1], self, i);
}

BUILTIN(F_ArrayCopy)
{
    if (argc != 5) {
        Error_Report("array_copy :: takes 5 arguments");
        return;
    }
    RefArray* dest = ZBGetArray(args, 0, true);
    if (dest == nullptr) return;
    RefArray* src = ZBGetArray(args, 2, false);
    if (src == nullptr) return;
    // Every number first: a struct's valueOf may change either array.
    int64_t d = 0;
    if (!Array_SizeArgument(args, 1, &d)) return;
    const auto [offset, count] = ZBGetReals<2>(args, 3);
    ArrayRange r = Array_Range(src->length, offset, count);
    if (r.count == 0) return;
    int32_t destLength = dest->length;
    if (d < -destLength) d = -destLength;
    if (d < 0) d += destLength;
    // Refused whole, also where the end would be past what an index counts.
    if (d + r.count > ARRAY_MAX_LENGTH) return ReportTooLong(d + r.count);
    // Grown once before any copy: without the memory for it nothing is copied
    // (a fill from the end would copy whatever part then fits).
    if (d + r.count > dest->length && !Array_Resize(dest, (int32_t)(d + r.count))) return;
    RValue srcValue = args[2];
    if (srcValue.pRefArray == dest) {
        // Within one array the source range is taken first: written in place,
        // a copy to a lower overlapping index (or a reversed one) would read
        // back the elements it had just written.
        HeldValues held;
        held.values.reserve((size_t)r.count);
        for (int32_t k = 0; k < r.count; ++k) held.Add(&dest->items[r.start + k * r.step]);
        for (int32_t k = r.count - 1; k >= 0; --k)
            Array_SetValueDirect(&args[0], &held.values[(size_t)k], self, (int32_t)(d + k));
        return;
    }
    for (int32_t k = r.count - 1; k >= 0; --k) {
        // Read through the record each time: a grown destination may be the
        // source, and an accessor's setter in dest may have shortened it.
        const int32_t from = r.start + k * r.step;
        if (from >= srcValue.pRefArray->length) continue;
        RValue* element = &srcValue.pRefArray->items[from];
        Array_SetValueDirect(&args[0], element, self, (int32_t)(d + k));
    }
}

BUILTIN(F_ArrayConcat)
{
    Array_NewResult(result);
    if (argc < 2) {
        Error_Report("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    int64_t total = 0;
    for (int32_t i = 0; i < argc; ++i) {
        RefArray* a = ZBGetArray(args, i, false);
        if (a == nullptr) return;
        total += a->length;
    }
    // A total no array can hold is refused before anything is copied (it may
    // be past what an int32 counts, where the empty result said nothing).
    if (total > ARRAY_MAX_LENGTH) return ReportTooLong(total);
    if (!Array_Resize(result.pRefArray, (int32_t)total)) return;  // reported; the result stays empty
    int32_t index = (int32_t)total;
    for (int32_t i = argc - 1; i >= 0; --i) {
        RefArray* a = args[i].pRefArray;
        for (int32_t k = a->length - 1; k >= 0; --k) {
            --index;
            Array_SetValueDirect(&result, &a->items[k], self, index);
        }
    }
}

BUILTIN(F_ArrayEquals)
{
    RValue_SetBool(&result, 0);
    if (argc != 2) Error_Report("array_equals :: takes 2 arguments");
    if (argc < 2) return;
    if (!IsArrayValue(&args[0]) || !IsArrayValue(&args[1])) return;
    RValue_SetBool(&result, EqualArrays(args[0].pRefArray, args[1].pRefArray));
}

BUILTIN(F_ArrayReverse)
{
    Array_NewResult(result);
    RefArray* a = ZBGetArray(args, 0, false);
    if (a == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    RefArray* out = result.pRefArray;
    if (!Array_Resize(out, r.count)) return;  // reported; the result stays empty
    GCContainerScope scope(out->thing);
    for (int32_t k = 0; k < r.count; ++k)
        RValue_CopyConstruct(&out->items[r.count - 1 - k], &a->items[r.start + k * r.step]);
}

BUILTIN(F_ArrayShuffle)
{
    RefArray* a = ZBGetArray(args, 0, false);
    if (a == nullptr) {
        Array_NewResult(result);
        return;
    }
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    int32_t start, n;
    ShuffleBlockOf(r, &start, &n);
    if (RefArray* out = CopyBlock(result, a, start, n)) ShuffleBlock(out, 0, n);
}

// ---- Changing an array in place ------------------------------------------------------------------

BUILTIN(F_ArrayResize)
{
    RefArray* a = ZBGetArray(args, 0, true);
    int64_t n = 0;
    if (a == nullptr || !Array_SizeArgument(args, 1, &n)) return;
    if (!Array_SetLength(a, (int32_t)n)) Error_Report("array_resize: could not allocate %lld elements", (long long)n);
}

BUILTIN(F_ArrayPush)
{
    RValue slots[2];
    RefArray* a = ZBGetArray(Array_ArgumentsWithMissing(args, argc, slots), 0, true);
    if (a == nullptr) return;
    int64_t length = a->length;
    if (length + argc - 1 > INT32_MAX) return;
    // Grown once: without the memory for it nothing is appended.
    if (argc > 1 && !Array_Resize(a, (int32_t)(length + argc - 1))) return;
    for (int32_t k = argc - 1; k >= 1; --k) Array_SetValueDirect(&args[0], &args[k], self, (int32_t)(length + k - 1));
}

BUILTIN(F_ArrayPop)
{
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr || a->length == 0) return;
    RValue_Release(&result);
    result = a->items[a->length - 1];  // the reference moves to the result
    RValue_InitUndefined(&a->items[a->length - 1]);
    Array_SetLength(a, a->length - 1);
}

BUILTIN(F_ArrayShift)
{
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr || a->length == 0) return;
    RValue_Release(&result);
    result = a->items[0];
    RValue_InitUndefined(&a->items[0]);
    RemoveBlock(a, 0, 1);
}

BUILTIN(F_ArrayInsert)
{
    if (argc < 3) {
        Error_Report("array_insert :: takes at least 3 arguments");
        return;
    }
    RefArray* a = ZBGetArray(args, 0, true);
    int64_t i = 0;  // before the length: a struct's valueOf may change it
    if (a == nullptr || !Array_SizeArgument(args, 1, &i)) return;
    int32_t length = a->length;
    int32_t k = argc - 2;
    if (i < -length) i = -length;
    if (i < 0) i += length;
    const int64_t grown = (i > length ? i : length) + k;
    if (grown > ARRAY_MAX_LENGTH) return ReportTooLong(grown);
    // Sized once to the final length (a gap past the end holds the number 0),
    // so that a length no block can hold leaves the array as it was.
    if (!Array_Resize(a, (int32_t)grown)) return;
    if (i < length) {
        memmove(static_cast<void*>(&a->items[i + k]), &a->items[i], sizeof(RValue) * (size_t)(length - i));
        memset(static_cast<void*>(&a->items[i]), 0, sizeof(RValue) * (size_t)k);
    }
    ArrayOwnerScope owner(a);
    for (int32_t j = k; j >= 1; --j) Array_SetValue(&args[0], &args[j + 1], self, (int32_t)(i + j - 1));
}

BUILTIN(F_ArrayDelete)
{
    if (argc < 3) {
        Error_Report("array_delete :: takes 3 arguments.");
        return;
    }
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr) return;
    // The numbers before the length: a struct's valueOf may change it.
    int64_t o = VM_TruncHeld32(ZBGetReal(args, 1));
    int64_t c = VM_TruncHeld32(ZBGetReal(args, 2));
    int64_t L = a->length;
    int64_t s = o >= 0 ? (o < L ? o : L) : (o + L > 0 ? o + L : 0);
    int64_t m, b;
    if (c >= 0) {
        m = c < L - s ? c : L - s;
        b = s;
    } else {
        m = -c < s + 1 ? -c : s + 1;
        b = s - m + 1;
    }
    int64_t removed = b + m < L ? m : L - b;
    if (removed <= 0) return;
    RemoveBlock(a, (int32_t)b, (int32_t)removed);
}

BUILTIN(F_ArraySort)
{
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr) return;
    SortContext context{nullptr, true, self, other};
    if (KindOf(&args[1]) == VALUE_BOOL) {
        context.ascending = args[1].val != 0.0;
    } else {
        context.method = ZBGetMethod(args, 1, self, other);
        if (context.method == nullptr) return;
    }
    std::vector<SortContext>& stack = ArraySortStack();
    stack.push_back(context);
    struct Pop {
        std::vector<SortContext>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{stack};
    HeapSort(a);
}

BUILTIN(F_ArrayShuffleExt)
{
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    int32_t start, n;
    ShuffleBlockOf(r, &start, &n);
    ShuffleBlock(a, start, n);
}

BUILTIN(F_ArrayReverseExt)
{
    RefArray* a = ZBGetArray(args, 0, true);
    if (a == nullptr) return;
    ArrayRange r = Array_RangeFromArgs(a, argc, args, 1);
    for (int32_t k = 0; k < r.count / 2; ++k) {
        int32_t i = r.start + k * r.step;
        int32_t j = r.start + (r.count - 1 - k) * r.step;
        RValue t = a->items[i];
        a->items[i] = a->items[j];
        a->items[j] = t;
    }
    RValue_SetReal(&result, r.count);
}

void Array_RegisterBuiltins()
{
    // Rows whose bodies refuse a short call with their own text (or, for
    // array_height_2d, answer 0 without one), as a method call of them does.
    constexpr bool kOwnCount = true;
    static const BuiltinFunctionRow kRows[] = {
        {"array_length", F_ArrayLength, 1},
        {"array_length_1d", F_ArrayLength, 1},
        {"array_length_2d", F_ArrayLength2D, 2},
        {"array_height_2d", F_ArrayHeight2D, 1, kOwnCount},
        {"array_get", F_ArrayGet, 2},
        {"array_set", F_ArraySet, 3, kOwnCount},
        {"array_set_pre", F_ArraySetPre, 3, kOwnCount},
        {"array_set_post", F_ArraySetPost, 3},
        {"array_get_2D", F_ArrayGet2D, 3, kOwnCount},
        {"array_set_2D", F_ArraySet2D, 4, kOwnCount},
        {"array_set_2D_pre", F_ArraySet2DPre, 4, kOwnCount},
        {"array_set_2D_post", F_ArraySet2DPost, 4, kOwnCount},
        {"array_equals", F_ArrayEquals, 2, kOwnCount},
        {"array_create", F_ArrayCreate, -1},
        {"array_copy", F_ArrayCopy, 5, kOwnCount},
        {"array_resize", F_ArrayResize, 2},
        {"array_push", F_ArrayPush, -1},
        {"array_pop", F_ArrayPop, 1},
        {"array_shift", F_ArrayShift, 1},
        {"array_insert", F_ArrayInsert, -1},
        {"array_delete", F_ArrayDelete, 3, kOwnCount},
        {"array_sort", F_ArraySort, 2},
        {"array_shuffle", F_ArrayShuffle, -1},
        {"array_shuffle_ext", F_ArrayShuffleExt, -1},
        {"array_first", F_ArrayFirst, 1},
        {"array_last", F_ArrayLast, 1},
        {"array_reverse", F_ArrayReverse, -1},
        {"array_reverse_ext", F_ArrayReverseExt, -1},
        {"array_concat", F_ArrayConcat, -1},
        {"@@array_set_owner@@", F_ArraySetOwner, 1},
    };
    Function_Attach(kRows);
}

#undef BUILTIN
