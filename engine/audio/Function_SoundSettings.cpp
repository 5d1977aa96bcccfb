/*
 * Gives scripts the settings and queries of a single sound or voice, and the making and freeing of
 * streams, buffer sounds and play queues. A body converts its arguments first, then asks
 * SettingsOn, and only then calls the engine; with audio off a setter does nothing and the others
 * answer a fixed value. Queries and setters of the same shape share two templates, so the table at
 * the end decides which engine function a script name reaches. Nothing is kept here between calls:
 * an id returned by one built-in comes back as an argument to another.
 */
#include "audio/Function_SoundSettings.h"

#include <cstdint>

#include "audio/Audio_BufferSound.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_PlayQueue.h"
#include "audio/Audio_Settings.h"
#include "audio/Audio_Sound.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"

namespace {

using SettingsArgs = RValue*;

// Ids, indices and counts are read held inside the int32 range: past it they
// name none, where their low word named another (2^32 + 1 was sound 1). A
// sound, voice, stream, buffer-sound or queue id of NaN names none too, not
// sound 0 (a bad id silenced or retuned every voice of sound 0).
constexpr int32_t kNoSound = -1;
// Shared by the bodies whose argument 0 is the id to act on, whether of a sound, voice, stream,
// buffer sound or play queue; which of these it may be is left to the engine function called with
// it.
int32_t SoundIdArg(SettingsArgs args) { return ZBGetIdHeld(args, 0, kNoSound); }

bool SettingsOn() { return !Audio_IsOff(); }

void SettingsNumber(RValue& result, double v) { RValue_InitReal(&result, v); }

// A query by id answering a number (`off` while audio is off).
template <double (*Query)(int32_t), int32_t off>
void F_SoundQuery(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    // The fallback is a template argument, so each table row names its own: with audio off
    // audio_sound_length answers -1, audio_sound_get_pitch 1 and audio_sound_get_gain 0.
    SettingsNumber(result, SettingsOn() ? Query(id) : off);
}

// A setting by id taking seconds.
template <void (*Set)(int32_t, double)>
void F_SoundSetSeconds(RValue&, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    const double seconds = ZBGetReal(args, 1);
    // Set is fixed by the table row: the track position, the loop start or the loop end. The
    // seconds go on as a double, with no range check here.
    if (SettingsOn()) Set(id, seconds);
}

void F_SoundGain(RValue&, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    const float gain = ZBGetFloat(args, 1);
    // Held to 32 bits: a fade too long for them stays a long fade instead of
    // wrapping to a negative time, which applies at once.
    const int32_t ms = ZBGetInt32Held(args, 2);
    // The largest time that fits is 2147483647 ms, nearly 25 days. Wrapped, a request of
    // 3000000000 ms would have become -1294967296.
    if (SettingsOn()) Audio_SetSoundGain(id, gain, ms);
}

void F_SoundPitch(RValue&, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    const float pitch = ZBGetFloat(args, 1);
    if (SettingsOn()) Audio_SetSoundPitch(id, pitch);
}

void F_SoundLoop(RValue&, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    const bool loop = ZBGetBool(args, 1);
    if (SettingsOn()) Audio_SetVoiceLoop(id, loop);
}

void F_SoundGetLoop(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    // False means either that the voice does not loop or that audio is off.
    RValue_InitBool(&result, SettingsOn() && Audio_GetVoiceLoop(id));
}

void F_SoundGetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    // The mask is unsigned in the engine but goes back as a signed int32, so one with all 32 bits
    // set reads as -1 in the script. The bits themselves are unchanged.
    RValue_InitInt32(&result, SettingsOn() ? static_cast<int32_t>(Audio_GetVoiceListenerMask(id)) : 0);
}

void F_SoundSetListenerMask(RValue&, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    const uint32_t mask = ZBGetUint32(args, 1);
    if (SettingsOn()) Audio_SetVoiceListenerMask(id, mask);
}

void F_SoundGetAudioGroup(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    RValue_InitInt32(&result, SettingsOn() ? Audio_GetSoundGroup(id) : -1);
}

// Stream files are looked for in the save area, then in the bundle.
void F_CreateStream(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const char* name = ZBGetString(args, 0);
    // Answered up front, so that the early returns below (audio off, no name, no file) all leave a
    // sound reference of -1 rather than an unset result.
    RValue_InitRef(&result, AUDIO_SOUND_REF, -1);
    if (!SettingsOn() || !name) return;
    // Zeroed because an empty path is the sign, tested below, that neither place had the file.
    char path[1024] = {};
    // The save area is asked first, so a file the game has written there hides a bundled one of
    // the same name.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(path, sizeof path, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(path, sizeof path, name);
    }
    if (path[0] == 0) {
        ReleaseConsole_Output("audio_create_stream: could not find file '%s'\n", name);
        return;
    }
    // Replaces the -1 reference with whatever the engine answers for the full path; a failure to
    // make the stream is the engine's to report through that value.
    RValue_InitRef(&result, AUDIO_SOUND_REF, Audio_CreateStream(path));
}

