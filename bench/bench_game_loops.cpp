// The whole game played again and again in one process: the title, a coin and
// start, the seven stages with their bosses, the credits and the title again,
// on the virtual clock (sound consumed on virtual time by the silent device).
// A pilot plays it: F1 (invincible) and F4 (ships and bombs) in every stage,
// F3 (full power) where the stage has it, the main gun held, and once a boss
// is out the ship kept under it, its bombs thrown at it. At the same points of
// every loop (each room entered, a boss's arrival) it prints the resident set
// beside the engine's own totals, so that what one loop leaves behind shows as
// the difference between two loops; at the end of each loop, the resident set
// by owner. Not a timed benchmark: it prints figures and exits 1 when a loop
// does not end at the title again.
//
//   bench_game_loops [--loops N] [--headless | --draw-all] [--limit FRAMES]
//
// --headless runs without a window (no drawing: the game's logic, sounds and
// collector alone); otherwise the game draws through SDL's off-screen driver:
// every frame with --draw-all (about 25 ms a frame on the software
// rasteriser: some 85 minutes for two loops of 101,000 frames), else every
// room but the middle of each stage's climb (its first 1,200 frames and the
// boss fight are drawn), 6 to 15 minutes for two loops on a shared machine;
// headless, under a minute.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "BenchMemory.h"
#include "audio/Audio_Clock.h"
#include "core/GC.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "input/IO_State.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/SharedRunnerBlock.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_RoomTable.h"

namespace {

constexpr int32_t kKeyCoin = 53, kKeyStart = 49, kKeyFire = 90, kKeyBomb = 88;
constexpr int32_t kKeyLeft = 37, kKeyRight = 39;
constexpr int32_t kKeyInvincible = 112, kKeyFullPower = 114, kKeyShipsAndBombs = 115;
// A stage's ship is in the player's hands this many frames after the room starts.
constexpr int32_t kFramesToControl = 320;
// The ship follows a boss to within this many pixels; bombs go every so often.
constexpr double kFollowSlack = 6;
constexpr int32_t kBombEvery = 400;
constexpr int32_t kDeveloperKeysEvery = 600;
// Frames of a stage drawn before its climb goes on undrawn to the boss.
constexpr int32_t kStageFramesDrawn = 1200;

double Loops_Global(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    RValue v;
    RValue_InitUnset(&v);
    if (id >= 0) {
        if (!Variable_GetBuiltIn(nullptr, id, 0, &v)) return std::nan("");
    } else {
        BenchGameArg n(name);
        return BenchGame_Call("variable_global_get", {&n});
    }
    const double d = (v.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

// The x of the first instance of the object, NaN when there is none.
double Loops_FirstX(const char* object)
{
    BenchGameArg index(BenchGame_Index(object));
    if (index.v.val < 0 || BenchGame_Call("instance_number", {&index}) < 1) return std::nan("");
    BenchGameArg zero(0.0);
    BenchGameArg id(BenchGame_Call("instance_find", {&index, &zero}));
    BenchGameArg x("x");
    return BenchGame_Call("variable_instance_get", {&id, &x});
}

// Keys the pilot holds, pressed and released through the window's input path.
struct LoopsKeys {
    bool held[256] = {};
    void Set(int32_t key, bool down)
    {
        if (held[key] == down) return;
        held[key] = down;
        if (down) IO_OnKeyDown(key, 0, false);
        else IO_OnKeyUp(key, 0);
    }
    void ReleaseAll()
    {
        for (int32_t k = 0; k < 256; ++k) Set(k, false);
    }
};

// Plays the game a frame at a time from what the room and the globals show.
struct LoopsPilot {
    LoopsKeys keys;
    int32_t roomFrame = 0;  // frames since the room was entered
    std::string room;

    void Enter(const std::string& name)
    {
        room = name;
        roomFrame = 0;
        keys.ReleaseAll();
    }

    void Drive()
    {
        ++roomFrame;
        if (room == "room_title") {
            keys.Set(kKeyCoin, roomFrame == 15);
            keys.Set(kKeyStart, roomFrame == 20);
            return;
        }
        if (room.rfind("room_level_", 0) != 0) return;
        const int32_t level = std::atoi(room.c_str() + 11);
        // One-frame presses: each key's event runs while it is held.
        const bool keysNow = roomFrame >= kFramesToControl && (roomFrame - kFramesToControl) % kDeveloperKeysEvery == 0;
        keys.Set(kKeyInvincible, keysNow && Loops_Global("invincible") == 0);
        keys.Set(kKeyShipsAndBombs, keysNow);
        keys.Set(kKeyFullPower, keysNow && level >= 5);
        if (roomFrame < kFramesToControl) return;
        keys.Set(kKeyFire, true);
        double target = std::nan("");
        if (Loops_Global("boss_is_alive") > 0) {
            const std::string boss = "obj_boss_" + std::to_string(level);
            if (level == 7) target = Loops_FirstX("obj_boss_7_canon");
            if (std::isnan(target)) target = Loops_FirstX(boss.c_str());
            keys.Set(kKeyBomb, roomFrame % kBombEvery == 0);
        } else {
            keys.Set(kKeyBomb, false);
        }
        const double x = Loops_FirstX("obj_player");
        const bool go = !std::isnan(target) && !std::isnan(x);
        keys.Set(kKeyLeft, go && x > target + kFollowSlack);
        keys.Set(kKeyRight, go && x < target - kFollowSlack);
    }
};

// One line of figures: the point, the resident set, the heap, the engine's totals.
void Loops_Sample(int32_t loop, int64_t frame, const std::string& point)
{
    uint64_t used = 0, poolFree = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &poolFree, &peak);
    const BenchHeap heap = BenchMemory_Heap();
    const GR_TextureAccount t = GR_Texture_Account();
    const AudioSoundAccount a = Audio_SoundAccount();
    printf("loop %d frame %7lld %-22s rss %7ld anon %7ld | heap used %7.0f arena %7.0f free %6.0f mapped %6.0f"
           " | pools free %6.0f large %7.0f | gc %6d | tex %d/%d %6.0f cpu %6.0f | snd %d %6.0f ogg %d\n",
           loop, (long long)frame, point.c_str(), BenchMemory_RssKb(), BenchMemory_RollupKb("Anonymous:"),
           double(used) / 1024, double(heap.arena) / 1024, double(heap.arenaFree) / 1024, double(heap.mapped) / 1024,
           double(poolFree) / 1024, double(MemoryManager::LargeBlockBytes()) / 1024, g_GCObjectTable.count,
           t.imagesOnGpu, t.textures, double(t.imageGpuBytes) / 1024, double(t.cpuCopyBytes) / 1024, a.decoded,
           double(a.decodedBytes) / 1024, a.decodedWhilePlaying);
    fflush(stdout);
}

// The collector's objects by kind (instances by object type), largest first.
void Loops_ObjectCensus()
{
    std::map<std::string, int32_t> byKind;
    for (int32_t i = 0; i < g_GCObjectTable.capacity; ++i) {
        ZBObjectBase* o = g_GCObjectTable.objects[i];
        if (o == nullptr) continue;
        std::string name = "kind " + std::to_string(o->m_kind);
        if (o->m_kind == OBJECT_KIND_INSTANCE) {
            const CInstance* inst = reinterpret_cast<const CInstance*>(o);
            name += std::string(" ") + Object_GetName(inst->m_objectIndex);
            if (inst->m_instanceFlags & INSTANCE_DESTROYED) name += " (destroyed)";
            if (inst->m_instanceFlags & INSTANCE_DEACTIVATED) name += " (deactivated)";
        } else if (o->m_className) {
            name += std::string(" ") + o->m_className;
        }
        name += " generation " + std::to_string(o->m_generation);
        if (o->m_flags & OBJECT_FLAG_REMEMBERED) name += " remembered";
        ++byKind[name];
    }
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const auto& [n, c] : byKind) rows.push_back({c, n});
    std::sort(rows.rbegin(), rows.rend());
    for (size_t i = 0; i < rows.size() && i < 15; ++i) printf("objects %7d %s\n", rows[i].first, rows[i].second.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t loops = 2;
    bool headless = false, drawAll = false;
    int64_t limit = 400000;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--loops") && i + 1 < argc) loops = std::atoi(argv[++i]);
        else if (!strcmp(argv[i], "--headless")) headless = true;
        else if (!strcmp(argv[i], "--draw-all")) drawAll = true;
        else if (!strcmp(argv[i], "--limit") && i + 1 < argc) limit = std::atoll(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--loops N] [--headless | --draw-all] [--limit FRAMES]\n", argv[0]);
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    VirtualFrameClock clock;
    AudioVirtualClock audio(clock.now * 1000);
    audio.silentOutput = true;
    AudioClock_Set(&audio);
    const std::string exe = BenchGame_Prepare(Game_FillCompiledLink, clock);
    if (!Run_Begin(exe.c_str(), std::string("-game \"") + OSTREL_GAME_DATA + "\"" + (headless ? " -headless" : ""))) {
        fprintf(stderr, "the game does not start\n");
        return 1;
    }
    // Played as in the foreground, collected as a drawn game is ("-headless"
    // alone turns the automatic collection off).
    g_SharedRunnerBlock.focus = 1;
    g_GCSettings.headless = false;
    GC_SetAutomatic(true);

    LoopsPilot pilot;
    int32_t loop = 0;
    bool sawCredits = false, bossOut = false, drawOff = false;
    int32_t lastRoom = -1;
    int64_t frame = 0;
    for (; frame < limit; ++frame) {
        clock.now += 1000000 / std::max(g_RunState.frame.targetRate, 1);
        const int64_t behind = clock.now * 1000 - audio.NowNs();
        if (behind > 0) audio.Advance(behind);
        pilot.Drive();
        if (!Run_Step()) break;
        if (g_RunState.roomIndex != lastRoom) {
            lastRoom = g_RunState.roomIndex;
            const std::string name = Room_GetName(g_RunState.roomIndex);
            if (name == "room_credits") sawCredits = true;
            if (name == "room_title" && (loop == 0 || sawCredits)) {
                if (loop > 0) {
                    Loops_Sample(loop, frame, "title again");
                    fputs(BenchMemory_Account().c_str(), stdout);
                    Loops_ObjectCensus();
                }
                if (loop == loops) break;
                ++loop;
                sawCredits = false;
            }
            pilot.Enter(name);
            bossOut = false;
            Loops_Sample(loop, frame, name);
        }
        if (!bossOut && Loops_Global("boss_is_alive") > 0) {
            bossOut = true;
            Loops_Sample(loop, frame, "  boss out");
        }
        if (!headless && !drawAll) {
            // The next frame is drawn unless it lies in the middle of a climb.
            const bool climb = pilot.room.rfind("room_level_", 0) == 0 && pilot.roomFrame >= kStageFramesDrawn && !bossOut;
            if (climb != drawOff) {
                drawOff = climb;
                BenchGameArg on(climb ? 0.0 : 1.0);
                BenchGame_Call("draw_enable_drawevent", {&on});
            }
        }
    }
    const bool done = loop == loops && Room_GetName(g_RunState.roomIndex) == std::string("room_title") && frame < limit;
    if (!done)
        fprintf(stderr, "stopped in loop %d, frame %lld, room %s\n", loop, (long long)frame,
                Room_GetName(g_RunState.roomIndex));
    BenchGame_End();
    AudioClock_Set(nullptr);
    return done ? 0 : 1;
}
