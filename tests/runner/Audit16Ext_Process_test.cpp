// The runner's outer edges: the start-folder tidy pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ConsoleCapture.h"
#include "runner/Run_Main.h"

namespace fs = std::filesystem;

namespace {

std::string Audit16ExtReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A name with "@" whose path is already taken (a file the game or the player
// put there) is left where it is: moving it would replace the file in place.
TEST(Audit16ExtProcess, TidyNeverReplacesAFileAlreadyAtThePath)
{
    ConsoleCapture capture;
    const fs::path root = fs::temp_directory_path() / ("ostrel_a16ext_tidy_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "saves");
    std::ofstream(root / "saves" / "slot1.dat") << "the player's save";
    std::ofstream(root / "saves@slot1.dat") << "shipped default";
    std::ofstream(root / "saves@slot2.dat") << "second";

    Run_TidyStartFolder(root.c_str());

    EXPECT_EQ(Audit16ExtReadAll(root / "saves" / "slot1.dat"), "the player's save");
    EXPECT_TRUE(fs::exists(root / "saves@slot1.dat"));
    EXPECT_EQ(Audit16ExtReadAll(root / "saves" / "slot2.dat"), "second");  // a free path still moves
    EXPECT_FALSE(fs::exists(root / "saves@slot2.dat"));
    EXPECT_NE(capture.error.m_text.find("saves@slot1.dat"), std::string::npos) << capture.error.m_text;
    fs::remove_all(root);
}
