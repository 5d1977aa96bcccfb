// Sequences in the running room (see Sequence_Room.cpp).
#pragma once

#include <cstdint>

class CRoom;
struct CLayerSequenceElement;

// The room's element with that id when it is a sequence element, else null.
CLayerSequenceElement* SequenceRoom_FindElement(CRoom* room, int32_t id);

// One update of the element's instance (drawOnly: no advance, no keys).
// False when game code the update ran removed the element (its instance
// went with it): the element must not be touched then.
bool SequenceRoom_UpdateElement(CLayerSequenceElement* element, bool drawOnly, double fps);

// The game step's sequence work, each returning at once while no sequence
// instance is alive. The room's sequence instances run their event members
// for an object event (before the instances' own events).
void SequenceRoom_DispatchObjectEvent(CRoom* room, int32_t type, int32_t sub);
// Advances, evaluates and delivers the keys of the room's sequence elements
// (after the effects step).
void SequenceRoom_Update(CRoom* room, double fps);
// Sends the sprite sequences' messages (after the Step events).
void SequenceRoom_DispatchMessages();

// Ends the instances of the room's sequence elements (each runs its
// event_clean_up first); the elements stay, released. True when any was
// ended: game code ran.
bool SequenceRoom_ReleaseInstances(CRoom* room);

// Makes the instances of the room's sequence elements that have none (each
// runs its event_create), in the order a room's start makes them: the
// running room's after a load gave its placed elements back.
void SequenceRoom_InstantiateElements(CRoom* room);

// Fills the layer, room and event hooks.
void SequenceRoom_WireHooks();
