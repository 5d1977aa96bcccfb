// The header chunk's room order read by the second pass: a count the chunk
// cannot hold is named as what it is, once, and the header is not called
// too short for its version when every field of that version is there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Header.h"

namespace {

struct Check21Data_RoomOrder : LoaderFixture {};

// Lines of the text that hold the word.
int Check21Data_LinesWith(const std::string& text, const char* word)
{
    int n = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(word) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

}  // namespace

TEST_F(Check21Data_RoomOrder, CountPastTheChunkIsReportedOnceAsACount)
{
    struct Case {
        uint8_t version;
        uint32_t countAt;  // in the body
    } cases[] = {{9, 100}, {13, 124}, {17, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        UnloadGame();
        errors.Clear();
        PackGame g;
        g.header.bytecodeVersion = c.version;
        g.header.roomOrder = {0, 1};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        // GEN8 is the first chunk: its body starts at 16.
        ASSERT_EQ(memcmp(file.data() + 8, "GEN8", 4), 0);
        const uint32_t count = 1000000;
        memcpy(file.data() + 16 + c.countAt, &count, 4);

        bool first = false, second = false;
        LoadPasses(file, &first, &second);
        EXPECT_TRUE(first) << errors.Text();  // the first pass reads no room order
        EXPECT_FALSE(second);
        const std::string text = errors.Text();
        EXPECT_EQ(Check21Data_LinesWith(text, "Bad GEN8 chunk"), 1) << text;
        EXPECT_NE(text.find("1000000 room-order entries do not fit"), std::string::npos) << text;
        EXPECT_EQ(text.find("does not fit in"), std::string::npos) << "the header is whole: " << text;
        EXPECT_TRUE(g_GameHeader.roomOrder.empty());
    }
}
