// Scores past the 32-bit range a table row holds: highscore_add keeps the
// nearest score the row can hold, so a score too high for a row still tops
// the table and one too low never enters it, through the file and back.
#include <gtest/gtest.h>

#include <string>

#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "services/HighScore.h"

namespace {

using ds_test::Call;
using ds_test::V;

struct Ck36SvcHighScore : ds_test::DsTest {
    svc_test::TempDir save;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("highscore_add") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        LoadSave_SetSaveFolder(save.path.c_str());
        Call("highscore_clear");
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        HighScore_Clear();
        HighScore_Load();  // no file any more: only clears the changed mark
        DsTest::TearDown();
    }
    static std::string Ck36Name(int place) { return Call("highscore_name", {V(place)}).Text(); }
    static double Ck36Value(int place) { return Call("highscore_value", {V(place)}).Num(); }
};

TEST_F(Ck36SvcHighScore, ScoresPastTheRowRangeKeepTheNearestScoreThroughTheFile)
{
    Call("highscore_add", {V("mid"), V(1000)});
    // 2^32 + 5 and 3e9 once read as 5 and a negative score; -1e12 as 727,379,968.
    Call("highscore_add", {V("huge"), V(3e9)});
    Call("highscore_add", {V("wrap"), V(4294967301.0)});
    Call("highscore_add", {V("int64"), V::Int64(int64_t{1} << 40)});
    Call("highscore_add", {V("below"), V(-1e12)});
    Call("highscore_add", {V("nan"), V(NAN)});
    HighScore_Save();
    HighScore_Clear();
    HighScore_Load();

    const struct {
        const char* name;
        double score;
    } expected[] = {
        {"huge", 2147483647.0}, {"wrap", 2147483647.0}, {"int64", 2147483647.0}, {"mid", 1000}, {"<nobody>", 0}};
    for (int place = 1; place <= 5; ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(Ck36Name(place), expected[place - 1].name);
        EXPECT_EQ(Ck36Value(place), expected[place - 1].score);
    }
    for (int place = 5; place <= 10; ++place) EXPECT_EQ(Ck36Name(place), "<nobody>") << place;
}

}  // namespace
