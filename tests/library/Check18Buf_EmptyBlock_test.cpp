// Buffers without a block of their own (loaded from an empty file): every
// built-in that game code may call on one leaves it sound and says no more
// than an empty buffer would.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"

using namespace ds_test;

namespace check18buf_emptyblock {

void EmptyBlockRecord(CRoom*, int32_t, int32_t) {}

struct Check18BufEmptyBlock : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(EmptyBlockRecord);
    }
    void TearDown() override { EndFolders(); }

    // A buffer read from an empty file in the save area.
    int32_t LoadEmpty()
    {
        FILE* f = fopen((root / "save/empty.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) fclose(f);
        return static_cast<int32_t>(Call("buffer_load", {V("empty.bin")}).Num());
    }
};

// An empty text written into it moves nothing and touches no block; the
// next value grows the buffer as a grow buffer of size 0 grows.
TEST_F(Check18BufEmptyBlock, AnEmptyTextWrittenIntoABufferWithoutABlockMovesNothing)
{
    const int32_t b = LoadEmpty();
    ASSERT_GE(b, 0);
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 0);
    EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_text), V("")}).Num(), 0);
    EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), 0);
    EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_text), V("ab")}).Num(), 0);
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 4);
    EXPECT_EQ(Call("buffer_peek", {V(b), V(0), V(buffer_string)}).Text(), "ab");
}

// The other built-ins see an empty buffer: nothing to read, digest, encode,
// compress or copy, and no report beyond the read past the end.
TEST_F(Check18BufEmptyBlock, TheOtherBuiltInsSeeAnEmptyBuffer)
{
    const int32_t b = LoadEmpty();
    ASSERT_GE(b, 0);
    const int32_t other = static_cast<int32_t>(Call("buffer_create", {V(4), V(0), V(1)}).Num());
    EXPECT_TRUE(Call("buffer_peek", {V(b), V(0), V(buffer_string)}).IsUndefined());
    Call("buffer_poke", {V(b), V(0), V(buffer_u8), V(1)});
    Call("buffer_fill", {V(b), V(0), V(buffer_u8), V(1), V(-1)});
    EXPECT_TRUE(Call("buffer_md5", {V(b), V(0), V(-1)}).IsUndefined());
    EXPECT_EQ(Call("buffer_base64_encode", {V(b), V(0), V(-1)}).Text(), "");
    EXPECT_EQ(Call("buffer_compress", {V(b), V(0), V(-1)}).Num(), -1);
    Call("buffer_copy", {V(b), V(0), V(-1), V(other), V(0)});
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 0);
    EXPECT_EQ(ReportOf([&] { Call("buffer_read", {V(b), V(buffer_u8)}); }),
              "Attempting to read from outside the buffer, returning 0");
    // A copy into it grows it as a grow buffer grows.
    Call("buffer_poke", {V(other), V(0), V(buffer_u32), V(0x04030201)});
    Call("buffer_copy", {V(other), V(0), V(-1), V(b), V(0)});
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 4);
    EXPECT_EQ(Call("buffer_peek", {V(b), V(0), V(buffer_u32)}).v.v64, 0x04030201);
}

}  // namespace check18buf_emptyblock
