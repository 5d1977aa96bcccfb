// Room layers from the game data's room records, deep copies of a room
// definition's layers for a running room, and the saved layer record of the
// room state.
#pragma once

#include <cstdint>

class CRoom;
class CLayer;
class IBuffer;

// Builds a room definition's layers from the layer list at an absolute
// offset of the loaded data file. The whole list is checked first: false,
// with a "Bad ROOM chunk" line and nothing built, when any record, list or
// text leaves the file.
bool Room_LoadLayersAt(CRoom* room, uint32_t listOffset);
// Replaces the room's layers with deep copies of the source's (ids kept).
// A room that runs holds each layer's elements in the reverse of the
// source's order (the order of the data's records); another room's
// definition (asDefinition) holds them in the source's own.
void Room_CopyLayers(CRoom* room, const CRoom* source, bool asDefinition = false);
void Room_SerialiseLayer(const CLayer* layer, IBuffer* buffer);

// A saved layer record read and checked, not yet applied.
struct SavedLayer;
// Reads one saved layer record into a holding copy; null (with a console
// line) when it is truncated, its counts and sizes exceed the bytes left, or
// its layer id is below 0 or beyond those the game data may give.
SavedLayer* Room_ReadSavedLayer(IBuffer* buffer);
// Builds the layer into the room (null: unplaced, returned); frees the copy.
CLayer* Room_ApplySavedLayer(CRoom* room, SavedLayer* saved, bool running);
void Room_FreeSavedLayer(SavedLayer* saved);
// The shader a read record gives its layer (-1: none).
int32_t Room_SavedLayerShader(const SavedLayer* saved);
// The id a read record gives its layer.
int32_t Room_SavedLayerId(const SavedLayer* saved);
// Reads and applies one record (the two steps above).
CLayer* Room_DeserialiseLayer(CRoom* room, IBuffer* buffer, bool running);
