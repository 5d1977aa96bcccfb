/*
 * Stands between the engine and the audio core and turns script values into core requests and core
 * results into asynchronous events. A play request is filled by AudioPlayParams_FromStruct or by
 * another caller, and Audio_PlaySoundWithParams copies it into the core's descriptor.
 * Audio_ProcessAsyncEvents ticks the core first and then posts what has queued up. Functions that
 * would reach the running core test g_AudioOff, so Audio_SetOff has to come before Audio_Startup.
 */
#include "audio/Audio_Interface.h"

#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_PlayQueue.h"
#include "audio/Audio_Record.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"

namespace {

// The last word written by Audio_SetDebugWindow or Audio_SetSyncGroupDebug. Each replaces the
// whole word, so the later call wins.
uint32_t s_debugWindowFlags = 0;
AudioDebugWindowSink s_debugWindowSink = nullptr;

// Map values are passed as name, number, text; this fills the text place when the value is a
// number.
const char* const NO_TEXT = nullptr;
// What an id that names no sound or emitter reads as.
constexpr int32_t AUDIO_NO_ID = -1;
// A loaded audio group is announced with the save / load event's number.
constexpr int32_t ASYNC_AUDIO_GROUP_LOADED = ASYNC_SAVE_LOAD;

// Reads a member; false when the struct does not have it set.
bool Member(ZBObjectBase* object, const char* name, RValue* out)
{
    // On true the caller owns the value and must release it; on false it has already been released
    // here.
    RValue_InitUnset(out);
    JS_GetProperty(object, out, name);
    if ((out->kind & KIND_MASK) != VALUE_UNSET) return true;
    RValue_Release(out);
    return false;
}

template <typename F>
void WithMember(ZBObjectBase* object, const char* name, F f)
{
    // The callback runs only for a member that is set, so a missing one leaves its field at the
    // default. The value is released right after the callback, which must not keep the pointer.
    RValue v;
    if (!Member(object, name, &v)) return;
    f(&v);
    RValue_Release(&v);
}

// A sound or emitter id member: a number that no int32 holds (NaN, past the
// range, a 64-bit integer too) names none, as the audio built-ins read an id,
// not the one of its low word. Other kinds convert as int32.
int32_t IdMember(RValue* v)
{
    // For example 4294967301, which is 2 to the 32nd plus 5, reads as -1 and not as sound 5.
    const uint32_t kind = KindOf(v);
    return kind == VALUE_NUMBER || kind == VALUE_INT64 ? ZBGetIdHeld(v, 0, AUDIO_NO_ID) : RValue_ToInt32(v);
}

}  // namespace

void Audio_SetOff(bool off) { g_AudioOff = off; }

void AudioPlayParams_Init(AudioPlayParams* params) { *params = AudioPlayParams(); }

void AudioPlayParams_FromStruct(AudioPlayParams* p, ZBObjectBase* object)
{
    // Defaults go in first: a null object yields them unchanged, with sound -1, and a struct needs
    // to hold only the members it wants to change.
    AudioPlayParams_Init(p);
    if (!object) return;
    WithMember(object, "sound", [&](RValue* v) { p->sound = IdMember(v); });
    WithMember(object, "priority", [&](RValue* v) { p->priority = RValue_ToReal(v); });
    WithMember(object, "loop", [&](RValue* v) { p->loop = RValue_ToBool(v); });
    WithMember(object, "gain", [&](RValue* v) { p->gain = RValue_ToReal(v); });
    WithMember(object, "offset", [&](RValue* v) { p->offset = RValue_ToReal(v); });
    WithMember(object, "pitch", [&](RValue* v) { p->pitch = RValue_ToReal(v); });
    // Converted through int32, so -1 becomes a mask with all 32 bits set.
    WithMember(object, "listener_mask", [&](RValue* v) { p->listener_mask = static_cast<uint32_t>(RValue_ToInt32(v)); });
    // A position takes precedence: when the struct has both members, mode is 1, the emitter member
    // is not read and emitter stays -1.
    bool positioned = false;
    WithMember(object, "position", [&](RValue* v) {
        positioned = true;
        // Set before the kind is checked, so a position that is not a struct still gives mode 1,
        // with the coordinates at their defaults of 0.
        p->mode = 1;
        ZBObjectBase* position = (v->kind & KIND_MASK) == VALUE_STRUCT ? v->pObj : nullptr;
        if (!position) return;
        // Reads one number of the position struct; a missing one keeps its default, such as 1 for
        // falloff_fac.
        auto number = [&](const char* name, float* field) {
            WithMember(position, name, [&](RValue* m) { *field = static_cast<float>(RValue_ToReal(m)); });
        };
        number("x", &p->x);
        number("y", &p->y);
        number("z", &p->z);
        number("falloff_ref", &p->falloff_ref);
        number("falloff_max", &p->falloff_max);
        number("falloff_fac", &p->falloff_fac);
    });
    if (!positioned) {
        WithMember(object, "emitter", [&](RValue* v) {
            p->mode = 2;
            p->emitter = IdMember(v);
        });
    }
}

