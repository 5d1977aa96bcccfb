// The browser launcher url_open starts gets standard input, output and error
// and nothing else the game holds open: not the shared runner block (a memory
// object the browser would keep alive and could write), not the game's files
// or sockets; nor the variables that hand a game started from here the block
// and this game's folder (a game the launcher starts would take a descriptor
// it does not have for the block, and fail to start).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/SharedRunnerBlock.h"
#include "sys/os/OsServices.h"

namespace Ck46ServicesUrlDescriptors {

using namespace services_test;

struct Ck46ServicesUrlDescriptors : ServicesTest {};

// What the launcher's shell prints with the commands, read through a fifo.
std::string Ck46ServicesLauncherSees(const svc_test::TempDir& dir, const std::string& commands)
{
    const std::string fifo = dir / "fds";
    mkfifo(fifo.c_str(), 0600);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string launcher = dir / "launcher.sh";
    std::ofstream(launcher) << "#!/bin/sh\n{ " << commands << "; echo END; } > '" << fifo << "'\n";
    chmod(launcher.c_str(), 0755);
    OpenURL_SetLauncher(launcher.c_str());
    const double result = Call("url_open", {V("https://example.org/")}).Num();
    OpenURL_SetLauncher(nullptr);
    std::string text;
    pollfd p{reader, POLLIN, 0};
    while (result == 0 && text.find("END") == std::string::npos && poll(&p, 1, 5000) > 0) {
        char buffer[4096];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        else if (n == 0 && (p.revents & POLLHUP)) break;
    }
    close(reader);
    return text;
}

TEST_F(Ck46ServicesUrlDescriptors, TheLauncherInheritsOnlyTheStandardStreams)
{
    svc_test::TempDir dir;
    // As the runner holds them: the shared block's memory object and a file
    // of the game's, both inheritable.
    const int block = memfd_create("Ck46RunnerBlock", 0);
    const std::string held = dir / "held-by-the-game.txt";
    const int file = open(held.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(block, 0);
    ASSERT_GE(file, 0);
    // One line a descriptor: its number and what it names.
    const std::string seen =
        Ck46ServicesLauncherSees(dir, "for f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink \"$f\")\"; done");
    close(block);
    close(file);
    ASSERT_NE(seen.find("END"), std::string::npos) << "the launcher did not run";
    EXPECT_EQ(seen.find("memfd:"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(held), std::string::npos) << seen;
}

// Sets the variable for its life, restoring what was there.
struct Ck46ServicesVariable {
    std::string name;
    bool had = false;
    std::string old;
    Ck46ServicesVariable(const char* n, const char* value) : name(n)
    {
        if (const char* v = getenv(n)) had = true, old = v;
        setenv(n, value, 1);
    }
    ~Ck46ServicesVariable()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST_F(Ck46ServicesUrlDescriptors, TheLauncherIsNotToldOfTheSharedBlockOrTheGamesFolder)
{
    svc_test::TempDir dir;
    const Ck46ServicesVariable block(SHARED_RUNNER_BLOCK_VARIABLE, "3");
    const Ck46ServicesVariable parent(PARENT_WORKING_DIR_VARIABLE, "/games/ck46-parent");
    const Ck46ServicesVariable kept("CK46SERVICES_KEPT", "kept-value");
    const std::string seen = Ck46ServicesLauncherSees(
        dir, std::string("echo \"block=${") + SHARED_RUNNER_BLOCK_VARIABLE + "-none} parent=${" +
                 PARENT_WORKING_DIR_VARIABLE + "-none} kept=${CK46SERVICES_KEPT-none}\"");
    EXPECT_NE(seen.find("block=none parent=none kept=kept-value"), std::string::npos) << seen;
}

}  // namespace Ck46ServicesUrlDescriptors
