// The high-score table: insertion order and the "hiscore.dat" byte image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "services/HighScore.h"

namespace {

std::vector<uint8_t> Image()
{
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    HighScore_Serialise(&bytes, &size);
    std::vector<uint8_t> out(bytes, bytes + size);
    MemoryManager::Free(bytes);
    return out;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct HighScoreTest : testing::Test {
    void SetUp() override
    {
        HighScore_Clear();
        HighScore_Load();  // no file in the test's save area: only clears the mark
    }
};

TEST_F(HighScoreTest, InsertionKeepsDescendingOrder)
{
    EXPECT_FALSE(HighScore_Add("zero", 0));
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_TRUE(HighScore_Add("first", 100));
    EXPECT_TRUE(HighScore_Add("second", 100));
    EXPECT_STREQ(HighScore_GetName(1), "first");
    EXPECT_STREQ(HighScore_GetName(2), "second");
    EXPECT_STREQ(HighScore_GetName(3), "<nobody>");
    EXPECT_TRUE(HighScore_Changed());

    HighScore_Clear();
    for (int i = 0; i < 10; ++i) HighScore_Add("p", 500);
    EXPECT_FALSE(HighScore_Add("low", 400));
    EXPECT_TRUE(HighScore_Add("top", 600));
    EXPECT_STREQ(HighScore_GetName(1), "top");
    EXPECT_EQ(HighScore_GetValue(10), 500);
    EXPECT_EQ(HighScore_GetValue(11), 0);
    EXPECT_EQ(HighScore_GetName(0), nullptr);
}

TEST_F(HighScoreTest, ByteImageOfAFiveByteName)
{
    HighScore_Add("Alice", 1234);
    HighScore_Add("Bobby123", 7);
    std::vector<uint8_t> image = Image();
    ASSERT_GE(image.size(), 40u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "HISC");
    EXPECT_EQ(image[4] | image[5] << 8, static_cast<int>(image.size()));
    const uint8_t row1[] = {5, 0, 0, 0, 'A', 'l', 'i', 'c', 'e', 0xF0, 0xF0, 0xF0, 0xD2, 0x04, 0, 0};
    EXPECT_EQ(memcmp(image.data() + 8, row1, sizeof row1), 0);
    const uint8_t row2[] = {8, 0, 0, 0, 'B', 'o', 'b', 'b', 'y', '1', '2', '3', 7, 0, 0, 0};
    EXPECT_EQ(memcmp(image.data() + 24, row2, sizeof row2), 0);

    HighScore_Clear();
    ASSERT_TRUE(HighScore_Deserialise(image.data(), static_cast<int32_t>(image.size())));
    EXPECT_STREQ(HighScore_GetName(1), "Alice");
    EXPECT_EQ(HighScore_GetValue(1), 1234);
    EXPECT_STREQ(HighScore_GetName(2), "Bobby123");
}

TEST_F(HighScoreTest, ForeignTruncatedAndLongNameFiles)
{
    HighScore_Add("Alice", 99);
    std::vector<uint8_t> good = Image();
    HighScore_Clear();

    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    EXPECT_FALSE(HighScore_Deserialise(foreign.data(), static_cast<int32_t>(foreign.size())));
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);  // shorter than its length word
    EXPECT_FALSE(HighScore_Deserialise(truncated.data(), static_cast<int32_t>(truncated.size())));
    EXPECT_FALSE(HighScore_Deserialise(good.data(), 6));
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");

    // A row that claims more bytes than the file has stops the reading there.
    std::vector<uint8_t> lying = {'H', 'I', 'S', 'C'};
    PutU32(lying, 0);
    PutU32(lying, 0xFFFFFFF0u);
    PutU32(lying, 1);
    lying[4] = static_cast<uint8_t>(lying.size());
    EXPECT_TRUE(HighScore_Deserialise(lying.data(), static_cast<int32_t>(lying.size())));
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");

    // A 300-byte name loads, and so do the rows after it.
    std::vector<uint8_t> longName = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    PutU32(longName, 300);
    longName.insert(longName.end(), 300, 'n');
    PutU32(longName, 50);
    PutU32(longName, 2);
    longName.insert(longName.end(), {'B', 'o', 0xF0, 0xF0});
    PutU32(longName, 40);
    const uint32_t total = static_cast<uint32_t>(longName.size());
    memcpy(longName.data() + 4, &total, 4);
    EXPECT_TRUE(HighScore_Deserialise(longName.data(), static_cast<int32_t>(longName.size())));
    EXPECT_EQ(std::string(HighScore_GetName(1)), std::string(300, 'n'));
    EXPECT_STREQ(HighScore_GetName(2), "Bo");
    EXPECT_EQ(HighScore_GetValue(2), 40);
    EXPECT_STREQ(HighScore_GetName(3), "<nobody>");
}

// Through the built-ins and "hiscore.dat" in a save area of its own.
struct HighScoreFileTest : ds_test::DsTest {
    svc_test::TempDir save;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("highscore_add") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        LoadSave_SetSaveFolder(save.path.c_str());
        HighScore_Clear();
        HighScore_Load();
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        HighScore_Clear();
        DsTest::TearDown();
    }
    // Writes the table, clears it and reads the file back.
    static void SaveAndReload()
    {
        HighScore_Save();
        HighScore_Clear();
        HighScore_Load();
    }
};

