// The audio built-ins for playback, sounds and voices, listeners, master gain
// and the system: thin readers of their arguments that call the interface
// layer and store its answer, and their registration.
#include "audio/Function_Sound.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "audio/Audio_Core.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Listener.h"
#include "audio/Audio_Sound.h"
#include "audio/Function_SoundBus.h"
#include "audio/Function_SoundEmitter.h"
#include "audio/Function_SoundGroup.h"
#include "audio/Function_SoundSettings.h"
#include "audio/Function_SoundSync.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"

namespace {

using Args = RValue*;

// Ids, indices and counts are read held inside the int32 range: past it they
// name none, where their low word named another (2^32 + 1 was sound 1).

bool AudioOn() { return !Audio_IsOff(); }
bool SoundExists(int32_t id) { return Audio_Exists(id); }

// A sound argument: a sound reference or an id, checked against the sounds
// that exist (quietly with audio off, when no sound exists).
int32_t SoundArg(Args args, int32_t i, bool quiet = false)
{
    return static_cast<int32_t>(ZBGetRefChecked(args, i, AUDIO_SOUND_REF, SoundExists, quiet || !AudioOn()));
}

void Number(RValue& result, double v) { RValue_InitReal(&result, v); }

// A sound or voice id, an emitter or a listener index: NaN and the numbers
// past the int32 range name none (-1), not sound, voice, emitter or listener 0.
int32_t IdArg(Args args, int32_t i) { return ZBGetIdHeld(args, i, -1); }

// The optional gain, offset, pitch and listener mask of the variadic play
// built-ins, from argument `first` on. Undefined keeps the default; gain,
// offset and pitch below 0 become 0.
void ReadOptional(Args args, int32_t argc, int32_t first, AudioPlayParams& p)
{
    const int32_t given = argc - first;
    auto present = [&](int32_t k) { return given > k && (args[first + k].kind & KIND_MASK) != VALUE_UNDEFINED; };
    auto positive = [&](int32_t k) {
        const float v = ZBGetFloat(args, first + k);
        return static_cast<double>(v < 0 ? 0.0f : v);
    };
    if (present(0)) p.gain = positive(0);
    if (present(1)) p.offset = positive(1);
    if (present(2)) p.pitch = positive(2);
    if (present(3)) p.listener_mask = ZBGetUint32(args, first + 3);
}

// The optional arguments from `first` on, then the play.
void PlayWithOptions(RValue& result, Args args, int32_t argc, int32_t first, AudioPlayParams& p)
{
    ReadOptional(args, argc, first, p);
    Number(result, Audio_PlaySoundWithParams(p));
}

bool EnoughArguments(int32_t argc, int32_t minimum, const char* name)
{
    if (argc >= minimum) return true;
    Error_Report("%s requires at least %d arguments", name, minimum);
    return false;
}

// The fixed arguments of the variadic play built-ins and where each form
// has them; the optional ones follow the last.
enum class PlayArg { Sound, Priority, Loop, Emitter, X, Y, Z, FalloffRef, FalloffMax, FalloffFactor };

struct PlayForm {
    const char* name;
    uint32_t mode;  // as AudioPlayParams::mode
    std::span<const PlayArg> fixed;
};

constexpr PlayArg kPlaySoundArgs[] = {PlayArg::Sound, PlayArg::Priority, PlayArg::Loop};
constexpr PlayArg kPlaySoundOnArgs[] = {PlayArg::Emitter, PlayArg::Sound, PlayArg::Loop, PlayArg::Priority};
constexpr PlayArg kPlaySoundAtArgs[] = {
    PlayArg::Sound,         PlayArg::X,    PlayArg::Y,       PlayArg::Z, PlayArg::FalloffRef, PlayArg::FalloffMax,
    PlayArg::FalloffFactor, PlayArg::Loop, PlayArg::Priority};
constexpr PlayForm kPlaySound{"audio_play_sound", 0, kPlaySoundArgs};
constexpr PlayForm kPlaySoundOn{"audio_play_sound_on", 2, kPlaySoundOnArgs};
constexpr PlayForm kPlaySoundAt{"audio_play_sound_at", 1, kPlaySoundAtArgs};

// Reads the form's fixed arguments in their order, then the optional ones,
// and plays.
void PlayInForm(const PlayForm& form, RValue& result, int32_t argc, Args args)
{
    const auto fixed = static_cast<int32_t>(form.fixed.size());
    if (!EnoughArguments(argc, fixed, form.name)) return;
    AudioPlayParams p;
    p.mode = form.mode;
    int32_t i = 0;
    for (PlayArg a : form.fixed) {
        const auto real = [&] { return static_cast<float>(ZBGetReal(args, i)); };
        switch (a) {
        case PlayArg::Sound: p.sound = SoundArg(args, i); break;
        case PlayArg::Priority: p.priority = ZBGetReal(args, i); break;
        case PlayArg::Loop: p.loop = ZBGetBool(args, i); break;
        case PlayArg::Emitter: p.emitter = IdArg(args, i); break;
        case PlayArg::X: p.x = real(); break;
        case PlayArg::Y: p.y = real(); break;
        case PlayArg::Z: p.z = real(); break;
        case PlayArg::FalloffRef: p.falloff_ref = real(); break;
        case PlayArg::FalloffMax: p.falloff_max = real(); break;
        case PlayArg::FalloffFactor: p.falloff_fac = real(); break;
        }
        ++i;
    }
    PlayWithOptions(result, args, argc, fixed, p);
}

void F_PlaySound(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    PlayInForm(kPlaySound, result, argc, args);
}

void F_PlaySoundOn(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    PlayInForm(kPlaySoundOn, result, argc, args);
}

void F_PlaySoundAt(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    PlayInForm(kPlaySoundAt, result, argc, args);
}

void F_PlaySoundExt(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    // A value that is not a struct is reported and plays nothing.
    ZBObjectBase* object = ZBGetStruct(args, 0);
    if (!object) {
        Number(result, -1);
        return;
    }
    AudioPlayParams p;
    AudioPlayParams_FromStruct(&p, object);
    Number(result, Audio_PlaySoundWithParams(p));
}

void F_StopSound(RValue&, CInstance*, CInstance*, int32_t, Args args) { Audio_StopSound(IdArg(args, 0)); }
void F_PauseSound(RValue&, CInstance*, CInstance*, int32_t, Args args) { Audio_PauseSound(IdArg(args, 0)); }
void F_ResumeSound(RValue&, CInstance*, CInstance*, int32_t, Args args) { Audio_ResumeSound(IdArg(args, 0)); }

void F_PauseAll(RValue&, CInstance*, CInstance*, int32_t, Args) { Audio_PauseAll(); }
void F_ResumeAll(RValue&, CInstance*, CInstance*, int32_t, Args) { Audio_ResumeAll(); }

void F_StopAll(RValue&, CInstance*, CInstance*, int32_t, Args) { Audio_StopAll(false); }

void F_IsPlaying(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_IsPlayingSound(IdArg(args, 0)) ? 1 : 0);
}

