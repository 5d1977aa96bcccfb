// The gamepad frame update with 4 standard and 4 mapped SDL virtual pads,
// beside reading the same SDL values raw; and the gesture step with 10
// moving touches over 500 instances that handle Gesture events, beside the
// same step with no touch down.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <vector>

#include "data/Header.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_GamepadMapping.h"
#include "input/IO_Gesture.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "platform/Window_State.h"

namespace {

// Times two input paths on made-up devices, each beside a cheaper run that serves as its floor.
// PadWorld attaches eight virtual joysticks, and Move changes their state inside the timed loop of
// both gamepad benchmarks, so its cost weighs on the two alike. GestureWorld builds a room of
// instances with gesture events and puts its own clock and event runner into global hooks; the
// benchmark then writes touches into the shared input frame and runs the gesture step. Both worlds
// set global state up in their constructors, so only one may exist at a time.
constexpr const char* kBenchMapping =
    "03000000341200007856000000000000,Bench Stick,a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:b6,righttrigger:b7,back:b8,start:b9,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Windows,";

void BenchPads_Init()
{
    static bool init = [] {
        MemoryManager::Init();
        return true;
    }();
    (void)init;
}

// Four controllers SDL maps and four plain joysticks with a mapping line.
struct PadWorld {
    std::vector<SDL_Joystick*> joysticks;
    // With backend false only SDL's controller subsystem is started, so the raw benchmark measures
    // SDL without the gamepad module's backend running.
    explicit PadWorld(bool backend)
    {
        BenchPads_Init();
        g_SharedRunnerBlock.focus = 1;
        g_GameHeader.featureFlags = 4;
        if (backend) Gamepad_StartBackend(true);
        else SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        const std::string line = kBenchMapping;
        GamepadMapping* m = Gamepad_ParseMapping(line.c_str(), line.size());
        // Registered before any joystick is attached, so the line is already in place when the
        // plain ones appear.
        Gamepad_AddMapping(m);
        for (int i = 0; i < 8; ++i) {
            SDL_VirtualJoystickDesc d{};
            d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            if (i < 4) {
                d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
                d.naxes = SDL_CONTROLLER_AXIS_MAX;
                d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            } else {
                // The mapping line refers to axes 0 to 3, buttons 0 to 9 and hat 0, all of which
                // this description has to cover.
                d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
                d.naxes = 4;
                d.nbuttons = 12;
                d.nhats = 1;
                d.vendor_id = 0x1234;
                d.product_id = 0x5678;
            }
            const int device = SDL_JoystickAttachVirtualEx(&d);
            joysticks.push_back(SDL_JoystickOpen(device));
        }
    }
    ~PadWorld()
    {
        for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        Gamepad_StopBackend();
        Gamepad_ClearMappings();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        Async_ClearRequests();
    }
    void Move(int frame)
    {
        for (SDL_Joystick* j : joysticks) {
            // Sweeps axis 0 upwards and wraps: frame 0 gives -32767, frame 1 gives -31790, frame
            // 67 gives 32692 and frame 68 is back at -31866. The other axes are left alone.
            SDL_JoystickSetVirtualAxis(j, 0, static_cast<Sint16>((frame * 977) % 65535 - 32767));
            SDL_JoystickSetVirtualButton(j, frame % 12, frame & 1);
        }
    }
};

void BM_GamepadUpdate(benchmark::State& state)
{
    PadWorld world(true);
    int frame = 0;
    for (auto _ : state) {
        world.Move(frame++);
        Gamepad_Update();
    }
    // Counts connected slots, not all slots. A result below the 8 attached pads means the update
    // had less to do than the raw read it is compared with.
    state.counters["connected"] = [] {
        int n = 0;
        for (int32_t i = 0; i < Gamepad_Count(); ++i) n += Gamepad_Get(i)->m_connected ? 1 : 0;
        return n;
    }();
}
BENCHMARK(BM_GamepadUpdate);

// The floor: pumping SDL and reading every axis, button and hat of the same pads.
void BM_GamepadRawSdlRead(benchmark::State& state)
{
    PadWorld world(false);
    int frame = 0;
    // The sum has no meaning of its own; together with DoNotOptimize it keeps the compiler from
    // dropping the reads.
    float sink = 0;
    for (auto _ : state) {
        world.Move(frame++);
        SDL_JoystickUpdate();
        for (SDL_Joystick* j : world.joysticks) {
            for (int a = 0; a < SDL_JoystickNumAxes(j); ++a) sink += SDL_JoystickGetAxis(j, a) / 32767.0f;
            for (int b = 0; b < SDL_JoystickNumButtons(j); ++b) sink += SDL_JoystickGetButton(j, b);
            for (int h = 0; h < SDL_JoystickNumHats(j); ++h) sink += SDL_JoystickGetHat(j, h);
        }
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_GamepadRawSdlRead);

// The time the gesture code sees through g_pGestureNow. The benchmark moves it on by a fixed
// amount per step, so gesture timing doesn't depend on how fast the loop runs. It isn't reset
// between worlds and so never goes backwards.
int64_t g_benchGestureNow = 0;
// Runs no event code and reports true, which leaves the cost of finding and raising events in the
// measurement but not that of handling them.
bool BenchGesture_Run(int32_t, CInstance*, CInstance*) { return true; }

// 500 instances of 5 object types that handle Tap, DragStart and Dragging.
struct GestureWorld {
    CRoom* room = nullptr;
    std::vector<CEvent*> events;
    GestureWorld()
    {
        BenchPads_Init();
        Object_InitTable();
        for (int t = 0; t < 5; ++t) {
            const int32_t index = Object_Add();
            for (int32_t sub : {0 + GESTURE_TAP, 0 + GESTURE_DRAG_START, 0 + GESTURE_DRAGGING, GESTURE_DRAGGING + 64}) {
                CEvent* e = new CEvent();
                e->Load(0, index);
                // Kept so that the destructor can delete the events itself, after the object table
                // that refers to them has been freed.
                events.push_back(e);
                Object_FindByIndex(index)->m_events.Insert(Event_Key(EVENT_GESTURE, sub), e);
            }
        }
        // Comes after the inserts, so the lists are built from the finished event sets, and before
        // the first instance is created.
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        // A grid of 25 columns and 20 rows, 40 apart, reaching from (0, 0) to (960, 760). Instance
        // 27 lands at (80, 40) with object type 2.
        for (int i = 0; i < 500; ++i)
            Instance_CreateAtDepth(room, static_cast<float>(i % 25 * 40), static_cast<float>(i / 25 * 40), 0, i % 5);
        g_pEventCodeRunner = BenchGesture_Run;
        g_GameHeader.majorVersion = 2;
        g_pGestureNow = [] { return g_benchGestureNow; };
        // Clears touches left held by an earlier run; with no touches the loop writes nothing
        // here, so the baseline relies on it.
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
    }
    ~GestureWorld()
    {
        Gesture_FreeAll();
        g_pGestureNow = nullptr;
        g_GameHeader.majorVersion = 0;
        delete room;
        g_RunRoom = nullptr;
        Object_FreeEventLists();
        Object_FreeTable();
        for (CEvent* e : events) delete e;
    }
};

void BM_GestureStep(benchmark::State& state)
{
    GestureWorld world;
    const int touches = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        g_benchGestureNow += 16667;
        ++frame;
        for (int d = 0; d < touches; ++d) {
            IO_Frame().mouseHeld[d * 5] = 1;
            // Each touch sweeps its own strip 40 wide, and strips start 90 apart, so touches never
            // share an x. In y, touch d moves d + 1 a step and wraps within 300 to 499. At frame
            // 45 touch 2 is at (235, 435).
            IO_Frame().deviceX[d] = 50 + d * 90 + frame % 40;
            IO_Frame().deviceY[d] = 300 + (frame * (d + 1)) % 200;
        }
        Gesture_ProcessTouches();
    }
}
BENCHMARK(BM_GestureStep)->Arg(10)->Arg(0);

}  // namespace
