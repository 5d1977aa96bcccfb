// The high-score file through a whole game run by the runner: the table a
// game starts with is the one "hiscore.dat" in its save area holds, and the
// scores added while it runs are in the file after its end; the next game of
// the process starts from the file again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../library/DsTestUtil.h"
#include "RunnerRoomGame.h"
#include "platform/JobManager.h"

namespace Ck38Dig {

using ds_test::Call;
using ds_test::V;

void Ck38DigPutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// "HISC", the length word and the rows, each name padded with 0xF0.
std::string Ck38DigScoreFile(const std::vector<std::pair<std::string, int32_t>>& rows)
{
    std::string file = "HISC";
    Ck38DigPutU32(file, 0);
    for (const auto& row : rows) {
        Ck38DigPutU32(file, static_cast<uint32_t>(row.first.size()));
        file += row.first;
        file.append(((row.first.size() + 3) & ~size_t(3)) - row.first.size(), '\xF0');
        Ck38DigPutU32(file, static_cast<uint32_t>(row.second));
    }
    const uint32_t total = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(total >> (8 * i));
    return file;
}

struct Ck38DigHighScoreGame : runnerroom::RunnerRoomGameTest {
    std::vector<std::pair<std::string, int32_t>> rows = {{"ann", 900}, {"bartholomew", 700}, {"c", 500}};
    // The runner makes a job manager when it finds none and keeps it: the
    // tests after this one find none again.
    JobManager* ck38DigJobsBefore = g_pJobManager;
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        if (g_pJobManager != ck38DigJobsBefore) delete g_pJobManager;
        g_pJobManager = ck38DigJobsBefore;
    }
    void AdjustGame(PackGame&) override
    {
        std::filesystem::create_directories(folder + "/save");
        std::string file = Ck38DigScoreFile(rows);
        std::ofstream(folder + "/save/hiscore.dat", std::ios::binary) << file;
    }
    // Every file of that name under the game's folder, read whole.
    std::vector<std::string> SavedFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename() == "hiscore.dat") {
                std::ifstream in(entry.path(), std::ios::binary);
                found.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return found;
    }
};

TEST_F(Ck38DigHighScoreGame, TheGameStartsWithTheFilesTableAndEndsWithItsOwn)
{
    Step(2);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        EXPECT_EQ(Call("highscore_name", {V(place)}).Text(), rows[i].first) << place;
        EXPECT_EQ(Call("highscore_value", {V(place)}).Num(), rows[i].second) << place;
    }
    EXPECT_EQ(Call("highscore_name", {V(4)}).Text(), "<nobody>");

    Call("highscore_add", {V("dora"), V(800)});
    Call("highscore_add", {V("eve"), V(500)});  // ties with c: below it
    Step(1);
    Run_End();
    started = false;
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"ann", 900},    {"dora", 800},   {"bartholomew", 700}, {"c", 500},      {"eve", 500},
        {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0},      {"<nobody>", 0}, {"<nobody>", 0}};
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{Ck38DigScoreFile(expected)});

    // The next game of the process starts with the table of the file, not
    // with the one the last game left.
    std::ofstream(folder + "/save/hiscore.dat", std::ios::binary) << Ck38DigScoreFile({{"zed", 42}});
    started = Run_Begin((folder + "/ostrel").c_str(),
                        "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
    ASSERT_TRUE(started);
    Step(1);
    EXPECT_EQ(Call("highscore_name", {V(1)}).Text(), "zed");
    EXPECT_EQ(Call("highscore_value", {V(1)}).Num(), 42);
    EXPECT_EQ(Call("highscore_name", {V(2)}).Text(), "<nobody>");
    EXPECT_EQ(Call("highscore_value", {V(2)}).Num(), 0);
}

}  // namespace Ck38Dig
