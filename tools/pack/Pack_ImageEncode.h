// Encoders of the engine's own image kinds: "fioq" (a QOI-like coding of 32-bit pixels,
// red in the first byte) and its bzip2-compressed form "2zoq".
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> Pack_EncodeFioq(const uint8_t* pixels, uint16_t width, uint16_t height);
// Empty when bzip2 fails.
std::vector<uint8_t> Pack_Compress2zoq(const std::vector<uint8_t>& fioq);
