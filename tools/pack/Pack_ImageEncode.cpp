/*
 * Turns 32-bit pixels into a byte stream by picking, for each pixel, the first form that fits: a
 * run of the previous pixel, a slot in a 64-entry table of seen colours, a small difference in one
 * to three bytes, or the changed channels in full. The bzip2 step then compresses that whole
 * stream, its header included, and puts a header of its own in front. A decoder has to keep the
 * same previous pixel and table, so the moments at which they are updated are part of the format.
 */
#include "Pack_ImageEncode.h"

#include <bzlib.h>

#include <cstring>

namespace {

struct PackPixel {
    uint8_t r, g, b, a;
    bool operator==(const PackPixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

void PackFioq_FlushRun(std::vector<uint8_t>& out, uint32_t& run)
{
    if (run == 0)
        return;
    // Runs of 1 to 32 take one byte, 0x40 to 0x5F. Longer ones store run - 33 in 13 bits: a run of
    // 100 gives 67, written as 0x60 0x43.
    if (run <= 32) {
        out.push_back(uint8_t(0x40 | (run - 1)));
    } else {
        const uint32_t r = run - 33;
        out.push_back(uint8_t(0x60 | (r >> 8)));
        out.push_back(uint8_t(r & 0xFF));
    }
    run = 0;
}

}  // namespace

std::vector<uint8_t> Pack_EncodeFioq(const uint8_t* pixels, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out = {'f', 'i', 'o', 'q', uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                0, 0, 0, 0};
    PackPixel prev{0, 0, 0, 255};
    PackPixel index[64] = {};
    uint32_t run = 0;
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        PackPixel p;
        memcpy(&p, pixels + i * 4, 4);
        if (p == prev) {
            // 8224 is the longest run that 13 bits can hold (8191 + 33), so it is written at once
            // and counting restarts.
            if (++run == 8224)
                PackFioq_FlushRun(out, run);
            continue;
        }
        PackFioq_FlushRun(out, run);
        const uint32_t h = (p.r ^ p.g ^ p.b ^ p.a) & 63;
        if (index[h] == p) {
            out.push_back(uint8_t(h));
            prev = p;
            continue;
        }
        // The casts wrap modulo 256, so a step from 255 to 1 counts as +2 and still fits a short
        // form.
        const int dr = int8_t(p.r - prev.r), dg = int8_t(p.g - prev.g), db = int8_t(p.b - prev.b), da = int8_t(p.a - prev.a);
        if (da == 0 && dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
            out.push_back(uint8_t(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
        } else if (da == 0 && dr >= -16 && dr <= 15 && dg >= -8 && dg <= 7 && db >= -8 && db <= 7) {
            out.push_back(uint8_t(0xC0 | (dr & 31)));
            out.push_back(uint8_t((dg & 15) << 4 | (db & 15)));
        } else if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -16 && db <= 15 && da >= -16 && da <= 15) {
            out.push_back(uint8_t(0xE0 | ((dr & 31) >> 1)));
            out.push_back(uint8_t((dr & 1) << 7 | (dg & 31) << 2 | ((db & 31) >> 3)));
            out.push_back(uint8_t((db & 7) << 5 | (da & 31)));
        } else {
            const uint8_t flags = uint8_t((p.r != prev.r) << 3 | (p.g != prev.g) << 2 | (p.b != prev.b) << 1 | (p.a != prev.a));
            out.push_back(uint8_t(0xF0 | flags));
            if (flags & 8)
                out.push_back(p.r);
            if (flags & 4)
                out.push_back(p.g);
            if (flags & 2)
                out.push_back(p.b);
            if (flags & 1)
                out.push_back(p.a);
        }
        index[h] = p;
        prev = p;
    }
    PackFioq_FlushRun(out, run);
    return out;
}

std::vector<uint8_t> Pack_Compress2zoq(const std::vector<uint8_t>& fioq)
{
    if (fioq.size() < 12)
        return {};
    // bzip2 can grow its input by 1% plus 600 bytes; this much room keeps incompressible data from
    // failing the call.
    std::vector<char> packed(fioq.size() + fioq.size() / 100 + 700);
    unsigned int length = unsigned(packed.size());
    if (BZ2_bzBuffToBuffCompress(packed.data(), &length, const_cast<char*>(reinterpret_cast<const char*>(fioq.data())),
                                 unsigned(fioq.size()), 9, 0, 0) != BZ_OK)
        return {};
    std::vector<uint8_t> out = {'2', 'z', 'o', 'q', fioq[4], fioq[5], fioq[6], fioq[7]};
    const uint32_t n = uint32_t(fioq.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), packed.begin(), packed.begin() + length);
    return out;
}
