// The script exception from outside: the struct an engine error throws from
// nested compiled frames, the report a player sees when nothing catches it,
// and the handler of uncaught exceptions.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/StackTrace.h"
#include "core/Struct.h"

namespace {

// Raises errors and thrown values under a known error context and checks what comes back: the
// struct carried by the C++ exception, the text kept in g_ErrorLast, the global abort state and
// the exit code. Check31ExcRow enters the ZABRO area only while @@throw@@ has no row, then finds
// built-ins by name for Builtin_Call. The fixture sets the shared globals before a test and puts
// them back afterwards, because Exception_HandleUnhandled changes them. Tests that keep a thrown
// value take it over with Exception_TakeCaught and release it at the end.
int32_t Check31ExcRow(const char* name)
{
    if (Function_FindBuiltin("@@throw@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    return Function_FindBuiltin(name);
}

struct Check31ExcReport : ValueTest {
    ErrorContext saved;
    void SetUp() override
    {
        ValueTest::SetUp();
        // Called for its side effect alone: the area has to be entered before a test looks up a
        // row. The index it returns is not needed here.
        Check31ExcRow("@@throw@@");
        Exception_Reset();
        saved = g_ErrorContext;
        // Starting from a default context keeps leftovers of earlier code out of the long message.
        // The two names set next appear in it as "of Step Event" and "for object obj_player".
        g_ErrorContext = ErrorContext();
        g_ErrorContext.eventName = "Step Event";
        g_ErrorContext.objectName = "obj_player";
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        g_ErrorContext = saved;
        g_ErrorDisplay.headless = false;
        // The abort flag, the suppress flag and the room switch code are globals that a handled
        // exception leaves set, so without these resets they would carry over into the next test.
        g_ErrorAbortRequested = false;
        g_ErrorSuppress = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        Exception_Reset();
    }
};

// With no error stored, the placeholder makes a comparison fail with a readable text instead of
// reading through a null pointer.
std::string Check31ExcLast() { return g_ErrorLast ? g_ErrorLast->text : "<none>"; }

// Puts a "|" after each entry, so two entries read "a|b|". An empty array gives "" and a missing
// or non-array member gives "<no array>", which keeps the two cases apart.
std::string Check31ExcStack(const RValue& v)
{
    const RValue* s = v.pObj->FindValue("stacktrace");
    if (s == nullptr || KindOf(s) != VALUE_ARRAY) return "<no array>";
    std::string out;
    for (int32_t i = 0; i < s->pRefArray->length; ++i) out += TextOf(s->pRefArray->items[i]) + "|";
    return out;
}

// An error three compiled frames deep: the struct holds the text, the report,
// the innermost script and line, and one stack entry per frame, innermost first.
TEST_F(Check31ExcReport, EngineErrorThreeFramesDeep)
{
    // The scopes nest in the order they are made, so c is the innermost frame and the expected
    // stack reads c, b, a. They stay open until the test ends, past the catch.
    StackTraceScope a("gml_Script_outer", 4);
    StackTraceScope b("gml_Script_middle", 9);
    StackTraceScope c("gml_Script_inner", 2);
    RValue caught;
    RValue_InitUndefined(&caught);
    try {
        // No FAIL is needed after this call: if it returned, caught would stay undefined and the
        // ASSERT_EQ on its kind would stop the test.
        Error_Report("index %d out of range", 7);
    } catch (const ZBTXSException& e) {
        Exception_TakeCaught(e, &caught);
    }
    ASSERT_EQ(KindOf(&caught), (uint32_t)VALUE_STRUCT);
    EXPECT_STREQ(caught.pObj->m_className, "ZBTXSException");
    EXPECT_EQ(TextOf(*caught.pObj->FindValue("message")), "index 7 out of range");
    EXPECT_EQ(TextOf(*caught.pObj->FindValue("script")), "gml_Script_inner");
    EXPECT_EQ(caught.pObj->FindValue("line")->val, 2.0);
    // Only the innermost frame gets an "at" line here; the outer two appear in the stacktrace
    // member alone.
    EXPECT_EQ(TextOf(*caught.pObj->FindValue("longMessage")),
              "ERROR in\naction number 1\nof Step Event\nfor object obj_player:\n\n\nindex 7 out of range\n"
              " at gml_Script_inner (line 2) - \n");
    EXPECT_EQ(Check31ExcStack(caught),
              "gml_Script_inner (line 2)|gml_Script_middle (line 9)|gml_Script_outer (line 4)|");

    // The report when nothing catches it: rule, long message, rule, stack lines.
    const std::string rule(92, '#');
    // The capture only keeps the printed report out of the test's own output. The text is checked
    // through g_ErrorLast instead.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Exception_HandleUnhandled(&caught), 1);
    testing::internal::GetCapturedStdout();
    // No newline is added between the long message and the second rule, because the long message
    // already ends in one.
    EXPECT_EQ(Check31ExcLast(),
              rule + "\n" + TextOf(*caught.pObj->FindValue("longMessage")) + rule +
                  "\ngml_Script_inner (line 2)\ngml_Script_middle (line 9)\ngml_Script_outer (line 4)\n");
    EXPECT_TRUE(g_ErrorAbortRequested);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
    RValue_Release(&caught);
}

// A node without a line (a native entry) gives its name alone.
TEST_F(Check31ExcReport, NodeWithoutLineGivesItsNameAlone)
{
    StackTraceScope a("gml_Object_obj_player_Step_0", 12);
    // A line of -1 marks a node that has no line number.
    StackTraceScope b("instance_create_depth", -1);
    try {
        Error_Report("bad");
        FAIL();
    } catch (const ZBTXSException& e) {
        EXPECT_EQ(Check31ExcStack(e.m_value), "instance_create_depth|gml_Object_obj_player_Step_0 (line 12)|");
        EXPECT_EQ(ExceptionMember(e, "script"), "gml_Object_obj_player_Step_0");
        EXPECT_EQ(ExceptionMember(e, "line"), "12");
    }
}

// Thrown values that are not the engine's exception: their text and a newline.
TEST_F(Check31ExcReport, ThrownValuesReportTheirText)
{
    struct Case {
        const char* text;
        double number;
        const char* report;
    } cases[] = {{"boom", 0, "boom\n"}, {nullptr, 42, "42\n"}};
    for (const Case& c : cases) {
        g_ErrorAbortRequested = false;
        RValue v;
        // A null text selects the number, so the second case passes the real 42 and expects
        // "42\n".
        if (c.text) RValue_InitString(&v, c.text);
        else RValue_InitReal(&v, c.number);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Exception_HandleUnhandled(&v), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Check31ExcLast(), c.report);
        RValue_Release(&v);
    }
}

// An uncaught ReferenceError: reported as a value no handler took, in the
// form with the error's (empty) call stack; its text lists its members, the
// holder of its "constructor" among them.
TEST_F(Check31ExcReport, UncaughtReferenceError)
{
    RValue caught;
    RValue_InitUndefined(&caught);
    try {
        Exception_ThrowReferenceError("DoPopNull : Could not find variable");
    } catch (const ZBTXSException& e) {
        Exception_TakeCaught(e, &caught);
    }
    ASSERT_EQ(KindOf(&caught), (uint32_t)VALUE_STRUCT);
    const std::string message = TextOf(*caught.pObj->FindValue("message"));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text.
    EXPECT_EQ(message.rfind("Unable to find a handler for exception { ", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - 4), " }\n\n") << message;
    EXPECT_NE(message.find("message : DoPopNull : Could not find variable"), std::string::npos) << message;
    EXPECT_NE(message.find("name : ReferenceError"), std::string::npos) << message;
    // The opening brace in the pattern pins "constructor" as the first member listed. The two
    // searches above accept their members at any position.
    EXPECT_NE(message.find("{ constructor : "), std::string::npos) << message;
    RValue_Release(&caught);
}

int32_t g_check31ExcCalls = 0;
// Returns the code as a text, to show that "3" is converted to the number 3. The old result is
// released before it is overwritten.
void F_Check31ExcHandlerString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_check31ExcCalls;
    RValue_Release(&result);
    RValue_InitString(&result, "3");
}
void F_Check31ExcHandlerUntouched(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_check31ExcCalls; }
// An error raised inside the handler must not escape Exception_HandleUnhandled or make it call the
// handler again: the expected code is 1, with one call counted.
void F_Check31ExcHandlerRaises(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_check31ExcCalls;
    Error_Report("inside the handler");
}

TEST_F(Check31ExcReport, HandlerResults)
{
    struct Case {
        void (*fn)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
        int32_t code;
    } cases[] = {{F_Check31ExcHandlerString, 3}, {F_Check31ExcHandlerUntouched, 1}, {F_Check31ExcHandlerRaises, 1}};
    for (const Case& c : cases) {
        // Exception_HandleUnhandled leaves this flag true. Without the reset, the check at the end
        // of the loop would pass on what the previous case left behind.
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
        RValue handler, previous;
        // JS_NewBuiltinFunction gives a bare object; pointer, flags and kind together make it a
        // struct value that can be passed as an argument.
        handler.pObj = JS_NewBuiltinFunction(c.fn, 1, false);
        handler.flags = 0;
        handler.kind = VALUE_STRUCT;
        RValue_InitUndefined(&previous);
        RValue* args[1] = {&handler};
        Builtin_Call(nullptr, nullptr, previous, 1, Check31ExcRow("exception_unhandled_handler"), args);
        RValue_Release(&previous);
        // Zeroed after the handler is installed, so that only calls made by
        // Exception_HandleUnhandled are counted.
        g_check31ExcCalls = 0;
        RValue v;
        RValue_InitString(&v, "x");
        testing::internal::CaptureStdout();
        EXPECT_EQ(Exception_HandleUnhandled(&v), c.code);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_check31ExcCalls, 1);
        EXPECT_TRUE(g_ErrorSuppress);
        RValue_Release(&v);
    }
}

