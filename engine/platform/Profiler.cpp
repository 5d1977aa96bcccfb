/*
 * Builds a tree of nested timings, one node per distinct chain of enclosing scopes, and hands the
 * sums to a report function or a debugger. Start must run before any Push, since it creates the
 * root node that pushes hang from. BeginFrame decides whether the coming frame is sampled, pushes
 * and pops fill the tree, and EndFrame adds the frame to the totals. All of it shares one state
 * record, whose running overhead is taken out of each interval as it closes. WriteToDebugger
 * empties the collection once it has been sent.
 */
#include "platform/Profiler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/Console.h"
#include "platform/LoadSave.h"

bool g_ProfilerSampling = false;

namespace Profiler {

namespace {

// Indexed by the Scope enum, so both lists must keep the same order. A name missing here would
// still compile and leave a null pointer at the end.
const char* const kScopeNames[SCOPE_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

struct StackEntry {
    // An index rather than a pointer, because the node vector may reallocate while the scope is
    // open.
    int32_t node;
    int64_t start;  // nanoseconds, overhead removed
};

// The profiler's clock, in nanoseconds: microseconds would round a bracket's
// own cost (well under one) away and leave it in every measurement.
int64_t Profiler_Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What one clock read costs, measured once: half of each of a bracket's two
// reads falls outside the interval the bracket measures itself, so every push
// and every pop adds one read to the overhead.
int64_t Profiler_ClockCost()
{
    static const int64_t s_cost = [] {
        constexpr int kReads = 1000;
        int64_t best = INT64_MAX;
        for (int round = 0; round < 5; ++round) {
            const int64_t t0 = Profiler_Now();
            int64_t last = t0;
            for (int i = 0; i < kReads; ++i) last = Profiler_Now();
            // The smallest average of the five rounds is kept, so a round interrupted by the
            // system doesn't raise the cost. A round of 20,500 ns gives 20 ns a read.
            best = std::min(best, (last - t0) / kReads);
        }
        return best;
    }();
    return s_cost;
}

struct ProfilerState {
    bool started = false;
    bool enabled = false;
    bool suspended = false;
    bool inFrame = false;
    bool recordSamples = false;
    bool firstDumpFrame = true;
    int32_t dumpInterval = 0;
    int64_t lastDumpTime = 0;  // nanoseconds, as the three below
    int64_t overhead = 0;
    int64_t clockCost = 0;
    // Zero means the previous frame wasn't sampled, so no wall interval can be counted from it.
    int64_t frameStart = 0;
    int64_t stepStart = 0;
    int32_t currentNode = 0;
    std::string dumpFile;
    std::vector<StackEntry> stack;
    std::vector<Node> nodes;
    std::vector<int32_t> samples;
    Totals totals;
    DumpFunction dump = nullptr;
};

ProfilerState s_Profiler;

constexpr uint32_t kIdMask = 0x0FFFFFFFu;

// Node 0 is the root and stands for no scope. The stack is emptied along with the tree because its
// entries index the old nodes.
void Profiler_NewCollection()
{
    ProfilerState& p = s_Profiler;
    p.stack.clear();
    p.nodes.clear();
    p.nodes.push_back(Node{});
    p.currentNode = 0;
}

int32_t Profiler_FindOrAddChild(int32_t kind, int32_t id)
{
    ProfilerState& p = s_Profiler;
    // The kind takes the top four bits, so equal ids of different kinds stay apart: kind 6 with id
    // 21 gives 0x60000015, which Profiler_NodeCode turns into 600021.
    const uint32_t key = (static_cast<uint32_t>(kind) << 28) | (static_cast<uint32_t>(id) & kIdMask);
    int32_t last = -1;
    // Siblings form a linked list in order of first use. The walk remembers its last node so that
    // a new one can be appended there.
    for (int32_t i = p.nodes[p.currentNode].firstChild; i >= 0; i = p.nodes[i].nextSibling) {
        if (p.nodes[i].key == key) return i;
        last = i;
    }
    const int32_t index = static_cast<int32_t>(p.nodes.size());
    Node node;
    node.key = key;
    p.nodes.push_back(node);
    // The links are written by index after the push_back, which may have moved every node.
    if (last < 0) p.nodes[p.currentNode].firstChild = index;
    else p.nodes[last].nextSibling = index;
    return index;
}

// A node's kind and id as the debugger and the samples carry them: kind * 100000 + id.
uint32_t Profiler_NodeCode(const Node& n) { return (n.key & kIdMask) + (n.key >> 28) * 100000; }

// Back to the state before Start, keeping the report function.
void Profiler_Clear()
{
    ProfilerState& p = s_Profiler;
    const DumpFunction dump = p.dump;
    p = ProfilerState{};
    p.dump = dump;
    // With the node list now empty, a scope guard that still saw sampling on would push into a
    // missing root.
    g_ProfilerSampling = false;
}

void Profiler_PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

void Profiler_PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Profiler_PutWord(out, word);
}

}  // namespace

const char* ScopeName(int32_t id) { return id >= 0 && id < SCOPE_COUNT ? kScopeNames[id] : nullptr; }

void Start(const char* fileName, int32_t intervalSeconds, bool newFormatGame)
{
    Profiler_Clear();
    ProfilerState& p = s_Profiler;
    p.started = true;
    // Measured here so that the first push doesn't carry the cost of the measurement.
    p.clockCost = Profiler_ClockCost();
    p.recordSamples = fileName == nullptr && !newFormatGame;
    p.dumpInterval = intervalSeconds;
    Profiler_NewCollection();
    if (fileName) {
        p.enabled = true;
        if (!std::strchr(fileName, '/')) {
            char path[1024];
            if (LoadSave_SavePath(path, sizeof path, fileName) == 0 && path[0]) p.dumpFile = path;
        } else {
            p.dumpFile = fileName;
        }
        if (p.dumpFile.empty()) ErrorConsole_Output("Profiler: the report file \"%s\" is refused\n", fileName);
    }
}

bool IsStarted() { return s_Profiler.started; }

void Push(int32_t kind, int32_t id)
{
    ProfilerState& p = s_Profiler;
    const int64_t t0 = Profiler_Now();
    p.currentNode = Profiler_FindOrAddChild(kind, id);
    p.stack.push_back(StackEntry{p.currentNode, 0});
    const int64_t t1 = Profiler_Now();
    // With no earlier overhead, t0 = 1000, t1 = 1200 and a clock cost of 20, the overhead becomes
    // 220 and the start 980. A pop at 5200 then yields 5200 - 220 - 980 = 4000, the time since t1.
    // Nested brackets raise the overhead meanwhile, so their cost drops out of the outer scope
    // too.
    p.overhead += t1 - t0 + p.clockCost;
    p.stack.back().start = t1 - p.overhead;
}

void Pop()
{
    ProfilerState& p = s_Profiler;
    // A frame start empties the stack; a pop left over from before it has nothing to close.
    if (p.stack.empty()) return;
    const int64_t t0 = Profiler_Now();
    const int64_t elapsed = t0 - p.overhead - p.stack.back().start;
    Node& node = p.nodes[p.stack.back().node];
    p.stack.pop_back();
    node.calls += 1;
    node.totalNs += static_cast<uint64_t>(elapsed);
    node.frameNs += static_cast<uint64_t>(elapsed);
    // Derived from the nanosecond sum, not added up call by call: three calls of 400 ns give 1
    // microsecond, where rounding each one would give 0.
    node.total = node.totalNs / 1000;
    node.ticksThisFrame = static_cast<uint32_t>(node.frameNs / 1000);
    p.currentNode = p.stack.empty() ? 0 : p.stack.back().node;
    // The pop's own work is the profiler's too.
    p.overhead += Profiler_Now() - t0 + p.clockCost;
}

void BeginFrame()
{
    ProfilerState& p = s_Profiler;
    if (p.started && p.enabled && !p.suspended) {
        g_ProfilerSampling = true;
        p.inFrame = true;
        p.totals.previousOverhead = p.overhead / 1000;
        p.overhead = 0;
        // Open entries hold starts computed against the old overhead, so they can't outlive its
        // reset to zero.
        p.stack.clear();
        p.currentNode = 0;
        const int64_t now = Profiler_Now();
        if (p.frameStart != 0) p.totals.wallTotal += static_cast<uint64_t>(now - p.frameStart) / 1000;
        p.frameStart = now;
    } else {
        g_ProfilerSampling = false;
        p.frameStart = 0;
    }
}

void BeginStep()
{
    ProfilerState& p = s_Profiler;
    // Read before the push, whose cost then enters the overhead and is subtracted again in
    // EndStep.
    p.stepStart = Profiler_Now() - p.overhead;
    p.totals.lastStep = 0;
    Push(KIND_SCOPE, DoAStep);
}

void EndStep()
{
    ProfilerState& p = s_Profiler;
    Pop();
    const int64_t d = (Profiler_Now() - (p.overhead + p.stepStart)) / 1000;
    p.totals.stepTotal += static_cast<uint64_t>(d);
    p.totals.lastStep = d;
}

void EndFrame()
{
    ProfilerState& p = s_Profiler;
    // Cleared even when sampling stopped during the frame, since WriteToDebugger answers with a
    // lone 0 while it is set.
    p.inFrame = false;
    if (!g_ProfilerSampling) return;
    const int64_t now = Profiler_Now();
    const int64_t frameTime = (now - p.overhead - p.frameStart) / 1000;
    p.totals.frameCount += 1;
    p.totals.frameTotal += static_cast<uint64_t>(frameTime);
    if (p.recordSamples) {
        const int32_t count = static_cast<int32_t>(p.nodes.size());
        p.samples.push_back(static_cast<int32_t>(frameTime));
        p.samples.push_back(static_cast<int32_t>(p.totals.lastStep));
        p.samples.push_back(count);
        if (count > 1) {
            for (Node& n : p.nodes) {
                p.samples.push_back(static_cast<int32_t>(Profiler_NodeCode(n)));
                p.samples.push_back(static_cast<int32_t>(n.ticksThisFrame));
                n.ticksThisFrame = 0;
                n.frameNs = 0;
                // Two 16-bit links share one word, and a missing link (-1) becomes 0xFFFF: sibling
                // 3 with no child gives 0x0003FFFF.
                p.samples.push_back(static_cast<int32_t>((static_cast<uint32_t>(n.nextSibling) << 16) |
                                                         (static_cast<uint32_t>(n.firstChild) & 0xFFFF)));
            }
        }
    }
    if (!p.dumpFile.empty() && p.dumpInterval > 0) {
        // The first sampled frame only starts the interval, so no report is written for it.
        if (p.firstDumpFrame) {
            p.firstDumpFrame = false;
            p.lastDumpTime = now;
        } else if (now - p.lastDumpTime > static_cast<int64_t>(p.dumpInterval) * 1000000000) {
            Dump();
            p.lastDumpTime = Profiler_Now();
        }
    }
}

void SetEnabled(bool on)
{
    s_Profiler.enabled = on;
    // Guards already open skip their pop once this is off. Their leftover stack entries go at the
    // next sampled frame start.
    if (!on) g_ProfilerSampling = false;
}

void SetSuspended(bool on)
{
    s_Profiler.suspended = on;
    if (on) g_ProfilerSampling = false;
}

void Reset()
{
    if (s_Profiler.started) Profiler_Clear();
}

const std::vector<Node>& Nodes() { return s_Profiler.nodes; }
const Totals& FrameTotals() { return s_Profiler.totals; }
const std::string& DumpFile() { return s_Profiler.dumpFile; }
bool RecordsSamples() { return s_Profiler.recordSamples; }
const std::vector<int32_t>& Samples() { return s_Profiler.samples; }

void WriteToDebugger(std::vector<uint8_t>& out)
{
    ProfilerState& p = s_Profiler;
    if (p.inFrame || p.totals.frameCount < 1) {
        Profiler_PutWord(out, 0);
        return;
    }
    Profiler_PutWord(out, static_cast<uint32_t>(p.totals.frameCount));
    Profiler_PutFloat(out, static_cast<float>(p.totals.frameTotal) / 1000.0f);
    Profiler_PutFloat(out, static_cast<float>(p.totals.stepTotal) / 1000.0f);
    Profiler_PutFloat(out, static_cast<float>(p.totals.wallTotal) / 1000.0f);
    const int32_t count = static_cast<int32_t>(p.nodes.size());
    Profiler_PutWord(out, static_cast<uint32_t>(count));
    if (count > 1) {
        for (const Node& n : p.nodes) {
            Profiler_PutWord(out, Profiler_NodeCode(n));
            Profiler_PutWord(out, static_cast<uint32_t>(n.calls));
            Profiler_PutWord(out, static_cast<uint32_t>(n.total));
            Profiler_PutWord(out, static_cast<uint32_t>(n.firstChild));
            Profiler_PutWord(out, static_cast<uint32_t>(n.nextSibling));
        }
    }
    if (p.recordSamples) {
        Profiler_PutWord(out, 1);
        // No length precedes the samples: each frame's run carries its own node count, and the
        // number of runs is the frame count sent first.
        for (int32_t s : p.samples) Profiler_PutWord(out, static_cast<uint32_t>(s));
        p.samples.clear();
    } else {
        Profiler_PutWord(out, 0);
    }
    const int64_t previousOverhead = p.totals.previousOverhead;
    // The frame count and the samples must restart together to keep that match.
    p.totals = Totals{};
    p.totals.previousOverhead = previousOverhead;
    Profiler_NewCollection();
}

void SetDumpFunction(DumpFunction fn) { s_Profiler.dump = fn; }

void Dump()
{
    if (s_Profiler.dump) s_Profiler.dump();
}

void DumpIfRequested()
{
    const ProfilerState& p = s_Profiler;
    if (p.started && !p.dumpFile.empty()) Dump();
}

}  // namespace Profiler
