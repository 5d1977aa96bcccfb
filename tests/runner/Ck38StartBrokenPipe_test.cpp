// The runner whose standard output is a pipe nobody reads any more (a
// launcher or log viewer that closed, "ostrel | head"): its console lines
// fail there, and the run goes on to its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SmallGames.h"

extern char** environ;

namespace Ck38Start {

std::string Ck38StartReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the runner with arguments, standard output a pipe whose reading end is
// closed before it starts and standard error the file errors; the wait
// status, or -1 when it did not end within a minute (it is killed then).
int Ck38StartRunIntoBrokenPipe(const std::vector<std::string>& arguments, const std::string& errors)
{
    int ends[2];
    if (pipe(ends) != 0) return -1;
    close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> line = {OSTREL_EXECUTABLE};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, OSTREL_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) return -1;
    int status = 0;
    for (int waited = 0; waited < 600; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// The first console line once the reader is gone raised SIGPIPE, which ended
// the runner there: no start-up, no game, no end of the run.
TEST(Ck38StartBrokenPipe, ConsoleLinesIntoAClosedPipeLeaveTheRunGoingToItsEnd)
{
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/ck38start_pipe_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = smallgames::SmallGame();
    {
        std::ofstream game(folder + "/data.win", std::ios::binary);
        game.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int status = Ck38StartRunIntoBrokenPipe(
        {"-game", folder + "/data.win", "-headless", "-noaudio", "-savedir", folder + "/save", "-output",
         folder + "/release.txt", "-debugoutput", folder + "/errors.txt"},
        folder + "/stderr.txt");
    ASSERT_NE(status, -1) << "the runner did not end";
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Ck38StartReadFile(folder + "/stderr.txt");
    const std::string release = Ck38StartReadFile(folder + "/release.txt");
    EXPECT_NE(release.find("Run_Start\n"), std::string::npos) << release;
    // The last line of the run, once it has shut the game down.
    const std::string errors = Ck38StartReadFile(folder + "/errors.txt");
    EXPECT_NE(errors.find("Unsetting previous scheduler resolution"), std::string::npos) << errors;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace Ck38Start
