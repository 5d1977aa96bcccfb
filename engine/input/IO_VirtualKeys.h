// On-screen virtual keys: rectangles in GUI coordinates that act as a key (or
// a mouse button of device 0) while a pointer touches them, drawn as white
// rectangles over the finished frame. 128 slots; handles are slot + 1.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t IO_VIRTUAL_KEY_SLOTS = 128;
constexpr int32_t IO_VIRTUAL_KEY_SAVE_TAG = 852;
constexpr uint16_t IO_VIRTUAL_KEY_IN_USE = 1;
constexpr uint16_t IO_VIRTUAL_KEY_SHOWN = 2;

struct IOVirtualKey {
    uint16_t flags;
    uint16_t index;
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t width, height;
    int32_t reserved[2];
    int32_t key;     // 0: the key acts as mouse button `button`
    int32_t button;  // 1-5
};

void IO_CreateVirtualKeys();
void IO_FreeVirtualKeys();
int32_t IO_VirtualKeyCount();
// The slot, or null outside the table (or without one).
IOVirtualKey* IO_GetVirtualKey(int32_t index);
// The first free slot, or -1.
int32_t IO_FindFreeVirtualKey();
// Frees the slot; what it drives under a resting pointer is released at the next step.
void IO_DeleteVirtualKey(int32_t index);
// Every slot freed (room end), releasing as IO_DeleteVirtualKey does.
void IO_ResetVirtualKeys();
// The touch test, once a step.
void IO_UpdateVirtualKeys();
// The shown keys as one run of quads (after the game step, before present),
// each over the window pixels whose touches press it.
void IO_DrawVirtualKeys();
void IO_SaveVirtualKeys(IBuffer* buffer);
// False, changing nothing, on a wrong tag, a count above the table or short data;
// loaded, the keys start untouched.
bool IO_LoadVirtualKeys(IBuffer* buffer);
