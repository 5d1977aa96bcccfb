// Throw, try/catch/finally in compiled code, error objects, and the handler of
// exceptions that nothing caught.
#include <gtest/gtest.h>

#include <string>

#include "ValueTest.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/GC.h"
#include "core/Struct.h"

namespace {

int32_t Row(const char* name)
{
    if (Function_FindBuiltin("@@throw@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    return Function_FindBuiltin(name);
}

// ---- Compiled test code: written the way the compiled scripts are ----------

std::string g_log;

// function thrower(v) { g_log += "throw;"; throw v; }
RValue* txs_Script_thrower(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    g_log += "throw;";
    static const int32_t throwRow = Row("@@throw@@");
    RValue r;
    RValue_InitUndefined(&r);
    Builtin_Call(self, other, r, argc > 0 ? 1 : 0, throwRow, args);
    RValue_Release(&r);
    return result;
}

// function guarded(v) {
//     try { thrower(v); g_log += "after;"; }
//     catch (e) { g_log += "caught " + string(e) + ";"; }
//     finally { g_log += "finally;"; }
// }
RValue* txs_Script_guarded(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    try {
        CompiledTryScope tryBlock;
        RValue r;
        RValue_InitUndefined(&r);
        txs_Script_thrower(self, other, &r, argc, args);
        RValue_Release(&r);
        g_log += "after;";
    } catch (const ZBTXSException& e) {
        RValue caught;
        Exception_TakeCaught(e, &caught);
        TextBuffer t;
        t.AppendValue(&caught);
        g_log += std::string("caught ") + (t.text ? t.text : "") + ";";
        t.Free();
        RValue_Release(&caught);
    }
    g_log += "finally;";
    return result;
}

// function onlyFinally(v) { try { thrower(v); } finally { g_log += "finally;"; } }
RValue* txs_Script_onlyFinally(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    try {
        CompiledTryScope tryBlock;
        RValue r;
        RValue_InitUndefined(&r);
        txs_Script_thrower(self, other, &r, argc, args);
        RValue_Release(&r);
    } catch (...) {
        g_log += "finally;";
        throw;
    }
    g_log += "finally;";
    return result;
}

// function failing() { try { undefinedThing(); } catch (e) { g_log += e.message; } }
RValue* txs_Script_failing(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    try {
        CompiledTryScope tryBlock;
        Error_Report("Variable not set before reading it.");
    } catch (const ZBTXSException& e) {
        RValue caught;
        Exception_TakeCaught(e, &caught);
        g_log += ExceptionMember(e, "message");
        RValue_Release(&caught);
    }
    return result;
}

struct ExceptionTest : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Row("@@throw@@");
        g_log.clear();
        Exception_Reset();
    }
    void TearDown() override
    {
        Exception_Reset();
        g_ErrorSuppress = false;
    }
};

TEST_F(ExceptionTest, CompiledTryCatchFinally)
{
    RValue v, r;
    RValue_InitReal(&v, 42);
    RValue_InitUndefined(&r);
    RValue* args[1] = {&v};
    txs_Script_guarded(nullptr, nullptr, &r, 1, args);
    EXPECT_EQ(g_log, "throw;caught 42;finally;");
    EXPECT_FALSE(g_ExceptionPending);
    EXPECT_EQ(g_CompiledTryDepth, 0);

    g_log.clear();
    RValue text;
    RValue_InitString(&text, "boom");
    args[0] = &text;
    EXPECT_EQ(ReportOf([&] {
                  // The finally runs; the value leaves the function; with no try
                  // around it any more it is reported as unhandled.
                  try {
                      txs_Script_onlyFinally(nullptr, nullptr, &r, 1, args);
                  } catch (const ZBTXSException& e) {
                      RValue caught;
                      Exception_TakeCaught(e, &caught);
                      g_log += "outer " + TextOf(caught) + ";";
                      RValue_Release(&caught);
                  }
              }),
              "");
    RValue_Release(&text);
    EXPECT_EQ(g_log, "throw;finally;outer boom;");

    g_log.clear();
    txs_Script_failing(nullptr, nullptr, &r, 0, nullptr);
    EXPECT_EQ(g_log, "Variable not set before reading it.");
}

TEST_F(ExceptionTest, ThrowWithoutHandlerReportsTheValue)
{
    RValue v, r;
    RValue_InitReal(&v, 42);
    RValue_InitUndefined(&r);
    RValue* args[1] = {&v};
    EXPECT_EQ(ReportOf([&] { txs_Script_thrower(nullptr, nullptr, &r, 1, args); }),
              "Unable to find a handler for exception 42\n");

    RValue error, message;
    RValue_InitString(&message, "bad state");
    Exception_MakeError("Error", nullptr, &error, 1, &message);
    RValue_Release(&message);
    error.pObj->AddString("callstack", "at step 3", PROP_DEFAULT);
    args[0] = &error;
    std::string report = ReportOf([&] { txs_Script_thrower(nullptr, nullptr, &r, 1, args); });
    EXPECT_NE(report.find("Unable to find a handler for exception "), std::string::npos);
    EXPECT_NE(report.find("\nat step 3\n"), std::string::npos);
    RValue_Release(&error);

    // An engine exception value thrown again leaves as the native exception itself.
    try {
        Error_Report("first failure");
    } catch (const ZBTXSException& e) {
        RValue held;
        RValue_CopyConstruct(&held, &e.m_value);
        args[0] = &held;
        EXPECT_EQ(ReportOf([&] { txs_Script_thrower(nullptr, nullptr, &r, 1, args); }), "first failure");
        RValue_Release(&held);
    }
}

// A value thrown with no handler stays pending, held by nothing else: a
// collection before the end of the finally block leaves it whole.
TEST_F(ExceptionTest, PendingValueOutlivesACollection)
{
    RValue error, message, r;
    RValue_InitString(&message, "still thrown");
    Exception_MakeError("Error", nullptr, &error, 1, &message);
    RValue_Release(&message);
    RValue_InitUndefined(&r);
    RValue* args[1] = {&error};
    ReportOf([&] { txs_Script_thrower(nullptr, nullptr, &r, 1, args); });
    RValue_Release(&error);
    ASSERT_TRUE(g_ExceptionPending);
    GC_Collect();
    const std::string report =
        ReportOf([&] { Builtin_Call(nullptr, nullptr, r, 0, Row("@@finish_finally@@"), nullptr); });
    EXPECT_NE(report.find("still thrown"), std::string::npos) << report;
}

// A pending value that reports nothing (an empty text) is the result of the
// end of the finally block: the result and the pending value each hold it.
TEST_F(ExceptionTest, FinallyResultHoldsItsOwnReference)
{
    RValue empty, r;
    RValue_InitString(&empty, "");
    RValue_InitUndefined(&r);
    RValue* args[1] = {&empty};
    txs_Script_thrower(nullptr, nullptr, &r, 1, args);
    RValue_Release(&empty);
    ASSERT_TRUE(g_ExceptionPending);
    RValue result;
    RValue_InitUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, 0, Row("@@finish_finally@@"), nullptr);
    ASSERT_EQ(KindOf(&result), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(result.pRefString->text, "");
    RValue_Release(&result);
    Exception_Reset();  // releases the pending value once more
}

TEST_F(ExceptionTest, ErrorObjects)
{
    RValue e;
    Exception_MakeError("TypeError", nullptr, &e, 0, nullptr);
    EXPECT_STREQ(e.pObj->m_className, "Error");
    EXPECT_EQ(TextOf(*e.pObj->FindValue("message")), "");
    EXPECT_EQ(TextOf(*e.pObj->FindValue("callstack")), "");
    EXPECT_EQ(TextOf(*e.pObj->FindValue("name")), "TypeError");
    RValue* holder = e.pObj->FindValueById(0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->flags, PROP_CONFIGURABLE | PROP_WRITABLE);
    EXPECT_EQ(holder->pObj->FindValue("constructor")->pObj, e.pObj);
    RValue_Release(&e);

    std::string report = ReportOf([] { Exception_ThrowReferenceError("Trying to find a constructor which does not exist"); });
    // Reported, not dropped: the error's text carries its name and message.
    EXPECT_EQ(report.rfind("Unable to find a handler for exception { ", 0), 0u) << report;
    EXPECT_NE(report.find("ReferenceError"), std::string::npos) << report;
    EXPECT_NE(report.find("Trying to find a constructor which does not exist"), std::string::npos) << report;
}

// The user's handler: records the exception's message and asks for exit code 7.
std::string g_handlerSaw;
void ExitSeven(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_handlerSaw = argc > 0 && args[0].pObj ? TextOf(*args[0].pObj->FindValue("message")) : "<none>";
    RValue_Release(&result);
    RValue_InitReal(&result, 7);
}

TEST_F(ExceptionTest, UncaughtExceptionReachesTheUserHandler)
{
    RValue handler, previous;
    handler.pObj = JS_NewBuiltinFunction(ExitSeven, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&handler};
    Builtin_Call(nullptr, nullptr, previous, 1, Row("exception_unhandled_handler"), args);
    EXPECT_EQ(previous.kind, VALUE_UNDEFINED);
    RValue_Release(&handler);

    // A catch point of the frame loop: whatever escapes goes to the report.
    RValue v, r;
    RValue_InitReal(&v, 13);
    RValue_InitUndefined(&r);
    RValue* throwArgs[1] = {&v};
    const int32_t savedExit = g_ExitCode;
    try {
        txs_Script_thrower(nullptr, nullptr, &r, 1, throwArgs);
        FAIL() << "nothing was thrown";
    } catch (const ZBTXSException& e) {
        g_ExitCode = Exception_HandleUnhandled(&e.m_value);
    }
    EXPECT_EQ(g_ExitCode, 7);
    EXPECT_EQ(g_handlerSaw, "Unable to find a handler for exception 13\n");
    g_ExitCode = savedExit;
    g_ErrorSuppress = false;

    // Replacing returns the previous handler; undefined clears it.
    RValue undefined;
    RValue_InitUndefined(&undefined);
    args[0] = &undefined;
    Builtin_Call(nullptr, nullptr, previous, 1, Row("exception_unhandled_handler"), args);
    EXPECT_TRUE(JS_IsCallable(&previous));
    RValue_Release(&previous);
    EXPECT_EQ(g_ExceptionUnhandledHandler.kind, VALUE_UNDEFINED);
}

TEST_F(ExceptionTest, HandlerArgumentsThatAreNotFunctions)
{
    RValue arg, previous;
    RValue_InitReal(&arg, 99999);
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&arg};
    EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, previous, 1, Row("exception_unhandled_handler"), args); }),
              "attempting to call invalid function with script index 99999");
    RValue_InitString(&arg, "text");
    EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, previous, 1, Row("exception_unhandled_handler"), args); }),
              "argument needs to be callable");
    RValue_Release(&arg);

    // A built-in's number becomes a method value for it.
    RValue_InitReal(&arg, Row("@@typeof@@"));
    Builtin_Call(nullptr, nullptr, previous, 1, Row("exception_unhandled_handler"), args);
    EXPECT_TRUE(JS_IsCallable(&g_ExceptionUnhandledHandler));
}

}  // namespace
