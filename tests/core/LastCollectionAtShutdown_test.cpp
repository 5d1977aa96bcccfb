// The shut-down's last collection runs after the scripts are freed and the
// collector's roots are let go, and it calls the dispose methods of the
// structs it frees. An exception it raises is reported without the game's
// unhandled-exception handler (a root, gone with them) and ends the process
// with code 1; a dispose method over a bytecode script freed before calls
// nothing. The sequences run in a child copy of this test program, for they
// end the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ChildProcess.h"
#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Code_Chunks.h"
#include "data/Wad.h"
#include "runner/Run_DataFile.h"

namespace {

constexpr const char* kCheck20ChildSwitch = "CHECK20_SCRIPTS_SHUTDOWN_CHILD";

void F_Check20Handler(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    printf("<<handler ran>>\n");
    fflush(stdout);
    RValue_Release(&result);
    RValue_InitReal(&result, 7);
}

void F_Check20DisposeFails(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("dispose failed"); }

struct Check20ScriptsShutdownChild : ValueTest {};

// The child's side: the handler is installed as a game installs it, a struct
// whose dispose fails is left for the collector, then the roots go and the
// last collection runs as at shut-down.
TEST_F(Check20ScriptsShutdownChild, LastCollectionRaises)
{
    if (getenv(kCheck20ChildSwitch) == nullptr) GTEST_SKIP() << "runs only as the child of a test below";
    g_ErrorDisplay.headless = true;
    if (Function_FindBuiltin("exception_unhandled_handler") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    RValue handler;
    handler.pObj = JS_NewBuiltinFunction(F_Check20Handler, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue previous = CallBuiltin("exception_unhandled_handler", {handler});
    RValue_Release(&previous);
    {
        RValue doomed;
        JS_NewObject(&doomed);
        doomed.pObj->AddObject("dispose", JS_NewBuiltinFunction(F_Check20DisposeFails, 0, false),
                               PROP_CONFIGURABLE | PROP_WRITABLE);
    }
    Exception_RunLastCollection();
    printf("<<nothing raised>>\n");
    fflush(stdout);
    _exit(0);
}

// A data file of one bytecode script (slot 0, code entry 0) that returns 1.
struct Check20OneScriptFile {
    std::vector<uint8_t> bytes;
    WadChunk chunk{};
    void Append32(uint32_t v)
    {
        uint8_t b[4];
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    Check20OneScriptFile()
    {
        using namespace VMAsmTypes;
        VMAsm a;
        a.PushI(1).Conv(I, V).Ret();
        const std::vector<uint8_t> code = a.Bytes();
        bytes.assign(8, 0);
        bytes.insert(bytes.end(), code.begin(), code.end());
        const char* name = "txs_Script_check20_dispose";
        Append32(static_cast<uint32_t>(strlen(name)));
        const auto nameAt = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), name, name + strlen(name) + 1);
        while (bytes.size() % 4) bytes.push_back(0);
        const auto bodyAt = static_cast<uint32_t>(bytes.size());
        Append32(1);
        Append32(bodyAt + 8);  // the record, right after the slot
        Append32(nameAt);
        Append32(0);           // code index 0
        g_WadFile.data = bytes.data();
        g_WadFile.size = static_cast<uint32_t>(bytes.size());
        chunk = WadChunk{Wad_Tag("SCPT"), bodyAt, 16, bytes.data() + bodyAt};
        g_CodeEntries.assign(1, CodeEntryRecord{});
        g_CodeEntries[0].name = "txs_Script_check20_dispose";
        g_CodeEntries[0].length = static_cast<uint32_t>(code.size());
        g_CodeEntries[0].bytecodeOffset = 8;
    }
};

// The child's side: a struct whose dispose is a method over a bytecode
// script is left for the collector; the scripts are freed, the roots go and
// the last collection runs, as at shut-down.
TEST_F(Check20ScriptsShutdownChild, DisposeOverAFreedScript)
{
    if (getenv(kCheck20ChildSwitch) == nullptr) GTEST_SKIP() << "runs only as the child of a test below";
    Run_InstallInterpreterData();
    g_CompiledFunctionCount = 0;
    Check20OneScriptFile file;
    if (!Script_Load(file.chunk) || !Script_PrepareEach()) _exit(3);
    {
        RValue method, doomed;
        RValue_InitUndefined(&method);
        if (!Method_FromFunctionId(&method, FUNCTION_ID_SCRIPT_BASE)) _exit(4);
        JS_NewObject(&doomed);
        doomed.pObj->AddRValue("dispose", &method, PROP_DEFAULT);
        // While the script lives, its method runs it.
        RValue r;
        RValue_InitUndefined(&r);
        JS_CallMethod(doomed.pObj, doomed.pObj, &r, method.pObj, 0, nullptr);
        printf("<<while loaded %g>>\n", KindOf(&r) == VALUE_NUMBER ? r.val : -1.0);
        RValue_Release(&r);
    }
    Script_Free();
    GC_ClearGlobalRoots();
    try {
        GC_Collect();
    } catch (const ZBTXSException&) {
        printf("<<raised>>\n");
    }
    printf("<<collected>>\n");
    fflush(stdout);
    _exit(0);
}

TEST(Check20ScriptsShutdown, ADisposeOverAScriptFreedBeforeTheLastCollectionCallsNothing)
{
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Check20ScriptsShutdownChild.DisposeOverAFreedScript",
                                         std::string(kCheck20ChildSwitch) + "=1 ");
    EXPECT_NE(run.output.find("<<while loaded 1>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("<<raised>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<collected>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(Check20ScriptsShutdown, TheReportOfTheLastCollectionIsShownWithoutTheGamesHandler)
{
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Check20ScriptsShutdownChild.LastCollectionRaises",
                                         std::string(kCheck20ChildSwitch) + "=1 ");
    EXPECT_EQ(run.output.find("<<handler ran>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("<<nothing raised>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("dispose failed"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

}  // namespace
