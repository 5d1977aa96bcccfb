// The game's handler of uncaught exceptions from outside: what its result
// makes of the exit code, and what the player is shown.
#include <string>

#include "Builtins.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/Room_Switch.h"
#include "core/Struct.h"

namespace {

int32_t Ck34ExcHandlerRow(const char* name)
{
    if (Function_FindBuiltin("@@throw@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    return Function_FindBuiltin(name);
}

struct Ck34ExcHandler : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Ck34ExcHandlerRow("@@throw@@");
        Exception_Reset();
        g_ErrorDisplay.headless = true;
        g_ErrorAbortRequested = false;
        Error_SetLast("<none>");
    }
    void TearDown() override
    {
        Exception_Reset();
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    // Installs a handler running fn, as game code does through the table.
    static void Install(TBuiltinFunction fn)
    {
        RValue handler, previous;
        handler.pObj = JS_NewBuiltinFunction(fn, 1, false);
        handler.flags = 0;
        handler.kind = VALUE_STRUCT;
        RValue_InitUndefined(&previous);
        RValue* args[1] = {&handler};
        Builtin_Call(nullptr, nullptr, previous, 1, Ck34ExcHandlerRow("exception_unhandled_handler"), args);
        RValue_Release(&previous);
    }
};

void F_Ck34ExcHandlerNothing(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitUndefined(&result);
}
void F_Ck34ExcHandlerWord(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitString(&result, "done");
}
void F_Ck34ExcHandlerDigits(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitString(&result, "7");
}
void F_Ck34ExcHandlerFraction(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitReal(&result, 3.9);
}

// A handler that returns nothing (undefined) or a word has dealt with the
// exception: its result converts with reports suppressed. The conversion's
// own report ("I32 argument is undefined") used to be shown to the player in
// place of the handled exception, the game ending with code 1.
TEST_F(Ck34ExcHandler, AResultThatIsNoNumberConvertsWithoutAReport)
{
    struct Case {
        TBuiltinFunction fn;
        int32_t code;
    } cases[] = {{F_Ck34ExcHandlerNothing, 0},
                 {F_Ck34ExcHandlerWord, 0},
                 {F_Ck34ExcHandlerDigits, 7},
                 {F_Ck34ExcHandlerFraction, 3}};
    for (const Case& c : cases) {
        g_ErrorSuppress = false;
        Install(c.fn);
        RValue thrown;
        RValue_InitString(&thrown, "boom");
        testing::internal::CaptureStdout();
        EXPECT_EQ(Exception_HandleUnhandled(&thrown), c.code);
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(shown, "") << c.code;
        EXPECT_FALSE(g_ErrorAbortRequested) << c.code;
        EXPECT_STREQ(g_ErrorLast->text, "<none>");
        EXPECT_TRUE(g_ErrorSuppress);
        RValue_Release(&thrown);
    }
}

}  // namespace
