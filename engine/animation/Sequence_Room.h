// Sequences in the running room (see Sequence_Room.cpp).
#pragma once

#include <cstdint>

class CRoom;
struct CLayerSequenceElement;

// The room's element with that id when it is a sequence element, else null.
CLayerSequenceElement* SequenceRoom_FindElement(CRoom* room, int32_t id);

// One update of the element's instance (drawOnly: no advance, no keys).
void SequenceRoom_UpdateElement(CLayerSequenceElement* element, bool drawOnly, double fps);
// Fills the layer, game-step and event hooks.
void SequenceRoom_WireHooks();