void Audio_Startup()
{
    if (g_AudioOff) return;
    Audio_Init();
    // The main bus is made after the core has started, and Audio_Shutdown takes the two down in
    // the reverse order.
    AudioBus_CreateMain();
}

void Audio_PrepareSounds()
{
    if (g_AudioOff) return;
    // Needs both the groups and the sounds in place. Until the lists are built, StartLoad refuses
    // a group because its list is empty.
    Audio_BuildGroupSoundLists();
    for (CSound* s : g_AudioSoundAssets) Audio_LoadSoundData(s, 0);
}

void Audio_PostSystemStatus()
{
    // Posted with audio off as well, so that scripts learn the system is unavailable.
    const int32_t map = DsMap_CreateWithPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                                              g_AudioOff ? "unavailable" : "available");
    Async_PostEvent(map, ASYNC_SYSTEM_EVENT);
}

void Audio_ProcessAsyncEvents()
{
    if (g_AudioOff) return;
    // The tick runs before the events are gathered, so what it queues is posted in the same frame.
    Audio_Tick();
    for (const PlaybackEndRecord& r : Audio_TakeEndedRecords()) {
        // One event for each ended playback; was_stopped tells a stopped voice (1) from one that
        // ended otherwise (0).
        const int32_t map = DsMap_CreateWithPairs(3, "sound_id", static_cast<double>(r.voiceId), NO_TEXT, "asset_id",
                                                  static_cast<double>(r.soundId), NO_TEXT, "was_stopped",
                                                  r.stopped ? 1.0 : 0.0, NO_TEXT);
        Async_PostEvent(map, ASYNC_AUDIO_PLAYBACK_ENDED);
    }
    Audio_PostQueueEvents();
    // Drains the queue until it answers -1, so two groups that finished in the same tick give two
    // events in one frame.
    for (int32_t group = Audio_NextLoadedGroup(); group >= 0; group = Audio_NextLoadedGroup()) {
        const int32_t map = DsMap_CreateWithPairs(2, "type", 0.0, "audiogroup_load", "group_id",
                                                  static_cast<double>(group), NO_TEXT);
        Async_PostEvent(map, ASYNC_AUDIO_GROUP_LOADED);
    }
    Audio_PostRecordingEvents();
}

void Audio_PollStreams()
{
    // Ogg channels that fell back to main-thread polling are served here.
    if (!g_AudioOff) OggPlayer_Poll();
}

void Audio_StopAll(bool immediately)
{
    if (g_AudioOff) return;
    Audio_StopAllVoices(immediately);
}

void Audio_Shutdown()
{
    if (g_AudioOff) return;
    AudioBus_ReleaseMain();
    Audio_Quit();
}

// Registering does not send the current word; the sink hears the next change, and
// Audio_DebugWindowFlags answers the word so far.
void Audio_SetDebugWindowSink(AudioDebugWindowSink sink) { s_debugWindowSink = sink; }

void Audio_SetDebugWindow(bool on)
{
    if (g_AudioOff) return;
    s_debugWindowFlags = on ? 0x40000010u : 0u;
    if (s_debugWindowSink) s_debugWindowSink(s_debugWindowFlags);
}

