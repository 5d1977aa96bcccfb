// The MD5 and SHA-1 built-ins checked against an independent implementation
// (OpenSSL) over many lengths: strings, 16-bit units, files crossing the
// read steps, and byte spans of every buffer type, including the spans that
// wrap round a wrap buffer.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "platform/Md5.h"
#include "platform/Sha1.h"

using namespace services_test;

namespace {

std::string Check27DigReference(const EVP_MD* md, const std::string& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &n, md, nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(pair, sizeof pair, "%02x", out[i]);
        hex += pair;
    }
    return hex;
}

struct Check27Dig : ServicesTest {
    std::string dir;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_md5") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        char pattern[] = "/tmp/check27dig_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        LoadSave_SetSaveFolder((dir + "/save/").c_str());
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        const std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        ServicesTest::TearDown();
    }
};

// Fed in pieces of random sizes (none, single bytes, whole blocks and more),
// the contexts give the digest of the whole input.
TEST_F(Check27Dig, ContextsFedInPiecesMatchTheReference)
{
    std::mt19937 rng(27);
    for (int round = 0; round < 2000; ++round) {
        const size_t length = rng() % 400;
        std::string bytes(length, 0);
        for (char& c : bytes) c = static_cast<char>(rng());
        MD5Context md5;
        SHA1Context sha1;
        MD5_Begin(&md5);
        SHA1_Begin(&sha1);
        for (size_t at = 0; at < length;) {
            const size_t piece = std::min<size_t>(length - at, rng() % 140);
            MD5_Add(&md5, bytes.data() + at, piece);
            SHA1_Add(&sha1, bytes.data() + at, piece);
            at += piece;
        }
        MD5_Finish(&md5);
        ASSERT_TRUE(SHA1_Finish(&sha1));
        ASSERT_EQ(MD5_HexOf(md5), Check27DigReference(EVP_md5(), bytes)) << "length " << length;
        ASSERT_EQ(SHA1_HexOf(sha1), Check27DigReference(EVP_sha1(), bytes)) << "length " << length;
    }
}

// The string built-ins: the UTF-8 bytes, and the 16-bit units (a character
// above U+FFFF as its low 16 bits, then the bits above them).
TEST_F(Check27Dig, StringDigestsMatchTheReference)
{
    std::mt19937 rng(5);
    const char* pieces[] = {"a", "Z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "~"};
    const uint32_t points[] = {'a', 'Z', 0xE9, 0x20AC, 0x1F600, ' ', '~'};
    for (int round = 0; round < 300; ++round) {
        std::string text, units;
        for (int n = static_cast<int>(rng() % 90); n > 0; --n) {
            const size_t k = rng() % 7;
            text += pieces[k];
            auto put = [&units](uint32_t unit) {
                units += static_cast<char>(unit & 0xFF);
                units += static_cast<char>((unit >> 8) & 0xFF);
            };
            put(points[k] & 0xFFFF);
            if (points[k] > 0xFFFF) put(points[k] >> 16);
        }
        SCOPED_TRACE(text);
        EXPECT_EQ(Call("md5_string_utf8", {V(text.c_str())}).Text(), Check27DigReference(EVP_md5(), text));
        EXPECT_EQ(Call("sha1_string_utf8", {V(text.c_str())}).Text(), Check27DigReference(EVP_sha1(), text));
        EXPECT_EQ(Call("md5_string_unicode", {V(text.c_str())}).Text(), Check27DigReference(EVP_md5(), units));
        EXPECT_EQ(Call("sha1_string_unicode", {V(text.c_str())}).Text(), Check27DigReference(EVP_sha1(), units));
    }
}

// Files of sizes around the 64-byte blocks and the 64 KiB read steps.
TEST_F(Check27Dig, FileDigestsMatchTheReferenceAcrossReadSteps)
{
    std::mt19937 rng(9);
    for (const size_t size : {size_t(0), size_t(55), size_t(56), size_t(64), size_t(65535), size_t(65536),
                              size_t(65537), size_t(65536 * 3 + 120)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 0);
        for (char& c : bytes) c = static_cast<char>(rng());
        ASSERT_TRUE(LoadSave_WriteFile("blob.bin", bytes.data(), static_cast<int64_t>(bytes.size())));
        EXPECT_EQ(Call("md5_file", {V("blob.bin")}).Text(), Check27DigReference(EVP_md5(), bytes));
        EXPECT_EQ(Call("sha1_file", {V("blob.bin")}).Text(), Check27DigReference(EVP_sha1(), bytes));
    }
}

// buffer_md5 / buffer_sha1 over the whole size: a negative size is the size;
// a wrap buffer folds the offset and continues at 0, the others clamp the
// offset and cut the span at the end.
TEST_F(Check27Dig, BufferSpansMatchTheReference)
{
    constexpr int kWrap = 2;
    std::mt19937 rng(11);
    for (int type = 0; type <= 3; ++type) {
        for (int round = 0; round < 120; ++round) {
            const int size = 1 + static_cast<int>(rng() % 200);
            const double b = Call("buffer_create", {V(size), V(type), V(1)}).Num();
            ASSERT_GE(b, 0);
            std::string bytes(static_cast<size_t>(size), 0);
            for (int i = 0; i < size; ++i) {
                bytes[i] = static_cast<char>(rng());
                Call("buffer_poke", {V(b), V(i), V(1), V(static_cast<unsigned char>(bytes[i]))});
            }
            const int offset = static_cast<int>(rng() % (3 * size)) - size;
            const int count = static_cast<int>(rng() % (2 * size)) - 3;
            std::string want;
            int span = count < 0 ? size : count;
            if (type == kWrap) {
                const int from = ((offset % size) + size) % size;
                span = std::min(span, size);
                for (int i = 0; i < span; ++i) want += bytes[(from + i) % size];
            } else {
                const int from = std::clamp(offset, 0, size - 1);
                want = bytes.substr(from, std::min(span, size - from));
            }
            SCOPED_TRACE(testing::Message() << "type " << type << " size " << size << " offset " << offset
                                            << " count " << count);
            EXPECT_EQ(Call("buffer_md5", {V(b), V(offset), V(count)}).Text(), Check27DigReference(EVP_md5(), want));
            EXPECT_EQ(Call("buffer_sha1", {V(b), V(offset), V(count)}).Text(), Check27DigReference(EVP_sha1(), want));
            Call("buffer_delete", {V(b)});
        }
    }
}

}  // namespace
