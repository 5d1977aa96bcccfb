#include "audio/Function_SoundEmitter.h"

#include <cmath>

#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Interface.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/Console.h"

namespace {

using EmitterArgs = RValue*;

// Emitter indices are read as ids: NaN and numbers past the int32 range name
// none, where NaN and their low word named another (2^32 + 1 was emitter 1).
constexpr int32_t kNoEmitter = -1;
int32_t EmitterIndexArg(EmitterArgs args) { return ZBGetIdHeld(args, 0, kNoEmitter); }

// The active emitter of argument 0; null when there is none (a script error)
// or audio is off (silently).
CAudioEmitter* EmitterArg(EmitterArgs args)
{
    const int32_t index = EmitterIndexArg(args);
    if (Audio_IsOff()) return nullptr;
    CAudioEmitter* e = Audio_GetEmitter(index);
    if (!e) Error_Report("Audio emitter with index %d does not exist!\n", index);
    return e;
}

void F_EmitterCreate(RValue& result, CInstance*, CInstance*, int32_t, EmitterArgs)
{
    RValue_InitInt32(&result, Audio_IsOff() ? -1 : Audio_CreateEmitter());
}

void F_EmitterFree(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    if (CAudioEmitter* e = EmitterArg(args)) Audio_FreeEmitter(e);
}

void F_EmitterExists(RValue& result, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    const int32_t index = EmitterIndexArg(args);
    const bool exists = !Audio_IsOff() && index >= 0 && index < static_cast<int32_t>(g_AudioEmitters.size()) &&
                        g_AudioEmitters[static_cast<size_t>(index)]->active;
    RValue_InitBool(&result, exists);
}

// A getter of one float member; `off` after the report or with audio off.
template <float CAudioEmitter::*member, int32_t off>
void F_EmitterGet(RValue& result, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    const CAudioEmitter* e = EmitterArg(args);
    RValue_InitReal(&result, e ? static_cast<double>(e->*member) : off);
}

// Position or velocity: stored; the tick moves the voices. One with a value
// that is no finite number cannot be heard (the library refuses it): the
// emitter keeps what it has, and the built-in says so once. Stored, every
// frame's move of each of its voices would fail and say so again, and the
// getters would answer what is not heard.
template <float CAudioEmitter::*x, float CAudioEmitter::*y, float CAudioEmitter::*z>
void F_EmitterSetVector(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const float vx = ZBGetFloat(args, 1), vy = ZBGetFloat(args, 2), vz = ZBGetFloat(args, 3);
    if (!e) return;
    if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(vz)) {
        const char* name = x == &CAudioEmitter::x ? "audio_emitter_position" : "audio_emitter_velocity";
        ReleaseConsole_Output("%s: the values must be finite numbers; the emitter is unchanged\n", name);
        return;
    }
    e->*x = vx;
    e->*y = vy;
    e->*z = vz;
}

void F_EmitterFalloff(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const float reference = ZBGetFloat(args, 1), maximum = ZBGetFloat(args, 2), factor = ZBGetFloat(args, 3);
    if (e) Audio_EmitterFalloff(e, reference, maximum, factor);
}

void F_EmitterGain(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const float gain = ZBGetFloat(args, 1);
    if (e) Audio_EmitterGain(e, gain);
}

void F_EmitterPitch(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const float pitch = ZBGetFloat(args, 1);
    if (e) Audio_EmitterPitch(e, pitch);
}

void F_EmitterGetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    const CAudioEmitter* e = EmitterArg(args);
    RValue_InitInt32(&result, e ? static_cast<int32_t>(e->listenerMask) : 1);
}

void F_EmitterSetListenerMask(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const uint32_t mask = ZBGetUint32(args, 1);
    if (e) Audio_EmitterListenerMask(e, mask);
}

// The struct of the emitter's bus (the main bus's too); undefined after the
// "does not exist" report.
void F_EmitterGetBus(RValue& result, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    const CAudioEmitter* e = EmitterArg(args);
    ZBObjectBase* bus = e && e->bus ? AudioBus_Find(e->bus->Id()) : nullptr;
    if (!bus) return;
    result.pObj = bus;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

void F_EmitterBus(RValue&, CInstance*, CInstance*, int32_t, EmitterArgs args)
{
    CAudioEmitter* e = EmitterArg(args);
    const int32_t id = AudioBus_IdOf((args[1].kind & KIND_MASK) == VALUE_STRUCT ? args[1].pObj : nullptr);
    CAudioBus* bus = e && g_pAudioBusManager ? g_pAudioBusManager->FindBus(id) : nullptr;
    if (bus) g_pAudioBusManager->AttachEmitter(e, bus);
    // The emitter stays on its bus: said, as the bus built-ins say it.
    else if (e) ReleaseConsole_Output("audio_emitter_bus: argument is not an audio bus\n");
}

const BuiltinFunctionRow kSoundEmitterFunctions[] = {
    {"audio_emitter_create", F_EmitterCreate, 0},
    {"audio_emitter_free", F_EmitterFree, 1},
    {"audio_emitter_exists", F_EmitterExists, 1},
    {"audio_emitter_get_x", F_EmitterGet<&CAudioEmitter::x, 0>, 1},
    {"audio_emitter_get_y", F_EmitterGet<&CAudioEmitter::y, 0>, 1},
    {"audio_emitter_get_z", F_EmitterGet<&CAudioEmitter::z, 0>, 1},
    {"audio_emitter_position", F_EmitterSetVector<&CAudioEmitter::x, &CAudioEmitter::y, &CAudioEmitter::z>, 4},
    {"audio_emitter_get_vx", F_EmitterGet<&CAudioEmitter::vx, 0>, 1},
    {"audio_emitter_get_vy", F_EmitterGet<&CAudioEmitter::vy, 0>, 1},
    {"audio_emitter_get_vz", F_EmitterGet<&CAudioEmitter::vz, 0>, 1},
    {"audio_emitter_velocity", F_EmitterSetVector<&CAudioEmitter::vx, &CAudioEmitter::vy, &CAudioEmitter::vz>, 4},
    {"audio_emitter_falloff", F_EmitterFalloff, 4},
    {"audio_emitter_get_gain", F_EmitterGet<&CAudioEmitter::gain, 0>, 1},
    {"audio_emitter_gain", F_EmitterGain, 2},
    {"audio_emitter_get_pitch", F_EmitterGet<&CAudioEmitter::pitch, 1>, 1},
    {"audio_emitter_pitch", F_EmitterPitch, 2},
    {"audio_emitter_get_listener_mask", F_EmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_EmitterSetListenerMask, 2},
    {"audio_emitter_get_bus", F_EmitterGetBus, 1},
    {"audio_emitter_bus", F_EmitterBus, 2},
};

}  // namespace

void SoundEmitter_RegisterBuiltins()
{
    Function_Attach(kSoundEmitterFunctions);
    g_ResourceCountHooks.audioEmitters = Audio_GetEmitterCounts;
}
