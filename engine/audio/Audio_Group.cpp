#include "audio/Audio_Group.h"

#include "platform/MemoryManager.h"

std::vector<CAudioGroup*> g_AudioGroups;

namespace {

std::deque<int32_t> s_loadedGroups;

}  // namespace

bool CAudioGroup::StartLoad(int32_t index, uint8_t* memory)
{
    if (state != UNLOADED) return false;
    fileData = memory;
    state = LOADING;
    for (int32_t id : sounds) Audio_LoadSoundData(Audio_GetSound(id), index);
    state = LOADED;
    s_loadedGroups.push_back(index);
    return true;
}

void Audio_AddGroup(const char* name)
{
    auto* g = new CAudioGroup();
    g->hasName = name != nullptr;
    if (name) g->name = name;
    // Group 0's data is the game file's own: loaded from the start.
    if (g_AudioGroups.empty()) g->state = CAudioGroup::LOADED;
    g_AudioGroups.push_back(g);
}

int32_t Audio_GroupCount() { return static_cast<int32_t>(g_AudioGroups.size()); }

CAudioGroup* Audio_GetGroup(int32_t index)
{
    if (index < 0 || index >= Audio_GroupCount()) return nullptr;
    return g_AudioGroups[static_cast<size_t>(index)];
}

bool Audio_GroupIsLoaded(int32_t index)
{
    if (index == 0) return true;
    const CAudioGroup* g = Audio_GetGroup(index);
    return g && g->state == CAudioGroup::LOADED;
}

bool Audio_GroupIsLoading(int32_t index)
{
    const CAudioGroup* g = Audio_GetGroup(index);
    return g && g->state == CAudioGroup::LOADING;
}

void Audio_BuildGroupSoundLists()
{
    for (CAudioGroup* g : g_AudioGroups) g->sounds.clear();
    for (size_t i = 0; i < g_AudioSoundAssets.size(); ++i) {
        const CSound* s = g_AudioSoundAssets[i];
        if (CAudioGroup* g = s ? Audio_GetGroup(static_cast<int32_t>(s->audioGroup)) : nullptr)
            g->sounds.push_back(static_cast<int32_t>(i));
    }
}

int32_t Audio_NextLoadedGroup()
{
    if (s_loadedGroups.empty()) return -1;
    int32_t index = s_loadedGroups.front();
    s_loadedGroups.pop_front();
    return index;
}

void Audio_UpdateGroupGains()
{
    for (CAudioGroup* g : g_AudioGroups) g->gain.Update();
}

void Audio_FreeGroups()
{
    for (CAudioGroup* g : g_AudioGroups) {
        if (g->fileData) MEM_FREE(g->fileData);
        delete g;
    }
    g_AudioGroups.clear();
    s_loadedGroups.clear();
}
