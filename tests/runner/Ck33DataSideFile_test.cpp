// The debug side file beside a game, read as start-up reads it: what it keeps
// of a damaged instance list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "Pack_DebugSide.h"
#include "data/DebugSideFile.h"

namespace {

struct Ck33DataSideFile : testing::Test {
    void TearDown() override { DebugSideFile_Free(); }
};

// A side file of one "INST" chunk: `count` instances whose names stand at the
// given offsets (cycled), then the text `name` the offsets may point into.
std::vector<uint8_t> Ck33DataSideFile_Instances(uint32_t count, const std::vector<uint32_t>& intoText,
                                                const std::string& name)
{
    const uint32_t bodyLength = 4 + 4 * count + static_cast<uint32_t>(name.size()) + 1;
    const uint32_t textAt = 16 + 4 + 4 * count;
    std::vector<uint8_t> f(16 + bodyLength, 0);
    const uint32_t form = static_cast<uint32_t>(f.size() - 8);
    memcpy(f.data(), "FORM", 4);
    memcpy(f.data() + 4, &form, 4);
    memcpy(f.data() + 8, "INST", 4);
    memcpy(f.data() + 12, &bodyLength, 4);
    memcpy(f.data() + 16, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = textAt + intoText[i % intoText.size()];
        memcpy(f.data() + 20 + 4 * i, &at, 4);
    }
    memcpy(f.data() + textAt, name.data(), name.size());
    return f;
}

}  // namespace

// The writer gives every instance a name text of its own. A damaged list of
// thousands of instances naming one long text, or places inside it, names
// more text than the file holds: copied, a side file of 300 KB asked for a
// gigabyte. Such a list is dropped with a line, as any malformed chunk of the
// side file is; a list of names of their own is read.
TEST_F(Ck33DataSideFile, InstanceNamesLongerThanTheFileAreRefused)
{
    const std::string text(256 << 10, 'i');
    const struct {
        const char* what;
        std::vector<uint32_t> intoText;
    } cases[] = {
        {"one text", {0}},
        {"places inside one text", {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        {
            HugeSizeCap cap(uint64_t(256) << 20);
            ASSERT_TRUE(cap.Active());
            ASSERT_TRUE(DebugSideFile_Parse(Ck33DataSideFile_Instances(4000, c.intoText, text)));
        }
        EXPECT_TRUE(g_DebugSideFile.walked);
        EXPECT_TRUE(g_DebugSideFile.instanceNames.empty());
        EXPECT_NE(capture.error.m_text.find("Debug side file: chunk INST is malformed and was dropped\n"),
                  std::string::npos)
            << capture.error.m_text;
    }

    // Names of their own, up to the whole file.
    PackDebugSide side;
    side.instanceNames = {"inst_a", "", std::string(1000, 'b')};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Pack_WriteDebugSide(side, bytes, &error)) << error;
    ConsoleCapture capture;
    ASSERT_TRUE(DebugSideFile_Parse(bytes));
    EXPECT_EQ(g_DebugSideFile.instanceNames, side.instanceNames);
    EXPECT_EQ(capture.error.m_text, "");
}
