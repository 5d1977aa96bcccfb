// Standard base64 (with padding) for the buffer and secure-map code.
#pragma once

#include <cstdint>
#include <string>

std::string Base64_EncodeBytes(const uint8_t* bytes, int64_t count);
// Bytes the text decodes to (whitespace and anything after padding ignored).
int64_t Base64_DecodedLength(const char* text);
// Decodes into out (room for at least Base64_DecodedLength bytes); returns the count.
int64_t Base64_DecodeBytes(const char* text, uint8_t* out, int64_t outSize);
