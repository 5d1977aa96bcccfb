// A grow buffer something else reads in place (a sound playing from it, a zip
// built from it on a worker) keeps its block: the built-ins that would grow it
// refuse with a report, as buffer_resize and buffer_delete do, and those that
// fit still work.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

void HeldGrowthRecord(CRoom*, int32_t, int32_t) {}

struct Audit21Buf_HeldGrowth : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(HeldGrowthRecord);
        FILE* f = fopen((root / "save/eight.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite("ABCDEFGH", 1, 8, f);
            fclose(f);
        }
    }
    void TearDown() override { EndFolders(); }

    // A grow buffer of 4 bytes held as a sound or a zip worker holds it: its
    // pending count raised, until Let() lets it go.
    int32_t Held()
    {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(int(buffer_grow)), V(1)}).Num());
        ++Buffer_Get(b)->m_pendingOperations;
        return b;
    }
    static void Let(int32_t b) { --Buffer_Get(b)->m_pendingOperations; }
};

TEST_F(Audit21Buf_HeldGrowth, BuiltInsThatWouldGrowAHeldBufferRefuse)
{
    const int32_t source = static_cast<int32_t>(Call("buffer_create", {V(16), V(int(buffer_fixed)), V(1)}).Num());
    Call("buffer_fill", {V(source), V(0), V(buffer_u8), V(7), V(16)});
    struct Row {
        const char* name;
        std::function<void(int32_t)> grow;
    } rows[] = {
        {"buffer_write", [](int32_t b) {
             Call("buffer_seek", {V(b), V(0), V(2)});
             Call("buffer_write", {V(b), V(buffer_u32), V(1)});
         }},
        {"buffer_write", [](int32_t b) { Call("buffer_write", {V(b), V(buffer_string), V("four")}); }},
        {"buffer_copy", [&](int32_t b) { Call("buffer_copy", {V(source), V(0), V(-1), V(b), V(0)}); }},
        {"buffer_base64_decode_ext", [](int32_t b) { Call("buffer_base64_decode_ext", {V(b), V("AAECAwQF"), V(0)}); }},
        {"buffer_load_ext", [](int32_t b) { Call("buffer_load_ext", {V(b), V("eight.bin"), V(0)}); }},
        {"buffer_load_partial", [](int32_t b) {
             Call("buffer_load_partial", {V(b), V("eight.bin"), V(0), V(-1), V(2)});
         }},
    };
    for (const Row& r : rows) {
        const int32_t b = Held();
        IBuffer* buffer = Buffer_Get(b);
        const uint8_t* block = buffer->Data();
        EXPECT_EQ(ReportOf([&] { r.grow(b); }), std::string(r.name) + ": Cannot grow buffer, it's in use by 1 others")
            << r.name;
        EXPECT_EQ(Buffer_Get(b), buffer);
        EXPECT_EQ(buffer->Size(), 4) << r.name;
        EXPECT_EQ(buffer->Data(), block) << r.name;
        Let(b);
        EXPECT_EQ(buffer->m_pendingOperations, 0);
        // Once nothing holds it, the same call grows it.
        EXPECT_EQ(ReportOf([&] { r.grow(b); }), "") << r.name;
        EXPECT_GT(buffer->Size(), 4) << r.name;
        Call("buffer_delete", {V(b)});
    }
}

TEST_F(Audit21Buf_HeldGrowth, WhatFitsInAHeldBufferIsStillWritten)
{
    const int32_t b = Held();
    EXPECT_EQ(ReportOf([&] {
                  EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u16), V(0x0201)}).Num(), 0);
                  EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_string), V("a")}).Num(), 0);
                  Call("buffer_load_partial", {V(b), V("eight.bin"), V(6), V(-1), V(2)});
              }),
              "");
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 4);
    EXPECT_EQ(Call("buffer_peek", {V(b), V(0), V(buffer_u32)}).v.v64, 0x48470201);
    Let(b);
}

// The zip builder holds its sources the same way while a worker reads them.
TEST_F(Audit21Buf_HeldGrowth, AWorkerHoldKeepsTheBlockUnderIt)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(2), V(int(buffer_grow)), V(1)}).Num());
    IBuffer* buffer = Buffer_Get(b);
    ++buffer->m_pendingOperations;
    const uint8_t* block = buffer->Data();
    g_ErrorSuppress = true;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u8), V(i)}).Num(), i < 2 ? 0 : -2);
    g_ErrorSuppress = false;
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->Size(), 2);
    const V second = Call("buffer_peek", {V(b), V(1), V(buffer_u8)});
    EXPECT_EQ(RValue_AsReal(&second.v), 1);
    --buffer->m_pendingOperations;
}

}  // namespace
