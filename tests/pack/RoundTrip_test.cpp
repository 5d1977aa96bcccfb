// Files built by the writers, read back by the runner's chunk readers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "PackForm.h"
#include "Pack_Game.h"
#include "Pack_Strings.h"
#include "data/Code_Chunks.h"
#include "data/Form.h"
#include "data/Game_Lists.h"
#include "data/Header.h"
#include "data/Strings.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/Timing.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_FrameClock.h"

namespace {

// The kind follows from the first four bytes, so a signature and a few more bytes are enough. The
// test compares the length and the bytes that come back, not pixels.
const std::vector<uint8_t> kPngBytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4};

// Neighbouring fields mostly get different values, so that two of them swapped between writer and
// reader show up. WholeGameReadsBack repeats these numbers literally, so a value changed here has
// to change there too.
PackGame SampleGame()
{
    PackGame g;
    PackHeader& h = g.header;
    h.configName = "Release";
    h.projectName = "Ostrel";
    h.displayName = "Ostrel Display";
    h.lastInstanceId = 100123;
    h.lastTileId = 10000456;
    h.gameId = 77;
    // The bytes run from 1 to 16, so checking just the first and the last also catches a copy that
    // is shifted or cut short.
    for (int i = 0; i < 16; ++i) h.identifier[i] = static_cast<uint8_t>(i + 1);
    h.windowWidth = 1280;
    h.windowHeight = 720;
    h.windowFlags = 0x41 | 0x1000 | 0x10000;
    h.kept72 = 5;
    h.kept76[3] = 0xAB;
    h.timeStamp = 0x1122334455667788ull;
    h.kept104 = 9;
    // Bit 57 lies in the upper half of the 64-bit field, so a reader that kept only 32 bits would
    // lose it.
    h.featureFlags = 0x4 | (1ull << 57);
    h.kept120 = 3;
    h.kept124 = 2024;
    h.roomOrder = {2, 0, 1};
    h.gameSpeed = 30.0f;

    PackOptions& o = g.options;
    // Bits 1 and 24 are given by number because they have no option name here; they have to come
    // back together in otherFlags.
    o.flags = PackOption_ShowCursor | PackOption_AltEnterFullScreen | PackOption_FreezeWhenUnfocused |
              PackOption_AbortOnErrors | PackOption_InclusiveBoundingBoxes | (1ull << 1) | (1ull << 24);
    o.valueA = 7;
    o.windowColour = 0x112233;
    o.valueB = 8;
    o.valueC = 9;
    o.stringD = "dee";
    o.valueE = 0;
    o.constants = {{"@@SleepMargin", "3"},   {"@@DrawColour", "0x00FF00"}, {"@@VersionMajor", "1"},
                   {"@@VersionMinor", "2"},  {"@@VersionBuild", "3"},      {"@@VersionRevision", "4"},
                   {"difficulty", "hard"}};

    // The three rows turn into the code entries, in this order, each with length 0 because there
    // is no bytecode behind them.
    g.link = {{"txs_Object_obj_a_Create_0"}, {"txs_Script_b"}, {"txs_GlobalScript_c"}};
    // The entries are compiled (no bytecode), so no name has uses to patch.
    g.functions = {{"draw_sprite", 0, std::nullopt}, {"txs_Script_b", 0, std::nullopt}};
    // The second row has no locals on purpose of the check below: an empty list must still keep
    // its row, or later rows would move up.
    g.codeLocals = {{"txs_Script_b", {"i", "j"}}, {"txs_GlobalScript_c", {}}};
    g.variables.globalCount = 1;
    g.variables.instanceCount = 4;
    g.variables.maxLocals = 2;
    g.variables.variables = {{"score", -5, 100000, 0, std::nullopt}, {"lives", 0, 100001, 0, std::nullopt}};
    g.globalInitialisers = {0, 2};
    g.gameEndCode = {1};
    g.features = {"audio", "gamepad"};

    PackTPageEntry a{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
    // The 8 by 4 piece placed at 1, 2 ends at 9, 6, inside its 10 by 6 bounds. It names page 1,
    // the external one, which counts as an existing page although it has no image here.
    PackTPageEntry b{16, 0, 8, 4, 1, 2, 8, 4, 10, 6, 1};
    g.texturePageEntries = {a, b};
    PackTexturePage png;
    png.flags = 1;
    png.mipLevels = 2;
    png.kind = PackImageKind::Png;
    png.image = kPngBytes;
    PackTexturePage external;
    // An external page carries its size and group but no image bytes. It reads back with offset 0,
    // a null image and the kind None.
    external.external = true;
    external.width = 256;
    external.height = 128;
    external.groupIndex = 3;
    g.texturePages = {png, external};
    g.stringConstants = {"hello", "world"};
    return g;
}

// Loads a file through both passes with the error console collected.
struct RoundTrip : LoaderFixture {
    std::vector<uint8_t> file;
    bool firstPass = false, secondPass = false;

    // Returns void because gtest's ASSERT macros leave the function with a plain return. The bytes
    // go into file, where Load finds them and where the tests also look at them directly.
    void Build(const PackGame& game)
    {
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(game, file, &error)) << error;
    }
    // Reads whatever file holds at the time, so a test may fill it through PackForm instead of
    // Build, or load the same bytes twice. The two results are kept apart because a file can pass
    // the first pass and fail the second.
    void Load() { LoadPasses(file, &firstPass, &secondPass); }
};

}  // namespace

