/*
 * Keeps the list of audio groups and moves each one through unloaded, loading, loaded and
 * unloading. StartLoad puts the decoding on a thread that reports back through progress,
 * loaderMessages and, last of all, loadDone. Audio_UpdateGroups polls that flag, joins the thread
 * and makes the change to loaded, so the loader itself does not touch the state. Unloading also
 * takes two steps: Audio_UnloadGroup marks the group and stops its users, and a later update frees
 * the data once nobody reads it. A group's id is its index in g_AudioGroups.
 */
#include "audio/Audio_Group.h"

#include "audio/AL.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_State.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

std::vector<CAudioGroup*> g_AudioGroups;

namespace {

// Ids wait here from the moment SetState makes a group loaded until Audio_NextLoadedGroup takes
// them, oldest first. Group 0 is not announced, because Audio_AddGroup writes its state directly.
std::deque<int32_t> s_loadedGroups;

// Indexed by CAudioGroup::State, so the order must follow the enum's values 0 to 3.
const char* const kGroupStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// The loader: decodes every sound of the group, counting progress.
void Group_LoadSounds(CAudioGroup* g)
{
    // The sink is cleared again at the end because StartLoad may run this function on the calling
    // thread, whose later messages must not land in the group's string.
    Audio_SetThreadMessageSink(&g->loaderMessages);
    uint32_t loaded = 0;
    const uint32_t count = static_cast<uint32_t>(g->sounds.size());
    for (int32_t id : g->sounds) {
        Audio_LoadSoundData(Audio_GetSound(id), g->id);
        ++loaded;
        // Whole percent, rounded down: three sounds give 33, 66 and 100.
        g->progress.store(count ? loaded * 100 / count : 100);
    }
    Audio_SetThreadMessageSink(nullptr);
}

// The sounds give their AL buffers back; the side file is freed.
void Group_Release(CAudioGroup* g)
{
    for (int32_t id : g->sounds) {
        CSound* s = Audio_GetSound(id);
        if (!s) continue;
        if (s->alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(s->alBuffer))) {
            const uint32_t buffer = static_cast<uint32_t>(s->alBuffer);
            alDeleteBuffers(1, &buffer);
        }
        // The sound's pointers are cleared before the side file is freed below, since they may
        // point into it. A later load sets the stored data again.
        s->alBuffer = -1;
        s->oggBytes = nullptr;
        s->oggByteCount = 0;
        s->storedData = nullptr;
    }
    if (g->fileData) MEM_FREE(g->fileData);
    g->fileData = nullptr;
}

bool Group_HasActiveVoice(int32_t index)
{
    for (const CAudioVoice* v : g_AudioVoices) {
        const CSound* s = v->active ? Audio_GetSound(static_cast<int32_t>(v->soundId)) : nullptr;
        if (s && s->audioGroup == static_cast<uint32_t>(index)) return true;
    }
    return false;
}

// Whether an Ogg channel still decodes one of the group's sounds from its data:
// a voice taken by another sound while its channel finishes a pass on this one.
bool Group_ChannelsUseData(const CAudioGroup* g)
{
    for (int32_t id : g->sounds)
        if (OggPlayer_UsesSound(Audio_GetSound(id))) return true;
    return false;
}

}  // namespace

CAudioGroup::~CAudioGroup()
{
    // Destroying a std::thread that is still joinable ends the program, so the loader is waited
    // for first.
    if (loader.joinable()) loader.join();
}

void CAudioGroup::SetState(State to)
{
    // Repeating the current state does nothing, so a group is not queued as loaded twice for one
    // load.
    if (state == to) return;
    state = to;
    ReleaseConsole_Output("Audio group %d -> %s\n", id, kGroupStateNames[to]);
    if (to != LOADED) return;
    if (loader.joinable()) loader.join();
    s_loadedGroups.push_back(id);
}

bool CAudioGroup::StartLoad(int32_t, uint8_t* memory)
{
    // On refusal the memory still belongs to the caller; past this line it belongs to the group.
    if (state != UNLOADED || sounds.empty()) return false;
    fileData = memory;
    SetState(LOADING);
    progress.store(0);
    // Assigning to a joinable std::thread would terminate the program, so an earlier loader is
    // joined first.
    if (loader.joinable()) loader.join();
    // Must be cleared before the thread starts, or the next update would take the flag of an
    // earlier load for this one.
    loadDone.store(false);
    try {
        loader = std::thread([this] {
            Group_LoadSounds(this);
            // Set last: once the main thread sees true, the decoding and the messages are
            // complete.
            loadDone.store(true);
        });
    } catch (const std::exception& e) {
        ReleaseConsole_Output("%s\n", e.what());
        // std::thread throws when no thread can be started. The sounds are then decoded within
        // this call, and the group still becomes loaded in Audio_UpdateGroups like any other.
        Group_LoadSounds(this);
        loadDone.store(true);
    }
    return true;
}