TEST_F(HighScoreFileTest, ScoresOfRowsWithoutANameSurviveTheFile)
{
    using ds_test::Call;
    using ds_test::V;
    // An empty name is a name of length 0: its score follows it in the file.
    Call("highscore_add", {V(""), V(1000)});
    Call("highscore_add", {V("Ann"), V(500)});
    SaveAndReload();
    EXPECT_EQ(Call("highscore_name", {V(1)}).Text(), "");
    EXPECT_EQ(Call("highscore_value", {V(1)}).Num(), 1000);
    EXPECT_EQ(Call("highscore_name", {V(2)}).Text(), "Ann");
    EXPECT_EQ(Call("highscore_value", {V(2)}).Num(), 500);
    // A place past the int32 range is no place, not the one of its low word.
    for (double place : {4294967297.0, -4294967295.0}) {
        EXPECT_EQ(Call("highscore_name", {V(place)}).Text(), "") << place;
        EXPECT_EQ(Call("highscore_value", {V(place)}).Num(), 0) << place;
    }

    // A row read without a name keeps its score when the table is written again.
    std::vector<uint8_t> file = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    PutU32(file, 0);
    PutU32(file, 700);
    file[4] = static_cast<uint8_t>(file.size());
    svc_test::WriteAll(save / "hiscore.dat", std::string(file.begin(), file.end()));
    HighScore_Clear();
    HighScore_Load();
    ASSERT_EQ(HighScore_GetValue(1), 700);
    Call("highscore_add", {V("late"), V(10)});
    SaveAndReload();
    EXPECT_EQ(Call("highscore_value", {V(1)}).Num(), 700);
    EXPECT_EQ(Call("highscore_name", {V(2)}).Text(), "late");
}

// In a child: a new best score saved where no file may pass 8 bytes; exits 0
// when the table is still to be written.
void HighScoreSaveOverLimit()
{
    const rlimit small{8, 8};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ds_test::Call("highscore_add", {ds_test::V("Bob"), ds_test::V(900)});
    HighScore_Save();
    _exit(HighScore_Changed() ? 0 : 1);
}

// A save that cannot be written whole (a disk that is full: here a limit on
// the size of files the writer may make) leaves the scores saved before, and
// the table stays to be written at the next save.
TEST_F(HighScoreFileTest, ASaveThatCannotBeWrittenKeepsTheFileBefore)
{
    using ds_test::Call;
    using ds_test::V;
    Call("highscore_add", {V("Ann"), V(500)});
    SaveAndReload();
    ASSERT_EQ(Call("highscore_name", {V(1)}).Text(), "Ann");
    // A child started afresh: a forked copy of this process can inherit a
    // lock another thread held at the fork and wait on it for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HighScoreSaveOverLimit(), testing::ExitedWithCode(0), "");
    HighScore_Clear();
    HighScore_Load();
    EXPECT_EQ(Call("highscore_name", {V(1)}).Text(), "Ann");
    EXPECT_EQ(Call("highscore_value", {V(1)}).Num(), 500);
}

// "hiscore.dat" as the game end writes it, read back by the documented
// layout: each name padded with 0xF0 to a multiple of 4 whatever its length,
// the length word the file's size, and the table loaded again as it was.
TEST_F(HighScoreFileTest, EveryNameLengthIsPaddedAndReadBack)
{
    using ds_test::Call;
    using ds_test::V;
    const auto u32 = [](const std::string& bytes, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    // Ten names covering every remainder of the length modulo 4, multi-byte
    // UTF-8 and a name of 256 bytes (the longest a reader takes).
    const std::vector<std::string> names = {"A", "Bo", "Cid", "Dana", "Ellie", "Franz", "Gwendol", "Hercules",
                                            "\xC3\x89mile \xE2\x82\xAC", std::string(256, 'z')};
    for (size_t i = 0; i < names.size(); ++i)
        Call("highscore_add", {V(names[i].c_str()), V(static_cast<double>(1000 - 10 * i))});
    HighScore_Save();  // as the game's end does
    std::ifstream in(save.path + "/hiscore.dat", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), "HISC");
    EXPECT_EQ(u32(file, 4), file.size());
    size_t at = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].size());
        ASSERT_LE(at + 4, file.size());
        const uint32_t n = u32(file, at);
        ASSERT_EQ(n, names[i].size());
        EXPECT_EQ(file.substr(at + 4, n), names[i]);
        const size_t padded = (n + 3) / 4 * 4;
        EXPECT_EQ(file.substr(at + 4 + n, padded - n), std::string(padded - n, '\xF0'));
        EXPECT_EQ(static_cast<int32_t>(u32(file, at + 4 + padded)), static_cast<int32_t>(1000 - 10 * i));
        at += 4 + padded + 4;
    }
    EXPECT_EQ(at, file.size());

    HighScore_Clear();
    HighScore_Load();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Call("highscore_name", {V(static_cast<double>(i + 1))}).Text(), names[i]);
        EXPECT_EQ(Call("highscore_value", {V(static_cast<double>(i + 1))}).Num(), 1000 - 10 * static_cast<double>(i));
    }
    // Read, not changed since: the next end leaves the file alone.
    EXPECT_FALSE(HighScore_Changed());
}

}  // namespace
