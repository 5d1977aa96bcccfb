// A game started from a header whose window size is past the int range or
// has no area, seen through the window and display built-ins.
#include <gtest/gtest.h>

#include <string>

#include "../library/DsTestUtil.h"
#include "RunnerRoomGame.h"

namespace {

struct Check30BootWindowGame : runnerroom::RunnerRoomGameTest {
    uint32_t width = 0, height = 0;
    uint8_t bytecodeVersion = 17;
    void TestBody() override {}
    void AdjustGame(PackGame& g) override
    {
        g.header.bytecodeVersion = bytecodeVersion;
        g.header.windowWidth = width;
        g.header.windowHeight = height;
    }
};

}  // namespace

TEST(Check30Boot_Header, AWindowSizePastTheIntRangeIsHeldAtTheLargestAndAZeroSizeIsSaid)
{
    const struct {
        uint32_t width, height;
        uint8_t bytecodeVersion;
        const char* line;  // null: none of the lines
    } cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 17, "window size 4294967295 x 4294967295 is past the largest window"},
        {0x80000000u, 240, 17, "window size 2147483648 x 240 is past the largest window"},
        {0, 0, 17, "window size 0 x 0 has no area"},
        {320, 0, 17, "window size 320 x 0 has no area"},
        // The header's window fields come with bytecode version 8.
        {320, 240, 7, "a header of bytecode version 7 gives no window size"},
        {320, 240, 17, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Check30BootWindowGame game;
        game.width = c.width;
        game.height = c.height;
        game.bytecodeVersion = c.bytecodeVersion;
        game.SetUp();
        if (!game.started) {
            game.TearDown();
            continue;
        }
        runnerroom::RunnerRoomGameTest::Step(3);
        const std::string console = game.consoles.error.Text();
        if (c.line) {
            EXPECT_NE(console.find(c.line), std::string::npos) << console;
        } else {
            EXPECT_EQ(console.find("past the largest window"), std::string::npos) << console;
            EXPECT_EQ(console.find("has no area"), std::string::npos) << console;
            EXPECT_EQ(console.find("gives no window size"), std::string::npos) << console;
        }
        if (c.width > 0 && c.height > 0 && c.bytecodeVersion >= 8) {
            // Never a negative size: the window fits the screen, the game draws.
            EXPECT_GT(ds_test::Call("window_get_width").Num(), 1);
            EXPECT_GT(ds_test::Call("window_get_height").Num(), 1);
            EXPECT_GT(ds_test::Call("display_get_gui_width").Num(), 0);
            EXPECT_GT(ds_test::Call("display_get_gui_height").Num(), 0);
        }
        game.TearDown();
    }
}
