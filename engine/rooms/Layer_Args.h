// What the layer, tilemap and element built-ins share: the default result
// with the argument-count check, a number result, and the layer argument
// (a string names a layer, ignoring case; anything else is a layer id).
#pragma once

#include <cstdint>

struct RValue;
class CRoom;
class CLayer;
class CLayerElementBase;

// Sets the default; false (after the report) for a wrong argument count.
bool LayerArg_Begin(RValue& result, double fallback, int32_t argc, int32_t want, const char* message);
void LayerArg_Real(RValue& result, double v);
// A layer or element id argument into *id; false for a number that no int32
// holds (NaN, an infinity, past the range, an int64 past it), which names
// none: kept to its low word, 2^32 + n named n and NaN named 0.
bool LayerArg_Id(RValue* args, int32_t i, int32_t* id);
// The layer argument args[i] in the room; null when there is none.
CLayer* LayerArg_Find(CRoom* room, RValue* args, int32_t i);
// The target room when it is still `room`, else null: reading an argument
// runs game code (a struct's valueOf) that may change or replace it.
CRoom* LayerArg_Room(CRoom* room);
// The layer or element of that id looked up again after other arguments were
// read; null when it went meanwhile (or the target room changed).
CLayer* LayerArg_Again(CRoom* room, int32_t layerId);
CLayerElementBase* LayerArg_ElementAgain(CRoom* room, int32_t elementId, CLayer** layer = nullptr);
// The layer of a new element, found again after the other arguments were
// read; null when it went meanwhile or is being destroyed (from a Destroy
// event its destruction runs), as the element would go with it at once.
CLayer* LayerArg_NewElementLayer(CRoom* room, int32_t layerId);
