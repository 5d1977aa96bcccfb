// Rollback costs beside their baselines in the same run: a 120-frame sync
// test of a 200-instance state (every frame saved, re-run and compared) beside
// the same 120 frames without a session, apart and alternated in one run
// (the ratio of each pair reported, at 200 and 800 instances); a save with
// checksum and a load of a 500-instance state, and one load plus eight saves
// (eight frames of rollback), beside a memcpy of the same bytes; and where a
// sync-test frame's time goes, call by call (no aim). A frame is the runner's
// own update: every instance's Step event moves it, reads and writes a few
// members by id as game code does, and draws one random number.
// The aims, each printed beside its baseline: sync-test frames at most 3.0x
// the plain frames at 200 and 800 instances; a save with checksum at most 8x
// a memcpy of its bytes, a load at most 15x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/Code_Chunks.h"
#include "data/Form.h"
#include "core/Variable.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Object_Lists.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Random.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Frame.h"
#include "runner/Run_GameStep.h"

namespace {

// Member ids of the Step event, found once as the game's link does.
struct UnitIds {
    int32_t hp, speed, heading, ticks;
};
UnitIds s_ids;

RValue* ValueOf(CInstance* self, int32_t id, RValue* out)
{
    RValue_InitUnset(out);
    Variable_GetValue(reinterpret_cast<ZBObjectBase*>(self), id, NO_ARRAY_INDEX, out, false, false);
    return out;
}

void SetNumber(CInstance* self, int32_t id, double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    Variable_SetValue(reinterpret_cast<ZBObjectBase*>(self), id, NO_ARRAY_INDEX, &v);
}

// The unit's Step event: turn a little at random, move by speed along the
// heading, count its ticks and lose hp on a bad draw, wrapping x.
void UnitStep(CInstance* self)
{
    // hp is read only on a bad draw: unset until then.
    RValue hp, speed, heading, ticks;
    RValue_InitUnset(&hp);
    const double turn = static_cast<double>(Random_Int(2)) - 1;
    const double h = RValue_AsReal(ValueOf(self, s_ids.heading, &heading)) + turn;
    const double v = RValue_AsReal(ValueOf(self, s_ids.speed, &speed));
    SetNumber(self, s_ids.heading, h);
    self->m_x += static_cast<float>(v * (h > 0 ? 1 : -1));
    self->m_y += static_cast<float>(v * 0.5);
    if (self->m_x > 640) self->m_x -= 640;
    SetNumber(self, s_ids.ticks, RValue_AsReal(ValueOf(self, s_ids.ticks, &ticks)) + 1);
    if (turn > 0) SetNumber(self, s_ids.hp, RValue_AsReal(ValueOf(self, s_ids.hp, &hp)) - 1);
    RValue_Release(&hp);
    RValue_Release(&speed);
    RValue_Release(&heading);
    RValue_Release(&ticks);
}

bool RunUnitCode(int32_t code, CInstance* self, CInstance*)
{
    if (code != 0) return false;
    UnitStep(self);
    return true;
}

// One managed object type with a Step event, loaded once; a room of n managed
// instances, each with numbers, a string, a struct and one array shared by all.
void LoadGameOnce()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    PackGame g;
    g.header.projectName = "RollbackBench";
    PackObjectType t;
    t.name = "unit";
    t.managed = true;
    t.events.push_back({EVENT_STEP, STEP_NORMAL, 0});
    g.link.push_back({"txs_Object_unit_3_0"});
    g.objects.push_back(t);
    static std::vector<uint8_t> file;
    Pack_WriteDataFile(g, file);
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    Code_Load(file.data(), static_cast<uint32_t>(file.size()));
    LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    Object_RebuildEventLists();
    g_pEventCodeRunner = RunUnitCode;
    s_ids = {Code_Variable_Lookup("hp"), Code_Variable_Lookup("speed"), Code_Variable_Lookup("heading"),
             Code_Variable_Lookup("ticks")};
}

