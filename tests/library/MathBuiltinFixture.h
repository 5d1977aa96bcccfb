// Calls built-ins of the "Math.." area by name through the built-in table, as
// compiled game code calls them, and owns every value a test makes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "Builtins.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "library/Function_Math.h"
#include "library/Function_String.h"

// Each value a test makes is a heap RValue recorded in the owned list, so the pointers and
// references handed out stay valid while that list grows, up to TearDown. A typical check builds
// arguments with the short makers, runs a built-in by name and reads the result through Real, Text
// or Show.
struct LibraryTest : ValueTest {
    std::vector<RValue*> owned;

    void SetUp() override
    {
        ValueTest::SetUp();
        Function_Free();
        Function_SetScriptLookup(nullptr);
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        // These globals outlive a single test, so each test sets them again instead of relying on
        // what the last one left.
        g_MathEpsilon = 0.00001;
        g_RandomSeedReadOnly = false;
    }
    void TearDown() override
    {
        for (RValue* v : owned) {
            // Release lets go of what the value holds; delete then frees the RValue itself, which
            // Own allocated.
            RValue_Release(v);
            delete v;
        }
        owned.clear();
        Function_Free();
        Scratch_Free();
        g_MathEpsilon = 0.00001;
        g_CurrentArrayOwner = nullptr;
    }

    RValue* Own()
    {
        auto* v = new RValue;
        // Set to undefined before it is recorded, so TearDown can release it even if the test
        // never fills it.
        RValue_InitUndefined(v);
        owned.push_back(v);
        return v;
    }
    RValue* N(double d)
    {
        RValue* v = Own();
        RValue_InitReal(v, d);
        return v;
    }
    RValue* S(const char* text)
    {
        RValue* v = Own();
        RValue_InitString(v, text);
        return v;
    }
    RValue* B(bool b)
    {
        RValue* v = Own();
        RValue_InitBool(v, b ? 1 : 0);
        return v;
    }
    RValue* U() { return Own(); }
    // A new array holding copies of the values.
    RValue* A(std::initializer_list<RValue*> items)
    {
        RValue* v = Own();
        RValue_InitArray(v);
        int32_t i = 0;
        // Items land in argument order from index 0; the sources stay in the owned list and are
        // released separately.
        for (RValue* item : items) Array_SetValueDirect(v, item, nullptr, i++);
        return v;
    }
    RValue* Nums(std::initializer_list<double> items)
    {
        RValue* v = Own();
        RValue_InitArray(v);
        int32_t i = 0;
        for (double d : items) {
            // A plain real holds no reference, so this local needs no release. Nums({1, 2}) stores
            // 1 at index 0 and 2 at index 1.
            RValue n;
            RValue_InitReal(&n, d);
            Array_SetValueDirect(v, &n, nullptr, i++);
        }
        return v;
    }
    // A method value over a native function (a stand-in for a script function).
    RValue* Fn(TBuiltinFunction fn, int32_t length = 2)
    {
        RValue* v = Own();
        v->pObj = JS_NewBuiltinFunction(fn, length, false);
        v->flags = 0;
        v->kind = VALUE_STRUCT;
        return v;
    }

    // The result is an owned value, so the reference stays good across later calls in the same
    // test. The same instance is passed in both instance positions; Call passes null for both.
    RValue& CallWith(CInstance* self, const char* name, std::initializer_list<RValue*> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        RValue* result = Own();
        // An initializer_list exposes its elements as const, so the pointers are copied into a
        // vector to give a writable argument array.
        std::vector<RValue*> list(args);
        Builtin_Call(self, self, *result, (int32_t)list.size(), id, list.data());
        return *result;
    }
    RValue& Call(const char* name, std::initializer_list<RValue*> args = {}) { return CallWith(nullptr, name, args); }
    // Runs the row's function itself, past the table's argument-count check:
    // the trims take an optional argument beyond their registered count.
    RValue& CallRow(const char* name, std::initializer_list<RValue*> args)
    {
        int32_t row = Function_FindBuiltin(name);
        EXPECT_GE(row, 0) << name;
        RValue* result = Own();
        std::vector<RValue> list;
        for (RValue* a : args) list.push_back(*a);
        BuiltinFunctionEntry* saved = g_CurrentBuiltin;
        g_CurrentBuiltin = &g_BuiltinFunctions[row];
        // The destructor puts the previous g_CurrentBuiltin back on return and also when the
        // built-in leaves by an exception.
        struct Restore {
            BuiltinFunctionEntry* saved;
            ~Restore() { g_CurrentBuiltin = saved; }
        } restore{saved};
        g_BuiltinFunctions[row].fn(*result, nullptr, nullptr, (int32_t)list.size(), list.data());
        return *result;
    }

    double Real(const char* name, std::initializer_list<RValue*> args = {})
    {
        RValue& r = Call(name, args);
        // Comparisons may answer with a bool, so both kinds pass; any other kind, an int64
        // included, fails the check.
        EXPECT_TRUE(r.kind == VALUE_NUMBER || r.kind == VALUE_BOOL) << name << " gave kind " << r.kind;
        return r.val;
    }
    std::string Text(const char* name, std::initializer_list<RValue*> args = {})
    {
        RValue& r = Call(name, args);
        EXPECT_EQ(r.kind, (uint32_t)VALUE_STRING) << name;
        return TextOf(r);
    }
    // The printed form of any value ("[ 1,2 ]" for arrays).
    static std::string Show(const RValue& v) { return String_ValueText(&v); }
};
