// The debug side file: the packer's writer, the checked reader, the file
// found beside the data file, and command 21 sending it to the debugger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "data/DebugSideFile.h"
#include "net/Net_Socket.h"

using namespace link_test;

namespace {

// The three entries cover a filled block, an empty one and one of another length, and the five
// script bytes all differ so that a test can tell which position it landed on.
PackDebugSide SampleSide()
{
    PackDebugSide side;
    side.entryInfo = {{1, 2, 3, 4}, {}, {9, 9}};
    side.scripts = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    side.instanceNames = {"inst_first", "inst_second"};
    return side;
}

std::vector<uint8_t> SampleFile()
{
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(Pack_WriteDebugSide(SampleSide(), bytes, &error)) << error;
    return bytes;
}

struct SideFileTest : ::testing::Test {
    // The parsed file is global state, so it is freed after each test to keep one test's entries
    // from showing up in the next.
    void TearDown() override { DebugSideFile_Free(); }
};

TEST_F(SideFileTest, WrittenFileReadsBackChunkByChunk)
{
    ASSERT_TRUE(DebugSideFile_Parse(SampleFile()));
    const DebugSideFile& f = g_DebugSideFile;
    EXPECT_TRUE(f.walked);
    ASSERT_NE(Code_GetEntryData(0), nullptr);
    // The lookup returns a bare pointer with no length, so the test supplies the 4 bytes it knows
    // entry 0 has.
    EXPECT_EQ(std::vector<uint8_t>(Code_GetEntryData(0), Code_GetEntryData(0) + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // An empty block reads as null, just like the out-of-range indices 3 and -1 below.
    EXPECT_EQ(Code_GetEntryData(1), nullptr);
    ASSERT_NE(Code_GetEntryData(2), nullptr);
    EXPECT_EQ(Code_GetEntryData(2)[0], 9);
    EXPECT_EQ(Code_GetEntryData(3), nullptr);
    EXPECT_EQ(Code_GetEntryData(-1), nullptr);
    EXPECT_EQ(f.instanceNames, (std::vector<std::string>{"inst_first", "inst_second"}));
    ASSERT_GT(f.scriptsBody, 0u);
    // scriptsBody points 4 bytes into the script data, not at its start: 0xAA is byte 0 and 0xEE
    // is byte 4.
    EXPECT_EQ(f.bytes[f.scriptsBody - 4], 0xAA);
    EXPECT_EQ(f.bytes[f.scriptsBody], 0xEE);
}

TEST_F(SideFileTest, CutOrDamagedFilesAreKeptButNotTrusted)
{
    const std::vector<uint8_t> whole = SampleFile();
    // Every cut: kept in memory, never walked (the FORM length no longer
    // matches), nothing read past the end.
    for (size_t n = 0; n < whole.size(); ++n) {
        ASSERT_TRUE(DebugSideFile_Parse(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n))));
        EXPECT_FALSE(g_DebugSideFile.walked) << n;
        EXPECT_EQ(Code_GetEntryData(0), nullptr) << n;
    }
    // A debug-info offset past the file drops the chunk, not the others.
    std::vector<uint8_t> bad = whole;
    const size_t dbgi = 8;
    ASSERT_EQ(std::string(bad.begin() + dbgi, bad.begin() + dbgi + 4), "DBGI");
    // Tag and length take 8 bytes, the entry count 4, the three table words 12 and one more word
    // 4, so the offset is at 8 + 8 + 4 + 12 + 4 = 36.
    const size_t firstOffset = dbgi + 8 + 4 + 3 * 4 + 4;
    // Byte 3 is the high one in little-endian order, so the offset becomes at least 0x7F000000
    // while the file's length stays the same.
    bad[firstOffset + 3] = 0x7F;
    ASSERT_TRUE(DebugSideFile_Parse(bad));
    EXPECT_TRUE(g_DebugSideFile.walked);
    EXPECT_EQ(Code_GetEntryData(0), nullptr);
    EXPECT_EQ(g_DebugSideFile.instanceNames.size(), 2u);
    // An entry count that cannot fit in its chunk is refused too.
    bad = whole;
    // The count goes from 3 to 0x40000003. Times 4 that is 0x10000000C, which would wrap to a
    // plausible 12 in 32 bits.
    bad[dbgi + 8 + 3] = 0x40;
    ASSERT_TRUE(DebugSideFile_Parse(bad));
    EXPECT_TRUE(g_DebugSideFile.entryInfo.empty());
}

TEST_F(SideFileTest, FoundBesideTheDataFileAndSentForCommand21)
{
    EXPECT_EQ(DebugSideFile_PathFor("dir/game.win"), "dir/game.zbdebug");
    // The only dot belongs to the folder, so there is no extension to replace and the path comes
    // back empty.
    EXPECT_EQ(DebugSideFile_PathFor("dir.v2/game"), "");
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel_sidefile_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> whole = SampleFile();
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the read
        // below.
        std::ofstream out(folder / "game.zbdebug", std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    }
    EXPECT_FALSE(DebugSideFile_Read((folder / "other.win").string()));
    ASSERT_TRUE(DebugSideFile_Read((folder / "game.win").string()));
    EXPECT_EQ(g_DebugSideFile.bytes, whole);
    // The folder can go before the link starts, since command 21 is answered from the bytes in
    // memory.
    std::filesystem::remove_all(folder);

    Network_Init();
    Debug_LinkReset();
    Debug_LinkWireHooks();
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    {
        Client c(Debug_LinkPort());
        ASSERT_TRUE(c.Login());
        EXPECT_EQ(c.Ask(21), whole);
        DebugSideFile_Free();
        // With no side file loaded the reply is four zero bytes, so the client still gets an
        // answer.
        EXPECT_EQ(c.Ask(21), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
    Debug_LinkReset();
}

}  // namespace