void F_IsPaused(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_IsPaused(IdArg(args, 0)) ? 1 : 0);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_Exists(SoundArg(args, 0, true)) ? 1 : 0);
}

void F_SoundIsPlayable(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_Exists(IdArg(args, 0)) ? 1 : 0);
}

void F_GetType(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_GetSoundType(IdArg(args, 0)));
}

void F_GetName(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    // A sound without a name (its entry had no file name) reads as one that
    // names nothing.
    const char* name = Audio_GetName(IdArg(args, 0));
    RValue_InitString(&result, name[0] != 0 ? name : "<undefined>");
}

void F_SystemIsAvailable(RValue& result, CInstance*, CInstance*, int32_t, Args) { RValue_InitBool(&result, AudioOn()); }
void F_SystemIsInitialised(RValue& result, CInstance*, CInstance*, int32_t, Args) { RValue_InitBool(&result, 1); }
void F_System(RValue& result, CInstance*, CInstance*, int32_t, Args) { RValue_InitInt32(&result, 1); }

void F_ChannelNum(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    // Held to 32 bits, so that a count too large for them is capped by the
    // core instead of wrapping to a small or negative one.
    const int32_t count = ZBGetInt32Held(args, 0);
    if (AudioOn()) Audio_SetChannelCount(count);
}

void F_FalloffSetModel(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t model = ZBGetInt32Held(args, 0);
    if (AudioOn()) Audio_SetFalloffModel(model);
}

// --- listeners and master gain ---

void ReadVector(Args args, int32_t first, int32_t count, float* out)
{
    for (int32_t k = 0; k < count; ++k) out[k] = static_cast<float>(ZBGetReal(args, first + k));
}

