// Cutting UTF-8 text to a byte budget: every layer that hands a long text to a
// buffer, a console or another program cuts it the same way.
#pragma once

#include <cstddef>

// How many bytes of a text of `length` bytes to keep to have at most `most` of
// them, cut before a character rather than inside one. A character has at
// most three continuation bytes: a longer run is no UTF-8 and is cut at `most`.
inline size_t SysText_CutBeforeCharacter(const char* text, size_t length, size_t most)
{
    if (length <= most) return length;
    const auto continuation = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    size_t cut = most;
    while (cut > 0 && most - cut < 3 && continuation(cut)) --cut;
    return continuation(cut) ? most : cut;
}
