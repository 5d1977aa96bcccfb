// The diff report's lines for each kind of member difference.
#include <gtest/gtest.h>

#include <functional>

#include "RollCheck.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "objects/Function_Instance.h"

using namespace rollcheck;

namespace {

// Checks the text of the diff report by saving one instance's state, changing the instance and
// comparing the saved bytes with a second save. The helpers build the values that are put under
// its members. A save is a plain byte copy, so later changes to the live instance leave an earlier
// one as it was, and each test depends on taking its base before the change. Expected lines are
// searched for within the report, and counted where an extra line would matter.
struct RollCheckDiff : StateTest {
    // A method value over a built-in, bound to the value given or to nothing.
    static RValue Method(const RValue* bound)
    {
        RValue m;
        RValue_InitUndefined(&m);
        EXPECT_TRUE(Method_FromFunctionId(&m, Function_FindBuiltin("is_struct")));
        // The bound self is edited in place in the new method. What it held is released first,
        // because the unset branch initialises the value and does not assign over an old one.
        RValue& self = static_cast<CScriptRef*>(m.pObj)->m_boundSelf;
        RValue_Release(&self);
        if (bound) RValue_Assign(&self, bound);
        else RValue_InitUnset(&self);
        return m;
    }
    static RValue Text(const char* t)
    {
        RValue v;
        RValue_InitString(&v, t);
        return v;
    }
    static RValue Numbers(std::initializer_list<double> values)
    {
        RValue a;
        RValue_InitArray(&a);
        // Elements go in from index 0 as reals, so {1, 3} gives length 2 with 3 at index 1.
        int32_t k = 0;
        for (double d : values) {
            RValue n;
            RValue_InitReal(&n, d);
            Array_SetValue(&a, &n, nullptr, k++);
        }
        return a;
    }
};

// A method bound to nothing is compared as method_get_self gives it
// (undefined): equal states print no line for it; a bound self is compared
// through its members, and bound against unbound prints the kind line.
TEST_F(RollCheckDiff, MethodsCompareTheirBoundSelves)
{
    CInstance* a = Create(0);
    Put(a, "m", Method(nullptr));
    const Bytes unbound = State();
    // Nothing changed between the two saves. The report still has its fixed lines, so the count of
    // line ends shows that no member line was added.
    std::string text = Diff(unbound, State());
    EXPECT_FALSE(Has(text, "Type unknown")) << text;
    EXPECT_EQ(Count(text, "\n"), 3u) << "opening, byte position and closing lines only: " << text;

    RValue owner;
    RValue_InitUndefined(&owner);
    SetNumber(RValue_SetNewStruct(&owner), "n", 1);
    Put(a, "m", Method(&owner));
    const Bytes one = State();
    // The method on the instance is bound to this same struct, so changing the struct through
    // owner changes what the second save writes, with no new method put. The first save keeps n at
    // 1.
    SetNumber(owner.pObj, "n", 2);
    text = Diff(one, State());
    EXPECT_TRUE(Has(text, "Instance 0 (ship) diff in varMap.m.varMap.n: 1.000000 2.000000\n")) << text;
    // The first number belongs to the first state: 5 is the kind of undefined, which stands in for
    // the unbound self, and 6 the kind of the bound struct.
    EXPECT_TRUE(Has(Diff(unbound, one), "Instance 0 (ship) diff in kind of rvalues of varMap.m: 5 6\n"));
    // Only the test's own hold on the struct ends here. The last comparison reads two saves made
    // earlier and needs no live value.
    RValue_Release(&owner);
    EXPECT_FALSE(Has(Diff(unbound, one, true), "Type unknown"));
}

// One line for each kind of value that differs, under the member's path.
TEST_F(RollCheckDiff, EachKindOfMemberDifferencePrintsItsLine)
{
    // For each case, base sets up a fresh instance, change alters that same instance after the
    // first save, and line must appear somewhere in the report. The base value is printed first,
    // the changed one second.
    struct Case {
        const char* what;
        std::function<void(CInstance*)> base, change;
        const char* line;
    } cases[] = {
        {"kind", [](CInstance* i) { SetNumber(i, "v", 1); }, [](CInstance* i) { Put(i, "v", Text("1")); },
         "Instance 0 (ship) diff in kind of rvalues of varMap.v: 0 1\n"},
        {"text", [](CInstance* i) { Put(i, "v", Text("red")); }, [](CInstance* i) { Put(i, "v", Text("blue")); },
         "Instance 0 (ship) diff in varMap.v: red blue\n"},
        {"bool",
         [](CInstance* i) {
             // A bool prints as a bare 1 or 0, without the six decimals of a real.
             RValue b;
             RValue_InitBool(&b, 1);
             Put(i, "v", b);
         },
         [](CInstance* i) {
             RValue b;
             RValue_InitBool(&b, 0);
             Put(i, "v", b);
         },
         "Instance 0 (ship) diff in varMap.v: 1 0\n"},
        {"int64",
         [](CInstance* i) {
             // An int64 prints as a whole number too: 5 and 7, where reals would give 5.000000 and
             // 7.000000.
             RValue n;
             RValue_InitInt64(&n, 5);
             Put(i, "v", n);
         },
         [](CInstance* i) {
             RValue n;
             RValue_InitInt64(&n, 7);
             Put(i, "v", n);
         },
         "Instance 0 (ship) diff in varMap.v: 5 7\n"},
        {"array length", [](CInstance* i) { Put(i, "v", Numbers({1})); },
         [](CInstance* i) {
             // The lengths 1 and 2 are what the line reports, not the added element.
             Put(i, "v", Numbers({1, 2}));
         },
         "Instance 0 (ship) diff in varMap.v array lengths: 1 2\n"},
        {"array element",
         [](CInstance* i) {
             Put(i, "v", Numbers({1, 2}));
         },
         [](CInstance* i) {
             // Element 0 is 1 in both arrays, so the line has to name index 1, where 2 became 3.
             Put(i, "v", Numbers({1, 3}));
         },
         "Instance 0 (ship) diff in varMap.v[1]: 2.000000 3.000000\n"},
        {"struct member", [](CInstance* i) { SetNumber(NewStruct(i, "v"), "n", 1); },
         [](CInstance* i) { SetNumber(NewStruct(i, "v"), "n", 4); },
         "Instance 0 (ship) diff in varMap.v.varMap.n: 1.000000 4.000000\n"},
        {"struct in an array",
         [](CInstance* i) {
             RValue a = Numbers({0});
             RValue s;
             RValue_InitUndefined(&s);
             SetNumber(RValue_SetNewStruct(&s), "n", 1);
             // The struct replaces the 0 at index 0. The array keeps it after the release below,
             // and the change step reaches it there to set n to 2.
             Array_SetValue(&a, &s, nullptr, 0);
             RValue_Release(&s);
             Put(i, "v", a);
         },
         [](CInstance* i) { SetNumber(Member(i, "v")->pRefArray->items[0].pObj, "n", 2); },
         "Instance 0 (ship) diff in varMap.v[0].varMap.n: 1.000000 2.000000\n"},
        {"more members", [](CInstance* i) { SetNumber(i, "v", 1); }, [](CInstance* i) { SetNumber(i, "w", 1); },
         "Diff in number of hashmap elements [0]: orig iter state: 0 rollback iter state: 1\n"},
        {"members at all", [](CInstance*) {}, [](CInstance* i) { SetNumber(i, "v", 1); },
         "Diff in varMaps [0]: orig varMap exists: 0 rollback varMap exists: 1\n"},
    };
    for (const Case& c : cases) {
        CInstance* i = Create(0);
        c.base(i);
        const Bytes base = State();
        // Has to follow the base save, or both states would hold the changed value and no line
        // would be printed.
        c.change(i);
        const std::string text = Diff(base, State());
        EXPECT_TRUE(Has(text, c.line)) << c.what << ":\n" << text;
        // Destroying and then sweeping takes the instance out of the room, so the next case's
        // states hold only that case's own instance.
        Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        room->RemoveDestroyedInstances(false);
    }
}

// A struct two members share on one side only: its members are compared
// once, and the second meeting prints the graph-structure line.
TEST_F(RollCheckDiff, AStructSharedOnOneSideOnlyPrintsTheGraphLine)
{
    CInstance* i = Create(0);
    ZBObjectBase* shared = NewStruct(i, "p");
    SetNumber(shared, "n", 1);
    // Gives q the same struct as p, not a copy of it, so the base state holds one struct that is
    // reached twice.
    SetValue(i, "q", *Member(i, "p"));
    const Bytes base = State();
    EXPECT_FALSE(Has(Diff(base, State()), "graph structure"));
    // q gets a struct of its own with an equal n. All the numbers still match, and only the
    // sharing differs.
    SetNumber(NewStruct(i, "q"), "n", 1);
    const std::string text = Diff(base, State());
    // In the base the struct was already met through the other member, hence 1; in the second
    // state the struct at that place is new, hence 0.
    EXPECT_EQ(
        Count(text, "Instance 0 (ship) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n"),
        1u)
        << text;
    // The graph line is the only one that names the instance, so n gave no difference line of its
    // own.
    EXPECT_EQ(Count(text, "Instance 0"), 1u) << text;
}

// The header lines: another frame and another length are named, and the
// instances are still compared.
TEST_F(RollCheckDiff, HeaderLinesAndTheInstancesAfterThem)
{
    CInstance* i = Create(0);
    const Bytes base = State(3);
    // Two changes with separate uses: the moved x gives an instance line to look for, and the
    // added member makes the second state longer.
    i->m_x = 2;
    SetNumber(i, "v", 1);
    const Bytes other = State(4);
    const std::string text = Diff(base, other);
    // The frame opens the header, and 3 and 4 differ in its lowest byte, which is stored first, so
    // the position is 0.
    EXPECT_TRUE(Has(text, "Diff at byte position 0\n")) << text;
    EXPECT_TRUE(Has(text, "Diff in current frame: base: 3 rollback: 4\n")) << text;
    // The lengths come from the saves themselves, so the check does not depend on how many bytes a
    // member takes.
    EXPECT_TRUE(Has(text, "Diff in state len: base: " + std::to_string(base.size()) +
                              " rollback: " + std::to_string(other.size()) + "\n"))
        << text;
    // This line can only come from the instance comparison, so the report went on after the header
    // and the lengths differed.
    EXPECT_TRUE(Has(text, "Instance 0 (ship) diff in i_x: 0.000000 2.000000\n")) << text;
}

}  // namespace
