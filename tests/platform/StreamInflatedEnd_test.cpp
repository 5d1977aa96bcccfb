// ZDecompressStream's result ends where the inflated bytes end: the zero bytes
// its growth leaves past them are never read as data, so a caller that checks
// the size against what it needs sees a short stream for what it is. A stream
// that does not inflate says so on the error console.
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

// A stream holding the u32 length of the zlib form of data, then that form.
CStream* Check26MemPacked(const std::string& data)
{
    uLongf length = compressBound(data.size());
    std::vector<uint8_t> z(length);
    EXPECT_EQ(compress2(z.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6), Z_OK);
    auto* s = new CStream(0);
    s->WriteInteger(static_cast<int32_t>(length));
    s->Write(z.data(), static_cast<int32_t>(length));
    s->Seek(0, 0);
    return s;
}

std::string Check26MemPattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + (i * 31) % 23);
    return s;
}

}  // namespace

TEST(Check26Mem_InflatedStream, SizeIsTheInflatedLength)
{
    // Lengths inside the first 16 KiB chunk, on a chunk's edge and a few
    // chunks past it, where the block has doubled beyond the data.
    for (size_t n : {size_t(1), size_t(1000), size_t(16384), size_t(16385), size_t(50000), size_t(100000)}) {
        const std::string original = Check26MemPattern(n);
        CStream* in = Check26MemPacked(original);
        CStream* out = ZDecompressStream(in);
        ASSERT_NE(out, nullptr) << n;
        EXPECT_EQ(out->GetPosition(), 0) << n;
        EXPECT_EQ(out->GetSize(), static_cast<int64_t>(n)) << n;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->GetData()), n), original) << n;
        // Reading runs to the end of the data and no further.
        out->Seek(0, 2);
        EXPECT_EQ(out->GetPosition(), static_cast<int64_t>(n)) << n;
        uint8_t byte = 0;
        EXPECT_EQ(out->Read(&byte, 1), 0) << n;
        delete out;
        delete in;
    }
}

TEST(Check26Mem_InflatedStream, TrimmedStreamStillGrowsCleanly)
{
    const std::string original = Check26MemPattern(40000);
    CStream* in = Check26MemPacked(original);
    CStream* out = ZDecompressStream(in);
    ASSERT_NE(out, nullptr);
    // Writing past the new end: the bytes between are zero, not the old tail.
    out->Seek(40000 + 8, 0);
    out->WriteInteger(0x01020304);
    ASSERT_EQ(out->GetSize(), 80000);
    for (int64_t i = 40000; i < 40008; ++i) EXPECT_EQ(out->GetData()[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->GetData()), 40000), original);
    delete out;
    delete in;
}

TEST(Check26Mem_InflatedStream, DamagedDataIsReported)
{
    const std::string original = Check26MemPattern(5000);
    CStream* in = Check26MemPacked(original);
    // Cut the zlib bytes to half, keeping the length word honest.
    const int64_t zlen = in->GetSize() - 4;
    std::vector<uint8_t> cut(in->GetData() + 4, in->GetData() + 4 + zlen / 2);
    CStream truncated(0);
    truncated.WriteInteger(static_cast<int32_t>(cut.size()));
    truncated.Write(cut.data(), static_cast<int32_t>(cut.size()));
    truncated.Seek(0, 0);

    CaptureErrors errors;
    EXPECT_EQ(ZDecompressStream(&truncated), nullptr);
    EXPECT_NE(errors.Text().find("ZDecompressStream: the compressed data is damaged or cut short"), std::string::npos)
        << errors.Text();
    EXPECT_EQ(errors.Text().find("Done ZDecompressStream"), std::string::npos);
    delete in;
}