TEST_F(RoundTrip, WholeGameReadsBack)
{
    Build(SampleGame());
    // The switches have to be in place before the load, so that the options meet values to
    // overrule: the margin ends as the file's 3, not 9, and errors are shown again.
    CommandLineSwitches("-sleepmargin 9 -noerrors");
    Load();
    ASSERT_TRUE(firstPass);
    ASSERT_TRUE(secondPass);
    EXPECT_STREQ(errors.Text(), "");

    // Strings: the constants first.
    ASSERT_GE(g_StringTable.size(), 2u);
    EXPECT_STREQ(Strings_Get(0), "hello");
    EXPECT_STREQ(Strings_Get(1), "world");
    // -1 and the table's size are the nearest indices outside it at either end; both must give
    // null.
    EXPECT_EQ(Strings_Get(-1), nullptr);
    EXPECT_EQ(Strings_Get(static_cast<int32_t>(g_StringTable.size())), nullptr);

    const GameHeader& h = g_GameHeader;
    EXPECT_TRUE(h.present);
    EXPECT_EQ(h.bytecodeVersion, 17);
    EXPECT_TRUE(h.newLayout);
    EXPECT_EQ(h.configName, "Release");
    EXPECT_EQ(h.projectName, "Ostrel");
    EXPECT_EQ(h.displayName, "Ostrel Display");
    EXPECT_EQ(h.lastInstanceId, 100123u);
    EXPECT_EQ(h.lastTileId, 10000456u);
    EXPECT_EQ(h.gameId, 77u);
    EXPECT_EQ(h.identifier[0], 1);
    EXPECT_EQ(h.identifier[15], 16);
    EXPECT_TRUE(h.version2);
    EXPECT_FALSE(h.debuggerMessages);
    EXPECT_EQ(h.windowWidth, 1280u);
    EXPECT_EQ(h.windowHeight, 720u);
    EXPECT_EQ(h.appSurfaceWidth, 1280u);
    EXPECT_EQ(h.windowFlags, 0x41u | 0x1000u | 0x10000u);
    EXPECT_TRUE(g_RunState.launch.storeMode);
    EXPECT_TRUE(h.extensionFlag);
    EXPECT_EQ(h.kept72, 5u);
    EXPECT_EQ(h.kept76[3], 0xAB);
    EXPECT_EQ(h.timeStamp, 0x1122334455667788ull);
    EXPECT_EQ(h.kept104, 9u);
    EXPECT_EQ(h.featureFlags, 0x4 | (1ull << 57));
    EXPECT_EQ(h.kept120, 3u);
    EXPECT_EQ(h.kept124, 2024u);
    EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_TRUE(h.gameSpeedFromHeader);
    EXPECT_EQ(h.gameSpeed, 30.0);

    const GameOptions& o = g_GameOptions;
    EXPECT_FALSE(o.fullScreen);
    EXPECT_TRUE(o.showCursor);
    EXPECT_TRUE(o.altEnterFullScreen);
    EXPECT_TRUE(o.freezeWhenUnfocused);
    EXPECT_TRUE(o.abortOnErrors);
    EXPECT_TRUE(o.inclusiveBoundingBoxes);
    EXPECT_FALSE(o.fileSandboxOff);
    EXPECT_FALSE(o.arrayCopyOnWrite);
    EXPECT_EQ(o.otherFlags, (1u << 1) | (1u << 24));
    EXPECT_EQ(o.valueA, 7);
    // The file holds 0x112233, and reading sets the top byte to 0xFF. The old options layout does
    // the same.
    EXPECT_EQ(o.windowColour, 0xFF112233u);
    EXPECT_EQ(o.valueB, 8);
    EXPECT_EQ(o.valueC, 9);
    EXPECT_EQ(o.stringD, "dee");
    EXPECT_FALSE(o.valueE);
    // The options' sleep margin wins over the command line's.
    EXPECT_EQ(g_SleepMargin, 3);
    EXPECT_TRUE(o.hasDrawColour);
    EXPECT_EQ(o.drawColour, 0x00FF00u);
    EXPECT_EQ(o.versionMajor, 1);
    EXPECT_EQ(o.versionMinor, 2);
    EXPECT_EQ(o.versionBuild, 3);
    EXPECT_EQ(o.versionRevision, 4);
    ASSERT_EQ(o.constants.size(), 1u);
    EXPECT_EQ(o.constants[0].first, "difficulty");
    EXPECT_EQ(o.constants[0].second, "hard");
    EXPECT_TRUE(g_RunState.launch.showErrors) << "the options reset undoes -noerrors";

    // Code entries follow the link rows.
    EXPECT_TRUE(g_CodeChunkSeen);
    ASSERT_EQ(g_CodeEntries.size(), 3u);
    EXPECT_STREQ(g_CodeEntries[0].name, "txs_Object_obj_a_Create_0");
    EXPECT_STREQ(g_CodeEntries[1].name, "txs_Script_b");
    EXPECT_STREQ(g_CodeEntries[2].name, "txs_GlobalScript_c");
    for (const CodeEntryRecord& e : g_CodeEntries) EXPECT_EQ(e.length, 0u);

    ASSERT_EQ(g_FunctionRefs.size(), 2u);
    EXPECT_STREQ(g_FunctionRefs[0].name, "draw_sprite");
    EXPECT_EQ(g_FunctionRefs[0].occurrences, 0);
    // A name without uses has no address to give; the nullopt written for it reads back as 0.
    EXPECT_EQ(g_FunctionRefs[0].firstAddress, 0);
    EXPECT_EQ(g_FunctionRefs[1].firstAddress, 0);
    ASSERT_EQ(g_CodeLocals.size(), 2u);
    EXPECT_STREQ(g_CodeLocals[0].codeName, "txs_Script_b");
    ASSERT_EQ(g_CodeLocals[0].localNames.size(), 2u);
    EXPECT_STREQ(g_CodeLocals[0].localNames[1], "j");
    EXPECT_TRUE(g_CodeLocals[1].localNames.empty());

    EXPECT_EQ(g_Variables.globalCount, 1u);
    EXPECT_EQ(g_Variables.instanceCount, 4u);
    EXPECT_EQ(g_Variables.maxLocals, 2u);
    ASSERT_EQ(g_Variables.variables.size(), 2u);
    EXPECT_STREQ(g_Variables.variables[0].name, "score");
    // A negative scope kind has to come back as a signed number, not as a large unsigned one.
    EXPECT_EQ(g_Variables.variables[0].scopeKind, -5);
    EXPECT_EQ(g_Variables.variables[0].id, 100000);
    EXPECT_STREQ(g_Variables.variables[1].name, "lives");
    EXPECT_EQ(g_Variables.variables[1].id, 100001);
    EXPECT_EQ(g_Variables.variables[1].occurrences, 0);

    EXPECT_EQ(g_GlobalInitCode, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(g_GameEndCode, (std::vector<uint32_t>{1}));
    ASSERT_EQ(g_FeatureList.size(), 2u);
    EXPECT_STREQ(g_FeatureList[0], "audio");
    EXPECT_STREQ(g_FeatureList[1], "gamepad");

    ASSERT_EQ(g_TPageEntries.size(), 2u);
    const TPageEntry& b = g_TPageEntries[1].entry;
    EXPECT_EQ(b.sourceX, 16);
    EXPECT_EQ(b.sourceWidth, 8);
    EXPECT_EQ(b.targetX, 1);
    EXPECT_EQ(b.targetY, 2);
    EXPECT_EQ(b.boundingWidth, 10);
    EXPECT_EQ(b.boundingHeight, 6);
    EXPECT_EQ(b.texturePage, 1);
    ASSERT_EQ(g_TexturePages.size(), 2u);
    const TexturePageRecord& p0 = g_TexturePages[0];
    EXPECT_EQ(p0.flags, 1u);
    EXPECT_EQ(p0.mipLevels, 2u);
    EXPECT_EQ(p0.kind, TextureImageKind::Png);
    // Asserted before the comparison, which reads that many bytes from the image and must not run
    // on a shorter one.
    ASSERT_EQ(p0.imageLength, kPngBytes.size());
    EXPECT_EQ(memcmp(p0.image, kPngBytes.data(), kPngBytes.size()), 0);
    const TexturePageRecord& p1 = g_TexturePages[1];
    EXPECT_EQ(p1.imageOffset, 0u);
    EXPECT_EQ(p1.image, nullptr);
    EXPECT_EQ(p1.kind, TextureImageKind::None);
    EXPECT_EQ(p1.width, 256u);
    EXPECT_EQ(p1.height, 128u);
    EXPECT_EQ(p1.groupIndex, 3u);
}

// Version 14 has the old code layout and 17 the new one, which begins at 15. The entries' offsets
// are checked by comparing the file's bytes there with the code written, so a wrong address shows
// even when the length is right.
TEST_F(RoundTrip, BytecodeInBothCodeLayouts)
{
    for (uint8_t version : {14, 17}) {
        SCOPED_TRACE(version);
        // The readers fill globals, so the game loaded in the round before has to go before the
        // next one is read.
        RunnerUnloadGame();
        PackGame g;
        g.header.bytecodeVersion = version;
        // Real chains: v's uses at 0, 4 and 8 of a, each operand word (4 bytes
        // on) holding the distance to the next; f's one use at the start of b.
        const std::vector<uint8_t> code0 = {1, 2, 3, 4, 4, 0, 0, 0, 4, 0, 0, 0, 13, 14, 15, 16},
                                   code1 = {9, 10, 11, 12, 13, 14, 15, 16};
        // v's chain starts at 0. The operand at 4 holds 4, which leads from 0 to 4; the operand at
        // 8 holds 4, which leads from 4 to 8. That is the last of the 3 uses, so the bytes 13 to
        // 16 at offset 12 are not a distance. Changing the code bytes or the count means working
        // the chain out again.
        PackCodeEntry e0{"a", code0, 3, 2, 5, std::nullopt, 0};
        PackCodeEntry e1{"b", code1, 0, 0, 0, std::nullopt, 0};
        g.codeEntries = {e0, e1};
        // c has no bytes of its own: it belongs to entry 0 and starts 4 bytes into it. It
        // therefore reads back with a's offset and a's whole length of 16, and the 4 stands apart
        // in startOffset.
        if (version >= 15) g.codeEntries.push_back({"c", {}, 1, 1, 0, 0u, 4});
        // A code address is an entry's index and an offset within that entry. {1, 0} is the first
        // byte of b, and it reads back as a place in the file, equal to b's bytecode offset.
        g.functions = {{"f", 1, PackCodeAddress{1, 0}}};
        // Three records: old-layout bodies under 32 bytes declare nothing.
        g.variables.variables = {{"v", 0, 100000, 3, PackCodeAddress{0, 0}}, {"w", 0, 100001, 0, std::nullopt},
                                 {"x", 0, 100002, 0, std::nullopt}};
        Build(g);
        Load();
        ASSERT_TRUE(firstPass && secondPass) << errors.Text();

        ASSERT_EQ(g_CodeEntries.size(), g.codeEntries.size());
        const CodeEntryRecord& a = g_CodeEntries[0];
        ASSERT_EQ(a.length, 16u);
        EXPECT_EQ(memcmp(file.data() + a.bytecodeOffset, code0.data(), 16), 0);
        const CodeEntryRecord& b = g_CodeEntries[1];
        ASSERT_EQ(b.length, 8u);
        EXPECT_EQ(memcmp(file.data() + b.bytecodeOffset, code1.data(), 8), 0);
        // Locals, arguments and flags are compared for the new layout alone, as is the entry that
        // shares another's bytecode.
        if (version >= 15) {
            EXPECT_EQ(a.locals, 3);
            EXPECT_EQ(a.arguments, 2);
            EXPECT_EQ(a.flags, 5);
            const CodeEntryRecord& c = g_CodeEntries[2];
            EXPECT_EQ(c.bytecodeOffset, a.bytecodeOffset) << "runs inside entry a's bytecode";
            EXPECT_EQ(c.length, 16u);
            EXPECT_EQ(c.startOffset, 4u);
        }
        ASSERT_EQ(g_FunctionRefs.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(g_FunctionRefs[0].firstAddress), b.bytecodeOffset);
        ASSERT_EQ(g_Variables.variables.size(), 3u);
        EXPECT_STREQ(g_Variables.variables[0].name, "v");
        EXPECT_EQ(g_Variables.variables[0].occurrences, 3);
        EXPECT_EQ(static_cast<uint32_t>(g_Variables.variables[0].firstAddress), a.bytecodeOffset);
        EXPECT_STREQ(g_Variables.variables[1].name, "w");
    }
}

// The room order's count serves as a probe, since a field added before it pushes it along: from
// 100 to 104 when version 10 brings the display name, and from 112 to 120 when version 12 brings
// the 64-bit feature flags. Both major versions are run because the game speed needs version 14
// and major 2 together.
TEST_F(RoundTrip, HeaderFieldsFollowTheBytecodeVersion)
{
    // Where the room order's count stands, by bytecode version.
    const std::pair<uint8_t, uint32_t> versions[] = {{7, 44},   {9, 100},  {10, 104}, {11, 112}, {12, 120},
                                                     {13, 124}, {14, 128}, {15, 128}, {17, 128}};
    for (auto [version, countAt] : versions) {
        for (uint32_t major : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << " major " << major);
            RunnerUnloadGame();
            PackGame g;
            g.header.bytecodeVersion = version;
            g.header.majorVersion = major;
            g.header.roomOrder = {5, 6};
            g.header.displayName = "D";
            g.header.featureFlags = 4;
            g.header.gameSpeed = 50.0f;
            Build(g);
            // GEN8 is the first chunk: its body starts at 16.
            uint32_t count;
            // Taken from the raw file, so the writer's layout is checked without the reader; an
            // error made alike in both would otherwise cancel out. For version 17 the count is at
            // 16 + 128 = 144.
            memcpy(&count, file.data() + 16 + countAt, 4);
            EXPECT_EQ(count, 2u);
            Load();
            ASSERT_TRUE(firstPass && secondPass) << errors.Text();
            const GameHeader& h = g_GameHeader;
            EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{5, 6}));
            // A field the version does not have must read as absent: no display name before 10,
            // and before 12 feature flags with all bits set, not 0.
            EXPECT_EQ(h.displayName.has_value(), version >= 10);
            EXPECT_EQ(h.featureFlags, version >= 12 ? 4u : ~0ull);
            EXPECT_EQ(h.newLayout, version >= 15);
            if (version >= 8) {
                EXPECT_EQ(h.version2, major >= 2);
                // The test sets no width, so 640 is the default the writer's header starts with. A
                // version 7 header reads back as 0 instead.
                EXPECT_EQ(h.windowWidth, 640u);
                EXPECT_EQ(h.gameSpeedFromHeader, version >= 14 && major >= 2);
            } else {
                EXPECT_EQ(h.windowWidth, 0u);
                EXPECT_FALSE(h.gameSpeedFromHeader);
            }
        }
    }
}

