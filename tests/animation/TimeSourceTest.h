// Time sources driven through the built-in table over game steps on the
// virtual clock: a callback method that records each call (the step it ran in
// and its arguments) and may act first, and the fixture that runs the steps.
// The collector runs on the main thread over the roots already made: clearing
// them would free the prototypes other fixtures of the program keep.
#pragma once

#include <functional>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/GC_Support.h"
#include "animation/TimeSource.h"
#include "core/Code_Call.h"
#include "runner/Run_Frame.h"
#include "runner/Run_GameStep.h"

namespace timesource_test {

using TV = ds_test::V;

constexpr int64_t kStepUs = 16667;

// What the callbacks saw: one entry per call, with the step it ran in.
struct TsRecord {
    int32_t step;
    std::vector<double> args;
};
inline std::vector<TsRecord>& TsCalls()
{
    static std::vector<TsRecord> calls;
    return calls;
}
inline int32_t& TsStep()
{
    static int32_t step = 0;
    return step;
}
// Run by a callback (given its arguments) before it returns.
inline std::function<void(const std::vector<double>&)>& OnCall()
{
    static std::function<void(const std::vector<double>&)> f;
    return f;
}

inline RValue* TsRecordCall(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TsRecord r{TsStep(), {}};
    for (int32_t i = 0; i < argc; ++i) r.args.push_back(args[i]->val);
    if (OnCall()) OnCall()(r.args);
    // The arguments are still readable after the callback's own work.
    for (int32_t i = 0; i < argc; ++i) EXPECT_EQ(args[i]->val, r.args[static_cast<size_t>(i)]);
    TsCalls().push_back(r);
    return result;
}

// The recording callback as a method value.
inline TV Method()
{
    TV m;
    Method_Create(&m.v, TsRecordCall, nullptr);
    return m;
}

// An empty argument array (the fifth argument when repetitions follow).
inline TV NoArgs()
{
    TV a;
    RValue_InitArray(&a.v);
    return a;
}

// A one-element argument array holding the tag a callback is told apart by.
inline TV Tag(double tag)
{
    TV a;
    RefArray* r = RValue_InitArray(&a.v);
    Array_Resize(r, 1);
    RValue_InitReal(&r->items[0], tag);
    return a;
}

inline TV TsCall(const char* name, std::vector<TV> args = {}) { return ds_test::CallRow(name, std::move(args)); }

struct TimeSourceFixture : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
        GC_SetAutomatic(true);
        GCTest_UseThread(false);
        if (Function_FindBuiltin("time_source_create") < 0) EnterBuiltinArea(BUILTIN_AREA_TIME);
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
        OnCall() = nullptr;
    }
    void TearDown() override
    {
        OnCall() = nullptr;
        TimeSource_FreeAll();
        GC_Collect();
    }
    // One frame: real time into roots 0 and 2, then (with a step) the game
    // step's update with the same delta.
    static void Frame(int64_t us = kStepUs, bool step = true)
    {
        ++TsStep();
        Run_AddRealTime(us);
        if (step) Run_UpdateTimeSources(us);
    }
    static void Frames(int32_t n, int64_t us = kStepUs)
    {
        for (int32_t i = 0; i < n; ++i) Frame(us);
    }
    static TV Get(const char* name, int32_t index) { return TsCall(name, {TV(index)}); }
};

// The fixture with the calls most tests make: a source with the recording
// method (and any further arguments), started, asked whether it exists, and
// the tags of the calls seen, in call order.
struct TimeSourceCallsFixture : TimeSourceFixture {
    static int32_t Create(int32_t parent, double period, int32_t units, std::vector<TV> extra = {})
    {
        std::vector<TV> args{TV(parent), TV(period), TV(units), Method()};
        for (TV& e : extra) args.push_back(std::move(e));
        return static_cast<int32_t>(TsCall("time_source_create", std::move(args)).Num());
    }
    static void Start(int32_t ts) { TsCall("time_source_start", {TV(ts)}); }
    static bool Exists(int32_t ts) { return Get("time_source_exists", ts).v.val != 0; }
    static std::vector<double> Tags()
    {
        std::vector<double> t;
        for (const TsRecord& r : TsCalls()) t.push_back(r.args.empty() ? -1 : r.args[0]);
        return t;
    }
};

}  // namespace timesource_test
