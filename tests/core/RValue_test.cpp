/*
 * Follows RValue values from creation through copy or assignment to release, reading the count,
 * kind and payload on the way. A string value points to a counted RefString record, so a test
 * releases one holder and reads the count through another that is still alive. After the last
 * release the record is gone and must not be read. Later tests turn to owned pointers, threads,
 * names of kinds and reference types, bools, the char* helpers and argument lists.
 */
#include <cstring>
#include <thread>
#include <vector>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "platform/MemoryManager.h"

using RValueTest = ValueTest;

TEST_F(RValueTest, LayoutIsSixteenBytes)
{
    // The payload has bytes 0 to 7, flags start at 8 and kind at 12, which fills the 16 bytes.
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(offsetof(RValue, flags), 8u);
    EXPECT_EQ(offsetof(RValue, kind), 12u);
    EXPECT_EQ(sizeof(RefString), 16u);
}

TEST_F(RValueTest, ReleaseLeavesNonReferenceKindsAlone)
{
    RValue values[6];
    RValue_InitUnset(&values[0]);
    RValue_InitUndefined(&values[1]);
    RValue_InitReal(&values[2], 2.5);
    RValue_InitInt32(&values[3], -7);
    RValue_InitBool(&values[4], 1);
    // 1 << 40 does not fit in 32 bits, so this value has a bit set in the upper half of the
    // payload.
    RValue_InitInt64(&values[5], 1LL << 40);
    for (RValue& v : values) {
        RValue before = v;
        RValue_Release(&v);
        // Compares whole values, so a release that cleared the payload of a plain number would
        // fail even with the kind intact.
        EXPECT_EQ(0, memcmp(&before, &v, sizeof v)) << "kind " << v.kind;
    }
}

