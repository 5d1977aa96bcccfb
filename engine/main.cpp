// The runner's process entry.
#include <unistd.h>

#include <climits>
#include <string>

#include "runner/Run_Process.h"
#include "runner/Runner_Paths.h"

int main(int argc, char** argv)
{
    std::string exe = GetProgramPath();
    if (exe.empty() && argc > 0) exe = argv[0];
    std::string folder = exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
    if (!folder.empty()) Run_TidyStartFolder(folder.c_str());
    return Run_Main(exe.c_str(), Run_JoinArguments(argc, argv));
}
