// Buffers through the built-in table: per-type write/read/seek rules,
// alignment and wrap, digests, base64 and zlib.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "Builtins.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace {

struct BufferTest : BuffersTest {
    // Creation goes through the built-in table like the other calls, and the numeric result is
    // narrowed to the int32_t index that Buffer_Get and Buffer_Free take.
    static int32_t Create(int size, int type, int align)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(type), V(align)}).Num());
    }
};

// One typed write per row: buffer type, size, alignment, start position,
// value type, expected result and position afterwards.
struct WriteCase {
    int type, size, align, start, valueType;
    // 0 is a completed write, -2 a value that does not fit and -1 an unknown value type; -4 is
    // what a fast buffer gives for buffer_u16.
    double result;
    // A refused write can still move the position: in the first row start 1 is rounded up to 4
    // before the room is checked, and 4 is what remains. With alignment 1 there is nothing to
    // round, so a refused write leaves the position at start.
    int position, sizeAfter;
};

TEST_F(BufferTest, TypedWritesFollowTheRulesOfEachBufferType)
{
    // The f64 row needs bytes 4 to 11, 12 in all, so the size doubles from 4 to 8, which is still
    // too small, and then to 16.
    const WriteCase cases[] = {
        {buffer_fixed, 4, 4, 1, buffer_u32, -2, 4, 4},    // aligned position 4 is the end
        {buffer_fixed, 8, 4, 1, buffer_u32, 0, 8, 8},     // aligned to 4, written 4..7
        {buffer_fixed, 4, 1, 2, buffer_u32, -2, 2, 4},    // does not fit: nothing written
        {buffer_vbuffer, 4, 1, 2, buffer_u32, -2, 2, 4},  // vbuffer behaves as fixed
        {buffer_grow, 0, 1, 0, buffer_u32, 0, 4, 4},      // grows from 4
        {buffer_grow, 4, 1, 4, buffer_f64, 0, 12, 16},    // 4 -> 8 -> 16
        {buffer_grow, 4, 1, 0, 99, -1, 0, 4},             // unknown value type
        {buffer_fast, 2, 1, 0, buffer_u8, 0, 1, 2},
        {buffer_fast, 2, 1, 0, buffer_u16, -4, 0, 2},
        {buffer_fast, 2, 1, 2, buffer_u8, -2, 2, 2},
    };
    for (const WriteCase& c : cases) {
        int32_t b = Create(c.size, c.type, c.align);
        Call("buffer_seek", {V(b), V(0), V(c.start)});
        V r = Call("buffer_write", {V(b), V(c.valueType), V(7)});
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value type " << c.valueType);
        EXPECT_EQ(r.Num(), c.result);
        EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), c.position);
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), c.sizeAfter);
        Call("buffer_delete", {V(b)});
    }
}

TEST_F(BufferTest, WrapBufferStraddlesTheEndAndKeepsAlignmentPhase)
{
    // Three 4-byte values need 12 bytes in a buffer of 10, so the last one straddles the end and
    // the position comes back as 12 - 10 = 2.
    int32_t b = Create(10, buffer_wrap, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u32), V(0x11223344 + i)}).Num(), 0);
    IBuffer* buf = Buffer_Get(b);
    EXPECT_EQ(buf->m_position, 2);
    // Alignment is judged on position plus phase, because a lap of 10 is not a multiple of 4. Here
    // 2 + 2 = 4 is already aligned, so the next value starts at byte 2; rounding the position
    // alone would put it at 4.
    EXPECT_EQ(buf->m_wrapPhase, 2);
    // third value: bytes 8, 9, 0, 1
    EXPECT_EQ(buf->m_data[8], 0x46);
    // 0x11223346 is stored low byte first: 46 and 33 in bytes 8 and 9, then 22 and 11 in bytes 0
    // and 1.
    EXPECT_EQ(buf->m_data[1], 0x11);
    Call("buffer_write", {V(b), V(buffer_u32), V(5)});
    EXPECT_EQ(buf->m_data[2], 5);
    EXPECT_EQ(Call("buffer_seek", {V(b), V(1), V(25)}).Num(), 1);  // 6 + 25 folds to 1
    // The fourth value took bytes 2 to 5, so the third is still intact. The peek has to wrap in
    // the same way as the write did to put it together again.
    EXPECT_EQ(Call("buffer_peek", {V(b), V(8), V(buffer_u32)}).v.v64, 0x11223346);
}