void F_DestroyStream(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    RValue_InitInt32(&result, SettingsOn() ? Audio_DestroyStream(id) : -1);
}

// A script buffer's index is read as the buffer built-ins read it: NaN names
// no buffer, not buffer 0 (which the sound would then hold and play).
void F_CreateBufferSound(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    int32_t a[6];
    // Argument 0 is the buffer and gets the buffer reader; the other five are plain numbers held
    // in range, passed on in script order.
    a[0] = Buffer_IndexArgument(args, 0);
    for (int32_t i = 1; i < 6; ++i) a[i] = ZBGetInt32Held(args, i);
    // The values are not checked here: the Checked function gets them as they were read. With
    // audio off it is not called, and the reference is -1.
    RValue_InitRef(&result, AUDIO_SOUND_REF,
                   SettingsOn() ? Audio_CreateBufferSoundChecked(a[0], a[1], a[2], a[3], a[4], a[5]) : -1);
}

void F_FreeBufferSound(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    RValue_InitBool(&result, SettingsOn() && Audio_FreeBufferSoundChecked(id));
}

void F_CreatePlayQueue(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    // Held rather than wrapped, so an oversized rate reaches the engine as a large number and not
    // as some ordinary one that its low word happens to spell.
    const int32_t format = ZBGetInt32Held(args, 0), rate = ZBGetInt32Held(args, 1), channels = ZBGetInt32Held(args, 2);
    RValue_InitInt32(&result, SettingsOn() ? Audio_CreatePlayQueueChecked(format, rate, channels) : -1);
}

void F_FreePlayQueue(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    const int32_t id = SoundIdArg(args);
    RValue_InitBool(&result, SettingsOn() && Audio_FreePlayQueueChecked(id));
}

void F_QueueSound(RValue& result, CInstance*, CInstance*, int32_t, SettingsArgs args)
{
    int32_t a[4];
    // The buffer is argument 1 here, not argument 0 as in F_CreateBufferSound, so only that
    // position goes through the buffer reader.
    for (int32_t i = 0; i < 4; ++i) a[i] = i == 1 ? Buffer_IndexArgument(args, i) : ZBGetInt32Held(args, i);
    RValue_InitInt32(&result, SettingsOn() ? Audio_QueueSoundChecked(a[0], a[1], a[2], a[3]) : -1);
}

// The last column is the argument count. The bodies index args without looking at the count they
// are given, so it must cover the highest index read: F_CreateBufferSound reads 0 to 5 and has 6.
// Change both together.
const BuiltinFunctionRow kSoundSettingsFunctions[] = {
    {"audio_sound_gain", F_SoundGain, 3},
    {"audio_sound_pitch", F_SoundPitch, 2},
    {"audio_sound_length", F_SoundQuery<Audio_SoundLength, -1>, 1},
    {"audio_sound_get_gain", F_SoundQuery<Audio_GetSoundGain, 0>, 1},
    {"audio_sound_get_pitch", F_SoundQuery<Audio_GetSoundPitch, 1>, 1},
    {"audio_sound_set_track_position", F_SoundSetSeconds<Audio_SetSoundPosition>, 2},
    {"audio_sound_get_track_position", F_SoundQuery<Audio_GetSoundPosition, 0>, 1},
    {"audio_sound_loop", F_SoundLoop, 2},
    {"audio_sound_get_loop", F_SoundGetLoop, 1},
    {"audio_sound_loop_start", F_SoundSetSeconds<Audio_SetSoundLoopStart>, 2},
    {"audio_sound_get_loop_start", F_SoundQuery<Audio_GetSoundLoopStart, 0>, 1},
    {"audio_sound_loop_end", F_SoundSetSeconds<Audio_SetSoundLoopEnd>, 2},
    {"audio_sound_get_loop_end", F_SoundQuery<Audio_GetSoundLoopEnd, 0>, 1},
    {"audio_sound_get_audio_group", F_SoundGetAudioGroup, 1},
    {"audio_sound_get_listener_mask", F_SoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_SoundSetListenerMask, 2},
    {"audio_create_stream", F_CreateStream, 1},
    {"audio_destroy_stream", F_DestroyStream, 1},
    {"audio_create_buffer_sound", F_CreateBufferSound, 6},
    {"audio_free_buffer_sound", F_FreeBufferSound, 1},
    {"audio_create_play_queue", F_CreatePlayQueue, 3},
    {"audio_free_play_queue", F_FreePlayQueue, 1},
    {"audio_queue_sound", F_QueueSound, 4},
};

}  // namespace

void SoundSettings_RegisterBuiltins() { Function_Attach(kSoundSettingsFunctions); }
