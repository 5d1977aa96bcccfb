// The source line of a run-time error's long report: with the debug side
// file's line data for the running code, the report names the line and
// shows its text (a script the code called, inside the call); without it
// the report names the code alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "DebugCodeEntry.h"
#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "data/DebugSideFile.h"

using namespace VMAsmTypes;

namespace Ck44Err {

constexpr int32_t kCk44ErrMainIndex = 1, kCk44ErrCalleeIndex = 2, kCk44ErrBareIndex = 3;
constexpr uint32_t kCk44ErrDiv = 0x09;

using Ck44ErrCode = link_test::CodeEntry;

CCode* g_ck44ErrCallee = nullptr;
CCode* Ck44ErrResolveCallee(int32_t index) { return index == 0 ? g_ck44ErrCallee : nullptr; }

struct Ck44ErrSourceLine : objtest::GameTest {
    Ck44ErrCode main, callee, bare;
    CInstance* self = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        // Every module's hooks, the debug module's among them, as start-up fills them.
        if (Function_FindBuiltin("show_debug_message") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_ck44err"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);

        // main: line 1 "var a = 1;", line 2 divides by zero, line 3 calls the callee.
        VMAsm m;
        m.PushImm(1).PopZ(I);                                     // 0, 4
        m.PushI(1).PushI(0).Bin(kCk44ErrDiv, I, I).PopZ(I);       // 8, 16, 24, 28
        m.Call(FUNCTION_ID_SCRIPT_BASE, 0).PopZ(V);               // 32, 40
        m.PushImm(7).Conv(I, V).Ret();                            // 44, 48, 52
        // callee: line 1 "var c = 2;", then a "#line" marker, then the division.
        VMAsm s;
        s.PushImm(2).PopZ(I);                                     // 0, 4
        s.PushI(3).PushI(0).Bin(kCk44ErrDiv, I, I).PopZ(I);       // 8, 16, 24, 28
        s.PushImm(6).Conv(I, V).Ret();                            // 32, 36, 40
        link_test::MakeCodeEntry(main, m, kCk44ErrMainIndex, "ck44err_main");
        link_test::MakeCodeEntry(callee, s, kCk44ErrCalleeIndex, "ck44err_callee");
        link_test::MakeCodeEntry(bare, m, kCk44ErrBareIndex, "ck44err_bare");
        g_ck44ErrCallee = callee.code.get();
        VM_SetScriptResolver(Ck44ErrResolveCallee);

        PackDebugSide side;
        side.entryInfo.resize(4);
        side.entryInfo[kCk44ErrMainIndex] =
            link_test::LinesInfoBlock({{0, 0}, {8, 11}, {32, 28}, {44, 46}}, "var a = 1;\nvar b = a div 0;\nck44err_callee();\nreturn 7;");
        // The marker's line is line 20 of the script's file, the division's 21.
        side.entryInfo[kCk44ErrCalleeIndex] =
            link_test::LinesInfoBlock({{0, 0}, {8, 44}}, "var c = 2;\n #line scripts/ck44err_callee 20\nvar d = 3 div 0;");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
        ASSERT_TRUE(DebugSideFile_Parse(file));
    }
    void TearDown() override
    {
        VM_SetScriptResolver(nullptr);
        g_ck44ErrCallee = nullptr;
        DebugSideFile_Free();
        GameTest::TearDown();
    }
    // Runs the code; the members of the exception its error raised.
    struct Raised {
        bool thrown = false;
        std::string longMessage, script;
        double line = -1;
    };
    Raised Run(CCode* code)
    {
        Raised out;
        RValue result;
        RValue_InitUndefined(&result);
        try {
            VM_ExecuteCode(code, self, self, &result, 0, nullptr);
        } catch (const ZBTXSException& e) {
            out.thrown = true;
            RValue m;
            if (JS_GetIndexedProperty(&e.m_value, "longMessage", &m) && RValue_GetText(&m))
                out.longMessage = RValue_GetText(&m);
            RValue_Release(&m);
            if (JS_GetIndexedProperty(&e.m_value, "script", &m) && RValue_GetText(&m)) out.script = RValue_GetText(&m);
            RValue_Release(&m);
            if (JS_GetIndexedProperty(&e.m_value, "line", &m)) out.line = RValue_AsReal(&m);
            RValue_Release(&m);
        }
        RValue_Release(&result);
        return out;
    }
};

TEST_F(Ck44ErrSourceLine, TheLongReportShowsTheTextOfTheLineTheErrorIsOn)
{
    const struct {
        const char* what;
        Ck44ErrCode Ck44ErrSourceLine::*entry;
        const char* script;
        int32_t line;
        const char* placeLine;  // the report's last line
    } cases[] = {
        {"the code's own line", &Ck44ErrSourceLine::main, "ck44err_main", 2,
         " at ck44err_main (line 2) - var b = a div 0;\n"},
        {"without line data", &Ck44ErrSourceLine::bare, "ck44err_bare", 0, "at ck44err_bare\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = Run((this->*c.entry).code.get());
        ASSERT_TRUE(r.thrown);
        EXPECT_NE(r.longMessage.find("DoDiv :: Divide by zero"), std::string::npos) << r.longMessage;
        const size_t at = r.longMessage.size() >= strlen(c.placeLine) ? r.longMessage.size() - strlen(c.placeLine) : 0;
        EXPECT_EQ(r.longMessage.substr(at), c.placeLine) << r.longMessage;
        EXPECT_EQ(r.script, c.script);
        EXPECT_EQ(r.line, c.line);
    }
}

TEST_F(Ck44ErrSourceLine, AnErrorInACalledScriptShowsTheScriptsLine)
{
    // main's division is skipped: its line 2 stores 1 div 1 instead.
    VMAsm m;
    m.PushImm(1).PopZ(I);
    m.PushI(1).PushI(1).Bin(kCk44ErrDiv, I, I).PopZ(I);
    m.Call(FUNCTION_ID_SCRIPT_BASE, 0).PopZ(V);
    m.PushImm(7).Conv(I, V).Ret();
    link_test::MakeCodeEntry(main, m, kCk44ErrMainIndex, "ck44err_main");
    const Raised r = Run(main.code.get());
    ASSERT_TRUE(r.thrown);
    const std::string place = " at ck44err_callee (line 21) - var d = 3 div 0;\n";
    ASSERT_GE(r.longMessage.size(), place.size()) << r.longMessage;
    EXPECT_EQ(r.longMessage.substr(r.longMessage.size() - place.size()), place) << r.longMessage;
    EXPECT_EQ(r.script, "ck44err_callee");
    EXPECT_EQ(r.line, 21);
}

}  // namespace Ck44Err
