// Sequence events: the event members a sequence's instances run at fixed
// points of the frame, and the moment and message keys a step crosses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CSequence;
class CSequenceInstance;
class CTrackKey;
struct SequenceElementView;

// Broadcasts one message text: the map of the message made, "event_data"
// set, the sequences' overrides and the instances' Broadcast Message events
// run, the map deleted and "event_data" reset. Without it nothing is sent.
// Sequence_Room fills it (SequenceRoom_WireHooks): the broadcast reaches the
// room's sequences, so a direct call would close the include cycle
// Sequence_Events <-> Sequence_Room.
extern void (*g_pSequenceBroadcast)(const char* eventType, int32_t elementId, const char* message);

// Event type / subtype pairs of the engine (0 create, 1 destroy, 3 step with
// sub 0 / 1 / 2, 12 clean up, 7 with 75 async system and 76 broadcast).
void Sequence_DispatchInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t sub);
// For every playing (not paused, not finished) instance, in the given order.
// With serials (one per index, or null), a slot whose instance was ended and
// replaced by an earlier call is skipped: the new instance was not listed.
void Sequence_DispatchEventToInstances(const int32_t* instanceIndices, int32_t count, int32_t type, int32_t sub,
                                       const uint32_t* serials = nullptr);

// Frame lists: filled by updates, delivered once per frame.
void Sequence_ClearKeyLists();
// Drops the sprite messages not yet sent: they point into sprite sequences,
// which are about to be freed.
void Sequence_ClearSpriteMessages();
// One update of an instance; a step that moves its head (not a draw-only
// update, not paused or finished) then collects the keys the head crossed.
void Sequence_StepInstance(CSequenceInstance* instance, SequenceElementView& view, bool drawOnly, double fps);
void Sequence_CollectKeys(CSequenceInstance* instance, CSequence* seq, int32_t elementId, double fps);
// Messages of the sequences ("sequence event"), then the moments.
void Sequence_DeliverKeys();
// The message keys of a sprite's own sequence crossed between two head
// positions (rate: the head's advance per step), queued for
// Sequence_DispatchMessages.
void Sequence_CollectSpriteKeys(const CSequence* seq, int32_t elementId, float rate, float direction, float previous,
                                float current, bool wrapped);
// Messages of sprites' own sequences ("sprite event"), emptied after.
void Sequence_DispatchMessages();
bool Sequence_AnyPendingKeys();