CRoom* MakeRoom(int32_t n)
{
    LoadGameOnce();
    CRoom* room = new CRoom();
    g_RunRoom = room;
    RValue shared;
    RValue_InitArray(&shared);
    for (int32_t k = 0; k < 16; ++k) {
        RValue v;
        RValue_InitReal(&v, k);
        Array_SetValue(&shared, &v, nullptr, k);
    }
    for (int32_t k = 0; k < n; ++k) {
        CInstance* i = Instance_CreateAtDepth(room, static_cast<float>(k), 0, 0, 0);
        i->AddReal("hp", 100 + k, PROP_DEFAULT);
        i->AddReal("speed", 1.5, PROP_DEFAULT);
        i->AddReal("heading", 0, PROP_DEFAULT);
        i->AddReal("ticks", 0, PROP_DEFAULT);
        i->AddString("name", "unit", PROP_DEFAULT);
        i->AddRValue("path", &shared, PROP_DEFAULT);
        RValue s;
        RValue_InitUndefined(&s);
        RValue_SetNewStruct(&s)->AddReal("n", k, PROP_DEFAULT);
        i->AddRValue("state", &s, PROP_DEFAULT);
        RValue_Release(&s);
    }
    RValue_Release(&shared);
    return room;
}

void FreeRoom(CRoom* room)
{
    delete room;
    g_RunRoom = nullptr;
    UpdateActiveLists();
}

// The game's frame: the step's clock and the runner's update.
void Update()
{
    Run_BeginStep();
    Run_Update();
}

struct Quiet {
    DummyConsole none;
    tagIConsole* saved = g_pErrorConsole;
    Quiet() { g_pErrorConsole = &none; }
    ~Quiet() { g_pErrorConsole = saved; }
};

void BM_PlainFrames120(benchmark::State& state)
{
    CRoom* room = MakeRoom(200);
    for (auto _ : state)
        for (int32_t f = 0; f < 120; ++f) Update();
    FreeRoom(room);
}
BENCHMARK(BM_PlainFrames120)->Unit(benchmark::kMillisecond);

// The sync test's session on the room, as the frame hook finds it started.
void StartSyncTest(SessionListener* listener = Rollback_Listener())
{
    g_Rollback = RollbackState{};
    g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
    g_Rollback.players = 1;
    g_Rollback.localPlayer = 0;
    g_Rollback.hookInstalled = true;
    g_RollbackInputs = RollbackInputs{};
    Rollback_EnsureInputDefinition();
    Session_StartSyncTest(listener, "", 1, Rollback_InputBytes(), false, false);
}

// A room of n for the sync test: its reports quiet, the runner's steps
// given to the session.
struct SyncRoom {
    Quiet quiet;
    CRoom* room;
    explicit SyncRoom(int32_t n = 200)
    {
        // The room has no player layer: that report only sets the error flag.
        g_ErrorSuppress = true;
        room = MakeRoom(n);
        g_RollbackRunnerSteps = {};
        g_RollbackRunnerSteps.beginFrame = Run_BeginStep;
        g_RollbackRunnerSteps.update = Run_Update;
    }
    ~SyncRoom()
    {
        g_Rollback = RollbackState{};
        g_ErrorSuppress = false;
        FreeRoom(room);
    }
};

