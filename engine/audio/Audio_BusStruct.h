// Script-visible buses and effect settings: an AudioBus struct stands for one
// mixer bus (its bypass switch, gain and eight effect slots as members), an
// AudioEffect struct for one effect setting (a kind and a value per
// parameter). Storing an effect struct into an element of a bus's `effects`
// makes an engine instance of it in that slot. Main thread only.
#pragma once

#include <cstdint>

class CAudioBus;
class ZBObjectBase;
struct RValue;

// The main bus's struct, made at start-up and kept for the run (a root of
// the collector); null before start-up and with audio off.
void AudioBus_CreateMain();
void AudioBus_ReleaseMain();
ZBObjectBase* AudioBus_GetMain();
// A new bus and its struct (entered in the bus map).
ZBObjectBase* AudioBus_Create();
// The struct of the bus with that id: the main bus's for 0, else from the bus
// map; null for none.
ZBObjectBase* AudioBus_Find(int32_t busId);
// The bus id of a bus struct; -1 for any other value.
int32_t AudioBus_IdOf(const ZBObjectBase* object);
// A new effect struct of the kind (0 to 11) with its parameters from the
// struct given (or their defaults); an equaliser also makes its eight band
// structs. Null for another kind.
ZBObjectBase* EffectStruct_Create(int32_t kind, ZBObjectBase* parameters);
// The engine bus with that id; null before the bus manager is made or for none.
CAudioBus* AudioBus_EngineBus(int32_t busId);
// Makes out the struct value of a bus or effect struct; undefined for null.
void AudioBus_StoreStruct(RValue* out, ZBObjectBase* object);
