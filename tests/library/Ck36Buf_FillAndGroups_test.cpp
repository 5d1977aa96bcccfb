// Buffers as game code sees them in two places no other check reaches:
// - buffer_fill over the end of a wrap buffer puts whole values across the
//   end and zeroes the gaps, and over a span its value's size does not divide
//   zeroes the tail where no whole value fits;
// - a group that began with loads refuses a save, keeps its buffer from
//   being deleted by both loads until their one event, and lands them in
//   the order asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"

using namespace ds_test;

namespace ck36buf_fill_groups {

std::vector<double> g_ck36BufStatuses;

void Ck36BufRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_ck36BufStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

// The buffer's bytes as hexadecimal pairs.
std::string Ck36BufHex(int32_t b)
{
    const IBuffer* buf = Buffer_Get(b);
    std::string s;
    char pair[3];
    for (int32_t i = 0; i < buf->m_size; ++i) {
        snprintf(pair, sizeof pair, "%02x", buf->m_data[i]);
        s += pair;
    }
    return s;
}

struct Ck36BufFill : BuffersTest {};

TEST_F(Ck36BufFill, WrapFillsCrossTheEndAndTailsWithoutAWholeValueAreZeroed)
{
    struct Row {
        int32_t type, size, alignment, offset, fillType, span;
        const char* value;  // null: the number -1
        const char* expected;
    } rows[] = {
        // From 8 over 10 bytes: values at 8 (8, 9, 0, 1) and 12 (2..5); 6 and 7 are a gap.
        {buffer_wrap, 10, 1, 8, buffer_u32, 10, nullptr, "ffffffffffff0000ffff"},
        // An offset below 0 folds back (-3 is 7); "ab" with its zero byte three times.
        {buffer_wrap, 10, 1, -3, buffer_string, -1, "ab", "61620061620000616200"},
        // From 1 over 9 bytes on alignment 4: one value at 4; 1..3 and the tail 8, 9 zeroed, 0 kept.
        {buffer_fixed, 10, 4, 1, buffer_u32, 9, nullptr, "ab000000ffffffff0000"},
        // A grow buffer is filled only up to its size.
        {buffer_grow, 6, 1, 2, buffer_u16, 100, nullptr, "ababffffffff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " offset " << row.offset);
        const int32_t b =
            static_cast<int32_t>(Call("buffer_create", {V(row.size), V(row.type), V(row.alignment)}).Num());
        for (int32_t i = 0; i < row.size; ++i) Call("buffer_poke", {V(b), V(i), V(int(buffer_u8)), V(0xab)});
        const V value = row.value ? V(row.value) : V(-1);
        Call("buffer_fill", {V(b), V(row.offset), V(row.fillType), value, V(row.span)});
        EXPECT_EQ(Ck36BufHex(b), row.expected);
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), row.size);
        Call("buffer_delete", {V(b)});
    }
}

struct Ck36BufGroups : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Ck36BufRecord);
        g_ck36BufStatuses.clear();
        std::filesystem::create_directories(root / "save/slot");
        FILE* f = fopen((root / "save/slot/two.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite("AB", 1, 2, f);
        fclose(f);
    }
    void TearDown() override { EndFolders(); }
};

TEST_F(Ck36BufGroups, AGroupOfLoadsRefusesASaveAndHoldsItsBufferUntilTheEvent)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)}).Num());
    Call("buffer_async_group_begin", {V("slot")});
    EXPECT_EQ(Call("buffer_load_async", {V(b), V("two.bin"), V(0), V(-1)}).Num(), -1);
    EXPECT_EQ(Call("buffer_load_async", {V(b), V("two.bin"), V(5), V(-1)}).Num(), -1);
    EXPECT_EQ(ReportOf([&] {
                  Call("buffer_save_async", {V(b), V("out.bin"), V(0), V(-1)});
              }),
              "mixing async save and loads in the same group");
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "Cannot delete buffer, it's in use by 2 others");
    EXPECT_GE(Call("buffer_async_group_end", {}).Num(), 0);
    EXPECT_FALSE(Buffer_InAsyncGroup());
    Http_ProcessResponses();
    EXPECT_EQ(g_ck36BufStatuses, std::vector<double>{1});
    EXPECT_EQ(Ck36BufHex(b), "41420000004142");
    EXPECT_FALSE(std::filesystem::exists(root / "save/slot/out.bin"));
    Call("buffer_delete", {V(b)});
    EXPECT_FALSE(Call("buffer_exists", {V(b)}).Num() != 0);
}

}  // namespace ck36buf_fill_groups