void BM_SyncTestFrames120(benchmark::State& state)
{
    SyncRoom sync;
    for (auto _ : state) {
        state.PauseTiming();
        StartSyncTest();
        state.ResumeTiming();
        for (int32_t f = 0; f < 120; ++f) Rollback_FrameHook();
        state.PauseTiming();
        Session_Destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncTestFrames120)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The two above alternated in one run on one room of the argument's
// instances: each iteration times 120 plain frames, then 120 under the sync
// test, so that both meet the machine in the same state (on a shared machine
// the plain frames alone vary by half from one run to the next). The
// counters: the median of the iterations' ratios, and the ratio of the best
// times; the aim line gives the medians.
void BM_SyncTestOverPlain120(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int32_t n = static_cast<int32_t>(state.range(0));
    SyncRoom sync(n);
    std::vector<double> ratios, plains, syncs;
    for (auto _ : state) {
        g_Rollback = RollbackState{};
        const Clock::time_point p0 = Clock::now();
        for (int32_t f = 0; f < 120; ++f) Update();
        const Clock::time_point p1 = Clock::now();
        StartSyncTest();
        const Clock::time_point s0 = Clock::now();
        for (int32_t f = 0; f < 120; ++f) Rollback_FrameHook();
        const Clock::time_point s1 = Clock::now();
        Session_Destroy();
        const double plain = std::chrono::duration<double>(p1 - p0).count();
        const double synced = std::chrono::duration<double>(s1 - s0).count();
        state.SetIterationTime(synced);
        ratios.push_back(synced / plain);
        plains.push_back(plain);
        syncs.push_back(synced);
    }
    if (ratios.empty()) return;
    state.counters["ratio_median"] = Median(ratios);
    state.counters["ratio_best"] =
        *std::min_element(syncs.begin(), syncs.end()) / *std::min_element(plains.begin(), plains.end());
    printf(
        "aim: 120 sync-test frames of %d instances %.2f ms  baseline: the same frames without a session %.2f ms  "
        "ratio: %.2f (aim <= 3.0)\n",
        n, Median(syncs) * 1e3, Median(plains) * 1e3, Median(ratios));
    fflush(stdout);
}
// A set number of iterations each, so that the aim is printed once.
BENCHMARK(BM_SyncTestOverPlain120)->Arg(200)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncTestOverPlain120)->Arg(800)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Saved {
    uint8_t* state = nullptr;
    int32_t length = 0;
    int32_t* list = nullptr;
    int32_t listSize = 0;
    void Free()
    {
        Rollback_Listener()->FreeBuffer(state);
        Rollback_Listener()->FreeBuffer(list);
        state = nullptr;
        list = nullptr;
    }
};

void Save(Saved& s)
{
    s.Free();
    Rollback_Listener()->SaveGameState(&s.state, &s.length, &s.list, &s.listSize);
    benchmark::DoNotOptimize(Rollback_Checksum(s.state, s.length));
}

void BM_SaveWithChecksum500(benchmark::State& state)
{
    CRoom* room = MakeRoom(500);
    Saved s;
    for (auto _ : state) Save(s);
    state.counters["bytes"] = s.length;
    s.Free();
    FreeRoom(room);
}
BENCHMARK(BM_SaveWithChecksum500)->Unit(benchmark::kMicrosecond);

void BM_Load500(benchmark::State& state)
{
    CRoom* room = MakeRoom(500);
    Saved s;
    Save(s);
    for (auto _ : state) Rollback_Listener()->LoadGameState(s.state, s.length, s.list, s.listSize);
    s.Free();
    FreeRoom(room);
}
BENCHMARK(BM_Load500)->Unit(benchmark::kMicrosecond);

void BM_RollbackEightFrames500(benchmark::State& state)
{
    CRoom* room = MakeRoom(500);
    Saved s, frames[8];
    Save(s);
    for (auto _ : state) {
        Rollback_Listener()->LoadGameState(s.state, s.length, s.list, s.listSize);
        for (Saved& f : frames) Save(f);
    }
    for (Saved& f : frames) f.Free();
    s.Free();
    FreeRoom(room);
}
BENCHMARK(BM_RollbackEightFrames500)->Unit(benchmark::kMicrosecond);

// Where the baseline's copy of a state goes: at the state's place modulo a
// page. A copy whose target lies a few bytes from its source modulo 4 KiB
// runs many times slower on some processors (an AMD EPYC here: 60 us for
// what takes 4), which would make the baseline a matter of where the heap
// put the two.
struct CopyTarget {
    std::vector<uint8_t> bytes;
    uint8_t* at;
    CopyTarget(const uint8_t* source, int32_t length) : bytes(static_cast<size_t>(length) + 4096)
    {
        const uintptr_t from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(bytes.data());
        at = bytes.data() + ((from - to) & 4095);
    }
    uint8_t* data() { return at; }
    size_t size() const { return bytes.size() - 4096; }
};

