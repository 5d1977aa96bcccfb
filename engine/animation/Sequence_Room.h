// Sequences in the running room (see Sequence_Room.cpp).
#pragma once

struct CLayerSequenceElement;

// One update of the element's instance (drawOnly: no advance, no keys).
void SequenceRoom_UpdateElement(CLayerSequenceElement* element, bool drawOnly, double fps);
// Fills the layer, game-step and event hooks.
void SequenceRoom_WireHooks();
