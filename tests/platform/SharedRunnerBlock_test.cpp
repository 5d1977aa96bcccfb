// The block shared with a started game: created as an anonymous 56-byte
// mapping whose descriptor a new process inherits through the environment,
// read and written by both; a descriptor that is not such a block ends the
// new process with code 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SharedRunnerBlock.h"

namespace {

constexpr const char* kChildSwitch = "OSTREL_SHARED_BLOCK_CHILD";

// Runs this test program again as a new process with only the child test
// selected and the variable set to `handle`; its exit code (-1 when it did
// not exit normally).
int RunChild(const std::string& handle)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(SHARED_RUNNER_BLOCK_VARIABLE, handle.c_str(), 1);
        setenv(kChildSwitch, "1", 1);
        const char* argv[] = {"test_platform", "--gtest_filter=SharedRunnerBlockChild.*", nullptr};
        // Its console output is not part of this test's.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv("/proc/self/exe", const_cast<char**>(argv));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// The child's side (selected only by RunChild): maps the inherited block as
// the runner's start does, answers with its values and writes one back.
TEST(SharedRunnerBlockChild, ReadsTheInheritedBlock)
{
    if (getenv(kChildSwitch) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    if (!SharedRunnerBlock_Init()) _exit(1);
    const bool parentValues = SharedRunnerBlock_IsInherited() && g_SharedRunnerBlock.clientWidth == 1234 &&
                              g_SharedRunnerBlock.clientHeight == 480 && g_SharedRunnerBlock.fullscreenWanted == 1 &&
                              g_SharedRunnerBlock.windowX == -12 && g_SharedRunnerBlock.windowY == 345;
    g_SharedRunnerBlock.childProcessId = 4321;
    _exit(parentValues ? 0 : 3);
}

TEST(SharedRunnerBlock, LayoutIsTheSharedOne)
{
    EXPECT_EQ(sizeof(SharedRunnerBlock), 56u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, outerWidth), 8u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, minTrackWidth), 16u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, focus), 32u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, fullscreenWanted), 33u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, reserved36), 36u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, handedOver), 35u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, windowX), 40u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, windowY), 44u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, childProcessId), 48u);
    EXPECT_EQ(offsetof(SharedRunnerBlock, reserved52), 52u);
}

TEST(SharedRunnerBlock, CreatedBlockIsInheritedByAStartedProcess)
{
    if (getenv(kChildSwitch)) GTEST_SKIP();
    unsetenv(SHARED_RUNNER_BLOCK_VARIABLE);
    ASSERT_TRUE(SharedRunnerBlock_Init());
    ASSERT_TRUE(SharedRunnerBlock_IsShared());
    EXPECT_FALSE(SharedRunnerBlock_IsInherited());
    // The variable names the new mapping's descriptor in hexadecimal.
    const char* handle = getenv(SHARED_RUNNER_BLOCK_VARIABLE);
    ASSERT_NE(handle, nullptr);
    char expect[32];
    snprintf(expect, sizeof expect, "%llX", static_cast<unsigned long long>(SharedRunnerBlock_Descriptor()));
    EXPECT_STREQ(handle, expect);
    // The defaults were copied in.
    EXPECT_EQ(g_SharedRunnerBlock.clientWidth, 640);
    EXPECT_EQ(g_SharedRunnerBlock.outerHeight, 480);
    EXPECT_EQ(g_SharedRunnerBlock.maxTrackHeight, -1);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 1);

    g_SharedRunnerBlock.clientWidth = 1234;
    g_SharedRunnerBlock.fullscreenWanted = 1;
    g_SharedRunnerBlock.windowX = -12;
    g_SharedRunnerBlock.windowY = 345;
    EXPECT_EQ(RunChild(handle), 0);
    EXPECT_EQ(g_SharedRunnerBlock.childProcessId, 4321);  // written by the child

    // Descriptors that are not a block: the started process ends with code 1.
    const int file = open("/proc/self/exe", O_RDONLY);
    const int wrongSize = memfd_create("wrong", 0);
    ASSERT_EQ(ftruncate(wrongSize, 57), 0);
    char text[32];
    struct Case {
        const char* what;
        std::string handle;
    };
    snprintf(text, sizeof text, "%X", file);
    const std::string fileHandle = text;
    snprintf(text, sizeof text, "%X", wrongSize);
    const std::vector<Case> cases = {
        {"not hexadecimal", "zz"},
        {"empty", ""},
        {"too long", std::string(32, '1')},
        {"no such descriptor", "3FF"},
        {"a regular file", fileHandle},
        {"a mapping of 57 bytes", text},
    };
    for (const Case& c : cases) EXPECT_EQ(RunChild(c.handle), 1) << c.what;
    close(file);
    close(wrongSize);
    unsetenv(SHARED_RUNNER_BLOCK_VARIABLE);
}
