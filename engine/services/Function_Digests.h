// The base64 and digest rows of the "Zabro.." area (base64_*, md5_*, sha1_*)
// and the SHA-256 text of a byte range.
#pragma once

#include <cstddef>
#include <string>

// Lower-case hexadecimal SHA-256 of the bytes ("" when the digest fails).
std::string Digest_Sha256Hex(const void* bytes, size_t count);

void Digest_RegisterBuiltins();