TEST_F(BufferTest, SeekReadsAndConversions)
{
    int32_t b = Create(10, buffer_fixed, 1);
    // A seek from the start clamps a negative offset to 0, and one from the end subtracts its
    // offset: 10 - 3 = 7.
    EXPECT_EQ(Call("buffer_seek", {V(b), V(0), V(-5)}).Num(), 0);
    EXPECT_EQ(Call("buffer_seek", {V(b), V(2), V(3)}).Num(), 7);
    Call("buffer_seek", {V(b), V(0), V(0)});
    Call("buffer_write", {V(b), V(buffer_u8), V(200)});
    // With alignment 1 this value directly follows the single byte, in bytes 1 to 4, and -1 sets
    // all 32 bits.
    Call("buffer_write", {V(b), V(buffer_u32), V(-1)});
    Call("buffer_seek", {V(b), V(0), V(0)});
    EXPECT_EQ(Call("buffer_read", {V(b), V(buffer_u8)}).v.v32, 200);
    Call("buffer_seek", {V(b), V(0), V(0)});
    // The same byte read as signed gives 200 - 256 = -56. This read also moves the position to 1,
    // where the u32 begins, so no seek may come before the next read.
    EXPECT_EQ(Call("buffer_read", {V(b), V(buffer_s8)}).v.v32, -56);
    V u = Call("buffer_read", {V(b), V(buffer_u32)});
    // 4294967295 is above the int32_t maximum, so the unsigned read gives a 64-bit kind instead of
    // turning into -1.
    EXPECT_EQ(u.Kind(), VALUE_INT64);
    EXPECT_EQ(u.v.v64, 4294967295LL);
    Call("buffer_seek", {V(b), V(0), V(8)});
    // Four bytes from 8 would end at 12, past the size of 10. A read reports this, while the peek
    // below gives undefined.
    EXPECT_EQ(ReportOf([&] { Call("buffer_read", {V(b), V(buffer_u32)}); }),
              "Attempting to read from outside the buffer, returning 0");
    EXPECT_TRUE(Call("buffer_peek", {V(b), V(9), V(buffer_u32)}).IsUndefined());
}

TEST_F(BufferTest, StringsStopAtZeroAndTextHasNoTerminator)
{
    int32_t b = Create(0, buffer_grow, 1);
    // Text takes 2 bytes and the string 3 with its zero, 5 in all. Nothing separates the two, so
    // the string read runs through both and steps over the zero, ending at 5 as well.
    Call("buffer_write", {V(b), V(buffer_text), V("ab")});
    Call("buffer_write", {V(b), V(buffer_string), V("cd")});
    EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), 5);
    Call("buffer_seek", {V(b), V(0), V(0)});
    EXPECT_EQ(Call("buffer_read", {V(b), V(buffer_string)}).Text(), "abcd");
    EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), 5);
}

