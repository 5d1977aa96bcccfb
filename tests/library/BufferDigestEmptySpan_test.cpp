// Digests of a span of no bytes inside a buffer that has bytes: the digest
// of no bytes, as a string (or 0), not undefined.
#include <gtest/gtest.h>

#include "DsTestUtil.h"
#include "core/IBuffer.h"

using namespace ds_test;

namespace {

using Check21Buf_DigestEmptySpan = BuffersTest;

TEST_F(Check21Buf_DigestEmptySpan, ASpanOfNoBytesGivesTheDigestOfNoBytes)
{
    const int32_t fixed = static_cast<int32_t>(Call("buffer_create", {V(8), V(int(buffer_fixed)), V(1)}).Num());
    const int32_t wrap = static_cast<int32_t>(Call("buffer_create", {V(8), V(int(buffer_wrap)), V(1)}).Num());
    for (int32_t b : {fixed, wrap}) {
        Call("buffer_fill", {V(b), V(0), V(buffer_u8), V(0x5A), V(8)});
        for (int32_t offset : {0, 3, 7, 20}) {
            EXPECT_EQ(Call("buffer_md5", {V(b), V(offset), V(0)}).Text(), "d41d8cd98f00b204e9800998ecf8427e")
                << b << " " << offset;
            EXPECT_EQ(Call("buffer_sha1", {V(b), V(offset), V(0)}).Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709")
                << b << " " << offset;
            const V crc = Call("buffer_crc32", {V(b), V(offset), V(0)});
            EXPECT_FALSE(crc.IsUndefined()) << b << " " << offset;
            EXPECT_EQ(crc.Num(), Call("buffer_crc32", {V(b), V(0), V(0)}).Num());
        }
        // A span of bytes still digests its bytes.
        EXPECT_NE(Call("buffer_md5", {V(b), V(0), V(1)}).Text(), "d41d8cd98f00b204e9800998ecf8427e");
    }
    // A buffer without bytes has no digest at all.
    const int32_t empty = static_cast<int32_t>(Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)}).Num());
    EXPECT_TRUE(Call("buffer_md5", {V(empty), V(0), V(0)}).IsUndefined());
    EXPECT_TRUE(Call("buffer_sha1", {V(empty), V(0), V(-1)}).IsUndefined());
}

}  // namespace
