// Operations that must leave the values they are given as they were.
//
// The reports of an exception read the members they show without making
// them: a struct the game threw keeps the members it has, also for game code
// that runs while the report is made (a member's toString).
//
// A with-statement over a pointer value (no instance, object, struct or
// number) reports "invalid with reference" in the interpreter as compiled
// code does, and runs its body on nothing, also when the pointer names a live
// instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "debug/Debug_Log.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

struct Ck35PhantomWith : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
    // with (argument0) { n = n + 1 } run by the interpreter: how often the
    // body ran, or "!" and the report.
    std::string Interpreted(const RValue& target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("ck35_phantom_with_n");
        const int32_t argument0 = BuiltinGlobalsStart + 2;
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushVar(-15, argument0).PushI(-9).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r, arg;
        RValue_InitUnset(&r);
        RValue_CopyConstruct(&arg, &target);
        std::string e;
        try {
            e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 1, &arg); });
        } catch (...) {
            e = "an error that left the run";
        }
        std::string got = e.empty() ? RValue_Text(&r, 16) : "";  // no result when the report left the run
        RValue_Release(&r);
        RValue_Release(&arg);
        return e.empty() ? got : "!" + e;
    }
    // The same statement as compiled code runs it.
    static std::string Compiled(const RValue& target, CInstance* self)
    {
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        std::string e = ReportOf([&] {
            if (With_Begin(&it, &s, &o, &target) > 0) {
                do ++n;
                while (With_Next(&it, &s));
            }
        });
        With_End(&it, &s, &o);
        return e.empty() ? std::to_string(n) : "!" + e;
    }
};

}  // namespace

TEST_F(Ck35PhantomWith, APointerTargetReportsAndSelectsNothingAsCompiledCode)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    RValue live, anyAddress;
    RValue_InitPtr(&live, b);  // names a live instance
    RValue_InitPtr(&anyAddress, reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
    struct Case {
        const char* what;
        const RValue* target;
    } cases[] = {{"a pointer to a live instance", &live}, {"a pointer to anything", &anyAddress}};
    for (const Case& c : cases) {
        EXPECT_EQ(Compiled(*c.target, a), "!invalid with reference") << c.what;
        EXPECT_EQ(Interpreted(*c.target, a), "!invalid with reference") << c.what;
        // While reports are suppressed the statement ends without its body.
        g_ErrorSuppress = true;
        EXPECT_EQ(Compiled(*c.target, a), "0") << c.what;
        EXPECT_EQ(Interpreted(*c.target, a), "0") << c.what;
        g_ErrorSuppress = false;
    }
}

namespace {

using testval::Str;

struct Ck35PhantomReport : ValueTest {
    ErrorContext saved;
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("@@throw@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        Function_AddArea(BUILTIN_AREA_MISC);
        Exception_Reset();
        saved = g_ErrorContext;
        g_ErrorContext = ErrorContext();
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        g_ErrorContext = saved;
        g_ErrorDisplay.headless = false;
        g_ErrorAbortRequested = false;
        g_ErrorSuppress = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        Exception_Reset();
    }
};

RValue Ck35PhantomCopy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// The struct's member names, sorted, joined by ",".
std::string Ck35PhantomNames(const RValue& s)
{
    RValue names = CallBuiltin("variable_struct_get_names", {Ck35PhantomCopy(s)});
    std::vector<std::string> list;
    if (KindOf(&names) == VALUE_ARRAY)
        for (int32_t i = 0; i < names.pRefArray->length; ++i) list.push_back(TextOf(names.pRefArray->items[i]));
    RValue_Release(&names);
    std::sort(list.begin(), list.end());
    std::string out;
    for (const std::string& n : list) out += (out.empty() ? "" : ",") + n;
    RValue count = CallBuiltin("struct_names_count", {Ck35PhantomCopy(s)});
    out += " #" + std::to_string(static_cast<int32_t>(RValue_AsReal(&count)));
    RValue_Release(&count);
    return out;
}

void Ck35PhantomRemove(const RValue& s, const char* name)
{
    RValue r = CallBuiltin("struct_remove", {Ck35PhantomCopy(s), Str(name)});
    RValue_Release(&r);
}

// An engine error as game code catches it.
RValue Ck35PhantomCaught()
{
    RValue caught;
    RValue_InitUndefined(&caught);
    try {
        Error_Report("index %d out of range", 7);
    } catch (const ZBTXSException& e) {
        Exception_TakeCaught(e, &caught);
    }
    return caught;
}

// What the member's toString saw of the error while the report was made.
RValue g_ck35PhantomError;
std::string g_ck35PhantomSeen;
void F_Ck35PhantomToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_ck35PhantomSeen = Ck35PhantomNames(g_ck35PhantomError);
    RValue_Release(&result);
    RValue_InitString(&result, "long text\n");
}

TEST_F(Ck35PhantomReport, UnhandledReportLeavesTheMembersOfAnErrorWithoutThem)
{
    RValue error = Ck35PhantomCaught();
    ASSERT_EQ(KindOf(&error), (uint32_t)VALUE_STRUCT);
    Ck35PhantomRemove(error, "stacktrace");
    // longMessage: a struct whose toString looks at the error.
    RValue text;
    ZBObjectBase* t = RValue_SetNewStruct(&text);
    t->AddObject("toString", JS_NewBuiltinFunction(F_Ck35PhantomToString, 0, false), PROP_DEFAULT);
    error.pObj->AddRValue("longMessage", &text, PROP_DEFAULT);
    RValue_Release(&text);
    const std::string before = Ck35PhantomNames(error);
    EXPECT_EQ(before.find("stacktrace"), std::string::npos) << before;

    g_ck35PhantomError = error;
    g_ck35PhantomSeen.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Exception_HandleUnhandled(&error), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_ck35PhantomSeen, before);
    EXPECT_EQ(Ck35PhantomNames(error), before);
    const std::string rule(92, '#');
    EXPECT_EQ(std::string(g_ErrorLast ? g_ErrorLast->text : ""), rule + "\nlong text\n" + rule + "\n");

    // Without its long message the report has none to show.
    g_ErrorAbortRequested = false;
    Ck35PhantomRemove(error, "longMessage");
    const std::string without = Ck35PhantomNames(error);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Exception_HandleUnhandled(&error), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Ck35PhantomNames(error), without);
    EXPECT_EQ(std::string(g_ErrorLast ? g_ErrorLast->text : ""), rule + "\n" + rule + "\n");
    RValue_Release(&error);
}

// The debug console's text of an error a command threw: a struct of the
// game's without a message or stack keeps its members.
TEST_F(Ck35PhantomReport, ConsoleErrorTextLeavesAThrownStructsMembers)
{
    RValue error = Ck35PhantomCaught();  // the names "message" and "stacktrace" are known
    RValue_Release(&error);
    RValue thrown;
    ZBObjectBase* s = RValue_SetNewStruct(&thrown);
    s->AddReal("code", 4, PROP_DEFAULT);
    const std::string before = Ck35PhantomNames(thrown);
    {
        ZBTXSException e(&thrown);
        EXPECT_EQ(DebugConsole_ExceptionText(e), "ERROR : ");
    }
    EXPECT_EQ(Ck35PhantomNames(thrown), before);
    for (const char* name : {"message", "stacktrace"}) {
        RValue has = CallBuiltin("struct_exists", {Ck35PhantomCopy(thrown), Str(name)});
        EXPECT_EQ(RValue_AsReal(&has), 0.0) << name;
        RValue_Release(&has);
    }
    RValue_Release(&thrown);
}

}  // namespace
