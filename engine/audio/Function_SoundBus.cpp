// The audio bus and effect built-ins: making bus and effect structs, the
// emitters on a bus, and the main bus's struct as audio_bus_main.
#include "audio/Function_SoundBus.h"

#include <vector>

#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_State.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

namespace {

using BusArgs = RValue*;

ZBObjectBase* StructArg(BusArgs args, int32_t i)
{
    return (args[i].kind & KIND_MASK) == VALUE_STRUCT ? args[i].pObj : nullptr;
}

void F_BusCreate(RValue& result, CInstance*, CInstance*, int32_t, BusArgs)
{
    AudioBus_StoreStruct(&result, Audio_IsOff() ? nullptr : AudioBus_Create());
}

void F_EffectCreate(RValue& result, CInstance*, CInstance*, int32_t argc, BusArgs args)
{
    if (argc < 1) {
        Error_Report("audio_effect_create requires at least 1 argument");
        return;
    }
    // A type no int32 holds (not a number, past the range) names no kind,
    // rather than the one its low word would.
    const int32_t kind = ZBGetIdHeld(args, 0, -1);
    ZBObjectBase* parameters = argc >= 2 ? StructArg(args, 1) : nullptr;
    // Parameters of another kind are no parameters: the effect takes its
    // defaults, which the console says rather than leaving the game to guess.
    if (argc >= 2 && !parameters && (args[1].kind & KIND_MASK) != VALUE_UNDEFINED && !Audio_IsOff())
        ReleaseConsole_Output("audio_effect_create: the parameters are not a struct\n");
    AudioBus_StoreStruct(&result, Audio_IsOff() ? nullptr : EffectStruct_Create(kind, parameters));
}

// The bus id of a bus struct argument; -1, said on the console, for any other
// value (an empty answer would read as a bus without emitters).
int32_t BusArg(const char* name, BusArgs args)
{
    const int32_t id = AudioBus_IdOf(StructArg(args, 0));
    if (id < 0) ReleaseConsole_Output("%s: argument is not an audio bus\n", name);
    return id;
}

void F_BusGetEmitters(RValue& result, CInstance*, CInstance*, int32_t, BusArgs args)
{
    RefArray* array = RValue_InitArray(&result);
    if (Audio_IsOff()) return;
    const CAudioBus* bus = AudioBus_EngineBus(BusArg("audio_bus_get_emitters", args));
    if (!bus) return;
    std::vector<int32_t> found;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i)
        if (g_AudioEmitters[i]->active && g_AudioEmitters[i]->bus == bus) found.push_back(static_cast<int32_t>(i));
    Array_Resize(array, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) RValue_InitReal(Array_ItemPtr(array, static_cast<int32_t>(i)), found[i]);
}

void F_BusClearEmitters(RValue&, CInstance*, CInstance*, int32_t, BusArgs args)
{
    if (Audio_IsOff()) return;
    const int32_t id = BusArg("audio_bus_clear_emitters", args);
    CAudioBus* bus = AudioBus_EngineBus(id);
    if (!bus || id == 0) return;
    for (CAudioEmitter* e : g_AudioEmitters)
        if (e->active && e->bus == bus) g_pAudioBusManager->AttachEmitterToMain(e);
}

bool Get_AudioBusMain(CInstance*, int32_t, RValue* result)
{
    AudioBus_StoreStruct(result, AudioBus_GetMain());
    return true;
}

const BuiltinFunctionRow kSoundBusFunctions[] = {
    {"audio_bus_create", F_BusCreate, 0},
    {"audio_effect_create", F_EffectCreate, -1},
    {"audio_bus_get_emitters", F_BusGetEmitters, 1},
    {"audio_bus_clear_emitters", F_BusClearEmitters, 1},
};

const BuiltinVariableRow kSoundBusVariables[] = {{"audio_bus_main", Get_AudioBusMain, nullptr}};

}  // namespace

void SoundBus_RegisterBuiltins()
{
    Function_Attach(kSoundBusFunctions);
    Variable_BuiltIn_Attach(kSoundBusVariables);
}
