/*
 * Checks the two forms a value can be turned into: its script text, made through TextBuffer and
 * RValue_FormatText, and its bytes, made by RValue_WriteToBuffer and taken back by
 * RValue_ReadFromBuffer. The text tests build arrays with Push and compare what Text gives; the
 * byte tests send values through RoundTrip, or lay out raw bytes by hand for the reader to refuse.
 * The visited set behind ToString_PushVisited outlives a single call, so what a test pushes it
 * must also pop. Warnings go to standard output, which is captured before the call that prints
 * them.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/IBuffer.h"
#include "platform/MemoryManager.h"
#include "TestValues.h"

using testval::Num;
using testval::Str;
using testval::Undef;

namespace {


std::string Text(const RValue& v)
{
    // The characters are copied into a std::string before Free gives the buffer up. A buffer that
    // holds no text has a null pointer, which counts as "".
    TextBuffer t;
    t.AppendValue(&v);
    std::string s = t.text ? t.text : "";
    t.Free();
    return s;
}

// Appends by writing at the current length. A value that is no array yet, such as the Num(0) the
// tests start from, counts as length 0, so the first Push writes index 0 and turns it into an
// array.
void Push(RValue& array, const RValue& element)
{
    int32_t n = (array.kind == VALUE_ARRAY && array.pRefArray) ? array.pRefArray->length : 0;
    Array_SetValue(&array, &element, nullptr, n);
}

}  // namespace

using ValueTextTest = ValueTest;

TEST_F(ValueTextTest, ScalarTexts)
{
    // Whole numbers print without decimals and others with two, but 1e20 gets ".00" while 1e15
    // does not. 2.675 gives "2.67" because the nearest double lies just below it, and negative
    // zero loses its sign.
    RValue t, f, i32, i64, ref, undef, nullPtr, nullStruct;
    RValue_InitBool(&t, 1);
    RValue_InitBool(&f, 0);
    RValue_InitInt32(&i32, -12);
    RValue_InitInt64(&i64, INT64_MIN);
    RValue_InitRef(&ref, 0x1000001, 4);
    RValue_InitUndefined(&undef);
    RValue_InitPtr(&nullPtr, nullptr);
    // Filled in by hand, since JS_NewObject would attach an object; a struct value without one
    // must print "null" like the null pointer.
    nullStruct.pObj = nullptr;
    nullStruct.flags = 0;
    nullStruct.kind = VALUE_STRUCT;
    struct {
        RValue v;
        const char* text;
    } cases[] = {
        {Num(3.0), "3"}, {Num(0.5), "0.50"}, {Num(-1.25), "-1.25"}, {Num(1e20), "100000000000000000000.00"},
        {Num(2.675), "2.67"}, {Num(-0.0), "0"}, {Num(NAN), "NaN"}, {Num(INFINITY), "inf"}, {Num(-INFINITY), "-inf"},
        {Num(1e15), "1000000000000000"}, {t, "1"}, {f, "0"}, {i32, "-12"}, {i64, "-9223372036854775808"},
        {ref, "ref sprite 4"}, {undef, "undefined"}, {nullPtr, "null"}, {nullStruct, "null"},
        {Str("a"), "a"},
    };
    for (auto& c : cases) EXPECT_EQ(Text(c.v), c.text);
    for (auto& c : cases) RValue_Release(&c.v);
}

TEST_F(ValueTextTest, NestedArraysQuoteTheirStrings)
{
    // A string prints bare on its own but quoted as an element. The brackets each bring their own
    // space, so an array without elements shows two spaces between them.
    RValue outer = Num(0), inner = Num(0), a = Str("a");
    Push(outer, Num(1));
    Push(outer, a);
    Push(inner, Num(2.5));
    Push(outer, inner);
    EXPECT_EQ(Text(outer), "[ 1,\"a\",[ 2.50 ] ]");
    RValue empty = Num(0);
    RValue_InitArray(&empty);
    EXPECT_EQ(Text(empty), "[  ]");
    RValue_Release(&a);
}

TEST_F(ValueTextTest, RecursiveArrayIsCut)
{
    RValue a = Num(0);
    Push(a, Num(1));
    // The array becomes its own second element; the walk prints the warning in that place rather
    // than going round again. The array value without a record below gives the same quoted
    // warning, even at the top level.
    Push(a, a);
    EXPECT_EQ(Text(a), "[ 1,\"Warning: recursive array found\" ]");
    RValue noRecord;
    noRecord.pRefArray = nullptr;
    noRecord.flags = 0;
    noRecord.kind = VALUE_ARRAY;
    EXPECT_EQ(Text(noRecord), "\"Warning: recursive array found\"");
}

TEST_F(ValueTextTest, StructTexts)
{
    RValue s;
    JS_NewObject(&s);
    EXPECT_EQ(Text(s), "{  }");

    RValue name = Str("ship");
    s.pObj->AddRValue("name", &name, PROP_DEFAULT);
    EXPECT_EQ(Text(s), "{ name : \"ship\" }");

    RValue inner;
    JS_NewObject(&inner);
    inner.pObj->AddReal("x", 1.5, PROP_DEFAULT);
    RValue list = Num(0);
    // A struct inside an array inside a struct: the nested parts go through the same walk, so the
    // number 1.5 gets its two decimals at depth three just as it does alone.
    Push(list, inner);
    Push(list, Num(2));
    RValue holder;
    JS_NewObject(&holder);
    holder.pObj->AddRValue("list", &list, PROP_DEFAULT);
    EXPECT_EQ(Text(holder), "{ list : [ { x : 1.50 },2 ] }");

    // A struct holding itself prints the quoted warning instead of recursing.
    RValue self;
    JS_NewObject(&self);
    self.pObj->AddRValue("me", &self, PROP_DEFAULT);
    EXPECT_EQ(Text(self), "{ me : \"Warning: recursive struct found\" }");

    // Two members: each in the "name : text" form, separated by ", ".
    RValue two;
    JS_NewObject(&two);
    two.pObj->AddReal("a", 1, PROP_DEFAULT);
    RValue undef;
    RValue_InitUndefined(&undef);
    two.pObj->AddRValue("b", &undef, PROP_DEFAULT);
    std::string text = Text(two);
    // The members come in the order of the struct's map, which the test does not fix, so either
    // order passes.
    EXPECT_TRUE(text == "{ a : 1, b : undefined }" || text == "{ b : undefined, a : 1 }") << text;
    RValue_Release(&name);
}

TEST_F(ValueTextTest, UnsetReportsAndCounterpartsRecover)
{
    RValue unset;
    RValue_InitUnset(&unset);
    EXPECT_EQ(ReportOf([&] { Text(unset); }), "STRING argument is unset");
    // An unset element inside an array: the walk unwinds and the next text is whole again.
    RValue a = Num(0);
    Push(a, Num(1));
    Push(a, unset);
    EXPECT_EQ(ReportOf([&] { Text(a); }), "STRING argument is unset");
    RValue b = Num(0);
    RValue q = Str("q");
    Push(b, q);
    RValue_Release(&q);
    EXPECT_EQ(Text(b), "[ \"q\" ]");
    // Taken on its own the string must be bare again. Quotes here would mean that the interrupted
    // walk over a still left the text code thinking it was inside an array.
    EXPECT_EQ(Text(b.pRefArray->items[0]), "q");
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(ValueTextTest, VisitedSetKeepsAddressOrder)
{
    // Only the addresses in this array matter. For example the last one pushed is objects[6]; of
    // the eleven before it, 5, 2, 0, 3, 1 and 4 are smaller, so it is popped at place 6.
    int objects[12];
    // Pushed out of address order; each pop finds its entry at its rank among those left.
    int order[12] = {5, 2, 9, 0, 11, 7, 3, 8, 1, 10, 4, 6};
    for (int i = 0; i < 12; ++i) ToString_PushVisited(&objects[order[i]]);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(ToString_IsVisited(&objects[i]));
    for (int i = 11; i >= 0; --i) {
        int32_t at = 0;
        // The place of an entry is its rank among the entries still there.
        for (int j = 0; j < i; ++j) at += order[j] < order[i];
        ToString_PopVisited(at, &objects[order[i]]);
    }
    EXPECT_FALSE(ToString_IsVisited(&objects[0]));
    testing::internal::CaptureStdout();
    ToString_PushVisited(&objects[0]);
    // Place 0 holds objects[0], so naming objects[1] is a mismatch and prints the line. The pop
    // after it names the object that was pushed, so that nothing is left for later tests.
    ToString_PopVisited(0, &objects[1]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "This should not happen\n");
    ToString_PopVisited(0, &objects[0]);
}

TEST_F(ValueTextTest, FormatTextGrowsTheBuffer)
{
    // The text has 29 characters, so two copies move pos to 58 and need 59 bytes with the closing
    // zero, far more than the 4 given. All three variables are updated by the call: start may
    // point to a new block afterwards, and it is that one which must be freed.
    int32_t capacity = 4;
    char* start = static_cast<char*>(MEM_ALLOC(4));
    start[0] = 0;
    char* pos = start;
    RValue s = Str("a longer text than four bytes");
    RValue_FormatText(pos, start, capacity, &s);
    RValue_FormatText(pos, start, capacity, &s);
    EXPECT_STREQ(start, "a longer text than four bytesa longer text than four bytes");
    EXPECT_EQ(pos - start, 58);
    EXPECT_GE(capacity, 59);
    MEM_FREE(start);
    RValue_Release(&s);
}

// ---------------------------------------------------------------------------
// Value buffers

namespace {

RValue RoundTrip(const RValue& v)
{
    Buffer_Standard buffer(0, buffer_grow, 1);
    RValue_WriteToBuffer(&v, &buffer);
    buffer.Seek(0, 0);
    RValue out;
    out.flags = 0;
    EXPECT_TRUE(RValue_ReadFromBuffer(&out, &buffer));
    // The reader must use up exactly the bytes the writer made; a leftover or a shortfall would
    // put the next value in a buffer out of step.
    EXPECT_EQ(buffer.Position(), buffer.UsedSize());
    return out;
}

}  // namespace

TEST_F(ValueTextTest, BufferRoundTripOfEveryKind)
{
    int anchor = 0;
    RValue values[9];
    RValue_InitReal(&values[0], -2.75);
    RValue_InitBool(&values[1], 1);
    RValue_InitInt32(&values[2], INT32_MIN);
    // Both halves of this number have bits set, so losing either 32-bit half on the way would show
    // in the comparison of bits below.
    RValue_InitInt64(&values[3], INT64_MIN + 5);
    RValue_InitPtr(&values[4], &anchor);
    RValue_InitRef(&values[5], 0x2000002, 17);
    RValue_InitString(&values[6], "text \xC3\xA9");
    RValue_InitUndefined(&values[7]);
    RValue_InitUnset(&values[8]);
    for (RValue& v : values) {
        RValue back = RoundTrip(v);
        EXPECT_EQ(back.kind, v.kind);
        if (v.kind == VALUE_STRING) {
            EXPECT_EQ(TextOf(back), TextOf(v));
            // The text must match but the record must be a new one, since a string is written by
            // content. The other kinds here are compared bit for bit, the pointer included, which
            // makes sense only within one process.
            EXPECT_NE(back.pRefString, v.pRefString);
        } else {
            EXPECT_EQ(back.bits, v.bits) << "kind " << v.kind;
        }
        RValue_Release(&back);
        RValue_Release(&v);
    }
}

TEST_F(ValueTextTest, BufferRoundTripOfNestedArrays)
{
    RValue outer = Num(0), inner = Num(0), s = Str("x");
    Push(inner, Num(2.5));
    Push(inner, s);
    Push(outer, Num(1));
    Push(outer, inner);
    RValue back = RoundTrip(outer);
    ASSERT_EQ(back.kind, static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_NE(back.pRefArray, outer.pRefArray);
    EXPECT_EQ(Text(back), "[ 1,[ 2.50,\"x\" ] ]");
    RValue_Release(&s);
}

// Fault mended: an array value without a record writes a count of 0, so the
// reader (which always reads a count) stays in step with what follows.
TEST_F(ValueTextTest, ArrayWithoutRecordRoundTrips)
{
    RValue none;
    none.pRefArray = nullptr;
    none.flags = 0;
    none.kind = VALUE_ARRAY;
    RValue after = Num(42);
    Buffer_Standard buffer(0, buffer_grow, 1);
    RValue_WriteToBuffer(&none, &buffer);
    // The second value shows whether the reader kept its place: with no count written for the
    // first, it would take the kind of 42 as the count and read b from the wrong bytes.
    RValue_WriteToBuffer(&after, &buffer);
    buffer.Seek(0, 0);
    RValue a, b;
    a.flags = b.flags = 0;
    ASSERT_TRUE(RValue_ReadFromBuffer(&a, &buffer));
    ASSERT_TRUE(RValue_ReadFromBuffer(&b, &buffer));
    EXPECT_EQ(a.kind, static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_NE(a.pRefArray, nullptr);
    EXPECT_EQ(a.pRefArray->length, 0);
    EXPECT_EQ(b.kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(b.val, 42.0);
}

TEST_F(ValueTextTest, BufferLayout)
{
    Buffer_Standard buffer(0, buffer_grow, 1);
    RValue i;
    RValue_InitInt32(&i, 0x01020304);
    RValue_WriteToBuffer(&i, &buffer);
    ASSERT_EQ(buffer.UsedSize(), 8);
    // Four bytes of kind, then the payload with the lowest byte first and no padding between them.
    const uint8_t expect[8] = {7, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(0, memcmp(buffer.Data(), expect, 8));
    buffer.Seek(0, 0);
    EXPECT_EQ(buffer.ReadInt32(), 7);
    EXPECT_EQ(buffer.ReadInt32(), 0x01020304);
    EXPECT_EQ(buffer.ReadInt32(), -3);  // past the end
}

// Truncated or corrupt bytes give a console line and a false result, never a crash.
TEST_F(ValueTextTest, CorruptBuffersAreRefused)
{
    // The first four bytes are the kind and, for kind 2, the next four are the element count. The
    // last case promises one element and then ends, so the count passes but the read of the
    // element must fail.
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"kind cut short", {7, 0}},
        {"unknown kind", {0x40, 0, 0, 0}},
        {"number cut short", {0, 0, 0, 0, 1, 2, 3}},
        {"array count negative", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"array count too large", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"array element missing", {2, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (auto& c : cases) {
        Buffer_Standard buffer(static_cast<int32_t>(c.bytes.size()), buffer_fixed, 1);
        if (!c.bytes.empty()) memcpy(buffer.Data(), c.bytes.data(), c.bytes.size());
        RValue out;
        out.flags = 0;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RValue_ReadFromBuffer(&out, &buffer)) << c.what;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Value read from buffer failed"), std::string::npos) << c.what;
        // A refused read must still leave out in a state that can be released, whatever part of
        // the value had been read.
        RValue_Release(&out);
    }
}

TEST_F(ValueTextTest, DeeplyNestedArraysAreRefused)
{
    Buffer_Standard buffer(0, buffer_grow, 1);
    RValue kind, one;
    RValue_InitInt64(&kind, VALUE_ARRAY);
    RValue_InitInt32(&one, 1);
    // Each turn writes the head of an array with one element, eight bytes, so 40,000 bytes
    // describe 5,000 levels. The innermost element is missing too, but the message must be the one
    // about depth, so the limit has to stop the reader before it reaches the end.
    for (int i = 0; i < 5000; ++i) {
        buffer.Write(buffer_u32, &kind);
        buffer.Write(buffer_s32, &one);
    }
    buffer.Seek(0, 0);
    RValue out;
    out.flags = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RValue_ReadFromBuffer(&out, &buffer));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("nested too deeply"), std::string::npos);
}

// An array that holds itself would be written for ever, and one nested
// deeper than the reader takes could not be read back: either is written as
// undefined, counted, and the rest of the value reads back.
TEST_F(ValueTextTest, ArraysThatHoldThemselvesOrLieTooDeepAreWrittenAsUndefined)
{
    RValue loop = Num(0);
    Push(loop, Num(1));
    Push(loop, loop);
    Push(loop, loop);
    uint64_t refused = RValue_WriteRefusals();
    testing::internal::CaptureStdout();
    RValue back = RoundTrip(loop);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("holds itself"), std::string::npos);
    // Elements 1 and 2 both lead back to the array being written, and each is refused by itself,
    // hence two more.
    EXPECT_EQ(RValue_WriteRefusals(), refused + 2);
    EXPECT_EQ(Text(back), "[ 1,undefined,undefined ]");
    RValue_Release(&back);
    RValue one = Num(1);
    // Overwriting both self references breaks the cycle; otherwise the array would keep itself
    // alive after the release below.
    Array_SetValue(&loop, &one, nullptr, 1);
    Array_SetValue(&loop, &one, nullptr, 2);
    RValue_Release(&loop);

    // A chain of 4,100 arrays: the one at depth 4,096 goes.
    RValue chain = Num(7);
    for (int i = 0; i < 4100; ++i) {
        RValue outer = Num(0);
        Array_SetValue(&outer, &chain, nullptr, 0);
        // outer holds its own reference by now, so the old one is dropped and chain takes over
        // outer's without counting again.
        RValue_Release(&chain);
        chain = outer;
    }
    refused = RValue_WriteRefusals();
    testing::internal::CaptureStdout();
    back = RoundTrip(chain);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(RValue_WriteRefusals(), refused + 1);
    const RValue* at = &back;
    int depth = 0;
    while (KindOf(at) == VALUE_ARRAY && at->pRefArray && at->pRefArray->length == 1) {
        at = &at->pRefArray->items[0];
        ++depth;
    }
    // Arrays at depths 0 to 4,095 survive, which makes 4,096 steps. The refused array takes the
    // ones inside it along, so the count rises by one although four arrays are lost.
    EXPECT_EQ(depth, 4096);
    EXPECT_EQ(KindOf(at), VALUE_UNDEFINED);
    RValue_Release(&back);
    RValue_Release(&chain);
}
