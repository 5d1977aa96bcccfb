// Pixels drawn from a texture against a model of the drawing: a texel tinted
// as the draw tints it, centres too near a texel edge left out, and the first
// pixels that differ by more than 3 in a channel described.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// A texel multiplied by the draw's colour and alpha (red low, no alpha byte).
inline uint32_t TexelModel_Tinted(uint32_t texel, uint32_t colour, double alpha)
{
    uint32_t want = 0;
    for (int32_t k = 0; k < 3; ++k) {
        const double c = double(texel >> (8 * k) & 0xFF) * double(colour >> (8 * k) & 0xFF) / 255;
        want |= uint32_t(std::lround(c * alpha)) << (8 * k);
    }
    return want;
}

// A source coordinate within e of a texel edge may sample either side.
inline bool TexelModel_NearEdge(double w, double e) { return std::fabs(w - std::round(w)) < e; }

// Collects the pixels that differ from the model; Text() is empty when none.
class TexelModelFaults {
public:
    void Compare(int32_t i, int32_t j, uint32_t got, uint32_t want)
    {
        got &= 0xFFFFFF;
        for (int32_t k = 0; k < 3; ++k)
            if (std::abs(int32_t(got >> (8 * k) & 0xFF) - int32_t(want >> (8 * k) & 0xFF)) > 3) {
                if (m_faults++ < 4)
                    m_out << " pixel (" << i << ", " << j << ") is 0x" << std::hex << got << " not 0x" << want
                          << std::dec << ";";
                return;
            }
    }
    std::string Text()
    {
        if (m_faults > 4) m_out << " and " << m_faults - 4 << " more";
        return m_out.str();
    }

private:
    std::ostringstream m_out;
    int32_t m_faults = 0;
};