// A game speed the frame clock cannot turn into whole microseconds a frame and
// whole frames a second is ignored with a line naming it; the rest of the
// header is read, and the rate the frame loop then takes stays a plain number.
TEST_F(RoundTrip, OutOfRangeHeaderGameSpeedsAreIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The cases stand close to both ends of the accepted range. At 1000000 frames a second a frame
    // lasts one microsecond, and 1000001 would need less than one. At the low end 0.001 is used
    // and 0.0005 is not, while 0 is accepted although it lies below that limit. NaN fails every
    // ordered comparison, so it has to be refused too.
    const struct {
        float speed;
        bool used;
    } cases[] = {
        {3.61316e12f, false}, {inf, false}, {-inf, false}, {std::numeric_limits<float>::quiet_NaN(), false},
        {-1.0f, false},       {1e-30f, false}, {0.0005f, false}, {1000001.0f, false}, {FLT_MAX, false},
        {0.0f, true},         {0.001f, true}, {30.0f, true}, {1000000.0f, true},
    };
    // The loop below changes the run's speed, which is global; it is put back at the end so that
    // later tests don't inherit the last case.
    const GameSpeed saved = g_RunState.gameSpeed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        UnloadGame();
        // The accepted speeds come after the refused ones. Without this, a line left from an
        // earlier case would count as a report against them.
        errors.Clear();
        PackGame g;
        g.header.roomOrder = {5, 6};  // the speed stands after the room order
        g.header.gameSpeed = c.speed;
        Build(g);
        Load();
        ASSERT_TRUE(firstPass && secondPass) << errors.Text();
        const GameHeader& h = g_GameHeader;
        EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{5, 6}));
        EXPECT_EQ(h.gameSpeedFromHeader, c.used);
        const bool reported = strstr(errors.Text(), "the header's game speed") != nullptr;
        EXPECT_EQ(reported, !c.used) << errors.Text();
        if (c.used) {
            // The header holds a float, so the expected number is that float widened: 0.001f is
            // not exactly the double 0.001.
            EXPECT_EQ(h.gameSpeed, static_cast<double>(c.speed));
        } else {
            EXPECT_EQ(h.gameSpeed, 0.0);
        }
        // What game preparation does with it, and the rate the loop reads.
        if (h.gameSpeedFromHeader) GameSpeed_Set(&g_RunState.gameSpeed, h.gameSpeed);
        // A refused speed is not passed to GameSpeed_Set, so the rate then rests on what was set
        // before it. The bounds have to hold in either case.
        const int32_t rate = Run_CurrentRate();
        EXPECT_GE(rate, 0);
        EXPECT_LE(rate, 1000000);
    }
    g_RunState.gameSpeed = saved;
}

