// A frame's input work over 2,000 instances of 50 object types, 10 of which
// handle keys: the input step and the keyboard and mouse events through the
// per-event lists, beside a naive walk over every instance asking its type
// for each held key's events. Also the recorders' per-frame cost: the file
// recorder's write and flush, and the buffer recorder's append.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

namespace {

// Every fifth type (50 / 10) handles the keys: 0, 5, 10 and so on up to 45. With 2000 / 50 = 40
// instances of each type, 400 instances have key events.
constexpr int kTypes = 50;
constexpr int kKeyTypes = 10;
constexpr int kInstances = 2000;
constexpr int32_t kKeys[] = {'A', 'D', 'W', 'S', 0x20, 0x25, 0x26, 0x27, 0x28, 0x0D};

int64_t g_inputRuns = 0;
// Installed as g_pEventCodeRunner, it replaces event code with a count, so the timings show
// finding and dispatching events, not running scripts.
bool InputCountRun(int32_t, CInstance*, CInstance*)
{
    ++g_inputRuns;
    return true;
}

// The world lives in globals (the object table, g_RunRoom, the hooks), so only one may exist at a
// time; the destructor takes it down before the next is built.
struct InputWorld {
    CRoom* room = nullptr;
    std::vector<CEvent*> events;

    InputWorld()
    {
        // The library may call a benchmark function several times, each call building a new world;
        // the static limits the memory manager's set-up here to once per process.
        static bool init = [] {
            MemoryManager::Init();
            return true;
        }();
        (void)init;
        Object_InitTable();
        for (int t = 0; t < kTypes; ++t) {
            const int32_t index = Object_Add();
            if (t % (kTypes / kKeyTypes) != 0) continue;
            for (int32_t key : kKeys) {
                for (int32_t type : {EVENT_KEYBOARD, EVENT_KEYPRESS}) {
                    CEvent* e = new CEvent();
                    e->Load(0, index);
                    // Kept for the destructor to delete: 10 types x 10 keys x 2 kinds make 200
                    // events.
                    events.push_back(e);
                    Object_FindByIndex(index)->m_events.Insert(Event_Key(type, key), e);
                }
            }
        }
        // Runs after the last insertion, so that the lists cover all 200 events.
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        for (int i = 0; i < kInstances; ++i) Instance_CreateAtDepth(room, 0, 0, 0, i % kTypes);
        g_pEventCodeRunner = InputCountRun;
        g_pIOWindowVisible = [] { return true; };
        IO_Init(nullptr, nullptr);
    }
    ~InputWorld()
    {
        IO_End();
        g_pIOWindowVisible = nullptr;
        delete room;
        g_RunRoom = nullptr;
        Object_FreeEventLists();
        Object_FreeTable();
        // The events go last, since the types' m_events point at them until the table is freed.
        for (CEvent* e : events) delete e;
    }
    // Three keys held, one of them newly pressed, every frame.
    static void Press(int frame)
    {
        IO_OnKeyDown('A', 0, false);
        IO_OnKeyDown(0x27, 0, false);
        const int32_t k = kKeys[frame % 10];
        if (frame % 2) IO_OnKeyDown(k, 0, false);
        else IO_OnKeyUp(k, 0);
    }
};

void BM_InputFrame(benchmark::State& state)
{
    InputWorld world;
    // The counter is global and this function may be called again, so it restarts here to keep
    // events/frame an average over this run alone.
    g_inputRuns = 0;
    int frame = 0;
    for (auto _ : state) {
        InputWorld::Press(frame++);
        IO_StartStep();
        HandleKeyboard();
        HandleMouse();
    }
    state.counters["events/frame"] = static_cast<double>(g_inputRuns) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_InputFrame);

void BM_InputNaiveWalk(benchmark::State& state)
{
    InputWorld world;
    int frame = 0;
    for (auto _ : state) {
        InputWorld::Press(frame++);
        IO_StartStep();
        for (int32_t k = 8; k < IO_KEY_COUNT; ++k) {
            const bool held = IO_KeyDown(k) || IO_KeyPressed(k);
            if (!held) continue;
            // Each held key costs a walk over all 2,000 instances; for a key of kKeys, at most 400
            // pass the GetEvent test. Key-press and mouse events are not performed here.
            for (CInstance* i = world.room->m_active.first; i; i = i->m_roomNext)
                if (!i->IsSkipped() && i->m_pObject && i->m_pObject->GetEvent(EVENT_KEYBOARD, k))
                    PerformEvent(i, i, i->m_objectIndex, EVENT_KEYBOARD, k);
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_InputNaiveWalk);

void BM_FileRecorderFrame(benchmark::State& state)
{
    // The process id keeps two bench processes running at once from sharing a file.
    const std::string path = "/tmp/ostrel_bench_input_" + std::to_string(getpid()) + ".rec";
    IO_Init(path.c_str(), nullptr);
    for (auto _ : state) IOFileRecord_WriteFrame();
    state.SetBytesProcessed(state.iterations() * IO_FRAME_RECORD_BYTES);
    IO_End();
    std::remove(path.c_str());
}
BENCHMARK(BM_FileRecorderFrame);

void BM_BufferRecorderFrame(benchmark::State& state)
{
    IORecorder_Reset();
    IORecorder_StartRecording(5);
    int64_t frames = 0;
    for (auto _ : state) {
        IORecorder_RecordFrame();
        // The count runs on through the resets, so they fall at frames 10,000, 20,000 and so on,
        // outside the timing.
        if (++frames % 10000 == 0) {  // keep the buffer from growing without end
            state.PauseTiming();
            IORecorder_Reset();
            IORecorder_StartRecording(5);
            state.ResumeTiming();
        }
    }
    // The 5 must match the one given to IORecorder_StartRecording, or the byte rate describes
    // another frame size.
    state.SetBytesProcessed(state.iterations() * IORecorder_ValuesPerFrame(5) * 4);
    IORecorder_Reset();
}
BENCHMARK(BM_BufferRecorderFrame);

}  // namespace
