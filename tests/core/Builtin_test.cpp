/*
 * Checks the built-in function table, the calls made through it, the getters that convert a call's
 * arguments and the scratch memory for short-lived texts. Small probe bodies store what they
 * receive in file-level variables, and a test calls a row by id and then reads those variables.
 * The fixture empties the table before each test, so ids count up from 0 in the order rows are
 * added and can be written as plain numbers. It also makes a row of its own the running built-in,
 * which is where the getters' messages get the name "probe_getter".
 */
#include <cstring>
#include <string>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"

namespace {

// Shows whether a body ran at all, which the result alone can't tell when a call is refused; reset
// in SetUp.
int s_calls = 0;
int32_t s_lastArgc = -1;
double s_lastFirst = 0;

// Leaves 42 where F_Other leaves 7, so the result tells which of the two bodies a row led to.
void F_Probe(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++s_calls;
    s_lastArgc = argc;
    s_lastFirst = argc > 0 ? args[0].val : 0;
    RValue_SetReal(&result, 42);
}

void F_Other(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&result, 7); }

// A body that checks its own count (three) and says so in its own words; it
// records the kinds of the three slots it reads first.
uint32_t s_slotKinds[3] = {};
// Reads three slots before looking at argc, so it relies on the call to fill the places past the
// given arguments.
void F_CountsItself(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++s_calls;
    s_lastArgc = argc;
    for (int i = 0; i < 3; ++i) s_slotKinds[i] = args[i].kind & KIND_MASK;
    RValue_SetReal(&result, -1);
    if (argc != 3) Error_Report("counts_itself() - takes exactly three");
}

// Getters called as a built-in named "probe_getter" would call them.
struct BuiltinTest : ValueTest {
    // Never entered in the table; it only serves as the target of g_CurrentBuiltin.
    BuiltinFunctionEntry row{"probe_getter", F_Probe, -1};
    void SetUp() override
    {
        ValueTest::SetUp();
        // Drops rows left by other tests, which would shift the ids used below.
        Function_Free();
        Function_SetScriptLookup(nullptr);
        g_CurrentBuiltin = &row;
        s_calls = 0;
    }
    void TearDown() override
    {
        g_CurrentBuiltin = nullptr;
        Function_SetScriptLookup(nullptr);
        Function_Free();
        Scratch_Free();
    }
};

// Plays the script table: "shared" is script 3, and -1 means there is no such script.
int32_t ScriptNamedShared(const char* name) { return strcmp(name, "shared") == 0 ? 3 : -1; }

}  // namespace

// The fillers take ids 0 to 1199, "shared" 1200 and "probe" 1201. Of the rows with the same name,
// the lookup gives the first, so "filler" is 0; a failed lookup sets the id to -1.
TEST_F(BuiltinTest, TableFindsBuiltinsScriptsFirstAndGrowsPastItsBlock)
{
    for (int i = 0; i < 1200; ++i) Function_Add("filler", F_Other, 0);
    Function_Add("shared", F_Probe, 1);
    Function_Add("probe", F_Probe, -1);

    int32_t id = 0;
    EXPECT_TRUE(Function_Find("probe", &id));
    EXPECT_EQ(id, 1201);
    EXPECT_TRUE(Function_Find("filler", &id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find("absent", &id));
    EXPECT_EQ(id, -1);

    // With a lookup installed, a script wins over the built-in row of the same name, and its id is
    // moved up by the script base so that the two ranges stay apart.
    Function_SetScriptLookup(ScriptNamedShared);
    EXPECT_TRUE(Function_Find("shared", &id));
    EXPECT_EQ(id, 3 + FUNCTION_ID_SCRIPT_BASE);

    const char* name = "untouched";
    int32_t argc = 99;
    // An index equal to the count is one past the last row: the outputs keep what they held, hence
    // the odd starting values.
    Function_GetInfo(g_BuiltinFunctionCount, &name, nullptr, &argc);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(argc, 99);
    Function_GetInfo(1200, &name, nullptr, &argc);
    EXPECT_STREQ(name, "shared");
    EXPECT_EQ(argc, 1);

    // Replacing a body keeps its row, so the id found earlier, 1201, now runs F_Other.
    Function_Replace("probe", F_Other);
    RValue result;
    RValue_InitUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, 0, 1201, nullptr);
    EXPECT_EQ(result.val, 7);
}

