// The options chunk's constants as a game sees them once its data file is
// read: the draw colour it starts drawing in, the sleep margin, the version
// numbers and the list of the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "HugeSizeCap.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Header.h"
#include "platform/Timing.h"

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

// The writer puts each text in the file once, and constants with the same
// value name the same text. Many constants naming one long text (a damaged
// or hand-made file of a few hundred kilobytes) are read with that text
// once: copied for each of them, 3,000 constants of a 256 KiB text asked for
// 750 MiB. The named ones take the last value given, the others keep their
// order.
TEST_F(Ck33DataOptions, ConstantsNamingOneLongTextShareIt)
{
    const std::string text(256 << 10, '7');
    constexpr int kConstants = 3000;
    PackGame g;
    g.header.roomOrder = {0};
    for (int i = 0; i < kConstants; ++i) g.options.constants.push_back({"k" + std::to_string(i), text});
    g.options.constants.push_back({"@@SleepMargin", text});
    g.options.constants.push_back({"@@VersionMajor", text});
    g.options.constants.push_back({"@@SleepMargin", "4"});
    g.options.constants.push_back({"@@VersionMinor", "12"});
    g.options.constants.push_back({"@@DrawColour", "0xFF"});
    g.options.constants.push_back({"last", "v"});
    g.options.constants.push_back({"@@DrawColour", "0x00FF00"});
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_LT(file.size(), 2u * text.size());
    {
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
    const GameOptions& o = g_GameOptions;
    ASSERT_EQ(o.constants.size(), static_cast<size_t>(kConstants) + 1);
    for (int i = 0; i < kConstants; ++i) {
        ASSERT_EQ(o.constants[i].first, "k" + std::to_string(i));
        ASSERT_EQ(o.constants[i].second, text) << i;
    }
    EXPECT_EQ(o.constants.back().first, "last");
    EXPECT_EQ(o.constants.back().second, "v");
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_EQ(o.versionMajor, INT32_MAX);  // the long number, held at the largest
    EXPECT_EQ(o.versionMinor, 12);
    EXPECT_EQ(o.drawColour, 0x00FF00u);
    EXPECT_EQ(CallBuiltinResult("draw_get_colour", {}), static_cast<double>(0x00FF00));
}
