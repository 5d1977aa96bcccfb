/*
 * Gives scripts sync groups, which are made, filled, started, paused and stopped by number, and
 * sound recording from capture devices. As in the other audio built-ins, arguments are converted
 * first and the engine is called only while audio is on, with the debug built-in as the exception.
 * The recording bodies that take a device number or count devices refresh the device list before
 * using it. Two tables, one for each subject, are attached by the function at the end.
 */
#include "audio/Function_SoundSync.h"

#include "audio/Audio_Interface.h"
#include "audio/Audio_Record.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Code_Function.h"
#include "core/RValue.h"

namespace {

using SyncArgs = RValue*;

// Sync-group, device and recorder numbers are read as ids: past the int32
// range and NaN they name none, where their low word named another (2^32
// recorded device 0) and NaN named group, device or recorder 0.
constexpr int32_t kNoSyncGroup = -1;
constexpr int32_t kNoRecorder = -1;
int32_t SyncGroupArg(SyncArgs args) { return ZBGetIdHeld(args, 0, kNoSyncGroup); }
// Reads a device number for starting and for device information, and a recorder number for
// stopping.
int32_t RecorderArg(SyncArgs args) { return ZBGetIdHeld(args, 0, kNoRecorder); }

bool SyncAudioOn() { return !Audio_IsOff(); }
// A plain function of one int32, in the form ZBGetRefChecked takes as its test for whether the
// sound exists.
bool SyncSoundExists(int32_t id) { return Audio_Exists(id); }

void F_CreateSyncGroup(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    // Only numbers above zero ask for looping; -1 counts as false here, as 0 does.
    const bool loop = ZBGetInt32Held(args, 0) > 0;
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_SyncGroupCreate(loop) : -1);
}

// The commands on one group: nothing with audio off.
template <void (*command)(int32_t)>
void F_SyncCommand(RValue&, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t group = SyncGroupArg(args);
    // The command is a template argument, so destroy, start, pause, resume and stop share this
    // body and differ only in their table rows.
    if (SyncAudioOn()) command(group);
}

void F_PlayInSyncGroup(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t group = SyncGroupArg(args);
    // The sound is read as a checked reference, not a bare number. This runs with audio off too,
    // and the last argument tells the reader so.
    const int32_t sound = static_cast<int32_t>(
        ZBGetRefChecked(args, 1, AUDIO_SOUND_REF, SyncSoundExists, !SyncAudioOn()));
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_PlayInSyncGroup(group, sound) : -1);
}

void F_SyncGroupGetTrackPos(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t group = SyncGroupArg(args);
    RValue_InitReal(&result, SyncAudioOn() ? Audio_SyncGroupTrackPos(group) : 0);
}

void F_SyncGroupDebug(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    // Called without asking SyncAudioOn, so the choice reaches the engine even with audio off. A
    // NaN argument arrives as -1.
    Audio_SetSyncGroupDebug(SyncGroupArg(args));
    RValue_InitReal(&result, 0);
}

void F_SyncGroupIsPlaying(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t group = SyncGroupArg(args);
    RValue_InitBool(&result, SyncAudioOn() && Audio_SyncGroupIsPlaying(group));
}

void F_SyncGroupIsPaused(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t group = SyncGroupArg(args);
    RValue_InitBool(&result, SyncAudioOn() && Audio_SyncGroupIsPaused(group));
}

void F_StartRecording(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t device = RecorderArg(args);
    // Must come before the start: the device number is checked against this list, and an old list
    // could lack a device just plugged in or still hold one that is gone.
    if (SyncAudioOn()) Audio_RefreshRecorders();
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_StartRecording(device) : -1);
}

void F_StopRecording(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t recorder = RecorderArg(args);
    // No refresh here: the number names a recorder to stop, not a device to look up.
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_StopRecording(recorder) : -1);
}

void F_GetRecorderCount(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs)
{
    // The count is the refresh's own answer, so it fits the list as it stands at this call.
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_RefreshRecorders() : 0);
}

void F_GetRecorderInfo(RValue& result, CInstance*, CInstance*, int32_t, SyncArgs args)
{
    const int32_t device = RecorderArg(args);
    if (SyncAudioOn()) Audio_RefreshRecorders();
    // The refresh above may change the list, so a device number kept from an earlier count can
    // name another device or none by now.
    RValue_InitInt32(&result, SyncAudioOn() ? Audio_GetRecorderInfoMap(device) : -1);
}

const BuiltinFunctionRow kSoundRecordFunctions[] = {
    {"audio_start_recording", F_StartRecording, 1},
    {"audio_stop_recording", F_StopRecording, 1},
    {"audio_get_recorder_count", F_GetRecorderCount, 0},
    {"audio_get_recorder_info", F_GetRecorderInfo, 1},
};

const BuiltinFunctionRow kSoundSyncFunctions[] = {
    {"audio_create_sync_group", F_CreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_SyncCommand<Audio_SyncGroupDestroy>, 1},
    {"audio_play_in_sync_group", F_PlayInSyncGroup, 4},
    {"audio_start_sync_group", F_SyncCommand<Audio_SyncGroupStart>, 1},
    {"audio_pause_sync_group", F_SyncCommand<Audio_SyncGroupPause>, 1},
    {"audio_resume_sync_group", F_SyncCommand<Audio_SyncGroupResume>, 1},
    {"audio_stop_sync_group", F_SyncCommand<Audio_SyncGroupStop>, 1},
    {"audio_sync_group_get_track_pos", F_SyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_SyncGroupDebug, 1},
    {"audio_sync_group_is_playing", F_SyncGroupIsPlaying, 1},
    {"audio_sync_group_is_paused", F_SyncGroupIsPaused, 1},
};

}  // namespace

void SoundSync_RegisterBuiltins()
{
    Function_Attach(kSoundSyncFunctions);
    // Separate from the sync table only by subject; both go through the same attach call.
    Function_Attach(kSoundRecordFunctions);
}