void BM_MemcpySameBytes500(benchmark::State& state)
{
    CRoom* room = MakeRoom(500);
    Saved s;
    Save(s);
    CopyTarget copy(s.state, s.length);
    for (auto _ : state) {
        memcpy(copy.data(), s.state, copy.size());
        benchmark::ClobberMemory();
    }
    s.Free();
    FreeRoom(room);
}
BENCHMARK(BM_MemcpySameBytes500)->Unit(benchmark::kMicrosecond);

// A save with checksum and a load of the 500-instance state beside a
// memcpy of its bytes, in rounds that time each over a run of repeats, the
// baseline first on even rounds and last on odd ones; each ratio is taken
// within its round and the medians printed.
void BM_SaveAndLoadAim500(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CRoom* room = MakeRoom(500);
    Saved s;
    Save(s);
    CopyTarget copy(s.state, s.length);
    constexpr int32_t kRounds = 21, kRepeats = 40;
    auto time = [](auto&& f) {
        const Clock::time_point t0 = Clock::now();
        for (int32_t r = 0; r < kRepeats; ++r) f();
        return std::chrono::duration<double>(Clock::now() - t0).count() / kRepeats;
    };
    auto copyBytes = [&] {
        memcpy(copy.data(), s.state, copy.size());
        benchmark::ClobberMemory();
    };
    Saved again;
    auto save = [&] { Save(again); };
    auto load = [&] { Rollback_Listener()->LoadGameState(s.state, s.length, s.list, s.listSize); };
    std::vector<double> copies, saves, loads, saveRatios, loadRatios;
    for (auto _ : state) {
        for (int32_t r = 0; r < kRounds; ++r) {
            double base = r % 2 == 0 ? time(copyBytes) : 0;
            const double saved = time(save);
            const double loaded = time(load);
            if (r % 2 == 1) base = time(copyBytes);
            copies.push_back(base);
            saves.push_back(saved);
            loads.push_back(loaded);
            saveRatios.push_back(saved / base);
            loadRatios.push_back(loaded / base);
        }
    }
    const double base = Median(copies) * 1e6;
    state.counters["save_ratio"] = Median(saveRatios);
    state.counters["load_ratio"] = Median(loadRatios);
    printf(
        "aim: save with checksum of 500 instances %.2f us  baseline: memcpy of its %d bytes %.2f us  ratio: %.2f "
        "(aim <= 8)\n",
        Median(saves) * 1e6, s.length, base, Median(saveRatios));
    printf("aim: load of 500 instances %.2f us  baseline: memcpy of its %d bytes %.2f us  ratio: %.2f (aim <= 15)\n",
           Median(loads) * 1e6, s.length, base, Median(loadRatios));
    fflush(stdout);
    again.Free();
    s.Free();
    FreeRoom(room);
}
BENCHMARK(BM_SaveAndLoadAim500)->Iterations(1)->Unit(benchmark::kMillisecond);

// Where a sync-test frame goes: the session's calls into the engine's
// listener timed one by one through a listener that forwards each to it. The
// save of the first run (with the spans in which the state before differs),
// the load of the state before, the frame run again (without its save) and
// that save's comparison with the first run's state; the first run and the
// rest of the frame hook are what remains of the hook's time. The ring's two
// checksums of a frame are inside the session: one over a state of the same
// size is timed on its own. Printed per frame, beside the plain frames
// alternated with them as above; no aim.
class TimedListener final : public SessionListener {
public:
    using Clock = std::chrono::steady_clock;
    SessionListener* inner = Rollback_Listener();
    double save = 0, load = 0, match = 0, again = 0;
    // The time of the calls made inside the frame run again.
    double inside = 0;
    bool running = false;

