// The unhandled-exception handler from outside: what a handler value that
// is not callable does to the report of an uncaught exception.
#include <string>

#include "Builtins.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"

namespace Ck44Try {

struct Ck44TryHandler : ValueTest {
    int32_t row = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"exception_unhandled_handler"};
        Function_AddNames(kRows, 1);
        Function_Find("exception_unhandled_handler", &row);
        Exception_Reset();
    }
    void TearDown() override
    {
        Exception_Reset();
        Function_Free();
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
    }
};

// exception_unhandled_handler([1]) made while reports are suppressed (the
// debugger evaluating it) stores the array. A later uncaught exception is
// reported with exit code 1: the test of the stored value raised a report of
// its own inside the catch point's handler, where nothing catches it.
TEST_F(Ck44TryHandler, AnArrayLeftAsTheHandlerStillLetsTheReportBeMade)
{
    ASSERT_GE(row, 0);
    RValue array, previous, element;
    RValue_InitArray(&array);
    RValue_InitReal(&element, 1);
    Array_SetValue(&array, &element, nullptr, 0);
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&array};
    g_ErrorSuppress = true;
    Builtin_Call(nullptr, nullptr, previous, 1, row, args);
    g_ErrorSuppress = false;
    RValue_Release(&previous);
    RValue_Release(&array);

    RValue thrown;
    RValue_InitString(&thrown, "uncaught");
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(code = Exception_HandleUnhandled(&thrown));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("uncaught"), std::string::npos) << out;
    RValue_Release(&thrown);
}

}  // namespace Ck44Try

namespace Ck44Try {

// The array a suppressed call stored stays the handler across collections:
// the next call hands it back whole.
TEST_F(Ck44TryHandler, AnArrayLeftAsTheHandlerOutlivesACollection)
{
    ASSERT_GE(row, 0);
    RValue array, previous, element;
    RValue_InitArray(&array);
    RValue_InitReal(&element, 41);
    Array_SetValue(&array, &element, nullptr, 0);
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&array};
    g_ErrorSuppress = true;
    Builtin_Call(nullptr, nullptr, previous, 1, row, args);
    g_ErrorSuppress = false;
    RValue_Release(&previous);
    RValue_Release(&array);
    GC_Collect();
    GC_Collect();

    RValue undefined;
    RValue_InitUndefined(&undefined);
    RValue_InitUndefined(&previous);
    args[0] = &undefined;
    Builtin_Call(nullptr, nullptr, previous, 1, row, args);
    ASSERT_EQ(KindOf(&previous), VALUE_ARRAY);
    ASSERT_NE(previous.pRefArray, nullptr);
    ASSERT_EQ(previous.pRefArray->length, 1);
    EXPECT_EQ(previous.pRefArray->items[0].val, 41);
    RValue_Release(&previous);
}

}  // namespace Ck44Try
