// Files held whole in memory: opening modes, the byte-order mark, reading at
// the end, text writes and the write-back at close.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "platform/LoadSaveFile.h"

using namespace svc_test;

namespace {

// T/game is both the current folder and the game's folder (as when the
// runner starts from it), T/save the save area.
struct MemoryFile : testing::Test {
    TempDir root;
    std::unique_ptr<ChangeDir> cwd;

    void SetUp() override
    {
        for (const char* d : {"game", "save", "out"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
    }
    std::string Bytes(LoadSaveFile* f) const { return std::string(reinterpret_cast<char*>(f->data), f->size); }
};

}  // namespace

TEST_F(MemoryFile, ByteOrderMarkIsSkippedOnlyInTextMode)
{
    WriteAll(root / "game/bom.txt", "\xEF\xBB\xBFhi");
    for (const auto& [mode, first] : {std::pair{"rt", 'h'}, std::pair{"rb", '\xEF'}}) {
        LoadSaveFile* f = LoadSave_FOpen("bom.txt", mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_EQ(LoadSave_FGetChar(f), static_cast<unsigned char>(first)) << mode;
        EXPECT_TRUE(LoadSave_FClose(f));
    }
    // Too short to hold a mark: read as it is.
    WriteAll(root / "game/short.txt", "\xEF\xBB");
    LoadSaveFile* f = LoadSave_FOpen("short.txt", "rt");
    EXPECT_EQ(LoadSave_FTell(f), 0);
    LoadSave_FClose(f);
}

TEST_F(MemoryFile, ReadingAtTheEndGivesFFAndStillMoves)
{
    WriteAll(root / "game/one.bin", "A");
    LoadSaveFile* f = LoadSave_FOpen("one.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(LoadSave_FIsEof(f));
    EXPECT_FALSE(LoadSave_FIsEoln(f));
    EXPECT_EQ(LoadSave_FGetChar(f), 'A');
    EXPECT_TRUE(LoadSave_FIsEoln(f));
    for (int64_t expected : {2, 3}) {
        EXPECT_EQ(LoadSave_FGetChar(f), 0xFF);
        EXPECT_EQ(LoadSave_FTell(f), expected);
        EXPECT_TRUE(LoadSave_FIsEof(f));
    }
    char buffer[4];
    EXPECT_EQ(LoadSave_FRead(buffer, 1, 4, f), 0);
    LoadSave_FClose(f);
    EXPECT_EQ(LoadSave_FOpen("missing.bin", "rb"), nullptr);
}

TEST_F(MemoryFile, SeekTable)
{
    LoadSaveFile* f = LoadSave_FOpenBytes("0123456789", 10);
    const struct {
        int64_t offset;
        int whence;
        int64_t position;
    } cases[] = {{4, 0, 4}, {3, 1, 7}, {-20, 1, 0}, {-5, 0, 0}, {2, 2, 8}, {50, 2, 0}, {-3, 2, 10}, {5, 7, 10}};
    for (const auto& c : cases) EXPECT_EQ(LoadSave_FSeek(f, c.offset, c.whence), c.position) << c.offset << "," << c.whence;
    LoadSave_FClose(f);
}

// At the largest position a write writes nothing and reading stays there;
// a relative seek past it holds there.
TEST_F(MemoryFile, TheLargestPositionHolds)
{
    LoadSaveFile* f = LoadSave_FOpenBytes("0123", 4);
    EXPECT_EQ(LoadSave_FSeek(f, INT64_MAX, 0), INT64_MAX);
    EXPECT_EQ(LoadSave_FWrite("x", 1, 1, f), 0);
    EXPECT_EQ(LoadSave_FGetChar(f), 0xFF);
    EXPECT_EQ(LoadSave_FTell(f), INT64_MAX);
    LoadSave_FSeek(f, 2, 0);
    EXPECT_EQ(LoadSave_FSeek(f, INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(LoadSave_FSeek(f, 0, 0), 0);
    char buffer[4];
    EXPECT_EQ(LoadSave_FRead(buffer, INT64_MAX, 2, f), 4);
    EXPECT_EQ(LoadSave_FWrite("x", INT64_MAX, 2, f), 0);
    LoadSave_FClose(f);
}

TEST_F(MemoryFile, WriteModesAndWriteBack)
{
    // "w" without writes: an empty file in the save area.
    LoadSaveFile* f = LoadSave_FOpen("empty.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(LoadSave_FClose(f));
    EXPECT_TRUE(std::filesystem::exists(root / "save/empty.txt"));
    EXPECT_EQ(ReadAll(root / "save/empty.txt"), "");

    // "a" keeps the content read and adds after it; the file shipped with the game stays.
    WriteAll(root / "game/log.txt", "old");
    f = LoadSave_FOpen("log.txt", "a");
    EXPECT_EQ(LoadSave_FTell(f), 3);
    EXPECT_EQ(LoadSave_FWrite("+new", 1, 4, f), 4);
    EXPECT_TRUE(LoadSave_FClose(f));
    EXPECT_EQ(ReadAll(root / "save/log.txt"), "old+new");
    EXPECT_EQ(ReadAll(root / "game/log.txt"), "old");

    // Read-and-write modes keep the whole content, not only the bytes up to
    // the highest one written.
    for (const char* mode : {"rw", "r+", "rb+"}) {
        WriteAll(root / "save/data.bin", "abcdef");
        f = LoadSave_FOpen((root / "save/data.bin").c_str(), mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_EQ(LoadSave_FWrite("X", 1, 1, f), 1);
        EXPECT_TRUE(LoadSave_FClose(f));
        EXPECT_EQ(ReadAll(root / "save/data.bin"), "Xbcdef") << mode;
    }

    // Writing past the end grows the file with zero bytes in the gap.
    f = LoadSave_FOpen("gap.bin", "wb");
    LoadSave_FSeek(f, 3, 0);
    LoadSave_FWrite("Z", 1, 1, f);
    EXPECT_EQ(Bytes(f), std::string("\0\0\0Z", 4));
    LoadSave_FClose(f);
    EXPECT_EQ(ReadAll(root / "save/gap.bin"), std::string("\0\0\0Z", 4));
}

TEST_F(MemoryFile, FailedWriteBackIsReported)
{
    CaptureErrors errors;
    LoadSaveFile* f = LoadSave_FOpen((root / "out/x.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    LoadSave_FWrite("data", 1, 4, f);
    EXPECT_FALSE(LoadSave_FClose(f));
    EXPECT_FALSE(std::filesystem::exists(root / "out/x.txt"));
    EXPECT_NE(errors.Text().find("Error! could not write file '" + root / "out/x.txt" + "'"), std::string::npos)
        << errors.Text();
}

TEST_F(MemoryFile, TextWritesUseCarriageReturnLineFeed)
{
    const struct {
        const char* text;
        const char* stored;
        int64_t count;
    } cases[] = {
        {"a\nb", "a\r\nb", 4}, {"a\r\nb", "a\r\nb", 4}, {"\n\n", "\r\n\r\n", 4}, {"", "", 0}, {"x", "x", 1},
        {"\r\n\n", "\r\n\r\n", 4},
    };
    for (const auto& c : cases) {
        LoadSaveFile* f = LoadSave_FOpenBytes(nullptr, 0);
        EXPECT_EQ(LoadSave_FWriteText(f, c.text), c.count) << c.text;
        EXPECT_EQ(Bytes(f), c.stored);
        LoadSave_FClose(f);
    }
}

TEST_F(MemoryFile, ReadRealSkipsSpaceAndStopsAfterTheNumber)
{
    LoadSaveFile* f = LoadSave_FOpenBytes("  \r\n12.5abc -3e2", 16);
    double value = -1;
    EXPECT_EQ(LoadSave_FReadReal(f, &value), 4);
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(LoadSave_FReadReal(f, &value), 0);  // "abc": nothing converts
    EXPECT_EQ(value, 0);
    LoadSave_FSeek(f, 3, 1);
    EXPECT_EQ(LoadSave_FReadReal(f, &value), 4);
    EXPECT_EQ(value, -300);
    EXPECT_EQ(LoadSave_FReadReal(f, &value), 0);  // at the end
    LoadSave_FClose(f);
}
