// The buffer built-ins read their later arguments after finding the buffer; a
// struct given there runs script code (its valueOf or toString) that may
// delete that buffer. The built-in then works on the buffer its
// index names once every argument is read, never on the one it found first.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

// Index of the buffer that the hostile struct deletes. Each case sets it before its call, and -1
// between tests means no target.
int32_t g_VLib7Target = -1;
void VLib7_Hit() { Buffer_Free(g_VLib7Target); }

// Runs when a built-in reads the struct as a number. It deletes the buffer and then hands back an
// ordinary 1, so the argument itself is acceptable and the built-in carries on to the point where
// it needs the buffer.
void VLib7_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VLib7_Hit();
    RValue_SetReal(&r, 1);
}

// The same for an argument read as text. In the buffer_save case the returned text is the file
// name, and no such file should appear because the buffer is gone by then.
void VLib7_ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VLib7_Hit();
    RValue_Release(&r);
    RValue_InitString(&r, "vlib7_never_written.bin");
}

// Describes a 1 by 1 surface of 4 bytes per pixel for whatever id is asked. The two surface cases
// therefore get past the surface lookup, and the error they end in is about the buffer.
bool VLib7_Describe(int32_t, int32_t* w, int32_t* h, int32_t* bpp)
{
    *w = *h = 1;
    *bpp = 4;
    return true;
}

// A struct whose valueOf and toString delete the target buffer.
V VLib7_Hostile()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    const char* names[] = {"valueOf", "toString"};
    TBuiltinFunction fns[] = {VLib7_ValueOf, VLib7_ToString};
    // Both members are installed because the built-ins differ in how they read the argument, as a
    // number or as a text; either way the target is deleted.
    for (int i = 0; i < 2; ++i) {
        TestStruct_PutNative(o, names[i], fns[i]);
    }
    return v;
}

struct VLib7BufferTest : testing::Test {
    BufferSurfaceHooks savedHooks{};
    void SetUp() override
    {
        // The name tables and the buffer built-ins belong to the process, so they are set up only
        // if an earlier test has not already done it.
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Buffer_FreeAll();
        // The hooks are global. They are saved before describe is replaced, and TearDown puts them
        // back for other tests.
        savedHooks = g_BufferSurfaceHooks;
        g_BufferSurfaceHooks.describe = VLib7_Describe;
    }
    void TearDown() override
    {
        g_BufferSurfaceHooks = savedHooks;
        g_VLib7Target = -1;
        Buffer_FreeAll();
    }
};

// An argument of a case: "b" the target buffer, "o" the other buffer, "k" the
// struct, a type name, a number, else a text.
V VLib7_Arg(const std::string& token, int32_t b, int32_t other, const V& hostile)
{
    if (token == "b") return V(b);
    if (token == "o") return V(other);
    if (token == "k") return hostile;
    if (token == "u8") return V(static_cast<int>(buffer_u8));
    if (token == "f64") return V(static_cast<int>(buffer_f64));
    if (token == "string") return V(static_cast<int>(buffer_string));
    if (token == "text") return V(static_cast<int>(buffer_text));
    // Only a leading digit makes a number, so "16" is one, while "AAAA" and the file names fall
    // through to text. A negative number would end up as text too. The cast is needed because
    // isdigit is undefined for negative char values.
    if (isdigit(static_cast<unsigned char>(token[0]))) return V(std::stod(token));
    return V(token.c_str());
}

// In each case "k" marks the argument whose reading deletes the target. Moving it through the
// argument positions covers built-ins that would otherwise go on using the buffer they found at
// the start.
TEST_F(VLib7BufferTest, ABufferTheLaterArgumentsTookAwayIsNotTouched)
{
    struct Case {
        const char* name;
        int type;  // of the target buffer
        std::vector<std::string> args;
        const char* report;  // "%d" is the target's index
    };
    const char* illegal = "Illegal Buffer Index %d";
    const Case cases[] = {
        {"buffer_write", buffer_fixed, {"b", "k", "1"}, illegal},
        {"buffer_write", buffer_grow, {"b", "u8", "k"}, illegal},
        {"buffer_write", buffer_grow, {"b", "string", "k"}, illegal},
        {"buffer_read", buffer_fixed, {"b", "k"}, illegal},
        {"buffer_poke", buffer_fixed, {"b", "k", "u8", "7"}, illegal},
        {"buffer_poke", buffer_fixed, {"b", "0", "f64", "k"}, illegal},
        {"buffer_peek", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_seek", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_fill", buffer_fixed, {"b", "0", "u8", "1", "k"}, illegal},
        {"buffer_fill", buffer_fixed, {"b", "0", "text", "k", "8"}, illegal},
        {"buffer_resize", buffer_fixed, {"b", "k"}, illegal},
        {"buffer_set_used_size", buffer_fixed, {"b", "k"}, illegal},
        {"buffer_md5", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_sha1", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_crc32", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_base64_encode", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_base64_decode_ext", buffer_fixed, {"b", "AAAA", "k"}, illegal},
        {"buffer_compress", buffer_fixed, {"b", "0", "k"}, "Error in buffer_compress(): Illegal Buffer Index"},
        {"buffer_save", buffer_fixed, {"b", "k"}, illegal},
        {"buffer_save_ext", buffer_fixed, {"b", "vlib7_never_written.bin", "0", "k"}, illegal},
        {"buffer_load_ext", buffer_fixed, {"b", "vlib7_missing.bin", "k"}, illegal},
        {"buffer_load_partial", buffer_fixed, {"b", "vlib7_missing.bin", "0", "k", "0"}, illegal},
        {"buffer_copy", buffer_fixed, {"b", "0", "k", "o", "0"}, "Illegal Source Buffer Index %d"},
        {"buffer_copy", buffer_fixed, {"o", "0", "4", "b", "k"}, "Illegal Destination Buffer Index %d"},
        {"buffer_get_surface", buffer_fixed, {"b", "0", "k"}, illegal},
        {"buffer_set_surface", buffer_fixed, {"b", "0", "k"}, illegal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from no buffers keeps what an earlier case left behind out of this one.
        Buffer_FreeAll();
        const int32_t other =
            static_cast<int32_t>(Call("buffer_create", {V(16), V(static_cast<int>(buffer_fixed)), V(1)}).Num());
        // The other buffer holds 16 bytes to copy.
        Call("buffer_fill", {V(other), V(0), V(static_cast<int>(buffer_u8)), V(0), V(16)});
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(16), V(c.type), V(1)}).Num());
        // Has to be set before the call below, since the struct deletes whatever index is stored
        // here at the moment it is read.
        g_VLib7Target = b;
        const V hostile = VLib7_Hostile();
        std::vector<V> args;
        for (const std::string& token : c.args) args.push_back(VLib7_Arg(token, b, other, hostile));
        // The struct is only stored while the list is built. Its script code runs inside this
        // call, when the built-in reads the argument.
        const std::string report = ReportOf([&] { Call(c.name, args); });
        char expected[128];
        // The buffer_compress message has no "%d"; snprintf ignores the spare argument, so one
        // call serves every row.
        snprintf(expected, sizeof expected, c.report, b);
        EXPECT_EQ(report, expected);
        // Shows that the deletion really took place; without it a report could have come from some
        // other cause.
        EXPECT_EQ(Buffer_Get(b), nullptr);
        // The other buffer was filled with zeros, so a 0 at its start shows that it still exists
        // and that its first byte was not overwritten, which matters most for the two copy cases.
        EXPECT_EQ(Call("buffer_peek", {V(other), V(0), V(static_cast<int>(buffer_u8))}).Num(), 0);
    }
}

}  // namespace
