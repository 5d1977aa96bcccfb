// buffer_decompress measures a stream in 64 KiB steps and then inflates it
// into a block of exactly that length: streams whose length lands on, just
// before or just after a step, stored or deflated, come back whole, in a
// buffer of the source's type holding every byte as used.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace Ck41BufStreamSteps {

struct Ck41BufStreamSteps : BuffersTest {};

// A fixed buffer holding the zlib stream of bytes at the given level.
int32_t Ck41BufStreamOf(const std::vector<uint8_t>& bytes, int level)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> stream(length);
    EXPECT_EQ(compress2(stream.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), level), Z_OK);
    const int32_t b =
        static_cast<int32_t>(Call("buffer_create", {V(static_cast<int>(length)), V(int(buffer_fixed)), V(1)}).Num());
    memcpy(Buffer_Get(b)->m_data, stream.data(), length);
    Call("buffer_set_used_size", {V(b), V(static_cast<int>(length))});
    return b;
}

TEST_F(Ck41BufStreamSteps, StreamsEndingAtTheInflatersStepsComeBackWhole)
{
    constexpr int kStep = 1 << 16;
    for (const int length : {1, kStep - 1, kStep, kStep + 1, 2 * kStep, 3 * kStep, 16 * kStep}) {
        for (const int level : {Z_NO_COMPRESSION, Z_BEST_COMPRESSION}) {
            SCOPED_TRACE(testing::Message() << length << " bytes at level " << level);
            std::vector<uint8_t> bytes(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
            const int32_t source = Ck41BufStreamOf(bytes, level);
            const int32_t d = static_cast<int32_t>(Call("buffer_decompress", {V(source)}).Num());
            ASSERT_GE(d, 0);
            EXPECT_EQ(Call("buffer_get_type", {V(d)}).Num(), buffer_fixed);
            ASSERT_EQ(Call("buffer_get_size", {V(d)}).Num(), length);
            const IBuffer* out = Buffer_Get(d);
            EXPECT_EQ(out->m_usedSize, length);
            EXPECT_EQ(memcmp(out->m_data, bytes.data(), bytes.size()), 0);
            Call("buffer_delete", {V(d)});
            Call("buffer_delete", {V(source)});
        }
    }
}

}  // namespace Ck41BufStreamSteps
