// The options chunk's constants as a game sees them once its data file is
// read: the draw colour it starts drawing in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Header.h"

namespace {

struct Ck33DataOptions : LoaderFixture {};

}  // namespace

// "@@DrawColour" is an unsigned 32-bit number in C notation. A number past
// 32 bits is read as the largest one, as a 32-bit reader of the text does
// (white), not as what is left of it below bit 32 (black for 0x100000000);
// a negative one wraps round as it does there.
TEST_F(Ck33DataOptions, DrawColourTextsPastThirtyTwoBitsAreReadAsTheLargest)
{
    const struct {
        const char* text;
        uint32_t constant;  // as kept from the options chunk
    } cases[] = {
        {"0xFF8000", 0xFF8000u},
        {"16744448", 0xFF8000u},
        {"077", 077u},
        {"  0x10", 0x10u},
        {"-1", 0xFFFFFFFFu},
        {"-4294967295", 1u},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu},
        {"0x100000000", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu},
        {"0x1FF8000", 0x1FF8000u},
        {"0x1000000000FF8000", 0xFFFFFFFFu},
        {"-4294967296", 0xFFFFFFFFu},
        {"99999999999999999999999", 0xFFFFFFFFu},
        {"", 0u},
        {"red", 0u},
        {"--5", 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UnloadGame();
        PackGame g;
        g.header.roomOrder = {0};
        g.options.constants = {{"@@DrawColour", c.text}};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
        EXPECT_TRUE(g_GameOptions.hasDrawColour);
        EXPECT_EQ(g_GameOptions.drawColour, c.constant);
        // The draw colour keeps the colour's 24 bits.
        EXPECT_EQ(CallBuiltinResult("draw_get_colour", {}), static_cast<double>(c.constant & 0xFFFFFFu));
    }
}
