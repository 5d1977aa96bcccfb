// Fuzz target: the saved-game reader. The input is a save file: game_load
// queues it and the next frames apply and play it, as in a running game, and
// the game it made is saved again; the input is loaded once more from a
// wrapping buffer of its length; then the game goes back to where it was by
// loading the save of its played state, so that every input starts from the
// same game.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzGame.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Buffer_Manager.h"
#include "library/Ds_Kinds.h"
#include "objects/Instance.h"

namespace {

constexpr const char* kSaveName = "fuzz.sav";
constexpr int32_t kFramesAfterLoad = 2;

// Sets a built-in global (score, lives, health and their captions).
void FuzzSave_SetBuiltIn(const char* name, FuzzArg value)
{
    Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find(name), 0, &value.v);
}

// The game played into a state every block of a save has something in:
// both rooms visited (the second persistent, its instance changed),
// globals, members of every kind, captions, a camera and a virtual key.
void FuzzSave_Play()
{
    Fuzz_Call("room_goto", {1});
    FuzzGame_Step();
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId + 3, "hp", 9});
    Fuzz_Call("room_goto", {0});
    FuzzGame_Step();
    RValue inner, array, s;
    Fuzz_Call("array_create", {2, "in"}, &inner);
    Fuzz_Call("array_create", {3, inner}, &array);
    RValue_SetNewStruct(&s);
    s.pObj->AddReal("n", 2, PROP_DEFAULT);
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "rows", array});
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "name", "ship"});
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId + 1, "data", s});
    Fuzz_Call("variable_global_set", {"level", 3});
    Fuzz_Call("variable_global_set", {"title", "fuzz"});
    for (RValue* v : {&inner, &array, &s}) RValue_Release(v);
    FuzzSave_SetBuiltIn("score", 1200);
    FuzzSave_SetBuiltIn("lives", 3);
    FuzzSave_SetBuiltIn("health", 42.5);
    FuzzSave_SetBuiltIn("caption_score", "Points: ");
    Fuzz_Call("camera_create", {});
    Fuzz_Call("virtual_key_add", {16, 24, 32, 32, 65});
    FuzzGame_Step();
}

// The played state's save, made once, and the instances of its room.
int32_t s_baselineInstances = 0;
const std::vector<uint8_t>& FuzzSave_Baseline()
{
    static std::vector<uint8_t> baseline;
    if (!baseline.empty()) return baseline;
    FuzzGame_Start();
    Fuzz_StartEngine();
    FuzzSave_Play();
    Fuzz_Call("game_save", {kSaveName});
    baseline = Fuzz_ReadSaveFile(kSaveName);
    if (baseline.empty()) abort();
    s_baselineInstances = Instance_IdMapCount();
    return baseline;
}

void FuzzSave_LoadAndPlay(const uint8_t* data, size_t size)
{
    Fuzz_WriteSaveFile(kSaveName, data, size);
    Fuzz_Call("game_load", {kSaveName});
    for (int32_t f = 0; f < kFramesAfterLoad; ++f) FuzzGame_Step();
}

// The same bytes in a wrapping buffer of their length, read from its start
// with game_load_buffer: a cut save must not be read on into its own start.
void FuzzSave_LoadWrapped(const uint8_t* data, size_t size)
{
    if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return;
    const int32_t index = Buffer_Create(static_cast<int32_t>(size), buffer_wrap, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    memcpy(buffer->Data(), data, size);
    Fuzz_Call("game_load_buffer", {index});
    for (int32_t f = 0; f < kFramesAfterLoad; ++f) FuzzGame_Step();
    Fuzz_Call("buffer_delete", {index});
}

// What a load made is whole enough to be saved again.
void FuzzSave_SaveAgain()
{
    RValue buffer;
    Fuzz_Call("buffer_create", {1024, 1, 1}, &buffer);
    Fuzz_Call("game_save_buffer", {buffer});
    Fuzz_Call("buffer_delete", {buffer});
    RValue_Release(&buffer);
}

// The instances of the first room in every state a save records: with the
// optional path and time-line block, deactivated, and destroyed in the step.
void FuzzSave_Instances()
{
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "path_position", 0.5});
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "timeline_speed", 2});
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "timeline_running", 1});
    Fuzz_Call("variable_instance_set", {kFuzzGameFirstId, "alarm", 4});
    Fuzz_Call("instance_deactivate_object", {kFuzzGameFirstId + 1});
    FuzzGame_Step();
    Fuzz_Call("instance_destroy", {kFuzzGameFirstId + 2});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& baseline = FuzzSave_Baseline();
    Fuzz_QuietConsoles();
    FuzzSave_LoadAndPlay(data, size);
    FuzzSave_SaveAgain();
    FuzzSave_LoadWrapped(data, size);
    FuzzSave_LoadAndPlay(baseline.data(), baseline.size());
    // The save of the played state brings it back whatever the input made.
    if (Instance_IdMapCount() != s_baselineInstances) abort();
    Fuzz_Collect();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds{FuzzSave_Baseline()};
    // The same game saved in its persistent room.
    Fuzz_Call("room_goto", {1});
    FuzzGame_Step();
    Fuzz_Call("game_save", {kSaveName});
    seeds.push_back(Fuzz_ReadSaveFile(kSaveName));
    FuzzSave_LoadAndPlay(seeds[0].data(), seeds[0].size());
    // Saved in the middle of a step: an instance with a path and time-line
    // block and a running alarm, one deactivated and one destroyed in the
    // step (still on the room's list, marked), so that the reader meets the
    // optional block and both instance lists.
    FuzzSave_Instances();
    Fuzz_Call("game_save", {kSaveName});
    seeds.push_back(Fuzz_ReadSaveFile(kSaveName));
    FuzzSave_LoadAndPlay(seeds[0].data(), seeds[0].size());
    return seeds;
}
