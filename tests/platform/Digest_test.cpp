// MD5 and SHA-1 contexts against the published test vectors, incremental
// input in any split, the padding edge at 56 bytes modulo 64, and SHA-1's
// corrupted state.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/Md5.h"
#include "platform/Sha1.h"

namespace {

// Hashes the text in chunks of piece bytes, the last one shorter if need be. piece must be above
// zero or the loop would not advance. Empty text makes no Add call, so Begin and Finish alone must
// yield its digest.
std::string Md5Pieces(const std::string& text, size_t piece)
{
    MD5Context c;
    MD5_Begin(&c);
    for (size_t i = 0; i < text.size(); i += piece) MD5_Add(&c, text.data() + i, std::min(piece, text.size() - i));
    MD5_Finish(&c);
    return MD5_HexOf(c);
}

// Same chunking as Md5Pieces, but SHA1_Finish can fail; the word returned then can never equal a
// hex digest.
std::string Sha1Pieces(const std::string& text, size_t piece)
{
    SHA1Context c;
    SHA1_Begin(&c);
    for (size_t i = 0; i < text.size(); i += piece) SHA1_Add(&c, text.data() + i, std::min(piece, text.size() - i));
    return SHA1_Finish(&c) ? SHA1_HexOf(c) : "corrupted";
}

// Gives the reference digest as lowercase hex, high nibble first, so it compares directly with the
// strings under test. n receives the digest length: 16 bytes for MD5 make 32 characters, 20 for
// SHA-1 make 40.
std::string EvpHex(const EVP_MD* md, const std::string& text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), out, &n, md, nullptr);
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[out[i] >> 4];
        hex += kDigits[out[i] & 15];
    }
    return hex;
}

TEST(DigestTest, Md5MatchesTheRfc1321Suite)
{
    const struct {
        const char* text;
        const char* digest;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 62-character row leaves no room for the length field in its block, and the 80-character
    // row crosses a block boundary in the data itself.
    for (const auto& row : kSuite) {
        EXPECT_EQ(MD5_Hex(row.text, strlen(row.text)), row.digest) << row.text;
        EXPECT_EQ(Md5Pieces(row.text, 1), row.digest) << row.text << " byte by byte";
    }
}

TEST(DigestTest, Sha1MatchesTheFips180Vectors)
{
    // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    const std::string kMillion(1000000, 'a');
    const struct {
        std::string text;
        const char* digest;
    } kVectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {kMillion, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& row : kVectors) {
        EXPECT_EQ(SHA1_Hex(row.text.data(), row.text.size()), row.digest) << row.text.size() << " bytes";
        EXPECT_EQ(Sha1Pieces(row.text, 1), row.digest) << row.text.size() << " bytes, byte by byte";
    }
}

// Lengths around the padding edge (56 mod 64 needs a second block) in every
// split, against the system's library on the same bytes.
TEST(DigestTest, PaddingEdgesAndSplitsAgreeWithTheSystemLibrary)
{
    // Padding takes at least 9 bytes, a marker and an 8-byte length: 55 + 9 fills one block
    // exactly, while 56 + 9 spills into a second. 119 to 121 and 184 repeat the edge after one and
    // two full blocks.
    for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 121, 184, 1000}) {
        std::string text(length, '\0');
        // The step 131 is odd, so byte values repeat only after 256 positions, and bytes lost or
        // put in the wrong order would change the digest.
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 131 + 7);
        const std::string md5 = EvpHex(EVP_md5(), text), sha1 = EvpHex(EVP_sha1(), text);
        // 7 does not divide 64, so chunks straddle block boundaries; 64 feeds whole blocks, and
        // length gives everything in one call.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, length}) {
            EXPECT_EQ(Md5Pieces(text, piece), md5) << length << " in pieces of " << piece;
            EXPECT_EQ(Sha1Pieces(text, piece), sha1) << length << " in pieces of " << piece;
        }
    }
}

TEST(DigestTest, Sha1AddAfterFinishCorruptsTheContext)
{
    SHA1Context c;
    SHA1_Begin(&c);
    SHA1_Add(&c, "abc", 3);
    ASSERT_TRUE(SHA1_Finish(&c));
    SHA1_Add(&c, "", 0);  // nothing added: still fine
    EXPECT_FALSE(c.corrupted);
    // Finishing again must not pad or hash a second time, or the digest checked next would differ.
    EXPECT_TRUE(SHA1_Finish(&c));
    EXPECT_EQ(SHA1_HexOf(c), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // One real byte after Finish marks the context, and Finish then fails until Begin resets it.
    SHA1_Add(&c, "d", 1);
    EXPECT_TRUE(c.corrupted);
    EXPECT_FALSE(SHA1_Finish(&c));
    SHA1_Begin(&c);  // a new message starts clean
    EXPECT_TRUE(SHA1_Finish(&c));
    // With no Add since Begin, this is the digest of the empty message.
    EXPECT_EQ(SHA1_HexOf(c), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
