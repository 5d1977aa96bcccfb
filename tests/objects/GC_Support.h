// Fixture for collector tests: fresh global roots per test, the collector
// thread on or off, and small helpers to build object graphs.
#pragma once

#include <initializer_list>

#include "../core/ValueTest.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"

// Leaves no roots, no objects and no thread behind.
inline void GCTest_ResetCollector()
{
    GC_StopThread();
    GC_ClearGlobalRoots();
    GC_SetAutomatic(true);
    GC_Collect();
    GC_ResetGenerations();
    GC_DeletePendingFrees();
}

inline void GCTest_UseThread(bool on)
{
    if (on) GC_StartThread();
    else GC_StopThread();
    GC_SetThreadFreeRequested(on);
    // The setting takes effect at the end of a marking: run one.
    GC_Collect();
}

// The collector's built-ins, which a game enters only for version-2 data.
inline void GCTest_EnterCollectorRows()
{
    static const char* const kNames[] = {"gc_collect",   "gc_enable",           "gc_is_enabled",
                                         "gc_get_stats", "gc_target_frame_time", "gc_get_target_frame_time"};
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    Function_AddNames(kNames, 6);
    g_GameHeader.version2 = version2;
}

struct GCTestBase : ValueTest {
    int32_t baseline = 0;

    void StartCollector(bool thread)
    {
        ValueTest::SetUp();
        GCTest_ResetCollector();
        GC_SetTargetFrameTime(100);
        GC_CreateGlobalRoots(0, false);
        RValue warm;
        JS_NewObject(&warm);  // the shared prototypes, rooted from here on
        JS_NewBuiltinFunction(nullptr, 0, false);
        GCTest_UseThread(thread);
        baseline = g_GCObjectTable.count;
    }
    void TearDown() override { GCTest_ResetCollector(); }
};

// The collector's switches a test may change, back at their defaults.
inline void GCTest_RestoreSwitches()
{
    GC_SetAutomatic(true);
    GC_SetTargetFrameTime(100);
    GC_SetThreadFreeRequested(true);
}

// A collector fixture whose tests call built-ins: the areas entered afresh,
// the table and the collector's switches put back afterwards.
struct GCBuiltinsTestBase : GCTestBase {
    void StartWithAreas(bool thread, std::initializer_list<BuiltinAreaId> areas)
    {
        StartCollector(thread);
        Function_Free();
        for (BuiltinAreaId area : areas) EnterBuiltinArea(area);
        GCTest_EnterCollectorRows();
    }
    void TearDown() override
    {
        Function_Free();
        GCTest_RestoreSwitches();
        GCTestBase::TearDown();
    }
};

// A struct value naming the object, without a reference of its own.
inline RValue GCTest_StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

inline ZBObjectBase* NewStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v.pObj;
}

inline bool IsLive(ZBObjectBase* o, int32_t slot)
{
    return slot >= 0 && slot < g_GCObjectTable.capacity && g_GCObjectTable.objects[slot] == o;
}

// Whether every registered object sits in the slot it records.
inline bool TableConsistent()
{
    int32_t n = 0;
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s) {
        ZBObjectBase* o = g_GCObjectTable.objects[s];
        if (o == nullptr) continue;
        ++n;
        if (o->m_tableSlot != s) return false;
    }
    return n == g_GCObjectTable.count;
}

// A struct member holding a value copied with the collector's barrier.
inline void SetMember(ZBObjectBase* o, const char* name, const RValue& v)
{
    o->AddRValue(name, &v, PROP_DEFAULT);
}
