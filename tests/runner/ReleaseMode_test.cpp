// txs_release_mode through the built-in table: true swaps the checking bodies
// of the vertex writers and ds_grid_get for the quiet ones, false puts them back.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "runner/Run_ReleaseMode.h"

namespace {

using testval::Num;

void Quietly(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

TEST(ReleaseModeTest, TxsReleaseModeSwitchesTheCheckedBodies)
{
    for (BuiltinAreaId area : {BUILTIN_AREA_BUFFERS, BUILTIN_AREA_DS, BUILTIN_AREA_ZABRO})
        if (Function_FindBuiltin(area == BUILTIN_AREA_BUFFERS ? "vertex_position"
                                 : area == BUILTIN_AREA_DS    ? "ds_grid_get"
                                                              : "txs_release_mode") < 0)
            EnterBuiltinArea(area);
    g_ErrorAbortRequested = false;
    EXPECT_TRUE(Run_GetReleaseModeChecks());
    struct Case {
        double argument;
        bool checks;
    };
    for (const Case& c : {Case{1, false}, Case{0, true}, Case{0.5, false}, Case{0.49, true}}) {
        Quietly("txs_release_mode", {Num(c.argument)});
        EXPECT_EQ(Run_GetReleaseModeChecks(), c.checks) << c.argument;
        ConsoleCapture capture;
        // With a game's variable names loaded (an earlier test's) the report
        // is a script exception instead of a console line.
        bool reported = false;
        try {
            Quietly("vertex_position", {Num(70), Num(1), Num(1)});
            reported = capture.error.m_text.find("Illegal vertex buffer specified") != std::string::npos;
        } catch (const ZBTXSException& e) {
            RValue message;
            JS_GetProperty(e.m_value.pObj, &message, "message");
            const char* text = RValue_GetText(&message);
            reported = text && std::string(text).find("Illegal vertex buffer specified") != std::string::npos;
            RValue_Release(&message);
        }
        EXPECT_EQ(reported, c.checks) << c.argument;
        g_ErrorAbortRequested = false;
    }
}

}  // namespace