// The file asks for full screen twice, in bit 0 of the header's window flags and in the options.
// The switch has to clear both, turning 0x41 into 0x40 and leaving the other bit alone.
TEST_F(RoundTrip, InAWindowClearsFullScreen)
{
    PackGame g;
    g.header.windowFlags = 0x41;
    g.options.flags |= PackOption_FullScreen;
    Build(g);
    CommandLineSwitches("-inawindow");
    Load();
    ASSERT_TRUE(firstPass && secondPass);
    EXPECT_EQ(g_GameHeader.windowFlags, 0x40u);
    EXPECT_FALSE(g_GameOptions.fullScreen);

    RunnerUnloadGame();
    // The same bytes are loaded again without the switch, which shows that it acted on the values
    // read and that its effect does not outlast the load.
    CommandLineSwitches("");
    Load();
    EXPECT_EQ(g_GameHeader.windowFlags, 0x41u);
    EXPECT_TRUE(g_GameOptions.fullScreen);
}

TEST_F(RoundTrip, OldOptionsLayout)
{
    PackGame g;
    g.options.oldLayout = true;
    // Show cursor and Alt+Enter are left out so that they must read as false. Of the three
    // numbered bits only 3 and 23 may reach otherFlags.
    g.options.flags = PackOption_FullScreen | PackOption_FreezeWhenUnfocused | PackOption_AbortOnErrors | (1ull << 3) |
                      (1ull << 23) | (1ull << 24);
    g.options.valueA = 11;
    g.options.windowColour = 0x0000FF;
    g.options.valueB = 12;
    g.options.valueC = 13;
    g.options.stringD = "old";
    g.options.constants = {{"@@VersionMajor", "7"}, {"k", "v"}};
    Build(g);
    Load();
    ASSERT_TRUE(firstPass && secondPass) << errors.Text();
    const GameOptions& o = g_GameOptions;
    EXPECT_TRUE(o.fullScreen);
    EXPECT_FALSE(o.showCursor);
    EXPECT_FALSE(o.altEnterFullScreen);
    EXPECT_TRUE(o.freezeWhenUnfocused);
    EXPECT_TRUE(o.abortOnErrors);
    EXPECT_EQ(o.otherFlags, (1u << 3) | (1u << 23)) << "bits 24 and 25 do not exist in the old layout";
    EXPECT_EQ(o.valueA, 11);
    EXPECT_EQ(o.windowColour, 0xFF0000FFu);
    EXPECT_EQ(o.valueB, 12);
    EXPECT_EQ(o.valueC, 13);
    EXPECT_EQ(o.stringD, "old");
    // This test does not set valueE, so true comes from a default; the sample game's explicit 0
    // reads as false.
    EXPECT_TRUE(o.valueE);
    EXPECT_EQ(o.versionMajor, 7);
    ASSERT_EQ(o.constants.size(), 1u);
    EXPECT_EQ(o.constants[0].first, "k");
}

