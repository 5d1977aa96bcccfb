// Vector blocks for tests, written word by word (little-endian u32 and float).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct VectorBlockWriter {
    std::vector<uint8_t> bytes;

    VectorBlockWriter& U(uint32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
    VectorBlockWriter& F(float f)
    {
        uint32_t w;
        memcpy(&w, &f, 4);
        return U(w);
    }
    // The 3 x 3 identity.
    VectorBlockWriter& Matrix() { return F(1).F(0).F(0).F(0).F(1).F(0).F(0).F(0).F(1); }
};
