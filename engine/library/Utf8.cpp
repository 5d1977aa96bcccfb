#include "library/Utf8.h"

#include <cstring>
#include <cwctype>

const char* UTF8_Next(const char* p)
{
    if (*p == 0) return p;
    int32_t n = UTF8_CharBytes(static_cast<uint8_t>(*p));
    ++p;
    for (int32_t i = 1; i < n && *p; ++i) ++p;
    return p;
}

const char* UTF8_Skip(const char* p, int32_t n, int32_t* walked)
{
    int32_t k = 0;
    while (k < n && *p) {
        p = UTF8_Next(p);
        ++k;
    }
    if (walked) *walked = k;
    return p;
}

uint32_t UTF8_DecodeChar(const char** cursor)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*cursor);
    uint8_t lead = p[0];
    if (lead == 0) return 0;
    int32_t n = UTF8_CharBytes(lead);
    uint32_t b[3] = {0, 0, 0};
    int32_t used = 1;
    for (int32_t i = 1; i < n; ++i) {
        if (p[i] == 0) break;
        b[i - 1] = p[i];
        used = i + 1;
    }
    *cursor += used;
    switch (n) {
    case 1: return lead;
    case 2: return ((lead & 0x1Fu) << 6) | (b[0] & 0x3Fu);
    case 3: return ((lead & 0x0Fu) << 12) | ((b[0] & 0x3Fu) << 6) | (b[1] & 0x3Fu);
    default: return ((lead & 0x07u) << 18) | ((b[0] & 0x3Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
    }
}

uint32_t UTF8_PeekChar(const char* cursor)
{
    return UTF8_DecodeChar(&cursor);
}

int32_t UTF8_EncodedBytes(uint32_t cp)
{
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    return 4;
}

void UTF8_EncodeChar(char** writer, uint32_t cp)
{
    uint8_t* w = reinterpret_cast<uint8_t*>(*writer);
    if (cp < 0x80) {
        *w++ = static_cast<uint8_t>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<uint8_t>(0xC0 | (cp >> 6));
        *w++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<uint8_t>(0xE0 | (cp >> 12));
        *w++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 7));
        *w++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    *writer = reinterpret_cast<char*>(w);
}

// The word loop reads whole aligned words, which may run past the terminating
// zero but never past the aligned word (and so never into another page).
__attribute__((no_sanitize("address"))) int32_t UTF8_Length(const char* text)
{
    if (text == nullptr) return 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int32_t count = 0;
    // Bytewise up to an 8-byte boundary.
    while ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
        if (*p == 0) return count;
        if ((*p & 0xC0) != 0x80) ++count;
        ++p;
    }
    // Eight bytes at a time while the word holds no zero byte.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (;;) {
        uint64_t w;
        __builtin_memcpy(&w, p, 8);
        if (((w - ones) & ~w & highs) != 0) break;
        // A continuation byte has bit 7 set and bit 6 clear.
        uint64_t cont = w & ~(w << 1) & highs;
        count += 8 - __builtin_popcountll(cont);
        p += 8;
    }
    while (*p) {
        if ((*p & 0xC0) != 0x80) ++count;
        ++p;
    }
    return count;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    int32_t compared = 0;
    for (;;) {
        uint32_t ca = UTF8_DecodeChar(&a);
        uint32_t cb = UTF8_DecodeChar(&b);
        ++compared;
        if (ca != cb) return static_cast<int32_t>(ca - cb);
        if (ca == 0 || compared >= n) return 0;
    }
}

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        uint32_t ca = UTF8_DecodeChar(&a);
        uint32_t cb = UTF8_DecodeChar(&b);
        if (ca == 0) return static_cast<int32_t>(ca - cb);
        if (towlower(static_cast<wint_t>(ca & 0xFFFF)) != towlower(static_cast<wint_t>(cb & 0xFFFF)))
            return static_cast<int32_t>(ca - cb);
    }
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2)
{
    if (text == nullptr) return nullptr;
    const char* found = nullptr;
    // Forward walk keeps to whole characters; the last hit is the answer.
    for (const char* p = text; *p; p = UTF8_Next(p)) {
        if (*p == c1 || *p == c2) found = p;
    }
    return found;
}

bool UTF8_IsWhitespaceCode(uint32_t c)
{
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || c == 6158 ||
           (c >= 8192 && c <= 8205) || c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 8288 ||
           c == 12288 || c == 65279;
}

bool UTF8_IsWhitespace(const char* cursor)
{
    // A character the end of the text cuts short is not whitespace: its
    // missing bytes read as zeros and would make up a space ("\xE2" reads as
    // U+2000) that the text does not hold.
    const char* next = cursor;
    const uint32_t codePoint = UTF8_DecodeChar(&next);
    if (next - cursor < UTF8_CharBytes(static_cast<uint8_t>(*cursor))) return false;
    return UTF8_IsWhitespaceCode(codePoint);
}
