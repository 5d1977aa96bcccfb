// zip_unzip_async of archives whose entries name one file twice: the file
// holds the later entry's bytes, as the synchronous unzip leaves it, never
// the outcome of two writes racing on one path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"

using namespace ds_test;

namespace {

std::vector<double> g_check16ZipStatus;

void Check16ZipRecord(CRoom*, int32_t, int32_t) { g_check16ZipStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status")); }

// The CRC-32 that ZIP uses, one bit at a time. The mask 0 - (crc & 1) is all ones when the low bit
// is set and 0 otherwise, so the polynomial is applied only for a set bit. Empty input gives 0.
uint32_t Check16ZipCrc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A stored (uncompressed) archive with the entries as given, names repeated
// as they come: what a writer that checks nothing produces.
std::string Check16ZipStored(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out, central;
    // ZIP stores numbers low byte first: 0x04034b50 goes out as 50 4b 03 04.
    auto u16 = [](std::string& s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    for (const auto& [name, bytes] : entries) {
        // The offset is taken before the entry is appended. In the first case the second entry
        // starts at 63: a 30-byte header, the 5-byte name "a.txt" and 28 bytes of data.
        const uint32_t offset = static_cast<uint32_t>(out.size()), crc = Check16ZipCrc(bytes);
        const uint32_t size = static_cast<uint32_t>(bytes.size()), length = static_cast<uint32_t>(name.size());
        // Method 0 means stored, so the same size is written twice below, as packed and unpacked.
        // The date 0x21 is 1 January 1980, the earliest the format can hold.
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, size), u32(out, size), u16(out, length), u16(out, 0);
        out += name + bytes;
        // The directory is built alongside and repeats each entry, duplicates included, with the
        // offset of its local header.
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, size), u32(central, size);
        u16(central, length), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0), u32(central, 0);
        u32(central, offset);
        central += name;
    }
    // Must be read before the directory is appended, since the closing record gives it as the
    // directory's start.
    const uint32_t at = static_cast<uint32_t>(out.size()), count = static_cast<uint32_t>(entries.size());
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, count), u16(out, count);
    u32(out, static_cast<uint32_t>(central.size())), u32(out, at), u16(out, 0);
    return out;
}

struct Check16HttpZip : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        // Comes after the areas are entered, because entering one resets the event hooks.
        BeginFolders(Check16ZipRecord);
        g_check16ZipStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    // A missing file reads as an empty string, which matches none of the expected texts.
    std::string ReadSaved(const std::string& name)
    {
        std::ifstream f(root / ("save/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

TEST_F(Check16HttpZip, AsyncUnzipOfOneNameTwiceKeepsTheLaterEntry)
{
    // Later entries are often shorter than earlier ones ("second" has 6 bytes against 28, "3" one
    // against 5000), so a leftover tail of the earlier data would show as well as a wrong winner.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* file;
        std::string expected;
    } cases[] = {
        {"the same name", {{"a.txt", "first, the longer of the two"}, {"a.txt", "second"}}, "a.txt", "second"},
        {"a name and its ./ form", {{"b.txt", "one"}, {"./b.txt", "two"}, {"c.txt", "c"}}, "b.txt", "two"},
        {"three times", {{"d.txt", "1"}, {"d.txt", std::string(5000, 'x')}, {"d.txt", "3"}}, "d.txt", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both targets are emptied so that a file from the case before cannot pass for this one's.
        std::filesystem::remove_all(root / "save/sync");
        std::filesystem::remove_all(root / "save/async");
        // The temporary stream closes at the end of the statement, so the archive is complete on
        // disk before it is opened.
        std::ofstream(root / "save/dup.zip", std::ios::binary) << Check16ZipStored(c.entries);
        // The count is of entries, not files: 2 for the first case, though one file results.
        EXPECT_EQ(Call("zip_unzip", {V("dup.zip"), V("sync")}).Num(), static_cast<double>(c.entries.size()));
        EXPECT_EQ(ReadSaved(std::string("sync/") + c.file), c.expected);

        g_check16ZipStatus.clear();
        ASSERT_GE(Call("zip_unzip_async", {V("dup.zip"), V("async")}).Num(), 0);
        // Stops at the first event, or after 16 steps without one, which the size check then
        // catches.
        for (int i = 0; i < 16 && g_check16ZipStatus.empty(); ++i) Http_ProcessResponses();
        ASSERT_EQ(g_check16ZipStatus.size(), 1u);
        EXPECT_EQ(g_check16ZipStatus[0], 0);
        EXPECT_EQ(ReadSaved(std::string("async/") + c.file), c.expected);
    }
}
