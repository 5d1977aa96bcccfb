/*
 * Checks how a script error travels from the report call to the console and the exit code. With
 * game code loaded, a report builds a struct from the live stack-trace nodes and throws it; before
 * loading, or when it goes unhandled, it is printed and the abort flags are set. The error state
 * is global, so the fixture resets it around each test, and some tests reset it again between
 * steps. The last tests cover the console buffer and a handler that itself fails.
 */
#include <cstring>
#include <string>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "platform/Console.h"

namespace {

struct ErrorTest : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        g_ErrorContext = ErrorContext();
        g_ErrorAbortRequested = false;
        g_ErrorOccurred = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    // A test may leave a handler installed or suppression switched on, and either would change how
    // the next test's reports behave. The handler is released before it is set to undefined; the
    // other way round, its reference would be lost.
    void TearDown() override
    {
        g_ErrorAbortRequested = false;
        g_ErrorSuppress = false;
        RValue_Release(&g_ExceptionUnhandledHandler);
        RValue_InitUndefined(&g_ExceptionUnhandledHandler);
    }
};

// Three nested compiled functions; the innermost reports.
void Inner()
{
    // The scope object keeps this node on the trace until the function is left, so it is still
    // linked when the report reads the trace and is popped as the exception unwinds.
    StackTraceScope node("txs_Script_inner", 12);
    Error_Report("bad %s at %d", "thing", 3);
}
void Middle()
{
    StackTraceScope node("txs_Script_middle", 7);
    Inner();
}
void OuterEvent()
{
    StackTraceScope node("txs_Object_obj_asteroid_Step_2", 1);
    Middle();
}

// Gives the stack entries as text, in array order. A missing or non-array member gives an empty
// list, the same as an array with no entries.
std::vector<std::string> StackTexts(const ZBTXSException& e)
{
    std::vector<std::string> out;
    RValue* st = e.m_value.pObj->FindValue("stacktrace");
    if (st == nullptr || st->kind != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < st->pRefArray->length; ++i) out.push_back(TextOf(st->pRefArray->items[i]));
    return out;
}

}  // namespace

TEST_F(ErrorTest, ReportThrowsTheScriptException)
{
    g_ErrorContext.eventName = "Step End";
    g_ErrorContext.objectName = "obj_asteroid";
    try {
        OuterEvent();
        FAIL() << "no exception";
    } catch (const ZBTXSException& e) {
        ASSERT_EQ(e.m_value.kind, static_cast<uint32_t>(VALUE_STRUCT));
        EXPECT_STREQ(e.m_value.pObj->m_className, "ZBTXSException");
        EXPECT_EQ(ExceptionMember(e, "message"), "bad thing at 3");
        // Script and line both come from the innermost node, here 12 in txs_Script_inner, not from
        // the event that started the chain.
        EXPECT_EQ(ExceptionMember(e, "script"), "txs_Script_inner");
        EXPECT_EQ(ExceptionMember(e, "line"), "12");
        // The action number is 1 although the outermost node's name ends in _2: the innermost node
        // here is a script.
        EXPECT_EQ(ExceptionMember(e, "longMessage"),
                  "ERROR in\naction number 1\nof Step End\nfor object obj_asteroid:\n\n\nbad thing at 3\n"
                  " at txs_Script_inner (line 12) - \n");
        // Innermost call first, so the event that began the chain comes last.
        std::vector<std::string> expect = {"txs_Script_inner (line 12)", "txs_Script_middle (line 7)",
                                           "txs_Object_obj_asteroid_Step_2 (line 1)"};
        EXPECT_EQ(StackTexts(e), expect);
        // The prototype gives the struct text.
        ZBObjectBase* proto = e.m_value.pObj->m_prototype;
        ASSERT_NE(proto, nullptr);
        EXPECT_STREQ(proto->m_className, "[[ZBTXSException]]");
        EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
        EXPECT_EQ(proto->m_prototype, nullptr);
        RValue* ts = proto->FindValue("toString");
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(ts->flags, 6u);
        EXPECT_TRUE(JS_IsCallable(ts));
    }
    EXPECT_EQ(g_StackTraceHead, nullptr);  // every frame popped while unwinding
}

