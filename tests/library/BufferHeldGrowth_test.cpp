// A grow buffer something else reads in place (a sound playing from it, a zip
// built from it on a worker) keeps its block: the built-ins that would grow it
// refuse with a report, as buffer_resize and buffer_delete do, and those that
// fit still work. An asynchronous load waiting to land in a grow buffer is
// no such holder: the load copies its bytes in on the main thread when the
// file has been read and never reads the block meanwhile, so writes, resizes,
// copies and decodes still grow the buffer, and the load then lands where it
// was asked to. Only buffer_delete is refused while it waits.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"

using namespace ds_test;

namespace {

std::vector<double> g_heldGrowthStatuses;

// The status of each asynchronous load that lands.
void HeldGrowthRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_heldGrowthStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check21Buf_HeldGrowth : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(HeldGrowthRecord);
        g_heldGrowthStatuses.clear();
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
    // A grow buffer of 4 bytes with the whole of eight.bin asked to load at 0.
    static int32_t Loading()
    {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(int(buffer_grow)), V(1)}).Num());
        EXPECT_GE(Call("buffer_load_async", {V(b), V("eight.bin"), V(0), V(-1)}).Num(), 0);
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 1);
        return b;
    }
    static std::string Bytes(int32_t b, int32_t offset, int32_t count)
    {
        const IBuffer* buf = Buffer_Get(b);
        if (buf == nullptr || offset + count > buf->Size()) return "<outside>";
        return std::string(reinterpret_cast<const char*>(buf->Data()) + offset, static_cast<size_t>(count));
    }
};

TEST_F(Check21Buf_HeldGrowth, BuiltInsThatWouldGrowAHeldBufferRefuse)
{
    const int32_t source = static_cast<int32_t>(Call("buffer_create", {V(16), V(int(buffer_fixed)), V(1)}).Num());
    Call("buffer_fill", {V(source), V(0), V(buffer_u8), V(7), V(16)});
    struct Row {
        const char* name;
        std::function<void(int32_t)> grow;
    } rows[] = {
        {"buffer_write",
         [](int32_t b) {
             Call("buffer_seek", {V(b), V(0), V(2)});
             Call("buffer_write", {V(b), V(buffer_u32), V(1)});
         }},
        {"buffer_write",
         [](int32_t b) {
             Call("buffer_write", {V(b), V(buffer_string), V("four")});
         }},
        {"buffer_copy",
         [&](int32_t b) {
             Call("buffer_copy", {V(source), V(0), V(-1), V(b), V(0)});
         }},
        {"buffer_base64_decode_ext",
         [](int32_t b) {
             Call("buffer_base64_decode_ext", {V(b), V("AAECAwQF"), V(0)});
         }},
        {"buffer_load_ext",
         [](int32_t b) {
             Call("buffer_load_ext", {V(b), V("eight.bin"), V(0)});
         }},
        {"buffer_load_partial",
         [](int32_t b) {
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

TEST_F(Check21Buf_HeldGrowth, WhatFitsInAHeldBufferIsStillWritten)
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
TEST_F(Check21Buf_HeldGrowth, AWorkerHoldKeepsTheBlockUnderIt)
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

// A load waiting to land is not a holder: the built-ins that grow still work.
TEST_F(Check21Buf_HeldGrowth, GrowingBuiltInsWorkAndTheLoadLandsAfter)
{
    const int32_t source = static_cast<int32_t>(Call("buffer_create", {V(6), V(int(buffer_fixed)), V(1)}).Num());
    Call("buffer_fill", {V(source), V(0), V(buffer_u8), V(0x37), V(6)});
    struct Row {
        const char* name;
        std::function<void(int32_t)> grow;
        int32_t at;            // where the grown part's bytes lie
        std::string expected;  // and what they are, after the load landed
        int32_t size;          // the buffer's size after it all (0: at least at + expected)
    } rows[] = {
        {"buffer_write",
         [](int32_t b) {
             Call("buffer_seek", {V(b), V(0), V(12)});
             EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_string), V("wxyz")}).Num(), 0);
         },
         12, "wxyz", 0},
        {"buffer_resize",
         [](int32_t b) {
             Call("buffer_resize", {V(b), V(32)});
         },
         8, std::string(24, '\0'), 32},
        {"buffer_copy",
         [&](int32_t b) {
             Call("buffer_copy", {V(source), V(0), V(-1), V(b), V(10)});
         },
         10, "777777", 0},
        {"buffer_base64_decode_ext",
         [](int32_t b) {
             Call("buffer_base64_decode_ext", {V(b), V("cXJzdHV2"), V(9)});
         },
         9, "qrstuv", 0},
    };
    for (const Row& r : rows) {
        g_heldGrowthStatuses.clear();
        const int32_t b = Loading();
        EXPECT_EQ(ReportOf([&] { r.grow(b); }), "") << r.name;
        const int32_t grown = static_cast<int32_t>(Call("buffer_get_size", {V(b)}).Num());
        EXPECT_GE(grown, r.at + static_cast<int32_t>(r.expected.size())) << r.name;
        if (r.size > 0) {
            EXPECT_EQ(grown, r.size) << r.name;
        }
        // The load still holds it against deletion.
        EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "Cannot delete buffer, it's in use by 1 others")
            << r.name;

        Http_ProcessResponses();
        ASSERT_EQ(g_heldGrowthStatuses.size(), 1u) << r.name;
        EXPECT_EQ(g_heldGrowthStatuses[0], 1) << r.name;
        EXPECT_EQ(Bytes(b, 0, 8), "ABCDEFGH") << r.name;
        EXPECT_EQ(Bytes(b, r.at, static_cast<int32_t>(r.expected.size())), r.expected) << r.name;
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), grown) << r.name;
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0) << r.name;
        EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "") << r.name;
        EXPECT_EQ(Buffer_Get(b), nullptr) << r.name;
    }
}

