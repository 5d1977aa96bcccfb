// Helpers of the data-structure tests: owned values, calling built-ins by name
// through the table, reading reports and the release console.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/ZBObjectBase.h"
#include "library/Buffer_Manager.h"
#include "library/DsGrid.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "platform/Console.h"

namespace ds_test {

// A value the test owns (released on destruction).
struct V {
    RValue v;
    V() { RValue_InitUndefined(&v); }
    V(double d) { RValue_InitReal(&v, d); }
    V(int i) { RValue_InitReal(&v, i); }
    V(bool b) { RValue_InitBool(&v, b ? 1 : 0); }
    V(const char* s) { RValue_InitString(&v, s); }
    V(const V& o) { RValue_CopyConstruct(&v, &o.v); }
    V& operator=(const V& o)
    {
        RValue_Assign(&v, &o.v);
        return *this;
    }
    ~V() { RValue_Release(&v); }

    static V Int32(int32_t i)
    {
        V r;
        RValue_InitInt32(&r.v, i);
        return r;
    }
    static V Int64(int64_t i)
    {
        V r;
        RValue_InitInt64(&r.v, i);
        return r;
    }
    static V Ref(uint32_t type, int32_t index)
    {
        V r;
        RValue_InitRef(&r.v, type, index);
        return r;
    }

    uint32_t Kind() const { return v.kind & KIND_MASK; }
    bool IsUndefined() const { return v.kind == VALUE_UNDEFINED; }
    double Num() const { return v.val; }
    int32_t Index() const { return v.v32; }
    std::string Text() const
    {
        const char* t = RValue_GetText(&v);
        return t ? t : "<null>";
    }
};

// Calls the built-in of that name with the arguments, as compiled code does.
inline V Call(const char* name, std::vector<V> args = {})
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> ptrs;
    for (auto& a : args) ptrs.push_back(&a.v);
    V result;
    Builtin_Call(nullptr, nullptr, result.v, static_cast<int32_t>(ptrs.size()), id, ptrs.data());
    return result;
}

// Calls a table row's function directly (optional arguments past the
// registered count).
inline V CallRow(const char* name, std::vector<V> args)
{
    int32_t row = Function_FindBuiltin(name);
    EXPECT_GE(row, 0) << name;
    std::vector<RValue> flat;
    for (auto& a : args) flat.push_back(a.v);
    V result;
    BuiltinFunctionEntry* saved = g_CurrentBuiltin;
    g_CurrentBuiltin = &g_BuiltinFunctions[row];
    try {
        g_BuiltinFunctions[row].fn(result.v, nullptr, nullptr, static_cast<int32_t>(flat.size()), flat.data());
    } catch (...) {
        g_CurrentBuiltin = saved;
        throw;
    }
    g_CurrentBuiltin = saved;
    return result;
}

// The message of the script exception f raised, or "" when none.
using ::ReportOf;

// Collects the release console while it lives.
struct CaptureRelease {
    TErrStreamConsole console;
    tagIConsole* saved;
    CaptureRelease() : saved(g_pReleaseConsole) { g_pReleaseConsole = &console; }
    ~CaptureRelease() { g_pReleaseConsole = saved; }
    std::string Text() const { return console.m_text; }
};

// Game code loaded (reports throw), the buffer built-ins registered, no buffer.
struct BuffersTest : testing::Test {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Buffer_FreeAll();
    }
    void TearDown() override { Buffer_FreeAll(); }
};

// Game code loaded (reports throw), the family registered, every pool empty.
struct DsTest : testing::Test {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("ds_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        DsGrid_SetReleaseMode(true);
        g_DsPrecision = 1e-08;
        DS_FreeAll();
    }
    void TearDown() override
    {
        DS_FreeAll();
        DsGrid_SetReleaseMode(true);
        g_DsPrecision = 1e-08;
    }
};

// DsTest with the warnings and messages of thousands of calls kept off the
// test log: both consoles go to a quiet capture for the test's length.
struct QuietDsTest : DsTest {
    TErrStreamConsole quiet;
    tagIConsole* savedDebug = nullptr;
    tagIConsole* savedRelease = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        savedDebug = g_pDebugConsole;
        savedRelease = g_pReleaseConsole;
        g_pDebugConsole = g_pReleaseConsole = &quiet;
    }
    void TearDown() override
    {
        g_pDebugConsole = savedDebug;
        g_pReleaseConsole = savedRelease;
        DsTest::TearDown();
    }
};

}  // namespace ds_test