TEST_F(ErrorTest, ActionNumberComesFromTheEventName)
{
    try {
        // The name's suffix 2 gives the action number; the line, 4, plays no part in it.
        StackTraceScope node("txs_Object_obj_asteroid_Step_2", 4);
        Error_Report("x");
    } catch (const ZBTXSException& e) {
        EXPECT_NE(ExceptionMember(e, "longMessage").find("action number 2\n"), std::string::npos);
    }
}

TEST_F(ErrorTest, NodesWithoutLineAndNoCode)
{
    try {
        StackTraceScope outer("txs_Script_a", 3);
        // A line of -1 marks a node without a line: its stack entry is the bare name, and the
        // script member passes over it to the next node, txs_Script_a.
        StackTraceScope builtin("array_length", -1);
        Error_Report("y");
    } catch (const ZBTXSException& e) {
        std::vector<std::string> expect = {"array_length", "txs_Script_a (line 3)"};
        EXPECT_EQ(StackTexts(e), expect);
        EXPECT_EQ(ExceptionMember(e, "script"), "txs_Script_a");
    }
    // The scopes of the first block are gone by now, so the trace is empty and the fallback values
    // appear.
    try {
        Error_Report("z");
    } catch (const ZBTXSException& e) {
        EXPECT_EQ(ExceptionMember(e, "script"), "unknown");
        EXPECT_EQ(ExceptionMember(e, "line"), "0");
        EXPECT_TRUE(StackTexts(e).empty());
    }
}

TEST_F(ErrorTest, SuppressedReportOnlySetsTheFlag)
{
    g_ErrorSuppress = true;
    // An empty text alone can't tell a suppressed report from one never made; the flag checked
    // next does.
    EXPECT_EQ(ReportOf([] { Error_Report("never %s", "shown"); }), "");
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(ErrorTest, LongReportIsCutTo1023Characters)
{
    std::string longText(1500, 'x');
    // Of the 1500 characters the first 1023 survive and the last 477 are dropped.
    EXPECT_EQ(ReportOf([&] { Error_ReportText(longText.c_str()); }), std::string(1023, 'x'));
}

TEST_F(ErrorTest, ExceptionCopiesHoldTheirOwnReference)
{
    try {
        Error_Report("held");
    } catch (ZBTXSException e) {
        ZBTXSException copy(e);
        ZBTXSException assigned = copy;
        EXPECT_EQ(ExceptionMember(assigned, "message"), "held");
    }
}

TEST_F(ErrorTest, UnhandledReportOfAnExceptionAndOfAString)
{
    try {
        StackTraceScope node("txs_Script_s", 5);
        Error_Report("boom");
    } catch (const ZBTXSException& e) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Exception_HandleUnhandled(&e.m_value), 1);
        std::string out = testing::internal::GetCapturedStdout();
        std::string rule(92, '#');
        // The rule of 92 signs comes before the long message and again between it and the stack
        // entries.
        EXPECT_NE(out.find("ERROR!!! :: " + rule + "\nERROR in\naction number 1"), std::string::npos) << out;
        EXPECT_NE(out.find(rule + "\ntxs_Script_s (line 5)\n"), std::string::npos) << out;
    }
    EXPECT_TRUE(g_ErrorAbortRequested);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);

    // Handling the first exception left the abort flag set; clearing it lets the second report
    // start from a normal state.
    g_ErrorAbortRequested = false;
    RValue thrown;
    RValue_InitString(&thrown, "thrown by a script");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Exception_HandleUnhandled(&thrown), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR!!! :: thrown by a script\n"), std::string::npos);
    RValue_Release(&thrown);
    // The temporary only borrows the stored text, so it is not released. That text is still
    // readable after the thrown value was released, and comparing 18 characters allows for more
    // after it.
    EXPECT_EQ(TextOf(RValue{{.pRefString = g_ErrorLast}, 0, VALUE_STRING}).substr(0, 18), "thrown by a script");
}

