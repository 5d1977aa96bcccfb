// The script value: a 16-byte tagged value, its reference-counted string record,
// and the release/copy rules every module uses to discard or duplicate a value.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct RefString;
struct RefArray;
class ZBObjectBase;
class CInstance;

enum RValueKind : uint32_t {
    VALUE_NUMBER = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_STRUCT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t KIND_MASK = 0xFFFFFF;
// Flags word bit 3: on a pointer value, the value owns its pointee.
constexpr uint32_t RVALUE_FLAG_OWNED = 8;
// The kinds whose release does something: string, array, struct.
constexpr uint32_t KIND_RELEASE_MASK = 0x46;

constexpr int32_t NO_ARRAY_INDEX = INT32_MIN;

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        uint64_t bits;
        void* ptr;
        RefString* pRefString;
        RefArray* pRefArray;
        ZBObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

// A pointee owned by a pointer value (flag bit 3) is deleted through this.
class RValueOwnedObject {
public:
    virtual ~RValueOwnedObject() = default;
};

// Reference-counted UTF-8 text. length bit 31 marks a literal whose text is not
// owned. The count is atomic: copies increment it without the string lock, and a
// release on another thread must still see an exact count.
struct RefString {
    char* text;
    std::atomic<int32_t> count;
    int32_t length;

    RefString() : text(nullptr), count(0), length(0) {}
    ~RefString();
};
static_assert(sizeof(RefString) == 16, "RefString must stay 16 bytes");

constexpr int32_t REFSTRING_LITERAL = INT32_MIN;  // bit 31 of length
// A string's length is an int32: the most bytes a text value can hold.
constexpr int64_t STRING_MOST_BYTES = INT32_MAX;

// Growable text used to build operator error messages.
struct TextBuffer {
    char* text = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;

