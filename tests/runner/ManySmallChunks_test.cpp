// A damaged file of very many small chunks of as many tags: the second pass
// still names each unknown tag once and a repeated one as a second chunk,
// with work that grows with the chunks, not with their square (a file of a
// few MB of such chunks took minutes to refuse).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"

namespace {

struct Check21Data_ManyChunks : LoaderFixture {};

// How often the word stands in the text.
size_t Check21Data_Count(const std::string& text, const char* word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(Check21Data_ManyChunks, EachTagIsNamedOnceAndARepeatAsASecondChunk)
{
    PackGame g;
    g.header.projectName = "Check21ManyChunks";
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    // Chunks of one body byte whose tags (lower-case letters) no reader knows,
    // then the first of them again.
    const uint32_t chunks = 60000;
    auto tagOf = [](uint32_t i, char* tag) {
        for (int k = 0; k < 4; ++k, i /= 26) tag[k] = static_cast<char>('a' + i % 26);
    };
    for (uint32_t i = 0; i <= chunks; ++i) {
        char tag[4];
        tagOf(i == chunks ? 0 : i, tag);
        const uint8_t header[9] = {uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3]), 1, 0, 0, 0, 'x'};
        file.insert(file.end(), header, header + sizeof header);
    }
    const uint32_t form = static_cast<uint32_t>(file.size() - 8);
    memcpy(file.data() + 4, &form, 4);

    bool first = false, second = true;
    LoadPasses(file, &first, &second);
    EXPECT_TRUE(first) << "the first pass passes over tags it does not read";
    EXPECT_FALSE(second);
    const std::string text = errors.Text();
    EXPECT_EQ(Check21Data_Count(text, "unknown Chunk "), chunks + 1u);
    EXPECT_EQ(Check21Data_Count(text, "a second "), 1u);
    EXPECT_NE(text.find("Game data: a second aaaa chunk at offset"), std::string::npos);
}