// A position, velocity or orientation with a value that is no finite number
// cannot be heard (the library refuses it): the listener keeps what it has,
// and the built-in says so once. Stored, every frame's push of it would fail
// and say so again, and the listener's data would answer what is not heard.
bool ListenerVectorFinite(const float* v, int32_t count, const char* name)
{
    for (int32_t k = 0; k < count; ++k) {
        if (std::isfinite(v[k])) continue;
        if (AudioOn()) ReleaseConsole_Output("%s: the values must be finite numbers; the listener is unchanged\n", name);
        return false;
    }
    return true;
}

void F_ListenerPosition(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    float v[3];
    ReadVector(args, 0, 3, v);
    if (ListenerVectorFinite(v, 3, "audio_listener_position")) Audio_ListenerSetPosition(0, v[0], v[1], v[2]);
}

void F_ListenerVelocity(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    float v[3];
    ReadVector(args, 0, 3, v);
    if (ListenerVectorFinite(v, 3, "audio_listener_velocity")) Audio_ListenerSetVelocity(0, v[0], v[1], v[2]);
}

void F_ListenerOrientation(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    float v[6];
    ReadVector(args, 0, 6, v);
    if (ListenerVectorFinite(v, 6, "audio_listener_orientation")) Audio_ListenerSetOrientation(0, v);
}

void F_ListenerSetPosition(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t index = IdArg(args, 0);
    float v[3];
    ReadVector(args, 1, 3, v);
    if (ListenerVectorFinite(v, 3, "audio_listener_set_position")) Audio_ListenerSetPosition(index, v[0], v[1], v[2]);
}

void F_ListenerSetVelocity(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t index = IdArg(args, 0);
    float v[3];
    ReadVector(args, 1, 3, v);
    if (ListenerVectorFinite(v, 3, "audio_listener_set_velocity")) Audio_ListenerSetVelocity(index, v[0], v[1], v[2]);
}

void F_ListenerSetOrientation(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t index = IdArg(args, 0);
    float v[6];
    ReadVector(args, 1, 6, v);
    if (ListenerVectorFinite(v, 6, "audio_listener_set_orientation")) Audio_ListenerSetOrientation(index, v);
}

void F_ListenerGetData(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    float d[12];
    if (!AudioOn() || Audio_ListenerGetData(IdArg(args, 0), d) != 0) {
        RValue_InitInt32(&result, -1);
        return;
    }
    const char* none = nullptr;
    const int32_t map = DsMap_CreateWithPairs(
        12, "x", double{d[0]}, none, "y", double{d[1]}, none, "z", double{d[2]}, none, "vx", double{d[3]}, none, "vy",
        double{d[4]}, none, "vz", double{d[5]}, none, "lookat_x", double{d[6]}, none, "lookat_y", double{d[7]}, none,
        "lookat_z", double{d[8]}, none, "up_x", double{d[9]}, none, "up_y", double{d[10]}, none, "up_z",
        double{d[11]}, none);
    RValue_InitInt32(&result, map);
}

void F_GetListenerInfo(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const char* name = nullptr;
    uint32_t mask = 0;
    int32_t index = 0;
    if (!AudioOn() || Audio_ListenerGetInfo(IdArg(args, 0), &name, &mask, &index) != 0) {
        Number(result, -1);
        return;
    }
    const char* none = nullptr;
    Number(result, DsMap_CreateWithPairs(3, "name", 0.0, name, "mask", static_cast<double>(mask), none, "index",
                                         static_cast<double>(index), none));
}

void F_GetListenerCount(RValue& result, CInstance*, CInstance*, int32_t, Args) { Number(result, AudioOn() ? 1 : 0); }

void F_GetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    RValue_InitInt32(&result, AudioOn() ? static_cast<int32_t>(Audio_GetListenerMask()) : 0);
}

void F_SetListenerMask(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const uint32_t mask = ZBGetUint32(args, 0);
    if (AudioOn()) Audio_SetListenerMask(mask);
}

void F_MasterGain(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    Audio_SetMasterGain(0, static_cast<float>(ZBGetReal(args, 0)));
}

void F_SetMasterGain(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t index = IdArg(args, 0);
    Audio_SetMasterGain(index, static_cast<float>(ZBGetReal(args, 1)));
}