namespace {
int g_handlerCalls = 0;
void Handler(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_handlerCalls;
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(args[0].kind, static_cast<uint32_t>(VALUE_STRING));
    // The result slot is released before it is overwritten, so a value it already held is not
    // leaked.
    RValue_Release(&result);
    RValue_InitString(&result, "3");
}
}  // namespace

TEST_F(ErrorTest, UserHandlerDecidesTheExitCode)
{
    g_ErrorSuppress = false;
    g_handlerCalls = 0;
    g_ExceptionUnhandledHandler.pObj = JS_NewBuiltinFunction(Handler, 1, false);
    g_ExceptionUnhandledHandler.flags = 0;
    g_ExceptionUnhandledHandler.kind = VALUE_STRUCT;
    RValue thrown;
    RValue_InitString(&thrown, "x");
    EXPECT_EQ(Exception_HandleUnhandled(&thrown), 3);  // a text result converts through ToInt32
    EXPECT_EQ(g_handlerCalls, 1);
    EXPECT_TRUE(g_ErrorSuppress);  // for good once a handler ran
    RValue_Release(&thrown);
}

TEST_F(ErrorTest, ReportBeforeTheGameCodeIsLoadedShowsAndAborts)
{
    Code_Variable_Free();
    testing::internal::CaptureStdout();
    // Nothing is thrown in this state, so the helper returns an empty text and the message has to
    // be looked for on the console.
    EXPECT_EQ(ReportOf([] { Error_Report("early %d", 1); }), "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR!!! :: ERROR in\naction number 1"), std::string::npos) << out;
    EXPECT_NE(out.find("early 1"), std::string::npos);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorAbortRequested);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
    // Once aborting, a further error is neither shown nor recorded.
    g_ErrorOccurred = false;
    testing::internal::CaptureStdout();
    Error_Report("later");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(g_ErrorOccurred);
    // A restart: fresh name tables and shared prototypes.
    Code_Variable_Init(0, 0);
    g_pObjectPrototype = nullptr;
    g_pMethodPrototype = nullptr;
}

TEST(ErrStreamConsole, GrowsByEachOutputPlus1024)
{
    TErrStreamConsole c;
    EXPECT_EQ(c.m_capacity, 102400u);
    std::string chunk(16000, 'a');
    // Six chunks make 96000 characters, still below 102400, so the buffer must not have grown yet.
    for (int i = 0; i < 6; ++i) c.Output("%s", chunk.c_str());
    EXPECT_EQ(strlen(c.Text()), 96000u);
    EXPECT_EQ(c.m_capacity, 102400u);
    const char* at = c.Append("%s", chunk.c_str());  // 96000 + 16000 + 2 reaches the capacity
    EXPECT_EQ(c.m_capacity, 102400u + 16000u + 1024u);
    // Append returns the start of the text it added, inside the buffer as it stands after growing.
    EXPECT_EQ(at, c.Text() + 96000);
    std::string huge(20000, 'b');
    c.Output("%s", huge.c_str());
    // One output adds at most 16383 characters, so 20000 are cut and the total is 128383.
    EXPECT_EQ(strlen(c.Text()), 112000u + 16383u);
}

namespace {
void FailingHandler(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("handler failed"); }
}  // namespace

// The catch points call the handler from inside their own catch: an error the
// handler raises is reported and ends the game with 1, it does not escape.
TEST_F(ErrorTest, AnErrorInsideTheUserHandlerIsReported)
{
    g_ErrorSuppress = false;
    g_ExceptionUnhandledHandler.pObj = JS_NewBuiltinFunction(FailingHandler, 1, false);
    g_ExceptionUnhandledHandler.flags = 0;
    g_ExceptionUnhandledHandler.kind = VALUE_STRUCT;
    RValue thrown;
    RValue_InitString(&thrown, "x");
    // Starts at a value the call is not expected to return, so a missing assignment can't pass for
    // exit code 1.
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(code = Exception_HandleUnhandled(&thrown));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("handler failed"), std::string::npos) << out;
    EXPECT_TRUE(g_ErrorAbortRequested);
    EXPECT_TRUE(g_ErrorSuppress);
    RValue_Release(&thrown);
}
