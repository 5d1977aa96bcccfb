/*
 * Lets scripts load, stop, fade and inspect audio groups, through thin bodies that turn script
 * values into engine types and the engine's answers back. A body takes its group number from
 * argument 0, asks GroupAudioOn, and then either calls the engine or answers a fixed value such as
 * false, 0 or an empty array. The bodies keep no state of their own; their names reach scripts
 * through the one table attached at the end.
 */
#include "audio/Function_SoundGroup.h"

#include "audio/Audio_Group.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Load.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/RValue.h"

namespace {

using GroupArgs = RValue*;

// Group numbers are read as ids: NaN and numbers past the int32 range name
// no group, where NaN and their low word named another (2^32 + 1 was group 1).
constexpr int32_t kNoGroup = -1;
int32_t GroupArg(GroupArgs args) { return ZBGetIdHeld(args, 0, kNoGroup); }

bool GroupAudioOn() { return !Audio_IsOff(); }

void F_GroupLoad(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    // With audio off the && stops at its left side, so no load is started and the script gets
    // false.
    RValue_InitBool(&result, GroupAudioOn() && Audio_LoadGroupFile(group));
}

void F_GroupUnload(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    RValue_InitBool(&result, GroupAudioOn() && Audio_UnloadGroup(group));
}

void F_GroupIsLoaded(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    RValue_InitBool(&result, GroupAudioOn() && Audio_GroupIsLoaded(group));
}

void F_GroupLoadProgress(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    RValue_InitReal(&result, GroupAudioOn() ? Audio_GroupLoadProgress(group) : 0);
}

void F_GroupName(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const CAudioGroup* g = Audio_GetGroup(GroupArg(args));
    // A number without a group and audio being off give the same text, so a script cannot tell the
    // two apart by the name.
    RValue_InitString(&result, GroupAudioOn() && g ? g->name.c_str() : "<undefined>");
}

void F_GroupStopAll(RValue&, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    if (GroupAudioOn()) Audio_StopGroup(group);
}

void F_GroupSetGain(RValue&, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const int32_t group = GroupArg(args);
    const float gain = ZBGetFloat(args, 1);
    // Held, as a sound's fade time is: a wrapped one would apply at once.
    const int32_t ms = ZBGetInt32Held(args, 2);
    if (GroupAudioOn()) Audio_SetGroupGain(group, gain, ms);
}

void F_GroupGetGain(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const CAudioGroup* g = Audio_GetGroup(GroupArg(args));
    // Three answers: 0 with audio off, 1 (unchanged volume) for a number without a group,
    // otherwise the value the group's gain has now.
    RValue_InitReal(&result, !GroupAudioOn() ? 0 : g ? g->gain.Get() : 1);
}

void F_GroupGetAssets(RValue& result, CInstance*, CInstance*, int32_t, GroupArgs args)
{
    const CAudioGroup* g = Audio_GetGroup(GroupArg(args));
    // Made an array before the early return, so the script can take its length in every case;
    // without a group it is empty.
    RefArray* array = RValue_InitArray(&result);
    if (!GroupAudioOn() || !g) return;
    // Sized before the loop, because the items are then written in place by index.
    Array_Resize(array, static_cast<int32_t>(g->sounds.size()));
    for (size_t i = 0; i < g->sounds.size(); ++i)
        RValue_InitInt32(Array_ItemPtr(array, static_cast<int32_t>(i)), g->sounds[i]);
}

const BuiltinFunctionRow kSoundGroupFunctions[] = {
    {"audio_group_load", F_GroupLoad, 1},
    {"audio_group_unload", F_GroupUnload, 1},
    {"audio_group_is_loaded", F_GroupIsLoaded, 1},
    {"audio_group_load_progress", F_GroupLoadProgress, 1},
    {"audio_group_name", F_GroupName, 1},
    {"audio_group_stop_all", F_GroupStopAll, 1},
    {"audio_group_set_gain", F_GroupSetGain, 3},
    {"audio_group_get_gain", F_GroupGetGain, 1},
    {"audio_group_get_assets", F_GroupGetAssets, 1},
};

}  // namespace

void SoundGroup_RegisterBuiltins() { Function_Attach(kSoundGroupFunctions); }
