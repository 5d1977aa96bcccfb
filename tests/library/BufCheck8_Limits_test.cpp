// Buffers at the edge of their 32-bit size, through the built-ins: a grow
// buffer that cannot grow to hold a value says so, and a zlib stream that
// inflates past the largest buffer is refused without holding its output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace bufcheck8_limits {

struct BufCheck8Limits : BuffersTest {
};

// A zlib stream of one fixed-code block: a zero byte, then matches of 258
// bytes at distance 1, each 13 bits; matches * 258 + 1 bytes when inflated.
std::vector<uint8_t> LimitsZeroStream(int64_t matches, bool complete)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t value, int count) {  // LSB first
        acc |= value << bits;
        bits += count;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto code = [&](uint32_t c, int count) {  // Huffman codes go MSB first
        uint32_t r = 0;
        for (int i = 0; i < count; ++i) r |= ((c >> i) & 1u) << (count - 1 - i);
        put(r, count);
    };
    put(1, 1);      // last block
    put(1, 2);      // fixed codes
    code(0x30, 8);  // literal 0
    auto match = [&] {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    };
    // Eight matches are 13 whole bytes: once the bits line up as before,
    // the bytes of the next eight repeat those of the last.
    int64_t i = 0;
    size_t groupStart = 0;
    for (; i < matches && i < 16; ++i) {
        if (i == 8) groupStart = out.size();
        match();
    }
    if (i == 16) {
        const std::vector<uint8_t> group(out.begin() + static_cast<std::ptrdiff_t>(groupStart), out.end());
        for (; i + 8 <= matches; i += 8) out.insert(out.end(), group.begin(), group.end());
    }
    for (; i < matches; ++i) match();
    if (!complete) {
        out.push_back(static_cast<uint8_t>(acc));
        return out;
    }
    code(0, 7);  // end of block
    if (bits > 0) put(0, 8 - bits);
    // Adler-32 of n zero bytes: a = 1, b = n mod 65521.
    const uint64_t n = static_cast<uint64_t>(matches) * 258 + 1;
    const uint32_t adler = static_cast<uint32_t>((n % 65521) << 16 | 1);
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(adler >> s));
    return out;
}

int32_t LimitsBufferOf(const std::vector<uint8_t>& bytes)
{
    const int32_t b =
        static_cast<int32_t>(Call("buffer_create", {V(0), V(static_cast<int32_t>(buffer_grow)), V(1)}).Num());
    EXPECT_EQ(Buffer_Get(b)->WriteArray(buffer_u8, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    return b;
}

// A value that would end past the largest size is refused (-2) and, as the
// value is lost, the error console says so. Fixed buffers refuse silently, as
// at any end.
TEST_F(BufCheck8Limits, AGrowBufferThatCannotGrowReportsTheLostValue)
{
    struct Case {
        double position;
        int32_t type;
        const char* value;
    };
    const Case cases[] = {
        {2147483647.0, buffer_u8, "1"},
        {2147483645.0, buffer_u32, "1"},
        {2147483640.0, buffer_f64, "1"},
        {2147483600.0, buffer_string, "a text running past the largest size of a buffer"},
    };
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const int32_t b =
            static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_grow)), V(1)}).Num());
        Call("buffer_seek", {V(b), V(0), V(c.position)});
        console.m_text.clear();
        EXPECT_EQ(Call("buffer_write", {V(b), V(c.type), V(c.value)}).Num(), -2);
        EXPECT_NE(console.m_text.find("buffer_write: the grow buffer"), std::string::npos) << console.m_text;
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 4);
        Call("buffer_delete", {V(b)});
    }
    const int32_t fixed =
        static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_fixed)), V(1)}).Num());
    Call("buffer_seek", {V(fixed), V(0), V(4)});
    console.m_text.clear();
    EXPECT_EQ(Call("buffer_write", {V(fixed), V(buffer_u8), V(1)}).Num(), -2);
    EXPECT_EQ(console.m_text, "");
    g_pErrorConsole = saved;
}

// A value that fits below the largest size is taken even where doubling the
// size would pass it: the buffer grows to the largest size instead.
TEST_F(BufCheck8Limits, AGrowBufferGrowsToTheLargestSizeForAValueThatFits)
{
    const int32_t b =
        static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_grow)), V(1)}).Num());
    Call("buffer_seek", {V(b), V(0), V(1500000000)});
    EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u32), V(123456)}).Num(), 0);
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 2147483647.0);
    const V peeked = Call("buffer_peek", {V(b), V(1500000000), V(buffer_u32)});
    EXPECT_EQ(RValue_AsReal(&peeked.v), 123456);
    Call("buffer_delete", {V(b)});
}

// Decompressing bytes that inflate past the largest buffer size gives -1 and
// the error line, and keeps no block of that size meanwhile; a stream that
// fits comes back whole, and a truncated one is refused.
TEST_F(BufCheck8Limits, AStreamInflatingPastTheLargestSizeIsRefusedWithinBoundedMemory)
{
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;

    const int32_t small = LimitsBufferOf(LimitsZeroStream(4000, true));  // 1,032,001 bytes
    const int32_t whole = static_cast<int32_t>(Call("buffer_decompress", {V(small)}).Num());
    ASSERT_GE(whole, 0) << console.m_text;
    EXPECT_EQ(Call("buffer_get_size", {V(whole)}).Num(), 4000 * 258 + 1);
    EXPECT_EQ(Call("buffer_peek", {V(whole), V(4000 * 258), V(buffer_u8)}).Num(), 0);

    const int32_t cut = LimitsBufferOf(LimitsZeroStream(4000, false));
    console.m_text.clear();
    EXPECT_EQ(Call("buffer_decompress", {V(cut)}).Num(), -1);
    EXPECT_NE(console.m_text.find("inflate failed with error:"), std::string::npos);

    uint64_t used = 0, spare = 0, peakBefore = 0, peakAfter = 0;
    MemoryManager::GetHeapUsage(&used, &spare, &peakBefore);
    const int32_t bomb = LimitsBufferOf(LimitsZeroStream(2147483647LL / 258 + 2, true));
    console.m_text.clear();
    EXPECT_EQ(Call("buffer_decompress", {V(bomb)}).Num(), -1);
    EXPECT_NE(console.m_text.find("inflate failed with error:-4"), std::string::npos) << console.m_text;
    MemoryManager::GetHeapUsage(&used, &spare, &peakAfter);
    EXPECT_LT(peakAfter, peakBefore + (256u << 20));  // the 14 MB stream, not 2 GB of zeros
    g_pErrorConsole = saved;
}

}  // namespace bufcheck8_limits
