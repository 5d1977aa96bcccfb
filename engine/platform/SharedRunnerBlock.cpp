#include "platform/SharedRunnerBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Console.h"

// The page g_SharedRunnerBlock refers to (platform/Window_State.cpp).
extern uint8_t g_SharedRunnerBlockPage[4096];

namespace {

bool s_shared = false;
bool s_inherited = false;
int s_descriptor = -1;

// A descriptor number in hexadecimal: digits only, at most 31 characters,
// within the descriptor range.
bool ParseDescriptor(const char* text, int* out)
{
    const size_t n = strlen(text);
    if (n == 0 || n > 31) return false;
    long long value = 0;
    for (size_t k = 0; k < n; ++k) {
        const char c = text[k];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * 16 + digit;
        if (value > INT_MAX) return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// Only an anonymous shared memory object of the block's exact size is taken:
// a descriptor of a file, pipe or socket is refused.
bool IsBlockObject(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_size != SHARED_RUNNER_BLOCK_SIZE) {
        errno = EINVAL;
        return false;
    }
    char link[64], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t len = readlink(link, target, sizeof target - 1);
    if (len < 0) return false;
    target[len] = '\0';
    if (strncmp(target, "/memfd:", 7) != 0) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// Places the object's first page over the page the block reference names.
bool MapOverBlock(int fd)
{
    if (sysconf(_SC_PAGESIZE) != static_cast<long>(sizeof g_SharedRunnerBlockPage)) {
        errno = EINVAL;
        return false;
    }
    void* at = mmap(g_SharedRunnerBlockPage, sizeof g_SharedRunnerBlockPage, PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_FIXED, fd, 0);
    return at != MAP_FAILED;
}

// A descriptor moved to 3 or above. With standard output or error closed at
// the start, a new descriptor takes its number: console lines would then be
// written into the block, and a started game would get it as its console.
int AboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace

SharedRunnerBlock SharedRunnerBlock_Default()
{
    SharedRunnerBlock b;
    b.clientWidth = b.outerWidth = 640;
    b.clientHeight = b.outerHeight = 480;
    b.minTrackWidth = b.minTrackHeight = b.maxTrackWidth = b.maxTrackHeight = -1;
    b.focus = 1;
    return b;
}

bool SharedRunnerBlock_Init()
{
    if (s_shared) return true;
    if (const char* inherited = getenv(SHARED_RUNNER_BLOCK_VARIABLE)) {
        int fd = -1;
        errno = EINVAL;
        if (!ParseDescriptor(inherited, &fd) || !IsBlockObject(fd) || !MapOverBlock(fd)) {
            ErrorConsole_Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", static_cast<unsigned>(errno));
            return false;
        }
        s_descriptor = fd;
        s_shared = s_inherited = true;
        return true;
    }
    // Inheritable: no close-on-exec, so a started game finds it.
    const int fd = AboveStandardStreams(memfd_create("SharedRunnerBlock", 0));
    if (fd < 0 || ftruncate(fd, SHARED_RUNNER_BLOCK_SIZE) != 0) {
        const unsigned error = static_cast<unsigned>(errno);
        if (fd >= 0) close(fd);
        ErrorConsole_Output(
            "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n", error);
        return true;
    }
    const SharedRunnerBlock defaults = SharedRunnerBlock_Default();
    if (!MapOverBlock(fd)) {
        const unsigned error = static_cast<unsigned>(errno);
        close(fd);
        ErrorConsole_Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n", error);
        return true;
    }
    g_SharedRunnerBlock = defaults;
    char value[32];
    snprintf(value, sizeof value, "%llX", static_cast<unsigned long long>(fd));
    setenv(SHARED_RUNNER_BLOCK_VARIABLE, value, 1);
    s_descriptor = fd;
    s_shared = true;
    return true;
}

bool SharedRunnerBlock_IsShared() { return s_shared; }
bool SharedRunnerBlock_IsInherited() { return s_inherited; }
int32_t SharedRunnerBlock_Descriptor() { return s_descriptor; }
