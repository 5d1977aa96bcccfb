// An exception that the shut-down's last collection raises (a struct's
// dispose method failing) after the collector's roots were let go: the
// game's unhandled-exception handler went with them, so the report is shown
// and the process ends with code 1. The sequence runs in a child copy of
// this test program, for the report ends the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Builtins.h"
#include "ChildProcess.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace {

constexpr const char* kAudit20ChildSwitch = "AUDIT20_SCRIPTS_SHUTDOWN_CHILD";

void F_Audit20Handler(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    printf("<<handler ran>>\n");
    fflush(stdout);
    RValue_Release(&result);
    RValue_InitReal(&result, 7);
}

void F_Audit20DisposeFails(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("dispose failed"); }

std::string Audit20SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

struct Audit20ScriptsShutdownChild : ValueTest {};

// The child's side: the handler is installed as a game installs it, a struct
// whose dispose fails is left for the collector, then the roots go and the
// last collection runs as at shut-down.
TEST_F(Audit20ScriptsShutdownChild, LastCollectionRaises)
{
    if (getenv(kAudit20ChildSwitch) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    g_ErrorDisplay.headless = true;
    if (Function_FindBuiltin("exception_unhandled_handler") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    RValue handler;
    handler.pObj = JS_NewBuiltinFunction(F_Audit20Handler, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue previous = CallBuiltin("exception_unhandled_handler", {handler});
    RValue_Release(&previous);
    {
        RValue doomed;
        JS_NewObject(&doomed);
        doomed.pObj->AddObject("dispose", JS_NewBuiltinFunction(F_Audit20DisposeFails, 0, false),
                               PROP_CONFIGURABLE | PROP_WRITABLE);
    }
    GC_ClearGlobalRoots();
    try {
        GC_Collect();
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
    printf("<<nothing raised>>\n");
    fflush(stdout);
    _exit(0);
}

TEST(Audit20ScriptsShutdown, TheReportOfTheLastCollectionIsShownWithoutTheGamesHandler)
{
    const ChildRun run = RunChildProcess(Audit20SelfPath(), "--gtest_filter=Audit20ScriptsShutdownChild.*",
                                         std::string(kAudit20ChildSwitch) + "=1 ");
    EXPECT_EQ(run.output.find("<<handler ran>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("<<nothing raised>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("dispose failed"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

}  // namespace
