// Audio groups: group 0 holds the sounds whose data is in the game file and is
// loaded from the start; every further group's data is a side file
// "audiogroup%d.dat" that the game loads on request. A group carries a name,
// its load state, the side file's memory once loaded, and a gain ramp that
// multiplies the gain of its sounds' voices.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "audio/Audio_Voice.h"

class CAudioGroup {
public:
    enum State : int32_t { UNLOADED = 0, LOADING = 1, LOADED = 2, UNLOADING = 3 };

    ~CAudioGroup();

    int32_t id = 0;
    bool hasName = false;
    std::string name;
    State state = UNLOADED;
    AudioGainRamp gain;
    uint8_t* fileData = nullptr;  // the side file (memory-manager block), owned once loading starts
    std::vector<int32_t> sounds;  // sound asset indices of the group
    std::atomic<uint32_t> progress{0};  // 0 to 100 while loading
    std::atomic<bool> loadDone{false};
    std::thread loader;
    std::string loaderMessages;  // printed by the main thread once the load is done

    // Takes the side file's memory and decodes the group's sounds on a loader
    // thread (the sounds' data already points into that memory); the group
    // counts as loaded from the first tick after the loader finished.
    bool StartLoad(int32_t index, uint8_t* memory);
    void SetState(State to);
};

extern std::vector<CAudioGroup*> g_AudioGroups;

// What the sync groups answer about an audio group: whether a track still
// decodes one of its sounds, and stopping the groups that play them (unset, no
// sync group uses the group).
// Same-folder: breaks the include cycle Audio_Group -> Audio_SyncGroup -> Audio_Group; filled by Audio_SyncGroup.
struct AudioGroupSyncHooks {
    bool (*usesGroup)(int32_t audioGroup) = nullptr;
    void (*stopGroup)(int32_t audioGroup) = nullptr;
};
extern AudioGroupSyncHooks g_AudioGroupSyncHooks;

// A group from an "AGRP" entry (null name: a group without one).
void Audio_AddGroup(const char* name);
int32_t Audio_GroupCount();
CAudioGroup* Audio_GetGroup(int32_t index);
// Group 0 always counts as loaded; an index that names no group does not.
bool Audio_GroupIsLoaded(int32_t index);
bool Audio_GroupIsLoading(int32_t index);
// Each group's list of its sounds, from the sound table.
void Audio_BuildGroupSoundLists();
// The next group whose loading finished since the last call, or -1.
int32_t Audio_NextLoadedGroup();
// Each tick: finished loads become Loaded, unloading groups whose sounds are
// all silent release their sounds and side file, and the gains ramp.
void Audio_UpdateGroups();
// Starts unloading a loaded group (its voices fade, the sync groups playing
// its sounds stop); false otherwise.
bool Audio_UnloadGroup(int32_t index);
// Fades every voice of the group's sounds (sync groups play on).
void Audio_StopGroup(int32_t index);
// The group's gain ramp to gain (below 0 becomes 0, above the largest float
// that float) over the milliseconds (at once for 0 or below).
void Audio_SetGroupGain(int32_t index, float gain, double milliseconds);
// 0 to 100 (group 0 and loaded groups 100).
int32_t Audio_GroupLoadProgress(int32_t index);
// Shut-down: the groups and their side-file memory.
void Audio_FreeGroups();