TEST_F(BuiltinTest, CallCopiesArgumentsAndRestoresTheRunningBuiltin)
{
    Function_Add("probe", F_Probe, -1);
    RValue a[20];
    RValue* ptrs[20];
    for (int i = 0; i < 20; ++i) {
        // The half makes the first argument 0.5, distinct from the 0 the probe records when there
        // are no arguments.
        RValue_InitReal(&a[i], i + 0.5);
        ptrs[i] = &a[i];
    }
    RValue result;
    // The first call has to release this string before it stores its number.
    RValue_InitString(&result, "old result is released");
    // 17 and 20 are more than the call's stack copy holds, so the counts cover calls on both sides
    // of that size.
    for (int32_t argc : {0, 2, 16, 17, 20}) {
        Builtin_Call(nullptr, nullptr, result, argc, 0, ptrs);
        EXPECT_EQ(s_lastArgc, argc);
        if (argc) {
            EXPECT_EQ(s_lastFirst, 0.5);
        }
        EXPECT_EQ(result.val, 42);
        EXPECT_EQ(g_CurrentBuiltin, &row);  // restored
    }
}

// A row of any count that reads past what it was given (up to the inline
// eight) meets undefined values, whatever the stack held before.
uint32_t s_pastKinds[8] = {};
// Ignores argc on purpose and reads all eight slots, so it may only be called where that many are
// filled in.
void F_ReadsEight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    for (int i = 0; i < 8; ++i) s_pastKinds[i] = args[i].kind & KIND_MASK;
    RValue_SetReal(&result, 0);
}

// The counts run 8, 0, 3: the first call leaves eight numbers in the memory the next may reuse, so
// a slot that isn't reset would show up as a number.
TEST_F(BuiltinTest, ArgumentsPastTheCountAreUndefined)
{
    Function_Add("reads_eight", F_ReadsEight, -1);
    RValue a[8];
    RValue* ptrs[8];
    for (int i = 0; i < 8; ++i) {
        RValue_InitReal(&a[i], i);
        ptrs[i] = &a[i];
    }
    RValue result;
    RValue_InitUndefined(&result);
    // The inline call and the checked one alike.
    for (bool checked : {false, true})
        for (int32_t argc : {8, 0, 3}) {
            if (checked) Builtin_CallChecked(nullptr, nullptr, result, argc, 0, ptrs);
            else Builtin_Call(nullptr, nullptr, result, argc, 0, ptrs);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(s_pastKinds[i], i < argc ? uint32_t(VALUE_NUMBER) : uint32_t(VALUE_UNDEFINED))
                    << "argc " << argc << " slot " << i << (checked ? " checked" : " inline");
        }
}

// The declared count is a minimum: one argument for a row of two is refused, three are let
// through. Ids -1 and 5 lie outside the one-row table. The refused calls must not reach the body,
// so the call counter stays 0 until the valid ones.
TEST_F(BuiltinTest, BadIndexOrArgumentCountIsReportedByName)
{
    Function_Add("needs_two", F_Probe, 2);
    RValue a[3];
    RValue* ptrs[3] = {&a[0], &a[1], &a[2]};
    for (RValue& v : a) RValue_InitReal(&v, 1);
    RValue result;
    RValue_InitUndefined(&result);

    EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, result, 1, 0, ptrs); }),
              "needs_two() - wrong number of arguments");
    EXPECT_NE(ReportOf([&] { Builtin_Call(nullptr, nullptr, result, 0, -1, ptrs); }), "");
    EXPECT_NE(ReportOf([&] { Builtin_Call(nullptr, nullptr, result, 0, 5, ptrs); }), "");
    EXPECT_EQ(s_calls, 0);
    Builtin_Call(nullptr, nullptr, result, 2, 0, ptrs);
    Builtin_Call(nullptr, nullptr, result, 3, 0, ptrs);  // optional extras pass through
    EXPECT_EQ(s_calls, 2);
}

