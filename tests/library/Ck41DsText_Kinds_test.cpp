// Value kinds in the structure texts: every kind with a payload reads back as
// the kind it was written as, the kinds without one are named on the debug
// console both ways, and a secure map text read from the middle of a buffer.
#include <string>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace Ck41DsText {

using Ck41DsTextKinds = DsTest;

// Collects the debug console while it lives.
struct Ck41DsTextDebugCapture {
    TErrStreamConsole console;
    tagIConsole* saved;
    Ck41DsTextDebugCapture() : saved(g_pDebugConsole) { g_pDebugConsole = &console; }
    ~Ck41DsTextDebugCapture() { g_pDebugConsole = saved; }
};

TEST_F(Ck41DsTextKinds, EveryKindWithAPayloadReadsBackAsItsKind)
{
    V arr;
    RefArray* a = RValue_InitArray(&arr.v);
    Array_Resize(a, 2);
    RValue_InitReal(Array_ItemPtr(a, 0), 2);
    RValue_InitString(Array_ItemPtr(a, 1), "x");
    V child = Call("ds_list_create");
    const struct {
        V value;
        uint32_t kind;
    } cases[] = {
        {V(1.5), VALUE_NUMBER},
        {V("ab"), VALUE_STRING},
        {V(true), VALUE_BOOL},
        {V::Int32(-7), VALUE_INT32},
        {V::Int64((int64_t(1) << 60) + 3), VALUE_INT64},
        {V(), VALUE_UNDEFINED},
        {child, VALUE_REF},
        {arr, VALUE_ARRAY},
    };
    V l = Call("ds_list_create");
    for (const auto& c : cases) Call("ds_list_add", {l, c.value});
    Call("ds_list_mark_as_list", {l, V(6)});  // the mark is not written
    V text = Call("ds_list_write", {l});
    V back = Call("ds_list_create");
    Call("ds_list_add", {back, V("old")});
    Call("ds_list_read", {back, text});
    EXPECT_EQ(Call("ds_list_write", {back}).Text(), text.Text());
    ASSERT_EQ(Call("ds_list_size", {back}).Num(), 8);
    for (int i = 0; i < 8; ++i) {
        V v = Call("ds_list_find_value", {back, V(i)});
        EXPECT_EQ(v.v.kind, cases[i].kind) << i;  // no mark bits either
    }
    EXPECT_EQ(Call("ds_list_find_value", {back, V(4)}).v.v64, (int64_t(1) << 60) + 3);
    EXPECT_EQ(Call("ds_list_find_value", {back, V(3)}).v.v32, -7);
    EXPECT_EQ(Call("ds_list_find_value", {back, V(6)}).Index(), child.Index());
}

TEST_F(Ck41DsTextKinds, KindsWithoutAPayloadAreNamedAndReadAsUndefined)
{
    Ck41DsTextDebugCapture debug;
    V s;
    RValue_SetNewStruct(&s.v);
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, s, V(2)});
    V text = Call("ds_list_write", {l});
    // 303, count 2, the struct's kind alone, then the number 2.
    EXPECT_EQ(text.Text(), "2F0100000200000006000000000000000000000000000040");
    V back = Call("ds_list_create");
    Call("ds_list_read", {back, text});
    ASSERT_EQ(Call("ds_list_size", {back}).Num(), 2);
    EXPECT_TRUE(Call("ds_list_find_value", {back, V(0)}).IsUndefined());
    EXPECT_EQ(Call("ds_list_find_value", {back, V(1)}).Num(), 2);
    // A vec3 and a null: their kinds alone.
    V other = Call("ds_list_create");
    Call("ds_list_read", {other, V("2F01000002000000040000000C000000")});
    EXPECT_EQ(Call("ds_list_size", {other}).Num(), 2);
    EXPECT_EQ(debug.console.m_text,
              "Attempting to WriteValue for unsupported type 6\n"
              "Attempting to ReadValue for unsupported type 6\n"
              "Attempting to ReadValue for unsupported type 4\n"
              "Attempting to ReadValue for unsupported type 12\n");
}

struct Ck41DsTextSecureBuffer : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsTest::TearDown();
    }
};

TEST_F(Ck41DsTextSecureBuffer, ATextInTheMiddleOfABufferLoadsFromItsPosition)
{
    V m = Call("ds_map_create");
    Call("ds_map_add", {m, V("name"), V("ship")});
    V b = Call("buffer_create", {V(0), V(1), V(1)});
    for (int i = 0; i < 5; ++i) Call("buffer_write", {b, V(buffer_u8), V(7)});
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, b}).Num(), 0);
    Call("buffer_write", {b, V(buffer_u32), V(0x41414141)});  // bytes the game wrote after it
    Call("buffer_seek", {b, V(0), V(5)});
    V loaded = Call("ds_map_secure_load_buffer", {b});
    ASSERT_EQ(loaded.Kind(), VALUE_REF);
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_size", {loaded}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");
    // From one byte further on the tag is not this machine's.
    Call("buffer_seek", {b, V(0), V(6)});
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {b}).Num(), -1);
}

}  // namespace Ck41DsText