    char* Reserve(int32_t n);
    void AppendValue(const RValue* value);
    void Free();
};

struct RValueArgs {
    int32_t count;
    RValue** items;
};

// The string lock (labelled "MemoryManagerMutex", separate from the memory manager's).
void MemoryManagerMutex_Init();
void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();

// Release and copy.
void RValue_Free(RValue* v);
// The value's kind without its flag bits.
inline uint32_t KindOf(const RValue* v) { return v->kind & KIND_MASK; }
inline bool RValue_NeedsRelease(const RValue* v) { return ((1u << (v->kind & 31)) & KIND_RELEASE_MASK) != 0; }
inline void RValue_Release(RValue* v)
{
    if (RValue_NeedsRelease(v)) RValue_Free(v);
}
// Releases the two values it names when it goes: also when a script
// exception leaves the scope that holds them.
struct RValue_ReleasePair {
    RValue* first;
    RValue* second;
    ~RValue_ReleasePair()
    {
        RValue_Release(first);
        RValue_Release(second);
    }
};
void RValue_CopyPayload(uint64_t* dstPayload, const RValue* src);
// dst becomes a copy of src (dst holds nothing yet): a new reference for the
// kinds that count them, the payload's bits for the others.
inline void RValue_CopyConstruct(RValue* dst, const RValue* src)
{
    const uint32_t kind = src->kind;
    // A copy never owns the pointee: only the value that made it may delete it.
    const uint32_t flags = src->flags & ~RVALUE_FLAG_OWNED;
    if (RValue_NeedsRelease(src)) RValue_CopyPayload(&dst->bits, src);
    else dst->bits = src->bits;
    dst->flags = flags;
    dst->kind = kind;
}
void RValue_CopyConstructZeroed(RValue* dst, const RValue* src);
void RValue_Assign(RValue* dst, const RValue* src);
void RValue_AssignUnchecked(RValue* dst, const RValue* src);
inline void RValue_InitUnset(RValue* v)
{
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

inline void RValue_InitUndefined(RValue* v)
{
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// Making values.
void RValue_InitReal(RValue* v, double d);
void RValue_SetReal(RValue* v, double d);
void RValue_InitRealFromInt(RValue* v, int32_t i);
void RValue_SetRealFromInt(RValue* v, int32_t i);
void RValue_InitBool(RValue* v, int32_t b);
void RValue_SetBool(RValue* v, int32_t b);
void RValue_InitInt32(RValue* v, int32_t i);
void RValue_InitInt64(RValue* v, int64_t i);
void RValue_InitPtr(RValue* v, void* p);
void RValue_InitRef(RValue* v, uint32_t type, int32_t index);
void RValue_InitAssetRef(RValue* v, uint32_t assetConstant);
void RValue_InitString(RValue* v, const char* text);
void RValue_SetString(RValue* v, const char* text);
void RValue_SetConstString(RValue* v, const char* text);
void RValue_SetStringRecordCopy(RValue* v, RefString* record);
// Makes v a string that takes ownership of a memory-manager text (no copy).
void RValue_InitStringOwned(RValue* v, char* text);

// Strings.
void RefString_Init(RefString* s, const char* text);
RefString* RefString_New(const char* text);
void RefString_Release(RefString* s);
inline void RefString_AddRef(RefString* s) { s->count.fetch_add(1, std::memory_order_relaxed); }
char* String_Concat(const char* a, const char* b);
int32_t String_BoundedLength(const char* text, int32_t max);
const char* String_GetEmpty();
// The text of a string value; null for a null record or text.
const char* RValue_GetText(const RValue* v);

void RValueArgs_Free(RValueArgs* args);

const char* RValue_KindName(const RValue* v);
const char* RValue_KindNameOf(uint32_t kind);
uint32_t RValue_GetKind(const RValue* v);
const char* RefType_Name(uint32_t type);

// Reference types.
constexpr uint32_t REFTYPE_ASSET = 0x1000000;  // the first asset type: objects
constexpr uint32_t REFTYPE_OBJECT = 0x1000000;
constexpr uint32_t REFTYPE_SPRITE = 0x1000001;
constexpr uint32_t REFTYPE_ROOM = 0x1000003;
constexpr uint32_t REFTYPE_PATH = 0x1000005;
constexpr uint32_t REFTYPE_SCRIPT = 0x1000006;
constexpr uint32_t REFTYPE_DS_LIST = 0x2000001;
constexpr uint32_t REFTYPE_INSTANCE = 0x4000001;

// Value operations of the compiled scripts (in place on the left operand).
RValue* RValue_Add(RValue* lhs, const RValue* rhs);
RValue* RValue_AddInt(RValue* lhs, int32_t i);
RValue* RValue_AddReal(RValue* lhs, double d);
RValue* RValue_Sub(RValue* lhs, const RValue* rhs);
RValue* RValue_Mul(RValue* lhs, const RValue* rhs);
RValue* RValue_Div(RValue* lhs, const RValue* rhs);
RValue* RValue_Increment(RValue* lhs);
RValue* RValue_Plus(RValue* out, const RValue* a, const RValue* b);
RValue* RValue_PlusInt(RValue* out, const RValue* a, int32_t i);
RValue* RValue_MinusInt(RValue* out, const RValue* a, int32_t i);
void RValue_ReportBadOperands(const char* op, const RValue* lhs, const RValue* rhs);

bool RValue_Equals(const RValue* a, const RValue* b);
bool RValue_EqualsInt(const RValue* a, int32_t i);
bool RValue_EqualsConstant(const RValue* a);
bool RValue_NotEqualsInt(const RValue* a, int32_t i);
bool RValue_LessInt(const RValue* a, int32_t i);
bool RValue_LessEqualInt(const RValue* a, int32_t i);
bool RValue_GreaterInt(const RValue* a, int32_t i);
bool RValue_GreaterEqual(const RValue* a, const RValue* b);
bool RValue_GreaterEqualInt(const RValue* a, int32_t i);

int32_t RValue_ToInt32Wrapper(const RValue* v);
bool RValue_ToBoolWrapper(const RValue* v);
double RValue_AsReal(const RValue* v);

// A string constant of the compiled game: a literal record made at process start
// (its text is never freed); the value is released at process exit.
class RValueConstString {
public:
    explicit RValueConstString(const char* text) { RValue_SetConstString(&m_value, text); }
    ~RValueConstString() { RValue_Release(&m_value); }
    RValueConstString(const RValueConstString&) = delete;
    RValueConstString& operator=(const RValueConstString&) = delete;
    RValue* Get() { return &m_value; }

private:
    RValue m_value;
};

// A value released however its scope ends (a script exception included).
struct ReleasedValue {
    RValue value;
    ReleasedValue() { RValue_InitUndefined(&value); }
    ~ReleasedValue() { RValue_Release(&value); }
    ReleasedValue(const ReleasedValue&) = delete;
    ReleasedValue& operator=(const ReleasedValue&) = delete;
};

// Copies of values gathered one by one, each holding its reference, released
// together: what a walk over an object's values converts or calls with when
// that game code may change or free the object.
struct HeldValues {
    std::vector<RValue> values;
    HeldValues() = default;
    ~HeldValues()
    {
        for (RValue& v : values) RValue_Release(&v);
    }
    HeldValues(const HeldValues&) = delete;
    HeldValues& operator=(const HeldValues&) = delete;
    void Add(const RValue* value)
    {
        values.emplace_back();
        RValue_CopyConstruct(&values.back(), value);
    }
};
// Members of a struct gathered the same way: their ids, and their values held.
struct HeldMembers {
    std::vector<int32_t> ids;
    HeldValues values;
    void Add(int32_t id, const RValue* value)
    {
        ids.push_back(id);
        values.Add(value);
    }
};