// Bad handler arguments are reported; with reports suppressed the handler is
// still replaced with the argument.
TEST_F(Check31ExcReport, BadHandlerArguments)
{
    RValue n, r;
    RValue_InitReal(&n, 99999);
    RValue_InitUndefined(&r);
    RValue* args[1] = {&n};
    EXPECT_EQ(
        ReportOf([&] { Builtin_Call(nullptr, nullptr, r, 1, Check31ExcRow("exception_unhandled_handler"), args); }),
        "attempting to call invalid function with script index 99999");
    RValue s;
    RValue_InitString(&s, "not callable");
    args[0] = &s;
    EXPECT_EQ(
        ReportOf([&] { Builtin_Call(nullptr, nullptr, r, 1, Check31ExcRow("exception_unhandled_handler"), args); }),
        "argument needs to be callable");
    // While reports are suppressed the failed check does not throw, so the built-in runs on and
    // stores the string. That is why this call needs no ReportOf around it.
    g_ErrorSuppress = true;
    Builtin_Call(nullptr, nullptr, r, 1, Check31ExcRow("exception_unhandled_handler"), args);
    g_ErrorSuppress = false;
    EXPECT_EQ(KindOf(&g_ExceptionUnhandledHandler), (uint32_t)VALUE_STRING);
    RValue_Release(&s);
    RValue_Release(&r);
}

}  // namespace

