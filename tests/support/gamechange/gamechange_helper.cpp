// A stand-in game for game_change chains. Arguments: the record file, the
// link of the chain ("0", "1", "2", "builtin", or "runner" followed by a
// program and its argument text), then anything the link before passed on.
// Each link appends what it was started with to the record file, then starts
// the next one ("builtin" through the game_change built-in, and records the
// room-switch code it left).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/SharedRunnerBlock.h"
#include "platform/Window_State.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_Modules.h"

namespace {

void Append(const std::string& file, const std::string& line)
{
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) < 0) perror("record");
    close(fd);
}

void Record(const std::string& file, const char* link, int argc, char** argv)
{
    const SharedRunnerBlock& b = g_SharedRunnerBlock;
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    // Tab-separated: the folders have spaces in their names.
    std::string line = std::string("link=") + link + "\tpid=" + std::to_string(getpid()) +
                       "\tinherited=" + (SharedRunnerBlock_IsInherited() ? "1" : "0") + "\tcwd=" + cwd +
                       "\twindow=" + std::to_string(b.clientWidth) + "x" + std::to_string(b.clientHeight) + "@" +
                       std::to_string(b.windowX) + "," + std::to_string(b.windowY) +
                       "\thanded=" + std::to_string(b.handedOver) + "\targs=";
    for (int i = 1; i < argc; ++i) line += "[" + std::string(argv[i]) + "]";
    Append(file, line);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    if (!SharedRunnerBlock_Init()) return 1;
    const std::string record = argv[1];
    const std::string link = argv[2];
    Record(record, link.c_str(), argc, argv);
    const std::string quoted = "\"" + record + "\"";
    if (link == "0" || link == "runner") {
        // The first runner's window, as a runner with a window would leave it.
        SharedRunnerBlock& b = g_SharedRunnerBlock;
        b.clientWidth = 800;
        b.clientHeight = 600;
        b.windowX = 33;
        b.windowY = 44;
        b.handedOver = 1;
        const bool started = link == "0"
                                 ? Runner_LaunchGame("", (quoted + " 1 \"two words\"  plain").c_str(), "_next")
                                 : Runner_LaunchGame(argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "", "");
        if (!started) return 3;
        const int code = Runner_FinishLaunch();
        Append(record, "first done");
        return code;
    }
    if (link == "builtin") {
        // As game code calls it: by its row in the function table.
        Run_AttachBuiltins();
        Function_AddArea(BUILTIN_AREA_GAME);
        RValue args[2];
        RValue_InitString(&args[0], "_next");
        RValue_InitString(&args[1], (quoted + " 2").c_str());
        RValue* pointers[2] = {&args[0], &args[1]};
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, 2, Function_FindBuiltin("game_change"), pointers);
        for (RValue& a : args) RValue_Release(&a);
        Append(record, "code=" + std::to_string(g_RoomSwitchCode));
        const int code = Runner_FinishLaunch();
        Append(record, "first done");
        return code;
    }
    if (link == "1") {
        if (!Runner_LaunchGame("", (quoted + " 2").c_str(), "")) return 3;
        return Runner_FinishLaunch();
    }
    // The last link outlives the one that started it.
    usleep(500 * 1000);
    Append(record, "last done");
    return 7;
}
