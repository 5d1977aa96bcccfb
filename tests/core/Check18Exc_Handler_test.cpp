// The game's unhandled-exception handler met by a second exception that no
// try catches while it runs: an event the handler performs (an instance it
// creates) raises, and the event dispatch's catch point hands that exception
// on as unhandled too.
#include <string>

#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Struct.h"

namespace {

int32_t g_check18ExcHandlerCalls = 0;
int32_t g_check18ExcInnerCode = -1;

// Stands for a handler whose Create event of the instance it makes raises: the
// dispatch's catch point hands the new exception to the unhandled path (which
// exits with the code it gives). Stops by itself after a few rounds, so that
// a handler called again does not recurse without end.
void F_Check18ExcRaisingHandler(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (++g_check18ExcHandlerCalls < 6) {
        RValue inner;
        RValue_InitString(&inner, "raised by the handler's event");
        g_check18ExcInnerCode = Exception_HandleUnhandled(&inner);
        RValue_Release(&inner);
    }
    RValue_SetReal(&result, 7);
}

struct Check18ExcHandler : ValueTest {
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
        Exception_Reset();
    }
};

// The handler runs once; the exception raised inside it is reported (exit code
// 1) in place of calling the handler again, which raised it again for ever.
TEST_F(Check18ExcHandler, AnExceptionInsideTheHandlerIsReportedNotHandedBack)
{
    g_ExceptionUnhandledHandler.pObj = JS_NewBuiltinFunction(F_Check18ExcRaisingHandler, 1, false);
    g_ExceptionUnhandledHandler.flags = 0;
    g_ExceptionUnhandledHandler.kind = VALUE_STRUCT;
    g_check18ExcHandlerCalls = 0;
    g_check18ExcInnerCode = -1;
    RValue thrown;
    RValue_InitString(&thrown, "first");
    testing::internal::CaptureStdout();
    const int32_t code = Exception_HandleUnhandled(&thrown);
    const std::string out = testing::internal::GetCapturedStdout();
    RValue_Release(&thrown);
    EXPECT_EQ(g_check18ExcHandlerCalls, 1);
    EXPECT_EQ(g_check18ExcInnerCode, 1);
    EXPECT_NE(out.find("raised by the handler's event"), std::string::npos) << out;
    EXPECT_EQ(code, 7);

    // Once the handler is done, the next exception goes to it again.
    g_ErrorSuppress = false;
    g_ErrorAbortRequested = false;
    g_check18ExcHandlerCalls = 5;
    RValue second;
    RValue_InitReal(&second, 2);
    EXPECT_EQ(Exception_HandleUnhandled(&second), 7);
    EXPECT_EQ(g_check18ExcHandlerCalls, 6);
}

}  // namespace
