// The high-score file across a game's end: written only when a score was
// added since it was read, and read back as far as its rows are whole.
#include <gtest/gtest.h>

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

void HighScoreCheckPutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// "HISC", the length word, then the rows given (name, score), each padded.
std::string HighScoreCheckFile(const std::vector<std::pair<std::string, int32_t>>& rows)
{
    std::string file = "HISC";
    HighScoreCheckPutU32(file, 0);
    for (const auto& [name, score] : rows) {
        HighScoreCheckPutU32(file, static_cast<uint32_t>(name.size()));
        file += name;
        file.append(((name.size() + 3) & ~size_t(3)) - name.size(), '\xF0');
        HighScoreCheckPutU32(file, static_cast<uint32_t>(score));
    }
    const uint32_t total = static_cast<uint32_t>(file.size());
    memcpy(file.data() + 4, &total, 4);
    return file;
}

struct VarsDateCheckHighScore : ds_test::DsTest {
    svc_test::TempDir save;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("highscore_add") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        LoadSave_SetSaveFolder(save.path.c_str());
        HighScore_Clear();
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        HighScore_Clear();
        HighScore_Load();  // no file any more: only clears the changed mark
        DsTest::TearDown();
    }
    std::string File() const { return save / "hiscore.dat"; }
    static std::string Name(int place) { return Call("highscore_name", {V(place)}).Text(); }
    static double Value(int place) { return Call("highscore_value", {V(place)}).Num(); }
};

TEST_F(VarsDateCheckHighScore, ClearingAloneLeavesTheFileAsItWas)
{
    const std::string before = HighScoreCheckFile({{"Alice", 300}, {"Bob", 200}});
    svc_test::WriteAll(File(), before);
    HighScore_Load();
    ASSERT_EQ(Name(1), "Alice");
    ASSERT_EQ(Value(2), 200);

    Call("highscore_clear");
    EXPECT_EQ(Name(1), "<nobody>");
    EXPECT_EQ(Value(1), 0);
    HighScore_Save();  // the game's end
    EXPECT_EQ(svc_test::ReadAll(File()), before);

    // A score added after the clear writes the cleared table with it.
    Call("highscore_add", {V("Cy"), V(50)});
    HighScore_Save();
    EXPECT_NE(svc_test::ReadAll(File()), before);
    HighScore_Clear();
    HighScore_Load();
    EXPECT_EQ(Name(1), "Cy");
    EXPECT_EQ(Value(1), 50);
    EXPECT_EQ(Name(2), "<nobody>");
    EXPECT_EQ(Value(2), 0);

    // Written once: a second end with nothing added leaves the file alone.
    svc_test::WriteAll(File(), before);
    HighScore_Save();
    EXPECT_EQ(svc_test::ReadAll(File()), before);
}

// A damaged file gives the places it holds whole and the cleared table
// after them; one shorter than its length word or not a high-score file
// gives the cleared table.
TEST_F(VarsDateCheckHighScore, DamagedFilesLoadWhatIsWhole)
{
    const std::string good = HighScoreCheckFile({{"Ann", 90}, {"Benedict", 80}, {"Cleo", 70}});
    std::string cut = good.substr(0, good.size() - 6);  // the third row loses its score
    const uint32_t cutLength = static_cast<uint32_t>(cut.size());
    memcpy(cut.data() + 4, &cutLength, 4);
    struct Case {
        const char* what;
        std::string bytes;
        int whole;  // places read from the file
    } cases[] = {
        {"whole", good, 3},
        {"last row cut, length word matching", cut, 2},
        {"shorter than its length word", good.substr(0, good.size() - 6), 0},
        {"header only", good.substr(0, 6), 0},
        {"foreign", "HISX" + good.substr(4), 0},
        {"empty", "", 0},
    };
    const char* names[] = {"Ann", "Benedict", "Cleo"};
    for (const Case& c : cases) {
        svc_test::WriteAll(File(), c.bytes);
        HighScore_Clear();
        HighScore_Load();
        for (int place = 1; place <= 3; ++place) {
            const bool read = place <= c.whole;
            EXPECT_EQ(Name(place), read ? names[place - 1] : "<nobody>") << c.what << " place " << place;
            EXPECT_EQ(Value(place), read ? 100 - 10 * place : 0) << c.what << " place " << place;
        }
        EXPECT_FALSE(HighScore_Changed()) << c.what;
    }
}

}  // namespace
