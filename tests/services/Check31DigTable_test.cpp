// The high-score table through its built-ins and "hiscore.dat": names of any
// bytes (the padding byte among them) and negative scores come back from the
// file as they went in, and scores that are no number enter nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "services/HighScore.h"

namespace {

using ds_test::Call;
using ds_test::V;

struct Check31DigTable : ds_test::DsTest {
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
        HighScore_Load();  // no file any more: only clears the changed mark
        DsTest::TearDown();
    }
    static std::string Name(int place) { return Call("highscore_name", {V(place)}).Text(); }
    static double Value(int place) { return Call("highscore_value", {V(place)}).Num(); }
    // The game's end and the next start.
    static void EndAndStart()
    {
        HighScore_Save();
        HighScore_Clear();
        HighScore_Load();
    }
};

void Check31DigPutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

TEST_F(Check31DigTable, NamesOfAnyBytesComeBackFromTheFile)
{
    const std::vector<std::string> names = {
        "\xF0\xF0\xF0",            // the padding byte itself, short of a multiple of 4
        "\xF0\xF0\xF0\xF0",        // and a whole word of it
        "two\nlines",              // a line break
        "HISC",                    // the file's own tag
        "tab\there \xE2\x98\x85",  // a tab and a three-byte character
        "   ",                     // only spaces
    };
    for (size_t i = 0; i < names.size(); ++i)
        Call("highscore_add", {V(names[i].c_str()), V(static_cast<double>(600 - 100 * i))});
    EndAndStart();
    for (size_t i = 0; i < names.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        EXPECT_EQ(Name(place), names[i]) << place;
        EXPECT_EQ(Value(place), 600 - 100 * static_cast<double>(i)) << place;
    }
    EXPECT_EQ(Name(7), "<nobody>");
}

// A table of negative scores (a file made by a game that counts penalties)
// keeps its signs and order, and a new score goes between them.
TEST_F(Check31DigTable, NegativeScoresKeepTheirPlaces)
{
    std::string file = "HISC";
    Check31DigPutU32(file, 0);
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        Check31DigPutU32(file, 1);
        file += static_cast<char>('a' + place - 1);
        file.append(3, '\xF0');
        Check31DigPutU32(file, static_cast<uint32_t>(-place));
    }
    const uint32_t total = static_cast<uint32_t>(file.size());
    memcpy(file.data() + 4, &total, 4);
    svc_test::WriteAll(save / "hiscore.dat", file);
    HighScore_Clear();
    HighScore_Load();
    ASSERT_EQ(Value(1), -1);
    ASSERT_EQ(Value(10), -10);

    Call("highscore_add", {V("new"), V(-3)});  // below the -3 already there
    EXPECT_EQ(Name(3), "c");
    EXPECT_EQ(Name(4), "new");
    EXPECT_EQ(Value(4), -3);
    EXPECT_EQ(Name(5), "d");
    EXPECT_EQ(Value(10), -9);  // -10 dropped out
    EndAndStart();
    EXPECT_EQ(Name(4), "new");
    EXPECT_EQ(Value(4), -3);
    EXPECT_EQ(Value(10), -9);
}

// NaN is no score: it enters nothing and leaves the file to be.
TEST_F(Check31DigTable, ANaNScoreEntersNothing)
{
    Call("highscore_add", {V("nan"), V(std::nan(""))});
    EXPECT_FALSE(HighScore_Changed());
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) EXPECT_EQ(Name(place), "<nobody>") << place;
}

}  // namespace