TEST_F(BuiltinTest, ARowThatChecksItsOwnCountReportsItsOwnMessage)
{
    // The last argument marks the row as checking its own count: a call with too few arguments
    // then goes through to the body.
    Function_Add("counts_itself", F_CountsItself, 3, true);
    RValue a[3];
    RValue* ptrs[3] = {&a[0], &a[1], &a[2]};
    for (RValue& v : a) RValue_InitReal(&v, 1);
    RValue result;
    RValue_InitUndefined(&result);
    for (int32_t argc : {0, 1, 2}) {
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, result, argc, 0, ptrs); }),
                  "counts_itself() - takes exactly three")
            << argc;
        EXPECT_EQ(s_lastArgc, argc);
        // The slots past the arguments given hold undefined values, never stale ones.
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(s_slotKinds[i], i < argc ? VALUE_NUMBER : VALUE_UNDEFINED) << argc;
    }
    EXPECT_EQ(s_calls, 3);
    Builtin_Call(nullptr, nullptr, result, 3, 0, ptrs);
    EXPECT_EQ(s_calls, 4);
    // A row that declares more arguments than the call's stack copy holds keeps the generic report.
    Function_Add("counts_many", F_CountsItself, 17, true);
    // Three arguments can't be padded to 17 in the stack copy, so the body is not entered and the
    // counter stays at 4.
    EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, result, 3, 1, ptrs); }),
              "counts_many() - wrong number of arguments");
    EXPECT_EQ(s_calls, 4);
}

// Fractions are cut towards zero and 32-bit results wrap: -2.9 becomes -2, which is 4294967294
// unsigned, and 4294967297 is 2^32 + 1, so it becomes 1. The 64-bit getter keeps it whole.
TEST_F(BuiltinTest, NumberGettersConvertAsScriptsExpect)
{
    struct Case {
        double in;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
    };
    const Case cases[] = {
        {2.9, 2, 2, 2}, {-2.9, -2, 4294967294u, -2}, {4294967297.0, 1, 1, 4294967297LL}, {-1.0, -1, 4294967295u, -1},
    };
    for (const Case& c : cases) {
        RValue v;
        RValue_InitReal(&v, c.in);
        EXPECT_EQ(ZBGetInt32(&v, 0), c.i32) << c.in;
        EXPECT_EQ(ZBGetUint32(&v, 0), c.u32) << c.in;
        EXPECT_EQ(ZBGetInt64(&v, 0), c.i64) << c.in;
        EXPECT_EQ(ZBGetReal(&v, 0), c.in);
    }

    RValue s;
    RValue_InitString(&s, "12");
    EXPECT_EQ(ZBGetInt32(&s, 0), 12);
    EXPECT_EQ(ZBGetReal(&s, 0), 12.0);
    RValue_SetString(&s, "0x10");
    EXPECT_EQ(ZBGetInt64(&s, 0), 16);
    // The getters differ on a signed text: the float getter takes "-5", while the real and int32
    // getters, which took "12", report it. The tag at the end of a message tells which getter
    // spoke.
    RValue_SetString(&s, "-5");
    EXPECT_EQ(ZBGetFloat(&s, 0), -5.0f);
    EXPECT_EQ(ReportOf([&] { ZBGetReal(&s, 0); }),
              "probe_getter argument 1 incorrect type (string) expecting a Number (ZBGR)");
    EXPECT_EQ(ReportOf([&] { ZBGetInt32(&s, 0); }),
              "probe_getter argument 1 incorrect type (string) expecting a Number (ZBGI32)");
    RValue_Release(&s);
}

