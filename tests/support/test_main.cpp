// Shared entry point of every test binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "GLDriver.h"

// A test program whose own linked libraries keep allocations in thread-local
// storage defines this to return true (the video tests, which link FFmpeg's
// encoders): see the options below.
extern "C" __attribute__((weak)) bool OstrelTest_LeakScanSkipsThreadLocals();

namespace {

bool LeakScanSkipsThreadLocals()
{
    return OstrelTest_LeakScanSkipsThreadLocals != nullptr && OstrelTest_LeakScanSkipsThreadLocals();
}

}  // namespace

// Mesa's GL driver keeps allocations for the life of the process; tests that
// make GL contexts keep the driver loaded (GLDriver.h) so that these lines can
// name it, and leaks of our own code are still reported. So does the session
// bus library, which SDL's X11 video starts (the screen tests' windows).
#define OSTREL_DRIVER_SUPPRESSIONS \
    "leak:swrast_dri.so\n"        \
    "leak:libLLVM\n"              \
    "leak:libEGL_mesa.so\n"       \
    "leak:libglapi.so\n"          \
    "leak:libdbus-1.so\n"

extern "C" const char* __lsan_default_suppressions() {
    // Without thread-local storage in the scan (below), what libraries keep
    // there: the loader's own tables, glib, the video codecs and their
    // dependencies, the sound, TLS and HTTP libraries, SDL.
    return LeakScanSkipsThreadLocals() ? OSTREL_DRIVER_SUPPRESSIONS
                                         "leak:add_to_global_resize\n"
                                         "leak:_dl_map_object_deps\n"
                                         "leak:*tls_get_addr*\n"
                                         "leak:libglib-2.0.so\n"
                                         "leak:libsrt-gnutls.so\n"
                                         "leak:libSDL2-2.0.so\n"
                                         "leak:libpulse.so\n"
                                         "leak:libasound.so\n"
                                         "leak:libgnutls.so\n"
                                         "leak:libcrypto.so\n"
                                         "leak:libssl.so\n"
                                         "leak:libcurl\n"
                                         "leak:libavutil.so\n"
                                         "leak:libavcodec.so\n"
                                         "leak:libavformat.so\n"
                                       : OSTREL_DRIVER_SUPPRESSIONS;
}

// With FFmpeg's libraries linked in, other libraries' thread-local data lands
// in dynamic TLS, and the leak checker stops on a stale entry there after a
// job thread ends: such a program leaves thread-local storage out of the scan.
extern "C" const char* __lsan_default_options()
{
    return LeakScanSkipsThreadLocals() ? "use_tls=0:print_suppressions=0" : "print_suppressions=0";
}

namespace {

// Fails a test that loaded the GL driver without pinning it first: the leak
// report at exit would otherwise blame frames that can no longer be named.
class GLDriverCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (!GLDriver_Pinned() && GLDriver_Loaded()) {
            GLDriver_Pin();  // report it once
            ADD_FAILURE() << "this test loaded the GL driver without GLDriver_Pin() first: derive its fixture "
                             "from GLTest or call GLDriver_Pin() before the first GL context (tests/support/GLDriver.h)";
        }
    }
};

// A game started by a test keeps its files under $XDG_DATA_HOME: each test
// program points it at a folder of its own, so that no test reads or writes
// the user's saves, and removes the folder when it ends (also through exit()).
// A child that runs a death test shares its parent's folder and leaves it.
std::string g_dataHome;
pid_t g_dataHomeOwner = 0;

void RemoveTestDataHome()
{
    if (g_dataHome.empty() || getpid() != g_dataHomeOwner) return;
    std::error_code ec;
    std::filesystem::remove_all(g_dataHome, ec);
}

bool MakeTestDataHome()
{
    const char* inherited = getenv("OSTREL_TEST_DATA_HOME");
    const char* xdg = getenv("XDG_DATA_HOME");
    if (inherited && xdg && strcmp(inherited, xdg) == 0) return true;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_data_XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    g_dataHome = pattern;
    g_dataHomeOwner = getpid();
    std::atexit(RemoveTestDataHome);
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    setenv("OSTREL_TEST_DATA_HOME", pattern.c_str(), 1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new GLDriverCheck);
    if (!MakeTestDataHome()) {
        fprintf(stderr, "cannot make a temporary XDG_DATA_HOME for the tests\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