    template <typename F>
    auto Timed(double& into, F&& call)
    {
        const Clock::time_point t0 = Clock::now();
        auto result = call();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        into += t;
        if (running) inside += t;
        return result;
    }
    bool SaveGameState(uint8_t** state, int32_t* length, int32_t** list, int32_t* listSize) override
    {
        return Timed(save, [&] { return inner->SaveGameState(state, length, list, listSize); });
    }
    bool SaveMatches(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        return Timed(match, [&] { return inner->SaveMatches(state, length, list, listSize); });
    }
    bool LoadGameState(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        return Timed(load, [&] { return inner->LoadGameState(state, length, list, listSize); });
    }
    bool AdvanceFrame() override
    {
        const double before = inside;
        running = true;
        const Clock::time_point t0 = Clock::now();
        const bool result = inner->AdvanceFrame();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        running = false;
        again += t - (inside - before);
        return result;
    }
    bool CompressState(const uint8_t* bytes, int32_t length, uint8_t** out, int32_t* outLength) override
    {
        return inner->CompressState(bytes, length, out, outLength);
    }
    bool DecompressState(const uint8_t* bytes, int32_t length, uint8_t** out, int32_t* outLength) override
    {
        return inner->DecompressState(bytes, length, out, outLength);
    }
    bool LogGameState(const char* fileName, const uint8_t* bytes, int32_t length) override
    {
        return inner->LogGameState(fileName, bytes, length);
    }
    bool ReportStateDiff(const uint8_t* base, int32_t baseLength, const uint8_t* rollback,
                         int32_t rollbackLength) override
    {
        return inner->ReportStateDiff(base, baseLength, rollback, rollbackLength);
    }
    void* AllocateBuffer(int32_t size) override { return inner->AllocateBuffer(size); }
    void FreeBuffer(void* block) override { inner->FreeBuffer(block); }
    bool OnEvent(const uint8_t* event, int32_t length) override { return inner->OnEvent(event, length); }
    bool PlayersReady() override { return inner->PlayersReady(); }
};

void BM_SyncTestPhases120(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int32_t n = static_cast<int32_t>(state.range(0));
    SyncRoom sync(n);
    TimedListener timed;
    double plain = 0, hook = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        g_Rollback = RollbackState{};
        const Clock::time_point p0 = Clock::now();
        for (int32_t f = 0; f < 120; ++f) Update();
        const Clock::time_point p1 = Clock::now();
        StartSyncTest(&timed);
        const Clock::time_point s0 = Clock::now();
        for (int32_t f = 0; f < 120; ++f) Rollback_FrameHook();
        const Clock::time_point s1 = Clock::now();
        Session_Destroy();
        plain += std::chrono::duration<double>(p1 - p0).count();
        hook += std::chrono::duration<double>(s1 - s0).count();
        frames += 120;
    }
    if (frames == 0) return;
    // A checksum over a state of the room's size, the bytes in the cache.
    Saved s;
    Save(s);
    constexpr int32_t kChecksums = 200;
    const Clock::time_point c0 = Clock::now();
    for (int32_t k = 0; k < kChecksums; ++k) benchmark::DoNotOptimize(Rollback_Checksum(s.state, s.length));
    const double checksum = std::chrono::duration<double>(Clock::now() - c0).count() / kChecksums;
    s.Free();
    const double us = 1e6 / static_cast<double>(frames);
    const double rest = hook - timed.save - timed.load - timed.again - timed.match;
    state.counters["plain_us"] = plain * us;
    state.counters["save_us"] = timed.save * us;
    state.counters["load_us"] = timed.load * us;
    state.counters["again_us"] = timed.again * us;
    state.counters["match_us"] = timed.match * us;
    printf(
        "phases of a sync-test frame of %d instances, us: plain frame %.2f  sync-test frame %.2f = first run and "
        "rest %.2f (two checksums %.2f among them) + save %.2f + load %.2f + run again %.2f + comparison %.2f\n",
        n, plain * us, hook * us, rest * us, 2e6 * checksum, timed.save * us, timed.load * us, timed.again * us,
        timed.match * us);
    fflush(stdout);
}
BENCHMARK(BM_SyncTestPhases120)->Arg(200)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncTestPhases120)->Arg(800)->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace
