// Saving and loading the game state of a room with 2,000 instances of 10
// members each: game_save_buffer's writer and the applied load (checked
// whole, then read), beside writing and reading the same number of bytes as
// plain typed buffer values.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "core/Variable_Global.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

namespace {

constexpr int kInstances = 2000;
constexpr int kMembers = 10;

// Each benchmark builds its own world before its timing loop, so creating the room and the first
// save are not timed.
struct SavedWorld {
    int32_t buffer = -1;
    int32_t bytes = 0;

    SavedWorld()
    {
        // The library may call a benchmark function several times while it settles on an iteration
        // count, and each call builds a SavedWorld. The static guard keeps this process-wide setup
        // to a single run.
        static bool init = [] {
            MemoryManager::Init();
            Timing_Init();
            Code_Variable_Init(0, 0);
            GC_CreateGlobalRoots(0, false);
            Variable_Global_Init();
            Object_InitTable();
            Object_Add();
            Room_Add();
            return true;
        }();
        (void)init;
        std::vector<CRoom*>& rooms = Run_RoomSlots();
        // Slot 0 becomes the only room, so roomIndex must be 0 to agree with g_RunRoom.
        rooms.assign(1, new CRoom());
        g_RunRoom = rooms[0];
        g_RunState.roomIndex = 0;
        const std::string names[kMembers] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        for (int i = 0; i < kInstances; ++i) {
            // Integer division gives rows of 320: instance 1999 lands at x 79, y 6.
            CInstance* inst = Instance_CreateAtDepth(g_RunRoom, static_cast<float>(i % 320), static_cast<float>(i / 320), 0, 0);
            for (int m = 0; m < kMembers; ++m) {
                RValue v;
                // Every member gets a different number: instance 3, member 4 holds 34.
                RValue_InitReal(&v, i * kMembers + m);
                inst->AddRValue(names[m].c_str(), &v, PROP_DEFAULT);
            }
        }
        buffer = Buffer_Create(GAME_SAVE_INITIAL_SIZE, buffer_grow, 1);
        Game_SaveBuffer(buffer);
        // The position left by the save is taken as the size of the saved state.
        bytes = Buffer_Get(buffer)->Position();
    }
    ~SavedWorld()
    {
        Buffer_Free(buffer);
        std::vector<CRoom*>& rooms = Run_RoomSlots();
        // The reference lets the loop null the slot itself, so no deleted room stays in the table.
        for (CRoom*& r : rooms) {
            delete r;
            r = nullptr;
        }
        g_RunRoom = nullptr;
    }
};

void BM_GameSaveBuffer(benchmark::State& state)
{
    SavedWorld world;
    IBuffer* b = Buffer_Get(world.buffer);
    for (auto _ : state) {
        // Rewinds so that each save overwrites the last one; otherwise the buffer would grow with
        // every iteration.
        b->Seek(0, 0);
        Game_SaveBuffer(world.buffer);
    }
    state.SetBytesProcessed(state.iterations() * world.bytes);
}
BENCHMARK(BM_GameSaveBuffer)->Unit(benchmark::kMillisecond);

void BM_GameLoadApplied(benchmark::State& state)
{
    SavedWorld world;
    bool ok = true;
    for (auto _ : state) {
        Game_QueueLoadBuffer(world.buffer);
        // The call stands left of &&, so the load still runs after an earlier one has failed, and
        // one failure keeps ok false.
        ok = Game_ApplyPendingLoad() && ok;
    }
    if (!ok) state.SkipWithError("the saved state was refused");
    state.SetBytesProcessed(state.iterations() * world.bytes);
}
BENCHMARK(BM_GameLoadApplied)->Unit(benchmark::kMillisecond);

// The same number of bytes as four-byte typed values, written then read.
void BM_PlainTypedWrites(benchmark::State& state)
{
    SavedWorld world;
    // Division drops up to three trailing bytes: 1003 bytes would give 250 values.
    const int32_t values = world.bytes / 4;
    IBuffer b(GAME_SAVE_INITIAL_SIZE, buffer_grow, 1);
    RValue v;
    RValue_InitReal(&v, 7);
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int32_t k = 0; k < values; ++k) b.Write(buffer_s32, &v);
    }
    state.SetBytesProcessed(state.iterations() * world.bytes);
}
BENCHMARK(BM_PlainTypedWrites)->Unit(benchmark::kMillisecond);

void BM_PlainTypedReads(benchmark::State& state)
{
    SavedWorld world;
    const int32_t values = world.bytes / 4;
    IBuffer* b = Buffer_Get(world.buffer);
    RValue v;
    RValue_InitUndefined(&v);
    for (auto _ : state) {
        // The saved state is read as raw integers, whatever its layout, and the count keeps the
        // reads within the saved bytes.
        b->Seek(0, 0);
        for (int32_t k = 0; k < values; ++k) b->Read(buffer_s32, &v);
    }
    RValue_Release(&v);
    state.SetBytesProcessed(state.iterations() * world.bytes);
}
BENCHMARK(BM_PlainTypedReads)->Unit(benchmark::kMillisecond);

}  // namespace
