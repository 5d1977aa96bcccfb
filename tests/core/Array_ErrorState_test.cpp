// The array index error state between its setters and the interpreter: an
// index error that compiled code or a built-in leaves behind (a store at a
// negative index, a read past the end, neither of which reports) is cleared
// by the interpreter's next assignment, which must not report it as its own,
// and a new pass starts without it.
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "runner/Run_Startup.h"

namespace {

using namespace VMAsmTypes;

struct ArrayErrorStateTest : ValueTest {
    ZBObjectBase* object = nullptr;
    int32_t member = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        g_ArrayErrorState = {false, 0, 0};
        RValue v;
        JS_NewObject(&v);
        object = v.pObj;
        member = Code_Variable_Lookup("error_state_items");
        // Three elements, as compiled code would have stored them.
        RValue x;
        RValue_InitReal(&x, 7);
        Variable_SetValue(object, member, 2, &x);
    }
    void TearDown() override { g_ArrayErrorState = {false, 0, 0}; }

    // Runs the code with one argument; "!" + the message of a report.
    static std::string Run(VMAsm& a)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue argument;
        RValue_InitReal(&argument, 0);
        std::string got;
        const std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "test", nullptr, nullptr, &r, 1, &argument);
            got = KindOf(&r) == VALUE_NUMBER ? "d:" + std::to_string(static_cast<int>(r.val)) : "other";
            RValue_Release(&r);
        });
        RValue_Release(&argument);
        return error.empty() ? got : "!" + error;
    }
};

// What compiled code does to an array member without a report of its own.
struct LeftBehind {
    const char* what;
    std::function<void(ZBObjectBase*, int32_t)> access;
};

const LeftBehind kLeftBehind[] = {
    {"a store at index -1",
     [](ZBObjectBase* o, int32_t id) {
         RValue x;
         RValue_InitReal(&x, 1);
         Variable_SetValue(o, id, -1, &x);
     }},
    {"a read past the end",
     [](ZBObjectBase* o, int32_t id) {
         RValue out;
         RValue_InitUndefined(&out);
         Variable_GetValue(o, id, 3, &out, false, false);
         RValue_Release(&out);
     }},
};

TEST_F(ArrayErrorStateTest, TheNextAssignmentDoesNotReportAnErrorLeftBehindByCompiledCode)
{
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    // argument0 = 5; return argument0
    VMAsm write;
    write.PushD(5).PopVar(-15, argument0, D).PushVar(-15, argument0).Ret();
    for (const LeftBehind& c : kLeftBehind) {
        c.access(object, member);
        ASSERT_TRUE(g_ArrayErrorState.set) << c.what;
        EXPECT_EQ(Run(write), "d:5") << c.what;
        EXPECT_FALSE(g_ArrayErrorState.set) << c.what;
    }
    // An index error of the assignment itself is still its own report.
    VMAsm bad;
    bad.PushD(5)
        .PushI(-1)
        .PopVar(-15, argument0, D, (static_cast<uint32_t>(argument0) & 0x7FFFFFFu) | 0x20000000u)
        .PushImm(0)
        .Conv(I, V)
        .Ret();
    EXPECT_NE(Run(bad).find("Variable Index [-1] out of range"), std::string::npos);
}

// A game that ended with an index error left behind does not pass it on: a
// failed read in the next pass reports what failed there.
TEST_F(ArrayErrorStateTest, ANewPassStartsWithoutTheLastGamesIndexError)
{
    VMAsm read;
    read.PushVar(5, member).Ret();  // a member of object 5, which has no instance
    const std::string notFound = "Unable to find any instance for object index '5'";
    ASSERT_NE(Run(read).find(notFound), std::string::npos);

    kLeftBehind[0].access(object, member);
    ASSERT_TRUE(Run_PreInit());
    Variable_BuiltIn_Free();
    const std::string report = Run(read);
    EXPECT_NE(report.find(notFound), std::string::npos) << report;
}

}  // namespace
