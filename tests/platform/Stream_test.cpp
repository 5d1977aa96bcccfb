/*
 * Checks a byte stream and the zlib inflation built on it. One block and one position serve both
 * reading and writing, so a test that writes values seeks back before it reads them. The reported
 * size is that of the allocated block, which can run past the bytes written. Helpers make
 * compressed input and put a length word before it for the decompression tests; streams made with
 * new and text handed back by a stream are released by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "Services_TestUtil.h"
#include "platform/MemoryManager.h"
#include "platform/Stream.h"

using namespace svc_test;

namespace {

// The text comes back in a block the caller must release, so it is copied before MEM_FREE; null
// becomes "(null)" so that it can be compared like other text.
std::string Hex(CStream& s)
{
    char* text = s.ToHexString();
    std::string result = text ? text : "(null)";
    if (text) MEM_FREE(text);
    return result;
}

std::vector<uint8_t> Compress(const std::string& data)
{
    // compressBound gives the worst-case size, compress2 then sets length to the bytes used, and
    // the resize drops the rest.
    uLongf length = compressBound(data.size());
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9), Z_OK);
    out.resize(length);
    return out;
}

// A stream holding a u32 length followed by that many bytes of payload.
CStream* LengthPrefixed(const std::vector<uint8_t>& payload, uint32_t lengthWord)
{
    // lengthWord is separate from the payload's size so that a test can make it lie. The seek back
    // puts the position on the length word, ready for decompression.
    CStream* s = new CStream(0);
    s->WriteInteger(static_cast<int32_t>(lengthWord));
    s->Write(payload.data(), static_cast<int32_t>(payload.size()));
    s->Seek(0, 0);
    return s;
}

}  // namespace

TEST(Stream, TypedValuesRoundTripLittleEndian)
{
    CStream s(0);
    s.WriteInteger(-2);
    s.WriteInt64(0x0102030405060708LL);
    s.WriteReal(1.5);
    // Text is stored as a 4-byte count and its bytes without a terminator, 4 + 6 here; null and
    // empty text store just the count.
    s.WriteString("h\xC3\xA9llo");
    s.WriteString(nullptr);
    s.WriteString("");
    int64_t written = s.GetPosition();
    EXPECT_EQ(written, 4 + 8 + 8 + 4 + 6 + 4 + 4);
    // Bytes on the wire: -2 as FE FF FF FF, the int64 low byte first.
    EXPECT_EQ(memcmp(s.GetData(), "\xFE\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01", 12), 0);

    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadReal(), 1.5);
    char* text = s.ReadString();
    EXPECT_STREQ(text, "h\xC3\xA9llo");
    MEM_FREE(text);
    EXPECT_EQ(s.ReadString(), nullptr);  // null was written as an empty count
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.GetPosition(), written);
}

TEST(Stream, GrowthDoublesOrFitsTheWrite)
{
    CStream s(0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
    // Each write here starts at the block's end, so doubling and fitting agree at 8 and 16; the 40
    // bytes are the first to outgrow the doubled size.
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInteger(2);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInt64(3);
    EXPECT_EQ(s.GetSize(), 16);
    char big[40] = {};
    EXPECT_EQ(s.Write(big, 40), 40);
    EXPECT_EQ(s.GetSize(), 56);  // max(2 * 16, 16 + 40)
    EXPECT_EQ(s.Write(big, 0), 0);
    EXPECT_EQ(s.Write(nullptr, 4), 0);

    // Seek to the end goes to the allocated size; the gap reads as zeros.
    CStream t(16);
    t.WriteInteger(7);
    EXPECT_EQ(t.Seek(0, 2), 16);
    // Going 12 back from 16 lands right behind the 7, and the read that follows moves the position
    // on to 8.
    EXPECT_EQ(t.Seek(-12, 1), 4);
    EXPECT_EQ(t.ReadInteger(), 0);
    EXPECT_EQ(t.Seek(0, 9), 8);  // unknown origin keeps the position
}

TEST(Stream, ReadsAtOrPastTheEnd)
{
    CStream s(0);
    s.WriteInteger(5);
    EXPECT_EQ(s.ReadInteger(), 0);  // position == size
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(s.ReadReal(), 0.0);
    char buf[8];
    EXPECT_EQ(s.Read(buf, 8), 0);
    EXPECT_EQ(s.Read(nullptr, 8), 0);

    // A value cut by the end reads as 0 and the position goes to the end.
    s.Seek(2, 0);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.GetPosition(), 4);
    s.Seek(1, 0);
    EXPECT_EQ(s.Read(buf, 8), 3);  // a short count
    s.Seek(-8, 0);
    EXPECT_EQ(s.ReadInteger(), 0);  // before the start: nothing read
    EXPECT_EQ(s.Read(buf, 4), 0);
}

TEST(Stream, StringLengthIsNotTrustedBeyondTheData)
{
    CStream s(0);
    s.WriteInteger(-1);  // claims 4 GiB of text
    // Growing for these 3 bytes doubles the block from 4 to 8, so one zero byte follows the text.
    // The read is cut to the 4 bytes left and ends at 8, and the zero keeps the text equal to
    // "abc".
    s.Write("abc", 3);
    s.Seek(0, 0);
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    MEM_FREE(text);
}

TEST(Stream, HexText)
{
    CStream s(0);
    s.Write("\x01\xAB", 2);
    EXPECT_EQ(Hex(s), "01AB");
    CStream empty(8);
    EXPECT_EQ(Hex(empty), "(null)");  // nothing written yet

    struct {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0aFF", {0x0A, 0xFF}},
        {"12x4", {0x12}},
        {"123", {0x12}},
        {"00ff7E", {0x00, 0xFF, 0x7E}},
    };
    // Each stream starts with 4 bytes of other data, so the size check shows that parsed bytes
    // replace the old ones. Parsing stops at the first pair that is not two hex digits: "12x4" and
    // "123" both give 0x12.
    for (auto& c : cases) {
        CStream t(0);
        t.WriteInteger(99);
        t.FromHexString(c.text);
        EXPECT_EQ(t.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(t.GetPosition(), 0);
        EXPECT_EQ(std::vector<uint8_t>(t.GetData(), t.GetData() + t.GetSize()), c.bytes) << c.text;
    }
    CStream keep(0);
    keep.WriteInteger(0x01020304);
    keep.FromHexString("");
    EXPECT_EQ(keep.GetSize(), 4);
    EXPECT_EQ(keep.GetPosition(), 4);

    // Round trip through text.
    CStream a(0);
    a.WriteString("grid");
    a.WriteReal(-0.25);
    std::string hex = Hex(a);
    CStream b(0);
    b.FromHexString(hex.c_str());
    char* text = b.ReadString();
    EXPECT_STREQ(text, "grid");
    MEM_FREE(text);
    EXPECT_EQ(b.ReadReal(), -0.25);
}

TEST(Stream, ExternalBytesAreNeverGrownOrFreed)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    {
        CStream view(bytes, 4, true);
        EXPECT_EQ(view.ReadInteger(), 0x04030201);
        view.Seek(0, 0);
        view.WriteInteger(0x0A0B0C0D);
        // The position is 4, the end of the array, so the write is refused as a whole and not cut
        // short.
        EXPECT_EQ(view.Write("xyz", 3), 0);  // would need to grow
        EXPECT_EQ(view.GetSize(), 4);
    }
    EXPECT_EQ(bytes[0], 0x0D);  // still ours, written in place
}

TEST(Stream, ZDecompressLengthPrefixedData)
{
    std::string original;
    for (int i = 0; i < 50000; ++i) original += static_cast<char>('a' + (i * 7919) % 26);
    std::vector<uint8_t> z = Compress(original);
    CStream* input = LengthPrefixed(z, static_cast<uint32_t>(z.size()));
    // The value placed after the block shows that inflating consumes just the length word and
    // z.size() bytes, so a caller can read on from there.
    input->Seek(static_cast<int32_t>(4 + z.size()), 0);
    input->WriteInteger(0x7777);  // something after the block
    input->Seek(0, 0);

    CaptureErrors errors;
    CStream* out = ZDecompressStream(input);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_GE(out->GetSize(), static_cast<int64_t>(original.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), original.size()), original);
    EXPECT_EQ(input->GetPosition(), 4 + static_cast<int64_t>(z.size()));
    EXPECT_EQ(input->ReadInteger(), 0x7777);
    EXPECT_EQ(errors.Text(), "ZDecompressStream " + std::to_string(z.size()) + "\nDone ZDecompressStream\n");
    delete out;
    delete input;
}

TEST(Stream, ZDecompressRefusesBadData)
{
    std::vector<uint8_t> z = Compress(std::string(1000, 'q'));
    CaptureErrors errors;

    // A length word far beyond the bytes present: only what is there is read.
    CStream* liar = LengthPrefixed(z, 0x7FFFFFF0u);
    CStream* out = ZDecompressStream(liar);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), 1000), std::string(1000, 'q'));
    EXPECT_EQ(liar->GetPosition(), liar->GetSize());
    delete out;
    delete liar;

    // Truncated and corrupt data give null.
    std::vector<uint8_t> cut(z.begin(), z.begin() + z.size() / 2);
    CStream* truncated = LengthPrefixed(cut, static_cast<uint32_t>(cut.size()));
    EXPECT_EQ(ZDecompressStream(truncated), nullptr);
    delete truncated;

    std::vector<uint8_t> junk = z;
    // The first two bytes are the zlib header, so these changes damage the data behind it and the
    // header still looks valid.
    junk[3] ^= 0x55;
    junk[4] ^= 0xAA;
    CStream* corrupt = LengthPrefixed(junk, static_cast<uint32_t>(junk.size()));
    EXPECT_EQ(ZDecompressStream(corrupt), nullptr);
    delete corrupt;

    CStream empty(0);
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
    EXPECT_EQ(ZDecompressStream(nullptr), nullptr);
}

TEST(Stream, ZInflateAppendsToTheDestination)
{
    std::vector<uint8_t> z = Compress("payload");
    CStream src(0);
    // ZInflateStream takes bare zlib bytes, without the length word ZDecompressStream reads first.
    // Output starts at dst's position, 4, and so ends at 4 + 7 = 11.
    src.Write(z.data(), static_cast<int32_t>(z.size()));
    src.Seek(0, 0);
    CStream dst(0);
    dst.Write("pre:", 4);
    EXPECT_EQ(ZInflateStream(&src, &dst), 0);
    EXPECT_EQ(dst.GetPosition(), 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.GetData()), 11), "pre:payload");
}
