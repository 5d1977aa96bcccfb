// Base64 into caller-supplied areas: encoding with padding, the decoded
// length, decoding that stops at the first character outside the alphabet,
// and where the terminate flag puts (or leaves out) its zero byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Manager.h"

namespace {

struct Base64Test : ValueTest {};

std::string Encode(const char* text) { return Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(text), strlen(text)); }

TEST_F(Base64Test, EncodesWithPadding)
{
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode(""), "");
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64_EncodeBytes(high, 3), "+/+/");
}

TEST_F(Base64Test, ATooSmallAreaIsReportedAndNotOverrun)
{
    char area[6];
    memset(area, '#', sizeof area);
    EXPECT_EQ(ReportOf([&] { Base64_EncodeBytes(reinterpret_cast<const uint8_t*>("abcd"), 4, area, 5); }),
              "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer size 5\n");
    EXPECT_STREQ(area, "YWJj");
    EXPECT_EQ(area[5], '#');
    // Room for the text but not for its zero byte: the text is cut by one
    // character to end inside the area, and that is reported too.
    memset(area, '#', sizeof area);
    EXPECT_EQ(ReportOf([&] { Base64_EncodeBytes(reinterpret_cast<const uint8_t*>("abc"), 3, area, 4); }),
              "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 4, buffer size 4\n");
    EXPECT_STREQ(area, "YWJ");
    EXPECT_EQ(area[4], '#');
    // The text and its zero fit: nothing to report.
    EXPECT_EQ(ReportOf([&] { Base64_EncodeBytes(reinterpret_cast<const uint8_t*>("abc"), 3, area, 5); }), "");
    EXPECT_STREQ(area, "YWJj");
}

TEST_F(Base64Test, DecodedLengthCountsTheLastGroup)
{
    const struct {
        const char* text;
        int32_t length;
    } kRows[] = {{"YWJj", 3}, {"YWI=", 2}, {"YWI", 2}, {"YQ==", 1}, {"YQ", 1}, {"YWJjZA", 4}, {"", -3}, {"YW#j", 1}};
    for (const auto& row : kRows) EXPECT_EQ(Base64_DecodedLength(row.text), row.length) << row.text;
}

TEST_F(Base64Test, DecodingStopsAtPaddingOrAForeignCharacter)
{
    const struct {
        const char* text;
        const char* bytes;
    } kRows[] = {
        {"YWJj", "abc"}, {"YWI=", "ab"}, {"YWI", "ab"}, {"YW#j", "a"},  // YW gives one byte
        {"aGk=AAAA", "hi"}, {"YW Jj", "a"}, {"YW-_", "a"},               // neither spaces nor the URL alphabet
    };
    for (const auto& row : kRows) {
        uint8_t out[16];
        memset(out, 0xEE, sizeof out);
        const int32_t n = Base64_DecodeBytes(row.text, sizeof out, out, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), row.bytes) << row.text;
        EXPECT_EQ(out[n], 0) << row.text;
    }
}

// With the flag the last group's bytes and the zero must fit before the
// area's last byte; without it every byte up to the last is used.
TEST_F(Base64Test, TerminateFlagSizes)
{
    const struct {
        const char* text;
        int32_t size;
        bool terminate;
        const char* expect;  // area afterwards ('.' untouched)
    } kRows[] = {
        {"YWJj", 5, true, "abc\0."},  // decoded length + 2: terminated
        {"YWJj", 4, true, "abc."},    // + 1: left unterminated
        {"YWJj", 3, false, "abc"},
        {"YWJj", 2, false, "ab"},     // never past the area
        {"YWI", 4, true, "ab\0."},
        {"YWI", 3, true, "ab."},      // no room left for the zero before the last byte
        {"YWI", 2, true, "a."},       // the partial group's bytes stop before the last byte
        {"YWI", 2, false, "ab"},
    };
    for (const auto& row : kRows) {
        std::vector<uint8_t> area(static_cast<size_t>(row.size) + 1, '.');
        Base64_DecodeBytes(row.text, row.size, area.data(), row.terminate);
        EXPECT_EQ(std::string(area.begin(), area.begin() + row.size), std::string(row.expect, row.size))
            << row.text << " into " << row.size << (row.terminate ? " with" : " without") << " the flag";
        EXPECT_EQ(area[row.size], '.') << "written past the area";
    }
}

// A buffer's base64 read takes the decoded length from the text's end; when
// decoding stops earlier (a line break, a second padded text) the bytes it
// did not reach are zeros, not whatever the block held before.
struct BufferBase64Test : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Buffer_FreeAll();
    }
    void TearDown() override { Buffer_FreeAll(); }
};

TEST_F(BufferBase64Test, BytesPastWhereDecodingStoppedAreZero)
{
    using ds_test::Call;
    using ds_test::V;
    const struct {
        const char* text;
        const char* bytes;
        size_t size;
    } kRows[] = {
        {"YWJj\nYWJj", "abc\0\0\0", 6},
        {"YQ==YQ==", "a\0\0\0", 4},
        {"YWJjZGVm#YWJjZGVmZ2hp", "abcdef\0\0\0\0\0\0\0\0\0", 15},
    };
    for (const auto& row : kRows) {
        const int32_t b = static_cast<int32_t>(Call("buffer_base64_decode", {V(row.text)}).Num());
        IBuffer* buffer = Buffer_Get(b);
        ASSERT_NE(buffer, nullptr) << row.text;
        ASSERT_EQ(static_cast<size_t>(buffer->m_size), row.size) << row.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->m_data), row.size), std::string(row.bytes, row.size))
            << row.text;
        Call("buffer_delete", {V(b)});
    }
}

}  // namespace