TEST_F(BuiltinTest, BoolStringAndPointerGetters)
{
    RValue args[4];
    RValue_InitReal(&args[0], 0.6);
    RValue_InitString(&args[1], "yes");
    RValue_InitReal(&args[2], 3);
    RValue_InitReal(&args[3], 2.5);
    EXPECT_TRUE(ZBGetBool(args, 0));
    EXPECT_EQ(ReportOf([&] { ZBGetBool(args, 1); }),
              "probe_getter argument 2 incorrect type (string) expecting a Boolean (ZBGB)");
    // A number asked for as text is converted: whole values have no decimals, others get two, so
    // 2.5 becomes "2.50".
    EXPECT_STREQ(ZBGetString(args, 1), "yes");
    EXPECT_STREQ(ZBGetString(args, 2), "3");
    EXPECT_STREQ(ZBGetString(args, 3), "2.50");
    EXPECT_EQ(ZBGetPointer(args, 2), 3);
    EXPECT_EQ(ReportOf([&] { ZBGetPtrOnly(args, 2); }),
              "probe_getter argument 3 incorrect type (number) expecting a Pointer");
    EXPECT_EQ(ReportOf([&] { ZBGetStruct(args, 2); }),
              "probe_getter argument 3 incorrect type (number) needs to be a struct");
    RValue_Release(&args[1]);
}

TEST_F(BuiltinTest, ArrayGetterNamesTheZeroBasedPosition)
{
    RValue v;
    RValue_InitReal(&v, 1);
    // Slot 0 is "argument 0" here, while the number getters call the same slot "argument 1".
    EXPECT_EQ(ReportOf([&] { ZBGetArray(&v, 0, false); }), "probe_getter :: argument 0 is not an array");
}

TEST_F(BuiltinTest, ReferenceGettersCheckTypeAndRange)
{
    RValue v;
    RValue_InitRef(&v, REFTYPE_DS_LIST, 2);
    // The typed getter returns the whole reference, type in the upper 32 bits and index in the
    // lower. With the last argument true, a wrong type gives -1 instead of a report.
    EXPECT_EQ(ZBGetRefTyped(&v, 0, REFTYPE_DS_LIST, false), ((int64_t)REFTYPE_DS_LIST << 32) | 2);
    EXPECT_EQ(ZBGetRefTyped(&v, 0, REFTYPE_INSTANCE, true), -1);
    EXPECT_EQ(ReportOf([&] { ZBGetRefTyped(&v, 0, REFTYPE_INSTANCE, false); }),
              "probe_getter argument 1 incorrect type (ds_list) expecting a instance");
    // Returns the bare index and checks it against an exclusive limit: index 2 passes with 3 and
    // is refused with 2.
    EXPECT_EQ(ZBGetRef(&v, 0, REFTYPE_DS_LIST, 3, nullptr, false), 2);
    EXPECT_EQ(ReportOf([&] { ZBGetRef(&v, 0, REFTYPE_DS_LIST, 2, nullptr, false); }),
              "probe_getter argument 1 invalid reference to (ds_list)");
}

TEST_F(BuiltinTest, ScratchTextsSurviveUntilTheFrameEnds)
{
    // Fill past several blocks; every text handed out stays intact until the reset.
    std::vector<char*> texts;
    for (int i = 0; i < 200; ++i) {
        // Sizes grow from 100 to 299 bytes, about 39,900 in total; the text is written to the
        // first 100 bytes, which every allocation has.
        char* p = static_cast<char*>(Scratch_Alloc(100 + i));
        ASSERT_NE(p, nullptr);
        snprintf(p, 100, "text %d", i);
        texts.push_back(p);
    }
    for (int i = 0; i < 200; ++i) EXPECT_EQ(std::string(texts[i]), "text " + std::to_string(i));
    Scratch_Reset();
    void* a = Scratch_Alloc(64);
    Scratch_Reset();
    EXPECT_EQ(Scratch_Alloc(64), a);  // one base block serves the next frame
}
