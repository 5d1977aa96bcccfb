// UTF-8 text routines shared by the string built-ins, text input, fonts, text
// layout and the file sandbox. A character's byte length is decided by its first
// byte alone; no walker here ever steps past a text's terminating zero, so
// truncated or invalid sequences are safe to walk.
#pragma once

#include <cstdint>

// Bytes of the character whose first byte is lead (1 to 4).
inline int32_t UTF8_CharBytes(uint8_t lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return (lead & 0x20) ? 3 : 2;
}

// Steps over one character, stopping at the terminating zero.
const char* UTF8_Next(const char* p);
// Steps over up to n characters; *walked gets how many were passed.
const char* UTF8_Skip(const char* p, int32_t n, int32_t* walked);

// Decodes the character at the cursor and advances past it (never past the
// terminating zero; the missing bytes of a cut sequence count as 0).
uint32_t UTF8_DecodeChar(const char** cursor);
// The same without moving the cursor.
uint32_t UTF8_PeekChar(const char* cursor);
// Writes the 1-4 bytes of the code point and advances the writer.
void UTF8_EncodeChar(char** writer, uint32_t codePoint);
// Bytes UTF8_EncodeChar writes for the code point.
int32_t UTF8_EncodedBytes(uint32_t codePoint);

// Characters: the bytes that are not continuation bytes (10xxxxxx).
int32_t UTF8_Length(const char* text);

// Compares code point by code point (at least one); the difference of the last
// compared pair, 0 when equal.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// Compares ignoring case (lower-case mapping of the low 16 bits).
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// The last character equal to c1 or c2, or null.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);

bool UTF8_IsWhitespaceCode(uint32_t codePoint);
bool UTF8_IsWhitespace(const char* cursor);
