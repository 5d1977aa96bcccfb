/*
 * Exercises the built-ins that test a value's kind, convert it, name its type, wrap functions as
 * method values and hold weak references. Values go in through the fixture's call helpers, and the
 * tests check the returned kind as well as the payload, or the text of the reported error. Two
 * native functions stand at the far end of method calls and leave what they were given in
 * file-wide variables, which a test reads after the call. That state outlives a test, so it has to
 * be cleared or overwritten before it is relied on. One test also ends and restarts the run's
 * tables and puts them back without collector roots for the tests after it.
 */
#include <cmath>
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "MathBuiltinFixture.h"
#include "core/ZBObjectBase.h"

namespace {

using TypeTest = LibraryTest;

// One entry per F_Collect call. Nothing empties it between tests, so a test that counts entries
// clears it first.
std::vector<std::string> Received;
// The self of the latest call to F_Collect or Compiled. It is not reset, so it means something
// only right after a call known to have reached one of them.
ZBObjectBase* ReceivedSelf = nullptr;

void F_Collect(RValue& r, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    std::string s;
    // The comma goes before every argument but the first, so 2 and 3 give "2,3". A call without
    // arguments still pushes an empty string, which keeps "called with nothing" apart from "not
    // called".
    for (int32_t i = 0; i < argc; ++i) s += (i ? "," : "") + String_ValueText(&args[i]);
    Received.push_back(s);
    ReceivedSelf = reinterpret_cast<ZBObjectBase*>(self);
    RValue_SetReal(&r, argc);
}

// Has the compiled-function signature: the result comes by pointer and is also returned, and the
// arguments are an array of pointers. The 100 added to the count tells its result from
// F_Collect's, which is the bare count.
RValue* Compiled(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue**)
{
    ReceivedSelf = reinterpret_cast<ZBObjectBase*>(self);
    RValue_SetReal(result, 100 + argc);
    return result;
}

TEST_F(TypeTest, TypeTestsCompareTheKind)
{
    RValue* i32 = Own();
    RValue_InitInt32(i32, 3);
    RValue* i64 = Own();
    RValue_InitInt64(i64, 3);
    RValue* ref = Own();
    RValue_InitRef(ref, REFTYPE_DS_LIST, 2);
    RValue* strct = Own();
    JS_NewObject(strct);
    RValue* method = Fn(F_Collect);

    // One built-in applied to one value. The values are built beforehand because a few of them,
    // such as the reference and the 32-bit integer, are set up by hand.
    struct Case {
        const char* fn;
        RValue* value;
        bool expected;
    };
    // Pairs that are easy to confuse sit together: a bool is numeric but not real, a method is
    // also a struct, and an int32 is not an int64. For is_nan a text counts by whether it parses,
    // so "abc" is true and "1e3" is false. For is_callable a number counts by whether it names a
    // function, so 0 passes while -1 and 1e6 do not.
    const Case cases[] = {
        {"is_real", N(1), true},        {"is_real", B(true), false},    {"is_bool", B(true), true},
        {"is_numeric", B(true), true},  {"is_numeric", ref, true},      {"is_numeric", S("1"), false},
        {"is_string", S(""), true},     {"is_array", Nums({}), true},   {"is_undefined", U(), true},
        {"is_int32", i32, true},        {"is_int64", i64, true},        {"is_int64", i32, false},
        {"is_handle", ref, true},       {"is_struct", strct, true},     {"is_struct", method, true},
        {"is_method", method, true},    {"is_method", strct, false},    {"is_callable", method, true},
        {"is_callable", N(0), true},    {"is_callable", N(-1), false},  {"is_callable", N(1e6), false},
        {"is_callable", S("x"), false}, {"is_nan", S("abc"), true},     {"is_nan", S("1e3"), false},
        {"is_nan", Nums({}), true},     {"is_nan", U(), true},          {"is_nan", N(NAN), true},
        {"is_nan", N(1), false},        {"is_infinity", N(-INFINITY), true}, {"is_infinity", S("x"), false},
        {"is_infinity", N(1e308), false},
    };
    for (const Case& c : cases) {
        RValue& r = Call(c.fn, {c.value});
        // The kind is checked too, since a real 1 would otherwise pass for true.
        EXPECT_EQ(r.kind, (uint32_t)VALUE_BOOL) << c.fn;
        EXPECT_EQ(r.val != 0, c.expected) << c.fn << " of " << RValue_KindName(c.value);
    }
    // The quiet reads leave no error trace behind.
    g_ErrorFlag = false;
    // A text and an array are values these tests cannot read as numbers. The flag is cleared just
    // before, so only these two calls could have set it.
    Call("is_infinity", {S("x")});
    Call("is_nan", {Nums({})});
    EXPECT_FALSE(g_ErrorFlag);
}

TEST_F(TypeTest, TypeofAndInstanceofNames)
{
    RValue* strct = Own();
    JS_NewObject(strct);
    EXPECT_EQ(Text("typeof", {N(1)}), "number");
    EXPECT_EQ(Text("typeof", {Fn(F_Collect)}), "method");
    EXPECT_EQ(Text("typeof", {strct}), "struct");
    EXPECT_EQ(Text("typeof", {B(false)}), "bool");
    EXPECT_EQ(Text("typeof", {U()}), "undefined");
    RValue* unset = Own();
    RValue_InitUnset(unset);
    EXPECT_EQ(ReportOf([&] { Call("typeof", {unset}); }), "typeof : argument is unset");

    // Class names come from the prototype.
    ZBObjectBase* proto = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    // The name is rewritten in place below, so the one struct foo changes its reported class
    // without being rebuilt. A name starting with "___struct___" is reported as plain "struct",
    // and the "txs_Script_" prefix is dropped, which turns "txs_Script_Enemy" into "Enemy".
    proto->m_className = "Foo";
    RValue* foo = Own();
    JS_NewObject(foo);
    foo->pObj->m_prototype = proto;
    EXPECT_EQ(Text("instanceof", {foo}), "Foo");
    proto->m_className = "___struct___12";
    EXPECT_EQ(Text("instanceof", {foo}), "struct");
    proto->m_className = "txs_Script_Enemy";
    EXPECT_EQ(Text("instanceof", {foo}), "Enemy");
    EXPECT_EQ(Text("instanceof", {Fn(F_Collect)}), "function");
    EXPECT_EQ(Call("instanceof", {N(3)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(ReportOf([&] { CallRow("instanceof", {N(1), N(2)}); }), "too many arguments to instanceof");

    // is_instanceof walks the prototype chain by constructor name; a built-in index names the built-in.
    proto->m_className = "array_length";
    // The constructor is given as a function index and compared by name: row matches because the
    // prototype now carries that built-in's name, row + 1 names another function, and -1 names
    // none.
    int32_t row = Function_FindBuiltin("array_length");
    EXPECT_TRUE(Call("is_instanceof", {foo, N(row)}).val);
    EXPECT_FALSE(Call("is_instanceof", {foo, N(row + 1)}).val);
    EXPECT_FALSE(Call("is_instanceof", {foo, N(-1)}).val);
    EXPECT_FALSE(Call("is_instanceof", {foo, Fn(F_Collect)}).val);  // a method over a built-in has no script
    RValue* weak = &Call("weak_ref_create", {strct});
    proto->m_className = "weakref";
    EXPECT_TRUE(Call("is_instanceof", {weak, N(row)}).val == 0);
}

TEST_F(TypeTest, Conversions)
{
    EXPECT_EQ(Real("real", {S("12.5")}), 12.5);
    EXPECT_EQ(Real("real", {B(true)}), 1);
    EXPECT_EQ(ReportOf([&] { Call("real", {S("abc")}); }), "unable to convert string \"abc\" to number");
    RValue& b = Call("bool", {N(0.6)});
    EXPECT_EQ(b.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(b.val, 1);
    // The threshold is strict: 0.6 is true, but exactly 0.5 is false.
    EXPECT_EQ(Call("bool", {N(0.5)}).val, 0);
    RValue& i = Call("int64", {N(-7.9)});
    EXPECT_EQ(i.kind, (uint32_t)VALUE_INT64);
    // The fraction is cut toward zero; rounding down would give -8.
    EXPECT_EQ(i.v64, -7);
    RValue& p = Call("ptr", {S("ff")});
    EXPECT_EQ(p.kind, (uint32_t)VALUE_PTR);
    // The text is read as hexadecimal: 15 * 16 + 15 = 255.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.ptr), 0xFFu);

    EXPECT_EQ(Text("chr", {N(0x20AC)}), "\xE2\x82\xAC");
    EXPECT_EQ(Text("chr", {N(65)}), "A");
    EXPECT_EQ(Text("chr", {N(0xE9)}), "\xC3\xA9");
    EXPECT_EQ(Text("chr", {N(0x1F600)}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Text("chr", {N(0)}), "");
    EXPECT_EQ(Text("chr", {N(-1)}).size(), 4u);  // negative: four bytes
    EXPECT_EQ(Text("ansi_char", {N(256)}), "");
    // ansi_char keeps the low byte only: 0x141 leaves 0x41, which is "A", and 256 leaves 0, which
    // ends the text at once. 0xE9 stays a single byte here, where chr gives the two-byte UTF-8
    // form.
    EXPECT_EQ(Text("ansi_char", {N(0x141)}), "A");
    EXPECT_EQ(Text("ansi_char", {N(0xE9)}), "\xE9");
    EXPECT_EQ(Real("ord", {S("")}), 0);
    EXPECT_EQ(Real("ord", {S("€uro")}), 0x20AC);
    // The number becomes the text "65" first, so the answer is the code of its first character,
    // not 65.
    EXPECT_EQ(Real("ord", {N(65)}), '6');
    EXPECT_EQ(Call("zbAsm", {S("nop")}).kind, (uint32_t)VALUE_UNDEFINED);
}

TEST_F(TypeTest, MethodValuesForBuiltinIndices)
{
    int32_t row = Function_FindBuiltin("array_first");
    RValue& m1 = Call("method", {U(), N(row)});
    RValue& m2 = Call("method", {U(), N(row)});
    ASSERT_NE(m1.pObj, nullptr);
    EXPECT_EQ(m1.pObj, m2.pObj);  // cached for the run
    EXPECT_EQ(Text("typeof", {&m1}), "method");
    EXPECT_EQ(Real("method_get_index", {&m1}), row);

    // Calling it runs the built-in.
    EXPECT_EQ(Real("method_call", {&m1, A({Nums({7, 2, 3})})}), 7);
    // Rows sharing one function: the search from the last row finds the later name.
    RValue& shared = Call("method", {U(), N(Function_FindBuiltin("array_length"))});
    EXPECT_EQ(Real("method_get_index", {&shared}), Function_FindBuiltin("array_length_1d"));

    // Bound to a struct: a new object each time, and its self is the struct.
    RValue* strct = Own();
    JS_NewObject(strct);
    RValue& b1 = Call("method", {strct, N(row)});
    RValue& b2 = Call("method", {strct, N(row)});
    EXPECT_NE(b1.pObj, b2.pObj);
    RValue& self = Call("method_get_self", {&b1});
    EXPECT_EQ(self.pObj, strct->pObj);
    EXPECT_EQ(Call("method_get_self", {&m1}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("method_get_self", {N(1)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(ReportOf([&] { Call("method_get_index", {Nums({})}); }), "unhandled type for JS_IsCallable 2");

    // method(self, m) over a built-in gives m itself.
    RValue& same = Call("method", {strct, &m1});
    EXPECT_EQ(same.pObj, m1.pObj);
    EXPECT_EQ(Call("method", {U(), N(-1)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("method", {U(), N(0x1000000 | 0xFFFFFF)}).kind, (uint32_t)VALUE_UNDEFINED);
    // An index in the script range that has no script gives a value of struct kind with a null
    // object. Code that checks only the kind would follow that null pointer: typeof still says
    // "struct", while is_struct says false and instanceof gives undefined.
    RValue& noScript = Call("method", {U(), N(100000 + 42)});
    EXPECT_EQ(noScript.kind, (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(noScript.pObj, nullptr);
    EXPECT_FALSE(Call("is_struct", {&noScript}).val);
    EXPECT_EQ(Text("typeof", {&noScript}), "struct");
    EXPECT_EQ(Call("instanceof", {&noScript}).kind, (uint32_t)VALUE_UNDEFINED);
    // The self argument may be a number, which is looked up as an instance id. 12345 finds none
    // and is reported, while -16 is accepted without an error.
    EXPECT_EQ(ReportOf([&] { Call("method", {N(12345), N(row)}); }), "Unable to find instance for id 12345");
    EXPECT_EQ(ReportOf([&] { Call("method", {N(-16), N(row)}); }), "");
}

// A run that ends in the process (a follow-on game starts after it) takes
// its cached method values with its roots: the next run makes its own.
TEST_F(TypeTest, CachedMethodValuesEndWithTheirRun)
{
    // The end of a run as the runner ends it, then the next run's tables.
    auto endRun = [] {
        GCTest_ResetCollector();
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
    };
    endRun();
    GC_CreateGlobalRoots(0, false);
    const int32_t row = Function_FindBuiltin("array_first");
    RValue& first = Call("method", {U(), N(row)});
    ASSERT_NE(first.pObj, nullptr);
    // The slot outlives the object, which the next endRun collects. Setting it to undefined keeps
    // a dead pointer from being followed later.
    RValue_InitUndefined(&first);  // collected below

    endRun();
    GC_CreateGlobalRoots(0, false);
    // Comparing this object's address with the first one's would prove nothing, as a new object
    // may reuse freed memory. The checks below ask instead whether the value works.
    RValue& again = Call("method", {U(), N(row)});
    ASSERT_NE(again.pObj, nullptr);
    EXPECT_EQ(Text("typeof", {&again}), "method");
    EXPECT_EQ(Real("method_call", {&again, A({Nums({7, 2})})}), 7);
    EXPECT_EQ(Call("method", {U(), N(row)}).pObj, again.pObj);  // cached again for this run
    RValue_InitUndefined(&again);
    endRun();  // the other tests run without roots
}

TEST_F(TypeTest, MethodCallPassesArrayRanges)
{
    RValue* m = Fn(F_Collect);
    RValue* list = Nums({1, 2, 3});
    struct Case {
        std::vector<double> range;
        const char* expected;
    };
    // A range is an offset and then a count. A negative offset counts from the end and stops at
    // the start, so -1 gives "3" and -9 gives the whole list. A negative count walks backwards:
    // {2, -2} takes index 2 and then 1, giving "3,2". In {3, -1} the offset is past the end and is
    // pulled back to the last element, giving "3".
    const Case cases[] = {
        {{1}, "2,3"}, {{2, -2}, "3,2"}, {{-1}, "3"}, {{}, "1,2,3"}, {{0, 2}, "1,2"}, {{-9}, "1,2,3"}, {{3, -1}, "3"},
    };
    for (const Case& c : cases) {
        Received.clear();
        // The argument count has to vary, because leaving out the count means "to the end of the
        // array", which no number in the table stands for.
        if (c.range.empty()) Call("method_call", {m, list});
        else if (c.range.size() == 1) Call("method_call", {m, list, N(c.range[0])});
        else Call("method_call", {m, list, N(c.range[0]), N(c.range[1])});
        ASSERT_EQ(Received.size(), 1u);
        EXPECT_EQ(Received[0], c.expected);
    }
    EXPECT_EQ(ReportOf([&] { Call("method_call", {m, N(1)}); }), "method_call : argument 1 must be an array");
    // A number naming a built-in is called like its method value; one naming nothing is reported.
    EXPECT_EQ(Real("method_call", {N(Function_FindBuiltin("array_first")), A({Nums({7, 2, 3})})}), 7);
    EXPECT_EQ(ReportOf([&] { Call("method_call", {N(99999), list}); }),
              "attempting to call invalid function with script index 99999");
    EXPECT_EQ(ReportOf([&] { Call("method_call", {S("f"), list}); }), "argument is not a method, unable to call");
    Received.clear();
    Call("method_call", {m});
    // F_Collect adds an entry even for an empty argument list, so an empty vector shows that
    // method_call without an array does not call the method at all.
    EXPECT_TRUE(Received.empty());

    // A compiled function's method value rebinds to a new self.
    auto* compiled = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    // The value is put together by hand: the script reference gets its function and name, then cm
    // is pointed at it with the struct kind.
    compiled->m_compiled = Compiled;
    compiled->m_name = "txs_Script_aim";
    RValue* cm = Own();
    cm->pObj = compiled;
    cm->kind = VALUE_STRUCT;
    cm->flags = 0;
    RValue* strct = Own();
    JS_NewObject(strct);
    RValue& bound = Call("method", {strct, cm});
    // Binding a compiled function makes a new object, unlike a method value over a built-in, which
    // comes back as itself.
    ASSERT_NE(bound.pObj, compiled);
    // The array's two elements arrive as two arguments: 100 + 2. This call also sets ReceivedSelf
    // for the next check, so the order matters.
    EXPECT_EQ(Real("method_call", {&bound, Nums({5, 6})}), 102);
    EXPECT_EQ(ReceivedSelf, strct->pObj);
}

TEST_F(TypeTest, WeakReferencesDieWithTheirTarget)
{
    RValue* target = Own();
    JS_NewObject(target);
    RValue& weak = Call("weak_ref_create", {target});
    ASSERT_EQ(weak.kind, (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(Text("instanceof", {&weak}), "weakref");
    EXPECT_TRUE(Call("weak_ref_alive", {&weak}).val);
    EXPECT_TRUE(Call("weak_ref_any_alive", {A({&weak})}).val);
    // One element that is not a weak reference makes the result undefined, even though the element
    // before it is alive.
    EXPECT_EQ(Call("weak_ref_any_alive", {A({&weak, N(5)})}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("weak_ref_alive", {N(1)}).kind, (uint32_t)VALUE_UNDEFINED);

    RValue* other = Own();
    JS_NewObject(other);
    RValue& weak2 = Call("weak_ref_create", {other});
    RValue* both = A({&weak, &weak2});

    // The collector frees the target: PreFree clears every weak reference to it.
    ZBObjectBase* object = target->pObj;
    object->PreFree();
    EXPECT_FALSE(Call("weak_ref_alive", {&weak}).val);
    EXPECT_TRUE(Call("weak_ref_any_alive", {both}).val);
    // Offset 0 and count 1 cover only the dead reference, so the live second one does not help.
    EXPECT_FALSE(Call("weak_ref_any_alive", {both, N(0), N(1)}).val);
    EXPECT_FALSE(Call("weak_ref_any_alive", {both, N(-1), N(2)}).val);  // a negative offset shortens the count
    // Here -1 + 3 = 2 elements are visited, which reaches the live second reference. With a count
    // of 2 above, only the dead first one was.
    EXPECT_TRUE(Call("weak_ref_any_alive", {both, N(-1), N(3)}).val);
    // An offset at the array's length leaves nothing to visit, which gives undefined rather than
    // false.
    EXPECT_EQ(Call("weak_ref_any_alive", {both, N(2)}).kind, (uint32_t)VALUE_UNDEFINED);
    // The shortened count of the lowest count and a negative offset stays negative: nothing visited.
    EXPECT_EQ(Call("weak_ref_any_alive", {both, N(-1), N(-2147483648.0)}).kind, (uint32_t)VALUE_UNDEFINED);

    EXPECT_EQ(ReportOf([&] { Call("weak_ref_create", {N(1)}); }), "invalid argument passed to weak_ref_create");
    EXPECT_EQ(ReportOf([&] { Call("weak_ref_any_alive", {Nums({})}); }), "array passed to weak_ref_any_alive is invalid");
    EXPECT_EQ(ReportOf([&] { Call("weak_ref_any_alive", {N(1)}); }), "first argument to weak_ref_any_alive is not an array");
    EXPECT_EQ(ReportOf([&] { Call("weak_ref_any_alive"); }), "incorrect number of arguments to weak_ref_any_alive");
}

}  // namespace
