// zip_unzip and zip_unzip_async of archives with names that leave the
// destination, folder entries with data, sizes that lie and entries whose
// sizes follow their data.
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

std::vector<double> g_check17ZipStatus;
void Check17ZipRecord(CRoom*, int32_t, int32_t) { g_check17ZipStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status")); }

// The CRC-32 that ZIP uses, bit by bit. 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is applied without a branch. Empty input gives 0.
uint32_t Check17ZipCrc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Taken as unsigned: a negative char would be sign-extended and disturb the upper 24 bits too.
    for (const unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One entry of a stored archive as a writer that checks nothing makes it.
struct Check17ZipEntry {
    std::string name, bytes;
    int64_t sizeLie = -1;  // the size both headers say, when not -1
    // Puts the CRC and sizes behind the data, with zeros in the local header.
    bool descriptor = false;
};

// Local headers and data go to out while the central directory is gathered beside it, to be
// appended once every offset is known.
std::string Check17ZipBuild(const std::vector<Check17ZipEntry>& entries)
{
    std::string out, central;
    // Both helpers write the low byte first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark
    // of a local header.
    auto u16 = [](std::string& s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    for (const auto& e : entries) {
        // The offset is taken before anything of this entry is written. The CRC covers the real
        // bytes even when the size lies, so "longer text" cut to 3 bytes does not match it.
        const uint32_t offset = static_cast<uint32_t>(out.size()), crc = Check17ZipCrc(e.bytes);
        const uint32_t size = e.sizeLie >= 0 ? uint32_t(e.sizeLie) : static_cast<uint32_t>(e.bytes.size());
        const uint32_t length = static_cast<uint32_t>(e.name.size());
        // Flag bit 3 tells a reader that the CRC and sizes follow the data.
        const uint32_t flags = e.descriptor ? 8 : 0;
        u32(out, 0x04034b50), u16(out, 20), u16(out, flags), u16(out, 0), u16(out, 0), u16(out, 0x21);
        if (e.descriptor) u32(out, 0), u32(out, 0), u32(out, 0);
        else u32(out, crc), u32(out, size), u32(out, size);
        u16(out, length), u16(out, 0);
        out += e.name + e.bytes;
        if (e.descriptor) u32(out, 0x08074b50), u32(out, crc), u32(out, size), u32(out, size);
        // The central record carries the CRC and size in the descriptor form too, where the local
        // header has only zeros.
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, flags), u16(central, 0);
        u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, size), u32(central, size);
        u16(central, length), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0), u32(central, 0);
        u32(central, offset);
        central += e.name;
    }
    // The end record needs the place where the central directory starts, so it is taken before
    // that is appended.
    const uint32_t at = static_cast<uint32_t>(out.size()), count = static_cast<uint32_t>(entries.size());
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, count), u16(out, count);
    u32(out, static_cast<uint32_t>(central.size())), u32(out, at), u16(out, 0);
    return out;
}

struct Check17HttpZip : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Check17ZipRecord);
        g_check17ZipStatus.clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        EndFolders();
        DsTest::TearDown();
    }
};

}  // namespace

// Entries refused, unreadable or odd in form: both unzips write the same
// files, the sound entries always, and the asynchronous one says -1 when an
// entry did not make it.
TEST_F(Check17HttpZip, OddEntriesLeaveTheSoundOnesAndReportFailure)
{
    // Each case pairs its odd entry with a sound one after it, which shows that the unzip carries
    // on past the odd one.
    const struct {
        const char* label;
        std::vector<Check17ZipEntry> entries;
        std::vector<std::pair<const char*, const char*>> files;  // written, with their bytes
        double asyncStatus;
    } cases[] = {
        {"a .. name", {{"../evil.txt", "e"}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {"an absolute name", {{"/abs.txt", "e"}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {"an empty name", {{"", "e"}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {".. inside a name", {{"a/../../x.txt", "x"}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {"a folder entry with data", {{"dir/", "data in a dir"}, {"dir/ok.txt", "ok"}}, {{"dir/ok.txt", "ok"}}, 0},
        {"sizes past the data", {{"lie.txt", "short", 4000}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {"sizes short of the data", {{"lie.txt", "longer text", 3}, {"ok.txt", "ok"}}, {{"ok.txt", "ok"}}, -1},
        {"the data descriptor form",
         {{"d.txt", "described", -1, true}, {"ok.txt", "ok"}},
         {{"d.txt", "described"}, {"ok.txt", "ok"}},
         0},
    };
    // A file that cannot be opened reads as "<missing>", which keeps it apart from an empty one.
    auto read = [&](const std::string& name) {
        std::ifstream f(root / ("save/" + name), std::ios::binary);
        return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("<missing>");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both targets are cleared for each case, or the ok.txt of the case before would satisfy
        // this one.
        std::filesystem::remove_all(root / "save/sync");
        std::filesystem::remove_all(root / "save/async");
        // The temporary stream is closed at the end of the statement, so the archive is complete
        // on disk before it is unzipped.
        std::ofstream(root / "save/p.zip", std::ios::binary) << Check17ZipBuild(c.entries);
        // The count returned includes refused entries: "a .. name" gives 2 though one file is
        // written. What went wrong in the synchronous unzip shows only in the files.
        EXPECT_EQ(Call("zip_unzip", {V("p.zip"), V("sync")}).Num(), static_cast<double>(c.entries.size()));
        g_check17ZipStatus.clear();
        ASSERT_GE(Call("zip_unzip_async", {V("p.zip"), V("async")}).Num(), 0);
        // Stops at the first event, or after 16 steps so that a missing event fails the next
        // check.
        for (int i = 0; i < 16 && g_check17ZipStatus.empty(); ++i) Http_ProcessResponses();
        ASSERT_EQ(g_check17ZipStatus.size(), 1u);
        EXPECT_EQ(g_check17ZipStatus[0], c.asyncStatus);
        size_t count = 0;
        for (const char* folder : {"sync", "async"}) {
            for (const auto& [name, bytes] : c.files) EXPECT_EQ(read(std::string(folder) + "/" + name), bytes);
            for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(root / "save") / folder))
                count += e.is_regular_file();
        }
        // Regular files of both folders are summed, hence twice the list: 2 for "a .. name", 4 for
        // the descriptor case. A stray file fails here even when the listed ones are right.
        EXPECT_EQ(count, 2 * c.files.size());
        EXPECT_FALSE(std::filesystem::exists(root / "evil.txt"));
        // From save/sync or save/async, "../evil.txt" would land here; the line above looks one
        // level higher.
        EXPECT_FALSE(std::filesystem::exists(root / "save/evil.txt"));
    }
}
