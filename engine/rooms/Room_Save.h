// The saved room record of a game save: the room's settings, legacy
// backgrounds, views, legacy tiles, layers and every instance, as typed
// buffer values.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CRoom;
class IBuffer;

// Writes the record. Physics state is not part of it: the caller says so
// once for the whole save. alsoActive: instances in none of the room's lists
// that are written after its active ones, as if on that list.
void Room_Serialise(CRoom* room, IBuffer* buffer, const std::vector<CInstance*>& alsoActive = {});
// Reads a saved room record and checks it, changing nothing: true with the
// position after the record, false (with a console line) when it is damaged
// or, given shaderExists, a layer names a shader the game does not have (the
// layer's draw would end the game with an error), or more of its layers share
// an id than of the room's definition (none when not given).
bool Room_CheckSaved(IBuffer* buffer, bool (*shaderExists)(int32_t index) = nullptr, const CRoom* definition = nullptr);
// Reads a saved room record into the room, replacing its state. The whole
// record is read and checked first: false (with a console line) and the
// room unchanged when it is truncated or its counts exceed the bytes left.
// running: the room is the running room (its instances join the id map and
// their layers; definition, when given, is the room's definition, whose
// layers give the order of the instances it places). The sequence elements
// the definition places come back uninstantiated: in the running room the
// caller makes their instances once the whole load is in place.
bool Room_Deserialise(CRoom* room, IBuffer* buffer, bool running, CRoom* definition = nullptr);