TEST_F(BufferTest, FillResizeUsedSizeAndCopy)
{
    int32_t b = Create(6, buffer_fixed, 1);
    // The u32 fits once, in bytes 0 to 3. A second would need byte 7 of a range that ends at 5, so
    // bytes 4 and 5 are zeroed.
    Call("buffer_fill", {V(b), V(0), V(buffer_u32), V(0x01010101), V(6)});
    IBuffer* buf = Buffer_Get(b);
    EXPECT_EQ(buf->m_data[3], 1);
    EXPECT_EQ(buf->m_data[4], 0);
    // The zeroed tail after the last value that fits is written too; the used size
    // can only be raised.
    Call("buffer_set_used_size", {V(b), V(0)});
    EXPECT_EQ(buf->m_usedSize, 6);
    Call("buffer_seek", {V(b), V(0), V(5)});
    Call("buffer_resize", {V(b), V(3)});
    // Shrinking to 3 leaves position 5 outside the buffer, so it goes back to the start, and the
    // used size is cut to the new size.
    EXPECT_EQ(buf->m_position, 0);
    EXPECT_EQ(buf->m_usedSize, 3);
    int32_t d = Create(0, buffer_grow, 1);
    Call("buffer_copy", {V(b), V(0), V(3), V(d), V(2)});
    // Three bytes put at offset 2 end at 5, and the copy grows the empty buffer to exactly that,
    // not to a doubled size as typed writes do.
    EXPECT_EQ(Call("buffer_get_size", {V(d)}).Num(), 5);
    EXPECT_EQ(Buffer_Get(d)->m_data[2], 1);
    EXPECT_EQ(ReportOf([&] { Call("buffer_copy", {V(b), V(0), V(3), V(b), V(0)}); }),
              "Source and Destination buffers can't be the same");
}

TEST_F(BufferTest, FillZeroesTheBytesBetweenAlignedValues)
{
    int32_t b = Create(16, buffer_fixed, 4);
    IBuffer* buf = Buffer_Get(b);
    // Neither the values nor the zeroed gaps contain 0xFF, so a byte that still holds it was not
    // touched by the fill.
    memset(buf->m_data, 0xFF, 16);
    Call("buffer_fill", {V(b), V(0), V(buffer_u8), V(7), V(16)});
    const std::vector<uint8_t> expected = {7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(buf->m_data, buf->m_data + 16), expected);
    // An offset off the alignment: the gap before the first value and the tail after
    // the last one that fits are zeroed, bytes outside the range are kept.
    memset(buf->m_data, 0xFF, 16);
    // The range is bytes 2 to 12. Values go to the multiples of 4 at 4 and 8; one at 12 would also
    // need byte 13. Bytes 2, 3, 6, 7 and 10 to 12 are therefore zeroed.
    Call("buffer_fill", {V(b), V(2), V(buffer_u16), V(0x0102), V(11)});
    const std::vector<uint8_t> offset = {0xFF, 0xFF, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(buf->m_data, buf->m_data + 16), offset);
}

TEST_F(BufferTest, RegistryReusesSlotsGrowsAndGuardsPendingLoads)
{
    std::vector<int32_t> ids;
    // The indices used below count on a registry that is empty at the start, so that these buffers
    // get 0 to 32.
    for (int i = 0; i < 33; ++i) ids.push_back(Create(1, buffer_fixed, 1));
    int32_t last = 0, capacity = 0;
    EXPECT_EQ(Buffer_CountInUse(&last, &capacity), 33);
    EXPECT_EQ(capacity, 64);
    Call("buffer_delete", {V(0)});
    EXPECT_FALSE(Call("buffer_exists", {V(0)}).Num() != 0);
    EXPECT_EQ(Create(1, buffer_fixed, 1), 0);
    // The lowest free slot first, whatever order slots were freed in.
    Call("buffer_delete", {V(20)});
    Call("buffer_delete", {V(5)});
    EXPECT_EQ(Create(1, buffer_fixed, 1), 5);
    EXPECT_EQ(Create(1, buffer_fixed, 1), 20);
    // Indices 0 to 32 are all taken again at this point, so the next buffer gets 33.
    EXPECT_EQ(Create(1, buffer_fixed, 1), 33);
    Call("buffer_delete", {V(33)});
    // Setting the counter by hand imitates an operation still under way. It has to go back to 0,
    // or the later delete of this buffer would be refused too.
    Buffer_Get(1)->m_pendingOperations = 1;
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(1)}); }), "Cannot delete buffer, it's in use by 1 others");
    Buffer_Get(1)->m_pendingOperations = 0;
    Call("buffer_delete", {V(1)});
    EXPECT_EQ(Buffer_Get(1), nullptr);
    EXPECT_EQ(Call("buffer_exists", {V()}).Num(), 0);
    EXPECT_EQ(ReportOf([] { Call("buffer_create", {V(1), V(9), V(1)}); }),
              "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    EXPECT_EQ(ReportOf([] { Call("buffer_tell", {V(999)}); }), "Illegal Buffer Index 999");
}

