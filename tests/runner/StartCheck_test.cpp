// Start-up on game data files that a damaged or hand-made file may present:
// chunks that stand twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "SmallGames.h"
#include "core/Code_Function.h"

namespace {

// The file with a copy of its first chunk of that tag appended at the end.
std::vector<uint8_t> WithChunkRepeated(std::vector<uint8_t> file, const char* tag)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], tag, 4) == 0) {
            const std::vector<uint8_t> copy(file.begin() + static_cast<std::ptrdiff_t>(at),
                                            file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            file.insert(file.end(), copy.begin(), copy.end());
            const uint32_t form = static_cast<uint32_t>(file.size() - 8);
            memcpy(&file[4], &form, 4);
            return file;
        }
        at += 8 + length;
    }
    ADD_FAILURE() << "no " << tag << " chunk";
    return file;
}

using StartCheckData = LoaderFixture;

// The first pass enters the built-in functions once, with the first header:
// a second header chunk must not enter the whole table again.
TEST_F(StartCheckData, ARepeatedHeaderEntersTheBuiltinsOnce)
{
    const std::vector<uint8_t> once = smallgames::SmallGame();
    ASSERT_TRUE(LoadPasses(once)) << errors.Text();
    const int32_t count = g_BuiltinFunctionCount;
    ASSERT_GT(count, 0);
    UnloadGame();

    const std::vector<uint8_t> twice = WithChunkRepeated(once, "GEN8");
    ASSERT_TRUE(LoadPasses(twice)) << errors.Text();
    EXPECT_EQ(g_BuiltinFunctionCount, count);
    EXPECT_NE(std::string(errors.Text()).find("a second GEN8 header chunk"), std::string::npos) << errors.Text();
}

}  // namespace
