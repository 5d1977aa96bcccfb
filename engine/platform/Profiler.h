// The profiler: a call tree of timed scopes (engine phases, code entries,
// built-in calls) with per-frame totals. Every layer brackets its work with
// PROFILER_SCOPE or Profiler::Push / Profiler::Pop; a bracket costs one test
// of g_ProfilerSampling while the profiler is off. Main thread only.
// The time spent inside the profiler (its own work in every push and pop) is
// kept as overhead and subtracted from every measurement, so that profiling
// does not inflate the numbers; the profiler times in nanoseconds and reports
// microseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True for a frame when the profiler is enabled and not suspended at the frame start.
extern bool g_ProfilerSampling;

namespace Profiler {

enum Kind : int32_t { KIND_BUILTIN = 0, KIND_CODE = 1, KIND_SCOPE = 6 };

// The engine's own scopes (kind 6), with the names the report prints.
enum Scope : int32_t {
    HandleCollision, Collision_Instance, Compute_BoundingBox, PreciseCollision, HandleStep,
    HandleInstanceMovement, PhysicsWorldUpdate, UpdateActiveLists, HandleAlarm, HandleMouse,
    HandleOther, ParticleSystem_UpdateAll, DrawRoom, DrawTheRoom, GraphicsFlush, SpriteDraw,
    SpriteDrawSimple, SoundTick, ProcessMessages, Mainloop_Process, RoomSpeedSync, DoAStep,
    RoundTrip, ProfileCode, TickDebugger, Start_Frame, End_Frame, SCOPE_COUNT
};
const char* ScopeName(int32_t id);  // null outside the table

struct Node {
    uint32_t key = 0;  // kind in bits 28-31, id in bits 0-27
    uint64_t calls = 0;
    uint64_t total = 0;  // microseconds
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    uint32_t ticksThisFrame = 0;  // microseconds
    uint64_t totalNs = 0, frameNs = 0;
};

struct Totals {
    int32_t frameCount = 0;
    uint64_t frameTotal = 0;  // sum of frame times, overhead removed
    uint64_t wallTotal = 0;   // sum of the intervals between frame starts
    uint64_t stepTotal = 0;
    int64_t lastStep = 0;
    int64_t previousOverhead = 0;  // the profiler's own time in the last sampled frame
};

// fileName: the report file (a bare name goes into the save area) or null;
// intervalSeconds: rewrite the report each time that many seconds have passed
// at a frame end (0: only at shut-down); newFormatGame: the game data is of
// the new format, whose debugger takes no per-frame samples.
void Start(const char* fileName, int32_t intervalSeconds, bool newFormatGame);
bool IsStarted();
void Push(int32_t kind, int32_t id);
void Pop();
void BeginFrame();
void EndFrame();
void BeginStep();
void EndStep();
void SetEnabled(bool on);    // takes effect at the next frame start (off: at once)
void SetSuspended(bool on);  // suspending stops sampling at once
void Reset();

const std::vector<Node>& Nodes();
const Totals& FrameTotals();
const std::string& DumpFile();  // empty without a report file
// Per-frame samples kept for the debugger (only without a report file, and
// not for a game of the new format).
bool RecordsSamples();
const std::vector<int32_t>& Samples();
// The debugger's status poll: the collected figures as little-endian words
// (or one 0 word during a frame or before any frame), then a new collection.
void WriteToDebugger(std::vector<uint8_t>& out);

// The report writer, installed by the debug tools; null writes nothing.
using DumpFunction = void (*)();
void SetDumpFunction(DumpFunction fn);
void Dump();
// Writes the report at shut-down when a file was given.
void DumpIfRequested();

}  // namespace Profiler

// Brackets the rest of the enclosing block with an engine scope while sampling.
class ProfilerScopeGuard {
public:
    explicit ProfilerScopeGuard(int32_t kind, int32_t id) : m_active(g_ProfilerSampling)
    {
        if (m_active) Profiler::Push(kind, id);
    }
    ~ProfilerScopeGuard()
    {
        // A frame start empties the stack: a scope open across it does not pop.
        if (m_active && g_ProfilerSampling) Profiler::Pop();
    }
    ProfilerScopeGuard(const ProfilerScopeGuard&) = delete;
    ProfilerScopeGuard& operator=(const ProfilerScopeGuard&) = delete;

private:
    bool m_active;
};

#define PROFILER_SCOPE_CAT2(a, b) a##b
#define PROFILER_SCOPE_CAT(a, b) PROFILER_SCOPE_CAT2(a, b)
#define PROFILER_SCOPE(scope) \
    ProfilerScopeGuard PROFILER_SCOPE_CAT(profilerScope_, __LINE__)(Profiler::KIND_SCOPE, Profiler::scope)