namespace {

// No code running: no location line, the script "unknown"; a long text is cut
// to 1,023 characters.
TEST_F(Check31ExcReport, ErrorOutsideCodeAndLongText)
{
    try {
        Error_Report("plain");
        FAIL();
    } catch (const ZBTXSException& e) {
        EXPECT_EQ(ExceptionMember(e, "script"), "unknown");
        EXPECT_EQ(ExceptionMember(e, "longMessage"),
                  "ERROR in\naction number 1\nof Step Event\nfor object obj_player:\n\n\nplain\n");
        // The empty text shows that the stacktrace member exists as an array with no entries; a
        // missing one would give "<no array>".
        EXPECT_EQ(Check31ExcStack(e.m_value), "");
    }
    const std::string longText(1500, 'z');
    EXPECT_EQ(ReportOf([&] { Error_Report("%s", longText.c_str()); }), std::string(1023, 'z'));
}

}  // namespace

namespace {

// Returns a fraction to show that the exit code drops it: 3.7 ends the process with 3.
void F_Check31ExcExitThree(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitReal(&result, 3.7);
}

// The process ends with the code the handler gives, else with code 1 after
// the report went to the release console.
TEST_F(Check31ExcReport, UnhandledEndsTheProcess)
{
    // In this style each death test starts the test program afresh and runs this test again up to
    // the statement in question, so the setup above that statement also runs in the child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    RValue v;
    RValue_InitString(&v, "boom at the top");
    EXPECT_EXIT(Exception_ReportUnhandled(&v), testing::ExitedWithCode(1), "");
    // The block runs in a child process, so its finding has to travel back as an exit code: 5 when
    // the captured output holds the expected line, 6 when it does not.
    EXPECT_EXIT(
        {
            fprintf(stderr, "start\n");
            testing::internal::CaptureStdout();
            Exception_HandleUnhandled(&v);
            const std::string out = testing::internal::GetCapturedStdout();
            fprintf(stderr, "%s", out.c_str());
            exit(out.find("ERROR!!! :: boom at the top\n") != std::string::npos ? 5 : 6);
        },
        testing::ExitedWithCode(5), "");

    RValue handler, previous;
    handler.pObj = JS_NewBuiltinFunction(F_Check31ExcExitThree, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&handler};
    Builtin_Call(nullptr, nullptr, previous, 1, Check31ExcRow("exception_unhandled_handler"), args);
    // The same value as in the first check, now with a handler installed: the handler's result
    // replaces the default code 1.
    EXPECT_EXIT(Exception_ReportUnhandled(&v), testing::ExitedWithCode(3), "");
    RValue_Release(&v);
}

}  // namespace

