// Switches whose value names where the game's files or the console's lines
// go, given an empty value by a launcher, seen from the runner executable.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "SmallGames.h"

namespace Ck36Start {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An empty save folder or output file would send the game's files to the
// user's own data folder, or the lines nowhere, without a word: the line is
// refused as an incomplete one is, and nothing runs.
TEST(Ck36StartEmptyValue, AnEmptySaveFolderOrOutputFileStopsTheRun)
{
    smallgames::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string game = smallgames::WriteOneRoomGame(folder.path, "Ck36EmptyValue");
    const std::string save = " -savedir " + folder.path + "/save";
    const struct {
        std::string arguments;
        const char* switchName;
    } cases[] = {
        {" -savedir \"\"", "-savedir"},
        {save + " -output \"\"", "-output"},
        {save + " -debugoutput \"\"", "-debugoutput"},
        {" -savedir \"\" -exit " + game, "-savedir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-headless -game " + game + c.arguments);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(Count(r.output, std::string("Command line: ") + c.switchName + " was given an empty value\n"), 1u)
            << r.output;
        EXPECT_NE(r.output.find("The command line is incomplete; nothing is run"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Run_Start\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("SavePrePend"), std::string::npos) << r.output;
    }
    // The same switches with values run the game, and its lines reach the files.
    const std::string out = folder.path + "/release.txt", debug = folder.path + "/debug.txt";
    const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE,
                                       "-headless -game " + game + save + " -output " + out + " -debugoutput " + debug);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Run_Start\n"), 1u) << r.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(out)) << r.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(debug)) << r.output;
}

}  // namespace Ck36Start
