// Audio groups: group 0 holds the sounds whose data is in the game file and is
// loaded from the start; every further group's data is a side file
// "audiogroup%d.dat" that the game loads on request. A group carries a name,
// its load state, the side file's memory once loaded, and a gain ramp that
// multiplies the gain of its sounds' voices.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "audio/Audio_Sound.h"

class CAudioGroup {
public:
    enum State : int32_t { UNLOADED = 0, LOADING = 1, LOADED = 2 };

    bool hasName = false;
    std::string name;
    State state = UNLOADED;
    AudioGainRamp gain;
    uint8_t* fileData = nullptr;  // the side file (memory-manager block), owned once loading starts
    std::vector<int32_t> sounds;  // sound asset indices of the group

    // Takes the side file's memory and makes the group's sounds playable.
    // The sounds' data already points into that memory.
    bool StartLoad(int32_t index, uint8_t* memory);
};

extern std::vector<CAudioGroup*> g_AudioGroups;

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
void Audio_UpdateGroupGains();
// Shut-down: the groups and their side-file memory.
void Audio_FreeGroups();
