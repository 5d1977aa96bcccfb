// The runner's process entry.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "link/Game_Link.h"
#include "platform/Paths.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

#ifdef OSTREL_SANITIZE
// Mesa's GL driver keeps allocations for the life of the process that
// LeakSanitizer would report at exit; our own leaks are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}

// The sanitizer's tracking of dynamic thread-local blocks guesses a block's
// bounds from a header older C libraries put before it; with this one it
// sometimes reads a block of garbage bounds, and the leak scan at exit then
// crashes ("Tracer caught signal 11"), depending on where the block landed.
// Static thread-local storage and the stacks are still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv)
{
    std::string exe = GetProgramPath();
    if (exe.empty() && argc > 0) exe = argv[0];
    std::string folder = exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
    if (!folder.empty()) Run_TidyStartFolder(folder.c_str());
    Run_SetCompiledLinkSource(Game_FillCompiledLink);
    // The command line starts with the program as it was started, as the
    // game reads it: parameter_string(0) is the program, 1 its first argument.
    // Run_JoinArguments quotes from entry 1 on, so the list is shifted by one.
    std::vector<char*> line(static_cast<size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) line[static_cast<size_t>(i) + 1] = argv[i];
    return Run_Main(exe.c_str(), Run_JoinArguments(argc + 1, line.data()));
}
