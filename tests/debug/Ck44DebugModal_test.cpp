// The debugger link's keep-alive thread around a modal dialog whose built-in
// raises a script error between the dialog's start and its end.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LinkGame.h"
#include "core/Error.h"
#include "debug/Debug_Link.h"

using namespace link_test;

namespace Ck44Debug {

// The threads of this process named name (as the system lists them).
int Ck44DebugThreadsNamed(const std::string& name)
{
    int found = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) ++found;
    }
    closedir(tasks);
    return found;
}

struct Ck44DebugModalError : LinkGameTest {};

// show_message given a value it cannot show raises its error after the
// dialog's start told the link to keep the debugger served: the error goes
// on to the game's report (the error wait, with a debugger connected) and the
// dialog never says it ended. From then on the main thread serves the link
// itself, so the keep-alive thread ends then instead of pumping the debug
// server beside it.
TEST_F(Ck44DebugModalError, ErrorInsideTheDialogBuiltinEndsTheKeepAliveAtTheNextTick)
{
    EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    Debug_LinkWireHooks();
    client->Send(Request(4));  // running
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    ASSERT_EQ(Ck44DebugThreadsNamed("Debugger Thread"), 0);
    ConsoleCapture quiet;
    RValue nothing;
    nothing.kind = VALUE_NULL;
    nothing.flags = 0;
    nothing.ptr = nullptr;
    bool raised = false;
    try {
        RValue r = CallBuiltin("show_message", {nothing});
        RValue_Release(&r);
    } catch (const ZBTXSException&) {
        raised = true;
    }
    ASSERT_TRUE(raised) << "show_message(null) raises";
    Debug_NetworkTick();  // the frame's tick after the event the error ended
    EXPECT_EQ(Ck44DebugThreadsNamed("Debugger Thread"), 0) << "no second pump beside the main thread";
    // Served by the tick alone.
    const std::vector<uint8_t> reply = client->Ask(1, PollPayload(31));
    Cursor cur{reply};
    cur.Take(8);
    EXPECT_EQ(cur.U32(), 31u);
}

}  // namespace Ck44Debug