namespace {

// Values thrown with no handler anywhere: the report names each by its text;
// a struct's "callstack" counts only when it is a text.
TEST_F(Check31ExcReport, ThrowsWithoutAHandler)
{
    RValue undefined, text, plain, odd, r;
    RValue_InitUndefined(&undefined);
    // The percent sign checks that the value's text is not taken as a format string on its way
    // into the report.
    RValue_InitString(&text, "50% done");
    JS_NewObject(&plain);
    plain.pObj->AddString("a", "b", PROP_DEFAULT);
    JS_NewObject(&odd);
    RValue number;
    RValue_InitReal(&number, 5);
    // A number under this name is treated like an ordinary member and is listed as "callstack :
    // 5".
    odd.pObj->AddRValue("callstack", &number, PROP_DEFAULT);
    RValue_InitUndefined(&r);
    struct Case {
        RValue* value;
        const char* report;
    } cases[] = {{&undefined, "Unable to find a handler for exception undefined\n"},
                 {&text, "Unable to find a handler for exception 50% done\n"},
                 {&plain, "Unable to find a handler for exception { a : b }\n"},
                 {&odd, "Unable to find a handler for exception { callstack : 5 }\n"}};
    for (const Case& c : cases) {
        RValue* args[1] = {c.value};
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, r, 1, Check31ExcRow("@@throw@@"), args); }), c.report);
        Exception_Reset();
    }
    // The undefined value is left out because it holds nothing to release.
    for (RValue* v : {&text, &plain, &odd}) RValue_Release(v);
    RValue_Release(&r);
}

}  // namespace
