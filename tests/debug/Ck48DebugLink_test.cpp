// The debugger link's source lines across side files: the lines of a code
// entry come from the side file read last, also when it was given the block
// (and has the size) of the one before.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "core/Code_Entry.h"
#include "data/DebugSideFile.h"
#include "debug/Debug_LinkLines.h"

namespace Ck48DebugLink {

constexpr int32_t kCk48LinesIndex = 1;

// A debug-info block: u32 line-table bytes, {offset, position} entries, u32
// text length, text.
std::vector<uint8_t> Ck48LinesInfoBlock(const std::vector<std::pair<int32_t, int32_t>>& table, const std::string& text)
{
    std::vector<uint8_t> b;
    link_test::Put32(b, static_cast<uint32_t>(table.size() * 8));
    for (const auto& [offset, position] : table) {
        link_test::Put32(b, static_cast<uint32_t>(offset));
        link_test::Put32(b, static_cast<uint32_t>(position));
    }
    link_test::PutString(b, text);
    return b;
}

// A side file whose code entry 1 has two lines: offset 0 on the first, 8 on
// the second.
std::vector<uint8_t> Ck48LinesSideFile(const std::string& text)
{
    PackDebugSide side;
    side.entryInfo.resize(kCk48LinesIndex + 1);
    side.entryInfo[kCk48LinesIndex] = Ck48LinesInfoBlock({{0, 0}, {8, 6}}, text);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
    return file;
}

struct Ck48DebugLinkLines : ::testing::Test {
    void TearDown() override { DebugSideFile_Free(); }
};

// The next game of the process reads its own side file, which the allocator
// may place in the block the last game's had: with the same size, its code
// entries' lines (a step's stops, a run-time error's line) are its own, not
// those the last game's file gave the same code index.
TEST_F(Ck48DebugLinkLines, ASideFileReadIntoTheBlockOfTheOneBeforeGivesItsOwnLines)
{
    CCode code(0x3FFFFFF0, 0);
    code.m_index = kCk48LinesIndex;
    const std::vector<uint8_t> first = Ck48LinesSideFile("alpha\nomega");
    const std::vector<uint8_t> second = Ck48LinesSideFile("gamma\ndelta");
    ASSERT_EQ(first.size(), second.size());

    ASSERT_TRUE(DebugSideFile_Parse(first));
    int32_t line = 0;
    std::string text;
    ASSERT_TRUE(Debug_SourceLineAt(&code, 8, &line, &text));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(text, "omega");

    // The first game's file goes; the second's bytes land in its block.
    std::vector<uint8_t> block = std::move(g_DebugSideFile.bytes);
    const uint8_t* const place = block.data();
    DebugSideFile_Free();
    block.assign(second.begin(), second.end());
    ASSERT_EQ(block.data(), place);
    ASSERT_TRUE(DebugSideFile_Parse(std::move(block)));
    ASSERT_EQ(g_DebugSideFile.bytes.data(), place);

    ASSERT_TRUE(Debug_SourceLineAt(&code, 8, &line, &text));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(text, "delta");
    ASSERT_TRUE(Debug_SourceLineAt(&code, 0, &line, &text));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(text, "gamma");
}

}  // namespace Ck48DebugLink
