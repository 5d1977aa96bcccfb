// ds_map_secure_save_buffer into a grow buffer that something else reads in
// place (a sound playing from it, a zip built from it on a worker): the block
// under the holder stays; a text that does not fit is
// refused with a report, as buffer_write refuses, and one that fits is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/Ds_Kinds.h"

using namespace ds_test;

namespace {

void Check23DsHeldRecord(CRoom*, int32_t, int32_t) {}

struct Check23Ds_SecureSaveHeldBuffer : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("ds_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        DS_FreeAll();
        BeginFolders(Check23DsHeldRecord);
        FILE* f = fopen((root / "save/one.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite("A", 1, 1, f);
            fclose(f);
        }
    }
    void TearDown() override
    {
        EndFolders();
        DS_FreeAll();
    }

    // A grow buffer of the size held as a sound or a zip worker holds it: its
    // pending count raised, until Let() lets it go.
    static int32_t Held(int32_t size)
    {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(size), V(int(buffer_grow)), V(1)}).Num());
        ++Buffer_Get(b)->m_pendingOperations;
        return b;
    }
    static void Let(int32_t b) { --Buffer_Get(b)->m_pendingOperations; }
    static V Map()
    {
        V m = Call("ds_map_create");
        Call("ds_map_add", {m, V("name"), V("ship")});
        return m;
    }
};

}  // namespace

// The write grew the buffer: the bytes a sound or a zip worker was reading
// were freed under it.
TEST_F(Check23Ds_SecureSaveHeldBuffer, TheBlockUnderAHolderStays)
{
    const V m = Map();
    const int32_t b = Held(4);
    IBuffer* buffer = Buffer_Get(b);
    const uint8_t* block = buffer->Data();
    EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save_buffer", {m, V(b)}); }),
              "ds_map_secure_save_buffer: Cannot grow buffer, it's in use by 1 others");
    // With reports not raised, the call gives a write's "no room".
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, V(b)}).Num(), -2);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    EXPECT_EQ(buffer->Size(), 4);
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->Position(), 0);

    // Once nothing holds it, the same call grows it and the map reads back.
    Let(b);
    ASSERT_EQ(buffer->m_pendingOperations, 0);
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, V(b)}).Num(), 0);
    EXPECT_GT(buffer->Size(), 4);
    Call("buffer_seek", {V(b), V(0), V(0)});
    const V loaded = Call("ds_map_secure_load_buffer", {V(b)});
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");
}

TEST_F(Check23Ds_SecureSaveHeldBuffer, ATextThatFitsIsWritten)
{
    const V m = Map();
    const int32_t b = Held(4096);
    IBuffer* buffer = Buffer_Get(b);
    const uint8_t* block = buffer->Data();
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, V(b)}).Num(), 0); }), "");
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->Size(), 4096);
    Call("buffer_seek", {V(b), V(0), V(0)});
    const V loaded = Call("ds_map_secure_load_buffer", {V(b)});
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");
    Let(b);
}
