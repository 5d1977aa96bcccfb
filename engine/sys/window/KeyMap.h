// SDL keys to virtual-key codes and key messages.
#pragma once

#include <SDL_events.h>
#include <cstdint>

#include "sys/window/WindowMessages.h"

// The virtual-key code of an SDL key, 0 when it has none. Letters follow the
// keyboard layout (the key's symbol) and fall back to the key position; digits,
// punctuation and the rest follow the key position (US layout). Shift, Ctrl and
// Alt give the generic VK_SHIFT, VK_CONTROL and VK_MENU; the right-hand Ctrl and
// Alt are extended keys. Keypad keys give VK_NUMPAD0-9/VK_DECIMAL with Num Lock
// on and the navigation keys without it. *extended (may be null) tells whether
// the key is one of the extended keys.
uint32_t Keys_SDLToVirtualKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod, bool* extended);

// The SDL scan code that gives the virtual key (the first in the table), or
// SDL_SCANCODE_UNKNOWN. Side keys give their own side.
SDL_Scancode Keys_VirtualKeyToScancode(uint32_t vk);
// The side virtual key of a Shift, Ctrl or Alt scan code (VK_LSHIFT ...), else 0.
uint32_t Keys_SideKey(SDL_Scancode scancode);

// The key mask (KEYMOD_*) of an SDL modifier state.
uint32_t Keys_ModifierMask(uint16_t mod);

// Builds the key message of an SDL key event: WM_KEYDOWN/WM_KEYUP, or
// WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Ctrl (and for Alt itself
// and F10); wParam is the virtual key, the key data tells an auto-repeat, an
// extended key and the modifiers. False for keys without a virtual-key code.
bool Keys_MessageFromEvent(const SDL_KeyboardEvent& event, SysMessage* out);
// The same message for a virtual key (and its extended flag) already known.
bool Keys_MessageForKey(const SDL_KeyboardEvent& event, uint32_t vk, bool extended, SysMessage* out);