// A holder that reads the block in place (raised as a buffer sound raises
// it) keeps refusing, and the pending load is not counted among the holders.
TEST_F(Check21Buf_HeldGrowth, AnInPlaceHolderStillRefusesAndIsTheOnlyOneCounted)
{
    const int32_t b = Loading();
    IBuffer* buffer = Buffer_Get(b);
    ++buffer->m_pendingOperations;
    const uint8_t* block = buffer->Data();
    EXPECT_EQ(ReportOf([&] {
                  Call("buffer_seek", {V(b), V(0), V(4)});
                  Call("buffer_write", {V(b), V(buffer_u8), V(1)});
              }),
              "buffer_write: Cannot grow buffer, it's in use by 1 others");
    EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {V(b), V(64)}); }), "Cannot resize buffer, it's in use by 1 others");
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "Cannot delete buffer, it's in use by 2 others");
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->Size(), 4);
    // The load cannot grow it either: what fits is copied and the load fails.
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    Http_ProcessResponses();
    g_pErrorConsole = saved;
    EXPECT_NE(
        console.m_text.find("buffer_load_async: Cannot grow buffer " + std::to_string(b) + ", it's in use by 1 others"),
        std::string::npos)
        << console.m_text;
    ASSERT_EQ(g_heldGrowthStatuses.size(), 1u);
    EXPECT_EQ(g_heldGrowthStatuses[0], 0);
    EXPECT_EQ(Bytes(b, 0, 4), "ABCD");
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->m_pendingOperations, 1);
    --buffer->m_pendingOperations;
    // Once the holder lets go, the same resize works.
    EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {V(b), V(64)}); }), "");
    EXPECT_EQ(buffer->Size(), 64);
}

// Resizing is free now while a load waits: a buffer shrunk meanwhile takes
// only what fits when the load lands (a grow buffer grows back to take it).
TEST_F(Check21Buf_HeldGrowth, ABufferShrunkWhileALoadWaitsTakesWhatFits)
{
    struct Row {
        int32_t type, shrunk, size;
        const char* expected;
    } rows[] = {
        {buffer_fixed, 3, 3, "ABC"},
        {buffer_wrap, 3, 3, "ABC"},
        {buffer_grow, 3, 8, "ABCDEFGH"},
        {buffer_fixed, 1, 1, "A"},
    };
    for (const Row& r : rows) {
        g_heldGrowthStatuses.clear();
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(8), V(r.type), V(1)}).Num());
        ASSERT_GE(Call("buffer_load_async", {V(b), V("eight.bin"), V(0), V(-1)}).Num(), 0);
        EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {V(b), V(r.shrunk)}); }), "") << r.type;
        Http_ProcessResponses();
        ASSERT_EQ(g_heldGrowthStatuses.size(), 1u) << r.type;
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), r.size) << r.type;
        EXPECT_EQ(Bytes(b, 0, r.size), r.expected) << r.type;
        Call("buffer_delete", {V(b)});
    }
}

}  // namespace
