// Standard base64 (RFC 4648 alphabet, "=" padding) into caller-supplied
// memory, for the base64 built-ins, the buffers and the secure maps.
#pragma once

#include <cstdint>
#include <string>

// Writes the text (4 * ceil(count / 3) characters) and a zero byte into out.
// An area too small for the text and its zero byte is reported; only what
// fits is written, always zero-terminated.
void Base64_EncodeBytes(const uint8_t* bytes, int32_t count, char* out, int32_t outSize);
// The text of the bytes as a string.
std::string Base64_EncodeBytes(const uint8_t* bytes, int64_t count);

// Bytes the text decodes to: the last group of k characters counts k - 1;
// an empty text gives -3 (callers take 0 or less as nothing).
int32_t Base64_DecodedLength(const char* text);
// Decodes until the text ends, a "=" or the first character outside the
// alphabet; never writes past out + size - 1. With terminate, a zero byte
// follows when there is room before the last byte of the area (an area of the
// decoded length + 2 always gets it). Returns the bytes decoded into out.
int32_t Base64_DecodeBytes(const char* text, int32_t size, uint8_t* out, bool terminate);
// The same without a terminator, area first (the secure map bodies).
int64_t Base64_DecodeBytes(const char* text, uint8_t* out, int64_t outSize);
