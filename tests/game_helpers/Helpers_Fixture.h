// A small engine for the game's helper layer and the shell's scripts: object
// types packed and loaded in-process, every built-in area entered through the
// real table, and the game's reference tables bound by the link as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../objects/BuiltinVar_Support.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/Variable_Global.h"
#include "helpers/Game_Code.h"
#include "helpers/Game_Refs.h"

namespace helpertest {

// Rows the test link carries besides the references (the global scripts look
// their scripts up by row name).
inline std::vector<CompiledFunctionEntry>& Rows()
{
    static std::vector<CompiledFunctionEntry> rows;
    return rows;
}

inline void FillHelperLink(CompiledCodeLink* link)
{
    link->functionRefs = GameRefs_FunctionRefs();
    link->variableRefs = GameRefs_VariableRefs();
    link->variableNameCount = GameRefs_VariableNameCount();
    link->instanceVariableCount = link->variableNameCount;
    link->functionCount = static_cast<int32_t>(Rows().size());
    link->functions = Rows().empty() ? nullptr : Rows().data();
    link->stackTraceHead = &g_StackTraceHead;
}

// Objects: 0 "obj_a", 1 "obj_b" (a child of obj_a), 2 "obj_c"; no events.
struct HelperTest : objtest::BuiltinVarTest {
    CInstance* global = nullptr;

    void SetUp() override
    {
        objtest::BuiltinVarTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_a"}, objtest::ObjectDef{"obj_b", 0},
                                       objtest::ObjectDef{"obj_c"}}));
        Bind();
    }
    void TearDown() override
    {
        Code_LinkFree();
        Code_Variable_CreateNameArray(0);  // the names the link completed
        Function_Free();
        Rows().clear();
        g_StackTraceHead = nullptr;
        objtest::BuiltinVarTest::TearDown();
    }
    // The link's two passes around the built-in table, as the runner makes them.
    void Bind()
    {
        Function_Free();
        Run_AttachBuiltins();
        for (int32_t area = 0; area < BUILTIN_AREA_COUNT; ++area) Function_AddArea(static_cast<BuiltinAreaId>(area));
        ASSERT_TRUE(Code_LinkLoad(FillHelperLink));
        global = reinterpret_cast<CInstance*>(Variable_Global_CreateObject());
        Code_LinkBindFunctions();
    }
};

}  // namespace helpertest
