// The buffer registry: scripts and engine code name buffers by slot index.
#pragma once

#include <cstdint>

#include "core/IBuffer.h"

class Mutex;

IBuffer* Buffer_Get(int32_t index);
// New buffer (Buffer_Fast for type 3); its index.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// Type 3 copies the block into a new fast buffer (-1 when there is no memory
// for it; an owned block is freed either way); other types attach over it.
int32_t Buffer_CreateFromMemory(uint8_t* block, int32_t size, bool owns, int32_t type, int32_t alignment);
// Stores a buffer made elsewhere in a fresh slot.
int32_t Buffer_Adopt(IBuffer* buffer);
// Stores count buffers in fresh slots, in order, under one hold of the
// registry lock: indices as that many Buffer_Adopt calls would give.
void Buffer_AdoptMany(IBuffer* const* buffers, int32_t count, int32_t* indices);
// Buffers not yet stored in a slot (a producer makes a run of them, then
// adopts them together): a fixed buffer of alignment 1 over size bytes of a
// shared block, taking over one count of it from the caller; one holding a
// copy of size bytes (used size = size; size 0 gives a 1-byte buffer with
// nothing used, as buffer_create(1) makes it). Null when out of memory.
IBuffer* Buffer_NewShared(SharedBlock* block, uint8_t* data, int32_t size);
IBuffer* Buffer_NewCopy(const uint8_t* bytes, int32_t size);
// Deletes a buffer that was never stored in a slot.
void Buffer_Discard(IBuffer* buffer);
void Buffer_Free(int32_t index);
// How many times the slot has been filled (0 outside the registry): a holder
// of an index keeps it to know later whether the slot still holds its buffer.
uint32_t Buffer_SlotSerial(int32_t index);
// Frees the slot's buffer only if the slot was last filled at that serial
// (the buffer was not deleted and another made in its place).
void Buffer_FreeIfSerial(int32_t index, uint32_t serial);
// The same, once nothing uses the buffer (no pending operation: a sound made
// from it, a save or load under way): an event's buffer that game code made a
// sound of goes when the sound lets it go, not under the sound.
void Buffer_FreeIfSerialWhenUnused(int32_t index, uint32_t serial);
// Frees the buffers left to Buffer_FreeIfSerialWhenUnused whose uses have
// ended (once a step).
void Buffer_FreeReleased();
void Buffer_FreeAll();
int32_t Buffer_CountInUse(int32_t* lastIndex, int32_t* capacity);
int32_t Buffer_WriteBytesByIndex(int32_t index, const uint8_t* bytes, int32_t count);
int32_t Buffer_WriteValueByIndex(int32_t index, int32_t type, const RValue* value);

// A holder that copies into the buffer on the main thread once its bytes are
// there (an asynchronous load, an http_request answer) raises its pending
// count, so that it cannot be deleted meanwhile, and claims it: such a holder
// never reads the block in place, so the buffer may still grow or resize.
void Buffer_ClaimForCopy(IBuffer* b, int32_t index);
// Ends one such claim on the index; the pending count goes down when the
// index still names a buffer (claimed, when given). False when it does not.
bool Buffer_ReleaseCopyClaim(int32_t index, const IBuffer* claimed);
// The holders of the buffer that read its block in place (a sound, a zip
// built on a worker): its pending operations less the claims above. Growing,
// resizing or moving the block is refused while there are any.
int32_t Buffer_HoldersInPlace(const IBuffer* b);
// A grow buffer held by others that read it in place (a sound playing from
// it, a zip built from it on a worker) keeps its block: growing would free
// the bytes under them, as buffer_resize would (a load or an http_request
// answer under way into it copies its bytes in later: it does not count).
// True, reported as "<name>: Cannot grow buffer, it's in use by %d others"
// with the holders that read in place, when an operation that ends at byte
// end would have to grow it.
bool Buffer_GrowthRefused(const IBuffer* b, int64_t end, const char* name);
// Where a typed write of the value would end: the position moved to the
// alignment, then the value's bytes (a text's with its terminator for type 11).
int64_t Buffer_WriteEnd(const IBuffer* b, int32_t type, const RValue* value);

// "g_pBufferMutex": held by the frame loop for the whole frame.
Mutex* Buffer_FrameMutex();

// Argument i of a built-in as a buffer (or surface) index: held at the ends
// of the int32 range, and NaN (also what a struct gives that is no number)
// names none (-1), where the held reading made it index 0.
int32_t Buffer_IndexArgument(RValue* args, int32_t i);

// Attaches the bodies of the "buffer_" built-ins (the "Buffers.." area) to
// their names; makes the buffer locks.
void Buffer_RegisterBuiltins();
