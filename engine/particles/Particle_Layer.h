// Where particle systems sit: with layer-based rooms every system owns one
// particle element on a layer of the running room. Creation on a layer or at
// depth 0, depth moves applied after each event batch, layer moves, the
// element's removal with its system, destroying systems, and the room change
// (non-persistent systems go with their room, persistent ones move into the
// next room).
#pragma once

#include <cstdint>

struct CLayerParticleElement;

// A new system whose element goes on the layer (-1: a dynamic layer at depth
// 0 of the running room); -1 without layer-based rooms or a room, or for a
// layer the target room does not have.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent);
// A new system linked with an element already placed (null: none); with a
// layer id the system takes the depth of the element's layer.
int32_t ParticleSystem_NewInstanceOn(int32_t layerId, bool persistent, CLayerParticleElement* element);
// A system made from a particle system asset, on the element when one is
// given, else as by ParticleSystem_CreateOnLayer; -1 on failure.
int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, CLayerParticleElement* element);
// Empties and resets the system, then moves its element back to depth 0.
void ParticleSystem_ClearRelayer(int32_t id);
// Stores the depth; the element moves at the next ParticleSystem_ApplyPendingDepths.
void ParticleSystem_SetDepth(int32_t id, float depth);
void ParticleSystem_ApplyDepth(int32_t id);
void ParticleSystem_ApplyPendingDepths();
void ParticleSystem_SetLayer(int32_t id, int32_t layerId);
// The layer of the system's element in the running room, else -1.
int32_t ParticleSystem_GetLayer(int32_t id);
// Removes the system's element from the running room (an emptied dynamic
// layer goes with it) and forgets any pending depth move.
void ParticleSystem_RemoveElement(int32_t id);
// Empties the system, removes its element and frees its slot; DestroyAll does
// it for every system and drops the table.
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();

// Room change: after the Room End events, and once the next room's layers
// and elements are built.
void Particle_RoomEnd();
void Particle_RoomStart();
// A game load of the running room builds its layers again, keeping their
// ids, without particle elements: every system whose element the load took
// goes back onto its layer (kept without one it would be drawn nowhere until
// the next room), or to its depth when the load did not bring that layer
// back (one made after the save). One whose element a script removed before
// the load stays off every layer, and so does one whose element a script
// removes afterwards.
void Particle_RestoreAfterLoad();
// Before such a load takes the running room's layers down: every system notes
// the layer its element is on now (a script may have moved the element to
// another layer), the one Particle_RestoreAfterLoad puts it back on, or that
// it has none.
void Particle_NoteLayersBeforeLoad();
// Fills the layer module's element hook and the instance lists' depth hook.
void ParticleLayer_InstallHooks();