// A freed standard buffer's object is kept by the thread for the next one
// (with the pools on, as in the runner), which starts as a new buffer; an
// adopted standard buffer and a fast one are freed as well.
TEST_F(BufferTest, FreedStandardBuffersLeaveTheirObjectForTheNext)
{
    MemoryManager::Init();
    const bool pooled = MemoryManager::PoolsEnabled();
    // Reuse of the object depends on the pools, so they are switched on before the first buffer is
    // created. The former setting is put back at the end for the tests that follow.
    MemoryManager::SetPoolsEnabled(true);
    const int32_t a = Create(8, buffer_grow, 4);
    IBuffer* first = Buffer_Get(a);
    Call("buffer_write", {V(a), V(buffer_u32), V(77)});
    Buffer_Free(a);
    const int32_t b = Create(16, buffer_fixed, 1);
    // The object behind first has been freed, so the pointer is only compared as an address. The
    // checks after it show that size, position, type and the bytes of 77 do not carry over.
    EXPECT_EQ(Buffer_Get(b), first);
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 16);
    EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), 0);
    EXPECT_EQ(Call("buffer_peek", {V(b), V(0), V(buffer_u32)}).Num(), 0);
    EXPECT_EQ(Call("buffer_get_type", {V(b)}).Num(), buffer_fixed);
    // This object comes from a plain new instead of buffer_create. The registry takes it over, so
    // it is released through Buffer_Free like the others.
    const int32_t adopted = Buffer_Adopt(new Buffer_Standard(4, buffer_fixed, 1));
    const int32_t fast = Create(4, buffer_fast, 1);
    EXPECT_EQ(Call("buffer_get_type", {V(fast)}).Num(), buffer_fast);
    for (int32_t i : {b, adopted, fast}) Buffer_Free(i);
    for (int32_t i : {b, adopted, fast}) EXPECT_EQ(Buffer_Get(i), nullptr);
    MemoryManager::SetPoolsEnabled(pooled);
}