void Audio_SetSyncGroupDebug(int32_t group)
{
    if (g_AudioOff) return;
    // Only -1 hides the display; any other number shows it, whether or not it names a group.
    s_debugWindowFlags = group == -1 ? 0u : 0x40000020u;
    if (s_debugWindowSink) s_debugWindowSink(s_debugWindowFlags);
    Audio_SetSyncGroupDebugIndex(group);
}

uint32_t Audio_DebugWindowFlags() { return s_debugWindowFlags; }

AudioDebugVoice* Audio_GetVoiceDebugList(int32_t* count)
{
    *count = Audio_DebugSourceCount();
    if (*count <= 0) return nullptr;
    auto* records = new AudioDebugVoice[static_cast<size_t>(*count)];
    // A result other than 0 is a failure: the array is deleted here and the count goes back to 0
    // along with the null result.
    if (Audio_DebugVoices(records, *count) != 0) {
        delete[] records;
        *count = 0;
        return nullptr;
    }
    return records;
}

int32_t Audio_GetEmitterCounts(int32_t* highestIndex, int32_t* arraySize)
{
    // With slots active, freed, active the count is 2, the highest index 2 and the array size 3.
    // With no active emitter the highest index stays -1.
    int32_t count = 0, highest = -1;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        // A freed emitter keeps its slot, inactive, until it is handed out again.
        if (!g_AudioEmitters[i] || !g_AudioEmitters[i]->active) continue;
        ++count;
        highest = static_cast<int32_t>(i);
    }
    *highestIndex = highest;
    *arraySize = static_cast<int32_t>(g_AudioEmitters.size());
    return count;
}

int32_t Audio_PlaySoundWithParams(const AudioPlayParams& p)
{
    if (g_AudioOff) return -1;
    AudioPlayDesc desc;
    // Init comes first so that the assignments below override whatever it put in those fields. The
    // emitter is passed to it only in mode 2.
    desc.Init(p.sound, p.mode == 2 ? p.emitter : -1, static_cast<float>(p.priority), p.loop);
    desc.kind = static_cast<int32_t>(p.mode);
    desc.emitterIndex = p.emitter;
    desc.gain = static_cast<float>(p.gain);
    // Narrowed from double to float; the -1 that stands for the sound's own start position is
    // exact in both.
    desc.offset = static_cast<float>(p.offset);
    desc.pitch = static_cast<float>(p.pitch);
    desc.listenerMask = p.listener_mask;
    desc.x = p.x;
    desc.y = p.y;
    desc.z = p.z;
    desc.falloffRef = p.falloff_ref;
    desc.falloffMax = p.falloff_max;
    desc.falloffFactor = p.falloff_fac;
    return Audio_PlaySound(desc);
}

void Audio_StopSound(int32_t id)
{
    if (!g_AudioOff) Audio_StopSoundById(id);
}

void Audio_PauseSound(int32_t id)
{
    if (!g_AudioOff) Audio_PauseSoundById(id);
}

void Audio_ResumeSound(int32_t id)
{
    if (!g_AudioOff) Audio_ResumeSoundById(id);
}

void Audio_PauseAll()
{
    if (!g_AudioOff) Audio_PauseAllVoices();
}

void Audio_ResumeAll()
{
    if (!g_AudioOff) Audio_ResumeAllVoices();
}

// With audio off the answer is -1, the same as for an id that names no sound.
int32_t Audio_GetSoundType(int32_t id) { return g_AudioOff ? -1 : Audio_GetType(id); }

bool Audio_IsPaused(int32_t id) { return !g_AudioOff && Audio_IsPausedById(id); }
bool Audio_IsPlayingSound(int32_t id) { return !g_AudioOff && Audio_IsPlaying(id); }
bool Audio_Exists(int32_t id) { return !g_AudioOff && Audio_SoundExists(id); }

const char* Audio_GetName(int32_t id)
{
    // Callers get a printable string in every case, with audio off too.
    const char* name = g_AudioOff ? nullptr : Audio_SoundName(id);
    return name ? name : "<undefined>";
}

int32_t Audio_FindByName(const char* name) { return g_AudioOff ? -1 : Audio_FindSoundByName(name); }
