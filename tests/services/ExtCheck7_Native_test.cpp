// Native libraries opened again and again, as a game that defines a function
// its library lacks every frame does: the loader's names for them stay few,
// so the descriptor limit is never reached, and another library opened
// afterwards is that library, not one the names already stood for. The
// report on a library that did not load opens regular files only.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/os/SysNative.h"

namespace fs = std::filesystem;

namespace {

// A small library the test program is linked with (zlib), as a file.
std::string ExtCheck7LinkedLibrary()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/libz.so") != std::string::npos) *static_cast<std::string*>(user) = name;
            return 0;
        },
        &found);
    return found;
}

TEST(ExtCheck7Native, ALibraryOpenedAgainAndAgainKeepsItsNameAndTheLimitIsNeverReached)
{
    const std::string linked = ExtCheck7LinkedLibrary();
    if (linked.empty()) GTEST_SKIP() << "zlib is not loaded";
    const fs::path game = fs::temp_directory_path() / ("extcheck7_native_" + std::to_string(getpid()));
    fs::create_directories(game);
    const std::string first = (game / "first.so").string(), second = (game / "second.so").string();
    for (const std::string& copy : {first, second}) {
        fs::copy_file(linked, copy, fs::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0644);
    }
    SysNativePlace place;
    place.folder = game.string();

    // A limit a few hundred descriptors above what is open now.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowest + 200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    std::vector<void*> opened;
    std::string why;
    for (int i = 0; i < 400; ++i) {
        void* library = SysNative_Open(first.c_str(), place, why);
        if (!library) break;
        opened.push_back(library);
    }
    void* other = SysNative_Open(second.c_str(), place, why);
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(opened.size(), 400u) << why;
    for (void* library : opened) EXPECT_EQ(library, opened.front());
    ASSERT_NE(other, nullptr) << why;
    EXPECT_NE(other, opened.front());
    // Gone once every opening is closed; opened again afterwards by a name of its own.
    for (void* library : opened) SysNative_Close(library);
    void* again = SysNative_Open(first.c_str(), place, why);
    EXPECT_NE(again, nullptr) << why;
    EXPECT_NE(again, other);
    SysNative_Close(again);
    SysNative_Close(other);
    fs::remove_all(game);
}

// A pipe named as a library: reported without being opened (which waits for
// a writer; the test keeps one open so that a faulty open would return).
TEST(ExtCheck7Native, APipeNamedAsALibraryIsReportedWithoutBeingOpened)
{
    const std::string pipe = (fs::temp_directory_path() / ("extcheck7_pipe_" + std::to_string(getpid()))).string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(SysNative_FailureReport(pipe.c_str()), "Couldn't open the file for inspection.");
    close(writer);
    unlink(pipe.c_str());
}

}  // namespace