// An unknown layout version is no error: both passes succeed and the options keep their defaults,
// 100 for valueA and 10 for the sleep margin. The file says 1 for both, so a chunk read in part
// would show.
TEST_F(RoundTrip, OptionsOfAnotherLayoutVersionAreIgnoredWhole)
{
    PackGame g;
    g.options.layoutVersion = 3;
    g.options.flags = PackOption_FullScreen;
    g.options.valueA = 1;
    g.options.constants = {{"@@SleepMargin", "1"}};
    Build(g);
    Load();
    EXPECT_TRUE(firstPass && secondPass) << errors.Text();
    EXPECT_FALSE(g_GameOptions.fullScreen);
    EXPECT_EQ(g_GameOptions.valueA, 100);
    EXPECT_EQ(g_SleepMargin, 10);
}

TEST_F(RoundTrip, DecimalAndHexadecimalDrawColoursAgree)
{
    uint32_t colours[2];
    // 16744448 is 255 * 65536 + 128 * 256, the same number as 0xFF8000. The value itself is
    // checked as well, because two texts misread alike would still agree.
    const char* texts[2] = {"0xFF8000", "16744448"};
    for (int i = 0; i < 2; ++i) {
        RunnerUnloadGame();
        PackGame g;
        g.options.constants = {{"@@DrawColour", texts[i]}};
        Build(g);
        Load();
        ASSERT_TRUE(g_GameOptions.hasDrawColour);
        colours[i] = g_GameOptions.drawColour;
    }
    EXPECT_EQ(colours[0], 0xFF8000u);
    EXPECT_EQ(colours[0], colours[1]);
}