void F_GetMasterGain(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, Audio_GetMasterGain(IdArg(args, 0)));
}

void F_Debug(RValue&, CInstance*, CInstance*, int32_t, Args args) { Audio_SetDebugWindow(ZBGetBool(args, 0)); }

// Pure arithmetic: right whether or not audio runs.
void F_LinToDb(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, 20.0 * std::log10(ZBGetReal(args, 0)));
}

void F_DbToLin(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Number(result, std::pow(10.0, ZBGetReal(args, 0) / 20.0));
}

// --- the old built-ins ---

void F_PlayMusic(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_play_music :: deprecated function\n");
}
void F_StopMusic(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_stop_music :: deprecated function\n");
}
void F_PauseMusic(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_pause_music :: deprecated function\n");
}
void F_ResumeMusic(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_resume_music :: deprecated function\n");
}
void F_MusicGain(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_music_gain :: deprecated function\n");
}
void F_MusicIsPlaying(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    DebugConsole_Output("audio_music_is_playing :: deprecated function\n");
    RValue_InitBool(&result, 0);
}

// There is no multimedia command interface on this platform: every command
// answers the empty reply.
void F_MciCommand(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    ZBGetString(args, 0);
    RValue_InitString(&result, "");
}

const BuiltinFunctionRow kSoundPlaybackFunctions[] = {
    {"MCI_command", F_MciCommand, 1},
    {"audio_listener_position", F_ListenerPosition, 3},
    {"audio_listener_velocity", F_ListenerVelocity, 3},
    {"audio_listener_orientation", F_ListenerOrientation, 6},
    {"audio_system", F_System, 0},
    {"audio_play_sound", F_PlaySound, -1},
    {"audio_play_sound_on", F_PlaySoundOn, -1},
    {"audio_play_sound_at", F_PlaySoundAt, -1},
    {"audio_play_sound_ext", F_PlaySoundExt, 1},
    {"audio_falloff_set_model", F_FalloffSetModel, 1},
    {"audio_stop_sound", F_StopSound, 1},
    {"audio_pause_sound", F_PauseSound, 1},
    {"audio_resume_sound", F_ResumeSound, 1},
    {"audio_pause_all", F_PauseAll, 0},
    {"audio_resume_all", F_ResumeAll, 0},
    {"audio_is_playing", F_IsPlaying, 1},
    {"audio_is_paused", F_IsPaused, 1},
    {"audio_exists", F_Exists, 1},
    {"audio_system_is_available", F_SystemIsAvailable, 0},
    {"audio_system_is_initialised", F_SystemIsInitialised, 0},
    {"audio_sound_is_playable", F_SoundIsPlayable, 1},
    {"audio_master_gain", F_MasterGain, 1},
    {"audio_get_type", F_GetType, 1},
    {"audio_channel_num", F_ChannelNum, 1},
    {"audio_play_music", F_PlayMusic, 2},
    {"audio_stop_music", F_StopMusic, 0},
    {"audio_pause_music", F_PauseMusic, 0},
    {"audio_resume_music", F_ResumeMusic, 0},
    {"audio_music_is_playing", F_MusicIsPlaying, 0},
    {"audio_music_gain", F_MusicGain, 2},
    {"audio_stop_all", F_StopAll, 0},
    {"audio_listener_set_position", F_ListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_ListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_ListenerSetOrientation, 7},
    {"audio_listener_get_data", F_ListenerGetData, 1},
    {"audio_set_master_gain", F_SetMasterGain, 2},
    {"audio_get_master_gain", F_GetMasterGain, 1},
    {"audio_get_name", F_GetName, 1},
    {"audio_get_listener_mask", F_GetListenerMask, 0},
    {"audio_set_listener_mask", F_SetListenerMask, 1},
    {"audio_get_listener_info", F_GetListenerInfo, 1},
    {"audio_get_listener_count", F_GetListenerCount, 0},
    {"audio_debug", F_Debug, 1},
    {"lin_to_db", F_LinToDb, 1},
    {"db_to_lin", F_DbToLin, 1},
};

}  // namespace

void Sound_RegisterBuiltins()
{
    Function_Attach(kSoundPlaybackFunctions);
    SoundSettings_RegisterBuiltins();
    SoundEmitter_RegisterBuiltins();
    SoundGroup_RegisterBuiltins();
    SoundSync_RegisterBuiltins();
    SoundBus_RegisterBuiltins();
}
