// The runner's process entry.
#include <unistd.h>

#include <climits>
#include <string>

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
#endif

int main(int argc, char** argv)
{
    std::string exe = GetProgramPath();
    if (exe.empty() && argc > 0) exe = argv[0];
    std::string folder = exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
    if (!folder.empty()) Run_TidyStartFolder(folder.c_str());
    Run_SetCompiledLinkSource(Game_FillCompiledLink);
    return Run_Main(exe.c_str(), Run_JoinArguments(argc, argv));
}