TEST_F(RoundTrip, EntriesOnMissingPagesAreReported)
{
    PackGame g;
    // There is one page, so 0 is the only index that exists. The entries naming 2 and -1 lie
    // beyond either end, and each adds one line to the console without failing the second pass.
    g.texturePageEntries = {PackTPageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}, PackTPageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 2},
                            PackTPageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, -1}};
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(1, 1, 0, {1, 2, 3, 4});
    g.texturePages = {page};
    Build(g);
    Load();
    EXPECT_TRUE(secondPass);
    EXPECT_STREQ(errors.Text(), "what!!!!\nwhat!!!!\n");
    ASSERT_EQ(g_TexturePages.size(), 1u);
    EXPECT_EQ(g_TexturePages[0].kind, TextureImageKind::Raw);
    EXPECT_EQ(g_TPageEntries[2].entry.texturePage, -1) << "the entry keeps its number";
}

TEST_F(RoundTrip, VariableCounts)
{
    PackGame g;
    // A count other than 0 is needed to see the rule: 5 reads as 0 while no variable is declared,
    // and as 5 once one is.
    g.variables.globalCount = 5;
    g.variables.instanceCount = 0;
    Build(g);
    Load();
    // 12 bytes of counts alone: under 32 bytes, so no declared variables.
    EXPECT_EQ(g_Variables.globalCount, 0u);
    EXPECT_EQ(g_Variables.instanceCount, 0u);

    RunnerUnloadGame();
    // One record adds five words: name, scope kind, id, occurrences and first address. The body is
    // then 12 + 20 = 32 bytes, exactly the least that counts, and the word count reads 32 / 4 = 8.
    g.variables.variables = {{"x", 0, 100000, 0, std::nullopt}};
    Build(g);
    Load();
    EXPECT_EQ(g_Variables.globalCount, 5u);
    EXPECT_EQ(g_Variables.instanceCount, 2u) << "a declared 0 reads as 2";
    EXPECT_EQ(g_Variables.words, 8u);
}

