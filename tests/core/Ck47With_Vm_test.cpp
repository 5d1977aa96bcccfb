// with-statements of the interpreter over the value under the stack scope,
// compared with compiled code's: numbers that name nothing, values that are
// no target, and bodies that walk the same object again.
#include <cmath>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

// Runs the same with-statement twice, once as bytecode assembled by VMAsm and executed from a
// buffer, once through the With_Begin, With_Next and With_End calls that compiled code makes, and
// turns both results into text. A visit count comes back as plain digits and a reported error with
// "!" in front, so a test can hold both runners to one expected string.
struct Ck47WithVm : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The child's second field is its parent's index: base is object 0, child is object 1, and
        // a with over 0 visits instances of both.
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    std::string Exec(VMAsm& a, CInstance* self, const RValue* target)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r, arg;
        RValue_InitUnset(&r);
        // The run gets its own copy, released below, so the caller's target keeps its own
        // reference.
        if (target) RValue_CopyConstruct(&arg, target);
        else RValue_InitUndefined(&arg);
        std::string e;
        try {
            e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 1, &arg); });
        } catch (...) {
            // Anything ReportOf lets through becomes text, so the comparison fails with a message
            // instead of the test being cut short.
            e = "an error that left the run";
        }
        std::string got = KindOf(&r) == VALUE_UNSET ? "<unset>" : RValue_Text(&r, 16);
        RValue_Release(&r);
        RValue_Release(&arg);
        return e.empty() ? got : "!" + e;
    }
    // with (argument0) { n = n + 1 }: how often the body ran.
    std::string VisitsOf(const RValue& target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("ck47_with_n");
        const int32_t argument0 = BuiltinGlobalsStart + 2;
        VMAsm a;
        // The -9 on top tells pushenv to take its target from the value beneath it. With no
        // instance selected, pushenv jumps to label 2; otherwise popenv returns to label 1 for
        // each further instance.
        a.PushD(0).PopVar(-7, n, D).PushVar(-15, argument0).PushI(-9).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        return Exec(a, self, &target);
    }
    static std::string CompiledVisitsOf(const RValue& target, CInstance* self)
    {
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        std::string e = ReportOf([&] {
            // With_Begin has already moved s to the first instance, so the body runs before
            // With_Next is asked for another.
            if (With_Begin(&it, &s, &o, &target) > 0) {
                do ++n;
                while (With_Next(&it, &s));
            }
        });
        // Kept outside the lambda so that it also runs after a reported error; self and other must
        // then be back at their starting values.
        With_End(&it, &s, &o);
        EXPECT_EQ(s, self);
        EXPECT_EQ(o, self);
        return e.empty() ? std::to_string(n) : "!" + e;
    }
};

}  // namespace

TEST_F(Ck47WithVm, ValuesThatNameNothingSelectNothingInBothRunners)
{
    // One base and two children: object 1 gives 2 visits and -3 gives 3. The target 2^32 + 1 has 1
    // as its low word, so cutting it to 32 bits would give 2 instead of 0.
    CInstance* a = Create(0);
    Create(1);
    Create(1);
    struct Case {
        const char* what;
        double target;
        const char* visits;
    } cases[] = {
        {"no number", std::nan(""), "0"},
        {"no object's index", 50000, "0"},
        {"the last object index", 99999, "0"},
        {"an unused scope", -8, "0"},
        {"the argument scope", -15, "0"},
        {"far below", -1e12, "0"},
        {"far above", 1e12, "0"},
        {"an object past 2^32", 4294967296.0 + 1, "0"},
        {"an object", 1, "2"},
        {"all", -3, "3"},
        {"noone", -4, "0"},
    };
    for (const Case& c : cases) {
        RValue t;
        RValue_InitReal(&t, c.target);
        EXPECT_EQ(CompiledVisitsOf(t, a), c.visits) << c.what;
        EXPECT_EQ(VisitsOf(t, a), c.visits) << c.what;
    }
}

// Values that are no target: reported in both runners, no body run.
TEST_F(Ck47WithVm, ValuesThatAreNoTargetAreReportedInBothRunners)
{
    CInstance* a = Create(0);
    Create(1);
    RValue array, ptr, text;
    RValue_InitArray(&array);
    RValue_InitPtr(&ptr, a);
    RValue_InitString(&text, "ship");
    for (const RValue* t : {&array, &ptr}) {
        EXPECT_EQ(CompiledVisitsOf(*t, a), "!invalid with reference");
        EXPECT_EQ(VisitsOf(*t, a), "!invalid with reference");
    }
    // Text fails with a different message because it is first converted to a number.
    EXPECT_EQ(CompiledVisitsOf(text, a), "!unable to convert string \"ship\" to integer");
    EXPECT_EQ(VisitsOf(text, a), "!unable to convert string \"ship\" to integer");
    RValue_Release(&array);
    RValue_Release(&text);
}

// with (base) { with (base) { n = n + 1 } }, with the inner one also
// destroying the instance the outer walk comes to next.
TEST_F(Ck47WithVm, NestedWithsOverTheSameObject)
{
    CInstance* a = Create(0);
    Create(0);
    Create(1);
    Create(1);
    const int32_t n = Code_Variable_Lookup("ck47_with_n");
    VMAsm a1;
    a1.PushD(0).PopVar(-7, n, D).PushI(0).PushEnv(2).Label(1);
    a1.PushI(0).PushEnv(4).Label(3);
    a1.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
    a1.Label(4).PopEnv(3);
    a1.Label(2).PopEnv(1).PushVar(-7, n).Ret();
    // All four instances count as base, so the outer walk runs 4 times and the inner one 4 times
    // in each: 4 * 4 = 16.
    EXPECT_EQ(Exec(a1, a, nullptr), "16");
    // Both levels must have given back their instance lists once the run is over.
    EXPECT_EQ(WithList_Count(), 0);
}