TEST_F(BufferTest, DigestsMatchKnownVectors)
{
    int32_t b = Create(0, buffer_grow, 1);
    Call("buffer_write", {V(b), V(buffer_text), V("abc")});
    // Writing 3 bytes grows the storage to 4, so it is cut to 3 for a length of -1 to cover just
    // "abc".
    Call("buffer_resize", {V(b), V(3)});
    EXPECT_EQ(Call("buffer_md5", {V(b), V(0), V(-1)}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Call("buffer_sha1", {V(b), V(0), V(-1)}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // the map hash CRC: the standard polynomial without the final complement
    EXPECT_EQ(Call("buffer_crc32", {V(b), V(0), V(-1)}).Num(), static_cast<double>(~0x352441C2u));
    EXPECT_EQ(Call("buffer_base64_encode", {V(b), V(0), V(-1)}).Text(), "YWJj");
    // a wrap buffer's span continues over its first bytes: "c" + "ab" -> "cab"
    int32_t w = Create(3, buffer_wrap, 1);
    Call("buffer_write", {V(w), V(buffer_text), V("abc")});
    int32_t plain = Create(0, buffer_grow, 1);
    Call("buffer_write", {V(plain), V(buffer_text), V("cab")});
    Call("buffer_resize", {V(plain), V(3)});
    EXPECT_EQ(Call("buffer_md5", {V(w), V(2), V(3)}).Text(), Call("buffer_md5", {V(plain), V(0), V(3)}).Text());
    EXPECT_EQ(Call("buffer_sha1", {V(w), V(2), V(3)}).Text(), Call("buffer_sha1", {V(plain), V(0), V(3)}).Text());
    // the CRC check value of "123456789" is 0xCBF43926 after the final
    // complement, which buffer_crc32 leaves out
    int32_t check = Create(0, buffer_grow, 1);
    Call("buffer_write", {V(check), V(buffer_text), V("123456789")});
    // The length is given as 9 because the storage has doubled to 16 for these bytes.
    EXPECT_EQ(Call("buffer_crc32", {V(check), V(0), V(9)}).Num(), static_cast<double>(~0xCBF43926u));
    // an empty buffer leaves the result as it was
    int32_t e = Create(0, buffer_grow, 1);
    EXPECT_TRUE(Call("buffer_md5", {V(e), V(0), V(-1)}).IsUndefined());
}

TEST_F(BufferTest, Base64AndCompressionRoundTrip)
{
    int32_t d = static_cast<int32_t>(Call("buffer_base64_decode", {V("SGVsbG8=")}).Num());
    ASSERT_GE(d, 0);
    EXPECT_EQ(Call("buffer_get_size", {V(d)}).Num(), 5);
    // The 5 decoded bytes have no zero after them, so the string read stops at the end of the
    // buffer.
    EXPECT_EQ(Call("buffer_read", {V(d), V(buffer_string)}).Text(), "Hello");
    EXPECT_EQ(Call("buffer_base64_decode", {V("")}).Num(), -1);

    int32_t b = Create(0, buffer_grow, 4);
    // 500 values of 4 bytes make 2000, and the pattern repeating every 7 values lets them compress
    // below that.
    for (int i = 0; i < 500; ++i) Call("buffer_write", {V(b), V(buffer_u32), V(i % 7)});
    int32_t c = static_cast<int32_t>(Call("buffer_compress", {V(b), V(0), V(-1)}).Num());
    ASSERT_GE(c, 0);
    EXPECT_LT(Call("buffer_get_size", {V(c)}).Num(), 2000);
    EXPECT_EQ(Buffer_Get(c)->m_data[0], 0x78);  // zlib header
    int32_t u = static_cast<int32_t>(Call("buffer_decompress", {V(c)}).Num());
    ASSERT_GE(u, 0);
    EXPECT_EQ(Call("buffer_get_size", {V(u)}).Num(), 2000);
    EXPECT_EQ(Call("buffer_get_alignment", {V(u)}).Num(), 4);
    // Doubling has taken the source to 2048 bytes, so its digest needs the explicit length of
    // 2000. The decompressed buffer holds exactly the used bytes and can take -1.
    EXPECT_EQ(Call("buffer_md5", {V(u), V(0), V(-1)}).Text(), Call("buffer_md5", {V(b), V(0), V(2000)}).Text());

    int32_t empty = Create(8, buffer_fixed, 1);
    // Nothing has been written yet, so there are no used bytes to compress despite the size of 8.
    EXPECT_EQ(Call("buffer_compress", {V(empty), V(0), V(-1)}).Num(), -1);
    Call("buffer_write", {V(empty), V(buffer_text), V("notzlib")});
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    // The console is a local object, so the global pointer must be restored before the scope ends.
    // An ASSERT in between could return early and leave it dangling.
    g_pErrorConsole = &console;
    EXPECT_EQ(Call("buffer_decompress", {V(empty)}).Num(), -1);
    g_pErrorConsole = saved;
    EXPECT_NE(console.m_text.find("inflate failed with error:"), std::string::npos);
}

TEST_F(BufferTest, LoadRefusesRemoteNamesAndMissingFiles)
{
    IBuffer* b = Buffer_Get(Create(4, buffer_grow, 1));
    // Load itself gives 0 for a remote name, whereas buffer_load below gives -1 on failure, since
    // 0 is a valid buffer index.
    EXPECT_EQ(b->Load("https://example.invalid/x", 0, -1, 0), 0);
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    EXPECT_EQ(Call("buffer_load", {V("no_such_file_here.bin")}).Num(), -1);
    g_pErrorConsole = saved;
    EXPECT_NE(console.m_text.find("ERROR!!! :: Failed to open file: no_such_file_here.bin for buffer_load()"),
              std::string::npos);
}

}  // namespace