TEST_F(RoundTrip, NineSliceAndUnknownChunks)
{
    PackForm form;
    Pack_WriteGEN8(form, PackHeader());
    form.WriteEmptyChunk("NINE");  // empty: skipped silently
    form.BeginChunk("NINE");
    form.U32(0);
    form.EndChunk();
    form.BeginChunk("XXXX");
    form.U32(0);
    form.EndChunk();
    form.WriteEmptyChunk("YYYY");  // empty chunks are never looked up
    // The strings go last, since text first referenced after STRG has no record and makes Finish
    // fail.
    Pack_WriteSTRG(form);
    ASSERT_TRUE(form.Finish(file));
    Load();
    EXPECT_TRUE(firstPass);
    // A chunk that cannot be handled fails the second pass and not the first, and it does not stop
    // the reading of the others.
    EXPECT_FALSE(secondPass);
    // The number is the tag taken as a 32-bit value: four times X is 0x58585858, or 1482184792.
    // The empty NINE and YYYY leave no line.
    EXPECT_STREQ(errors.Text(), "Nine-slice resource type not handled yet\nunknown Chunk XXXX:1482184792\n");
    EXPECT_TRUE(g_GameHeader.present) << "the other chunks are still read";
}

TEST_F(RoundTrip, SubsystemsRegisterTheirReaders)
{
    // Static so that the lambda can reach it without a capture. It also outlives the test, hence
    // the clear, which keeps a repeated run from seeing the values of the one before.
    static std::vector<uint32_t> seen;
    seen.clear();
    // The tag that is unknown in the test above gets a reader here. The body it receives starts
    // after the chunk's header, and its result decides whether the chunk counts as read.
    Form_RegisterChunkLoader("XXXX", [](const WadChunk& c) {
        uint32_t v;
        memcpy(&v, c.body, 4);
        seen.push_back(v);
        return c.length == 4;
    });
    PackForm form;
    form.BeginChunk("XXXX");
    form.U32(42);
    form.EndChunk();
    ASSERT_TRUE(form.Finish(file));
    Load();
    EXPECT_TRUE(secondPass);
    // Exactly one value: the reader is called once for the chunk, although the file goes through
    // two passes.
    EXPECT_EQ(seen, (std::vector<uint32_t>{42}));
    EXPECT_STREQ(errors.Text(), "");
}
