// Buffers at the edges of their ranges: saves and loads of part of a buffer
// or a file, and the alignment phase of a wrap buffer moved by relative seeks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "AsyncFolders.h"
#include "Builtins.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Ds_Kinds.h"

using namespace ds_test;

namespace {

int g_saveLoadEvents = 0;
void CountEvent(CRoom*, int32_t, int32_t) { ++g_saveLoadEvents; }

struct DsCheckBufferTest : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(CountEvent);
        g_saveLoadEvents = 0;
    }
    void TearDown() override
    {
        EndFolders();
        DS_FreeAll();
    }
    static int32_t Create(int size, int type, int align)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(type), V(align)}).Num());
    }
    std::string FileText(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Every byte of the buffer, used or not.
    static std::string Bytes(int32_t b)
    {
        IBuffer* x = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(x->Data()), static_cast<size_t>(x->m_size));
    }
    static double Peek(int32_t b, int offset, int type)
    {
        V r = Call("buffer_peek", {V(b), V(offset), V(type)});
        return RValue_AsReal(&r.v);
    }
};

TEST_F(DsCheckBufferTest, AsyncSavesTakeTheUsedSpanAndLoadsLandAtTheirOffset)
{
    // 8 bytes, 6 of them used: "abcdef".
    const int32_t src = Create(8, buffer_fixed, 1);
    for (char c : std::string("abcdef")) Call("buffer_write", {V(src), V(buffer_u8), V(int(c))});
    const struct {
        const char* file;
        int offset, size;
        const char* saved;
    } saves[] = {
        {"mid.bin", 2, 3, "cde"},
        {"past.bin", 5, 100, "f"},  // cut at the used end
        {"beyond.bin", 50, 2, ""},  // the offset clamped to the used size
        {"before.bin", -4, 2, "ab"},
    };
    for (const auto& s : saves)
        EXPECT_GE(Call("buffer_save_async", {V(src), V(s.file), V(s.offset), V(s.size)}).Num(), 0);
    Http_ProcessResponses();
    EXPECT_EQ(g_saveLoadEvents, 4);
    for (const auto& s : saves) EXPECT_EQ(FileText(std::string("save/default/") + s.file), s.saved) << s.file;

    // Loads copy from the file's start to the item's offset: a grow buffer
    // grows, others (wrap ones too) cut at their end.
    const struct {
        int type, size, offset, count;
        std::string bytes;
    } loads[] = {
        {buffer_fixed, 6, 4, -1, std::string("\0\0\0\0cd", 6)},
        {buffer_wrap, 5, 3, 2, std::string("\0\0\0cd", 5)},
        {buffer_grow, 1, 3, -1, std::string("\0\0\0cde", 6)},
    };
    for (const auto& l : loads) {
        const int32_t b = Create(l.size, l.type, 1);
        EXPECT_GE(Call("buffer_load_async", {V(b), V("mid.bin"), V(l.offset), V(l.count)}).Num(), 0);
        Http_ProcessResponses();
        EXPECT_EQ(Bytes(b), l.bytes) << l.type;
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
    }
}

TEST_F(DsCheckBufferTest, PartialLoadsClampTheFileSpanAndFitTheBuffer)
{
    std::ofstream(root / std::string("save/cde.bin"), std::ios::binary) << "cde";
    const struct {
        int type, size, fileOffset, count, bufferOffset;
        std::string bytes;
    } cases[] = {
        {buffer_wrap, 4, 1, -1, 3, std::string("e\0\0d", 4)},     // folds across the buffer's end
        {buffer_fixed, 4, 99, 5, -2, std::string("e\0\0\0", 4)},  // file offset to its last byte, buffer offset to 0
        {buffer_fast, 4, 0, 2, 1, std::string("\0cd\0", 4)},
        {buffer_fixed, 2, 0, -1, 1, std::string("\0c", 2)},  // cut at the buffer's end
    };
    for (const auto& c : cases) {
        const int32_t b = Create(c.size, c.type, 1);
        Call("buffer_load_partial", {V(b), V("cde.bin"), V(c.fileOffset), V(c.count), V(c.bufferOffset)});
        EXPECT_EQ(Bytes(b), c.bytes) << c.type << " " << c.fileOffset;
    }
}

// A relative seek that folds a wrap buffer's position moves the alignment
// phase with it, backward as well as forward.
TEST_F(DsCheckBufferTest, RelativeSeeksOfAWrapBufferMoveItsAlignmentPhase)
{
    const int32_t w = Create(10, buffer_wrap, 4);
    for (int i = 1; i <= 3; ++i) Call("buffer_write", {V(w), V(buffer_u32), V(0x11111111 * i)});
    EXPECT_EQ(Call("buffer_tell", {V(w)}).Num(), 2);  // phase 2 after the third value straddled the end
    // 2 - 5 folds to 7; the phase goes back from 2 to 0, so the next value aligns to 8.
    EXPECT_EQ(Call("buffer_seek", {V(w), V(1), V(-5)}).Num(), 7);
    Call("buffer_write", {V(w), V(buffer_u32), V(0x55555555)});
    EXPECT_EQ(Peek(w, 8, buffer_u32), 0x55555555);
    EXPECT_EQ(Call("buffer_tell", {V(w)}).Num(), 2);

    // 7 + 5 folds to 2 with the phase at 2: the next value is written at 2 itself.
    const int32_t v = Create(10, buffer_wrap, 4);
    Call("buffer_seek", {V(v), V(0), V(7)});
    EXPECT_EQ(Call("buffer_seek", {V(v), V(1), V(5)}).Num(), 2);
    Call("buffer_write", {V(v), V(buffer_u32), V(0x66666666)});
    EXPECT_EQ(Peek(v, 2, buffer_u32), 0x66666666);
}

}  // namespace