void Audio_AddGroup(const char* name)
{
    auto* g = new CAudioGroup();
    // Taken before the push, so the id equals the index the group is about to get.
    g->id = Audio_GroupCount();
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
    const CAudioGroup* g = index > 0 ? Audio_GetGroup(index) : nullptr;
    return g && g->state == CAudioGroup::LOADING;
}

void Audio_BuildGroupSoundLists()
{
    for (CAudioGroup* g : g_AudioGroups) g->sounds.clear();
    for (size_t i = 0; i < g_AudioSoundAssets.size(); ++i) {
        // An empty slot is skipped but still counts in i, because the lists hold asset indices. A
        // sound whose group number names no group joins no list.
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

// The hook the voices leave for this module: a group's gain.
static float GroupGainOf(uint32_t group)
{
    const CAudioGroup* g = Audio_GetGroup(static_cast<int32_t>(group));
    // An unknown group answers 1, which leaves a multiplied gain unchanged.
    return g ? g->gain.Get() : 1.0f;
}
// The flag's value is not used; initialising it is what installs the hook.
static const bool s_groupGainHookInstalled = [] {
    g_pAudioGroupGain = GroupGainOf;
    return true;
}();

AudioGroupSyncHooks g_AudioGroupSyncHooks;

static bool SyncUsesGroup(int32_t group)
{
    return g_AudioGroupSyncHooks.usesGroup != nullptr && g_AudioGroupSyncHooks.usesGroup(group);
}

void Audio_UpdateGroups()
{
    // Starts at 1 because group 0 has no side file to load or unload.
    for (size_t i = 1; i < g_AudioGroups.size(); ++i) {
        CAudioGroup* g = g_AudioGroups[i];
        // Ogg channels and sync groups decode the group's data too: it goes
        // once they have let go.
        if (g->state == CAudioGroup::UNLOADING && !Group_HasActiveVoice(g->id) && !SyncUsesGroup(g->id) &&
            !Group_ChannelsUseData(g)) {
            // Reached only when voices, sync groups and Ogg channels are all done in the same
            // tick, since this deletes the buffers and frees the bytes they read.
            Group_Release(g);
            g->SetState(CAudioGroup::UNLOADED);
        } else if (g->state == CAudioGroup::LOADING && g->loadDone.load()) {
            // The join comes before the messages are read, so the string has no other user by
            // then.
            if (g->loader.joinable()) g->loader.join();
            if (!g->loaderMessages.empty()) ReleaseConsole_Output("%s", g->loaderMessages.c_str());
            g->loaderMessages.clear();
            g->SetState(CAudioGroup::LOADED);
        }
    }
    for (CAudioGroup* g : g_AudioGroups) g->gain.Update();
}

bool Audio_UnloadGroup(int32_t index)
{
    CAudioGroup* g = index > 0 ? Audio_GetGroup(index) : nullptr;
    // A group that is still loading is refused too; it must finish before it can be unloaded.
    if (!g || g->state != CAudioGroup::LOADED) return false;
    g->SetState(CAudioGroup::UNLOADING);
    Audio_StopGroup(index);
    // The sync groups decoding its data stop too: it goes once they have.
    if (g_AudioGroupSyncHooks.stopGroup) g_AudioGroupSyncHooks.stopGroup(index);
    return true;
}

void Audio_StopGroup(int32_t index)
{
    for (CAudioVoice* v : g_AudioVoices) {
        const CSound* s = v->active ? Audio_GetSound(static_cast<int32_t>(v->soundId)) : nullptr;
        if (s && s->audioGroup == static_cast<uint32_t>(index)) Audio_StopVoice(v, false);
    }
}

void Audio_SetGroupGain(int32_t index, float gain, double milliseconds)
{
    CAudioGroup* g = Audio_GetGroup(index);
    if (!g) return;
    // Both comparisons are false for NaN, so NaN becomes 0 just as a negative value does.
    g->gain.Set(gain >= 0 ? gain : 0, milliseconds >= 0 ? milliseconds : 0);
}

int32_t Audio_GroupLoadProgress(int32_t index)
{
    if (index == 0) return 100;
    const CAudioGroup* g = Audio_GetGroup(index);
    if (!g) return 0;
    if (g->state == CAudioGroup::LOADED) return 100;
    // An unloading group already reads 0, even while its voices are fading.
    return g->state == CAudioGroup::LOADING ? static_cast<int32_t>(g->progress.load()) : 0;
}

void Audio_FreeGroups()
{
    for (CAudioGroup* g : g_AudioGroups) {
        // The loader reads the side file and the sound list, so it must finish before either goes
        // away.
        if (g->loader.joinable()) g->loader.join();
        if (g->fileData) Group_Release(g);
        delete g;
    }
    g_AudioGroups.clear();
    s_loadedGroups.clear();
}