TEST_F(RValueTest, StringReleaseNullsPayloadKeepsKind)
{
    RValue s;
    RValue_InitString(&s, "abc");
    RValue copy;
    RValue_CopyConstruct(&copy, &s);
    EXPECT_EQ(s.pRefString, copy.pRefString);
    // The copy shares the record instead of duplicating the text: one reference for s, one for
    // copy.
    EXPECT_EQ(s.pRefString->count.load(), 2);
    RValue_Release(&s);
    // A released string still says it is a string but has no record. Code that sees VALUE_STRING
    // must therefore allow for a null pRefString.
    EXPECT_EQ(s.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(s.pRefString, nullptr);
    EXPECT_EQ(copy.pRefString->count.load(), 1);
    EXPECT_EQ(TextOf(copy), "abc");
    RValue_Release(&copy);
}

TEST_F(RValueTest, CopyOfNullStringRecordCountsNothing)
{
    RValue s;
    // Builds by hand the state a released string is left in. The copy and both releases have to
    // accept the null record.
    s.pRefString = nullptr;
    s.flags = 0;
    s.kind = VALUE_STRING;
    RValue copy;
    RValue_CopyConstruct(&copy, &s);
    EXPECT_EQ(copy.pRefString, nullptr);
    RValue_Release(&copy);
    RValue_Release(&s);
}

TEST_F(RValueTest, AssignToItselfKeepsTheCount)
{
    RValue s;
    RValue_InitString(&s, "self");
    // With a count of 1, releasing the old value before taking the new reference would destroy the
    // very record being assigned.
    RValue_Assign(&s, &s);
    EXPECT_EQ(s.pRefString->count.load(), 1);
    EXPECT_EQ(TextOf(s), "self");
    RValue_Release(&s);
}

TEST_F(RValueTest, AssignReplacesAndReleases)
{
    RValue a, b;
    RValue_InitString(&a, "old");
    RValue_InitString(&b, "new");
    RValue_Assign(&a, &b);
    EXPECT_EQ(a.pRefString, b.pRefString);
    // a gave up "old" and now shares "new" with b, so the count is 2 and both must be released.
    EXPECT_EQ(b.pRefString->count.load(), 2);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(RValueTest, LiteralTextIsNeverFreed)
{
    static const char kText[] = "literal";
    RValue v;
    RValue_SetConstString(&v, kText);
    // The record points at the caller's array itself, with no copy made, so the text has to
    // outlive the record.
    EXPECT_EQ(v.pRefString->text, kText);
    // The length field also carries the REFSTRING_LITERAL mark: here 7 combined with that bit. It
    // can't be read as a plain length for such records.
    EXPECT_EQ(v.pRefString->length, static_cast<int32_t>(strlen(kText)) | REFSTRING_LITERAL);
    RValue copy;
    RValue_CopyConstruct(&copy, &v);
    RValue_Release(&v);
    RValue_Release(&copy);  // the record goes; the static text stays (freeing it would abort under ASan)
    EXPECT_STREQ(kText, "literal");

    RValue none;
    RValue_SetConstString(&none, nullptr);
    // A null text still gives a record, with length 0 and without the literal mark.
    EXPECT_EQ(none.pRefString->length, 0);
    RValue_Release(&none);
}

TEST_F(RValueTest, ConstStringObjectReleasesAtExit)
{
    // Being static, the object outlives the test and is destroyed at program exit. Until then it
    // holds the single reference checked below.
    static RValueConstString constant("enemies");
    EXPECT_EQ(TextOf(*constant.Get()), "enemies");
    EXPECT_EQ(constant.Get()->pRefString->count.load(), 1);
}

// Fault mended: the stored record's text must survive the copy being released.
TEST_F(RValueTest, StringRecordCopyTakesAReference)
{
    RefString* stored = RefString_New("last error");
    RValue v;
    RValue_InitUndefined(&v);
    RValue_SetStringRecordCopy(&v, stored);
    // One reference belongs to stored and one to v, so releasing v must leave the text readable
    // through stored.
    EXPECT_EQ(stored->count.load(), 2);
    RValue_Release(&v);
    EXPECT_EQ(stored->count.load(), 1);
    EXPECT_STREQ(stored->text, "last error");
    RefString_Release(stored);
}

namespace {
int g_deleted = 0;
struct Owned : RValueOwnedObject {
    // Overrides a virtual destructor, so a delete through the base type is counted too.
    ~Owned() override { ++g_deleted; }
};
}  // namespace

// Fault mended: a copy of an owning pointer value never owns the pointee.
TEST_F(RValueTest, CopyOfOwningPointerDoesNotOwn)
{
    // The counter is global, so it is reset in case the test runs more than once in a process.
    g_deleted = 0;
    RValue owner;
    RValue_InitPtr(&owner, new Owned());
    // The flag marks this value as the one that deletes the object. If the copy carried it as
    // well, the two frees would delete the same object twice.
    owner.flags = RVALUE_FLAG_OWNED;
    RValue copy;
    RValue_CopyConstruct(&copy, &owner);
    EXPECT_EQ(copy.flags & RVALUE_FLAG_OWNED, 0u);
    RValue_Free(&copy);
    EXPECT_EQ(g_deleted, 0);
    RValue_Free(&owner);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(owner.ptr, nullptr);
    RValue_Free(&owner);  // a second free finds nothing to delete
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(RValueTest, ConcurrentReleasesKeepTheCountExact)
{
    RValue s;
    RValue_InitString(&s, "shared");
    const int kCopies = 2000;
    std::vector<RValue> copies(kCopies);
    // The count is now 2001: s and its 2000 copies.
    for (RValue& c : copies) RValue_CopyConstruct(&c, &s);
    std::thread other([&] {
        // This thread takes the even indexes and the main thread the odd ones, so no RValue is
        // touched by both; what they contend for is the record's count. 2001 less 2000 leaves 1,
        // and a lost decrement would leave more.
        for (int i = 0; i < kCopies; i += 2) RValue_Release(&copies[i]);
    });
    for (int i = 1; i < kCopies; i += 2) RValue_Release(&copies[i]);
    // The count is final once the other thread has ended, so the join must come before the check.
    other.join();
    EXPECT_EQ(s.pRefString->count.load(), 1);
    RValue_Release(&s);
}

TEST_F(RValueTest, KindAndReferenceNames)
{
    struct {
        uint32_t kind;
        const char* name;
    } kinds[] = {{VALUE_NUMBER, "number"}, {VALUE_STRING, "string"}, {VALUE_ARRAY, "array"}, {VALUE_PTR, "ptr"},
                 {VALUE_UNDEFINED, "undefined"}, {VALUE_INT32, "int32"}, {VALUE_INT64, "int64"},
                 {VALUE_BOOL, "bool"}, {VALUE_REF, "ref"}, {VALUE_NULL, "null"}, {VALUE_UNSET, "unknown"},
                 {42, "unknown"}};
    for (auto& k : kinds) EXPECT_STREQ(RValue_KindNameOf(k.kind), k.name);

    RValue method;
    // A function object has the kind VALUE_STRUCT like a plain struct; the name "method" comes
    // from the object, not from the kind.
    method.pObj = JS_NewBuiltinFunction(F_Struct_ToString, 0, false);
    method.flags = 0;
    method.kind = VALUE_STRUCT;
    EXPECT_STREQ(RValue_KindName(&method), "method");
    RValue plain;
    JS_NewObject(&plain);
    EXPECT_STREQ(RValue_KindName(&plain), "struct");

    struct {
        uint32_t type;
        const char* name;
    } refs[] = {{0x1000006, "script"}, {0x1000001, "sprite"}, {0x100000D, "particle system resource"},
                {0x2000020, "ds_priority"}, {0x4000001, "instance"}, {0x4000010, "particle type"},
                {0x100000E, "unknown"}, {0x2000003, "unknown"}};
    for (auto& r : refs) EXPECT_STREQ(RefType_Name(r.type), r.name) << std::hex << r.type;

    RValue ref;
    // The packed id is split: the top byte 6 becomes type 0x1000006 in the upper 32 bits, and the
    // index 3 goes to v32.
    RValue_InitAssetRef(&ref, 0x06000003);
    EXPECT_EQ(ref.bits >> 32, 0x1000006u);
    EXPECT_EQ(ref.v32, 3);
    EXPECT_EQ(RValue_GetKind(&ref), static_cast<uint32_t>(VALUE_REF));
}

TEST_F(RValueTest, BoolInitAndSetUseTheLowByte)
{
    RValue b;
    // Init keeps the low byte as a number, so 0x102 gives 2. RValue_SetBool reduces it to 0 or 1:
    // 0x100 has a zero low byte and gives 0, while 5 gives 1.
    RValue_InitBool(&b, 0x102);
    EXPECT_EQ(b.val, 2.0);
    RValue_SetBool(&b, 0x100);
    EXPECT_EQ(b.val, 0.0);
    RValue_SetBool(&b, 5);
    EXPECT_EQ(b.val, 1.0);
}

TEST_F(RValueTest, StringHelpers)
{
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    // One null counts as empty text, but two nulls give null. The result is a new block that the
    // caller frees with MEM_FREE.
    char* c = String_Concat("ab", nullptr);
    EXPECT_STREQ(c, "ab");
    MEM_FREE(c);
    c = String_Concat("ab", "cd");
    EXPECT_STREQ(c, "abcd");
    MEM_FREE(c);
    EXPECT_EQ(String_BoundedLength("abc", 10), 3);
    // The limit caps the result: six characters with a limit of 4 give 4.
    EXPECT_EQ(String_BoundedLength("abcdef", 4), 4);
    EXPECT_STREQ(String_GetEmpty(), "");
}

TEST_F(RValueTest, ArgsFreeLeavesUndefined)
{
    RValueArgs args;
    args.count = 2;
    // The list comes from MEM_ALLOC because RValueArgs_Free takes it over, while the values it
    // points to live on the stack and are merely reset.
    args.items = static_cast<RValue**>(MEM_ALLOC(sizeof(RValue*) * 2));
    RValue a, b;
    RValue_InitString(&a, "x");
    RValue_InitReal(&b, 4);
    args.items[0] = &a;
    args.items[1] = &b;
    RValueArgs_Free(&args);
    EXPECT_EQ(a.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // Unlike RValue_Release, which keeps the string kind, this also resets the kind and clears the
    // whole payload.
    EXPECT_EQ(a.bits, 0u);
    EXPECT_EQ(b.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(args.items, nullptr);
}
