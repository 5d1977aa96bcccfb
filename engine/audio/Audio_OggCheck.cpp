#include "audio/Audio_OggCheck.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr uint32_t VORBIS_SETUP_PACKET = 5;
constexpr uint32_t VORBIS_CODEBOOK_SYNC = 0x564342;
constexpr uint32_t VORBIS_LONGEST_CODEWORD = 32;
constexpr uint64_t VORBIS_WHOLE_CODE = uint64_t{1} << VORBIS_LONGEST_CODEWORD;
// Identification, comment and setup: a stream's first three packets.
constexpr long VORBIS_HEADER_PACKETS = 3;
// Bytes handed to the page sync at a time.
constexpr size_t OGG_CHECK_STEP = 64u << 10;

enum class BookVerdict { Usable, Unusable, Unreadable };

// The packet's bits through the Ogg library's reader, which ends (and reads 0
// from then on) where the packet does.
class VorbisBits {
public:
    VorbisBits(unsigned char* bytes, long count) { oggpack_readinit(&m_bits, bytes, static_cast<int>(count)); }
    bool Ended() const { return m_ended; }
    uint32_t Read(uint32_t n)
    {
        const long v = m_ended ? -1 : oggpack_read(&m_bits, static_cast<int>(n));
        if (v < 0) m_ended = true;
        return v < 0 ? 0 : static_cast<uint32_t>(v);
    }
    void Skip(uint64_t n)
    {
        const uint64_t left = static_cast<uint64_t>(m_bits.storage) * 8 - static_cast<uint64_t>(oggpack_bits(&m_bits));
        if (m_ended || n > left) {
            m_ended = true;
            return;
        }
        for (; n > 0;) {
            const int step = static_cast<int>(std::min<uint64_t>(n, INT_MAX / 2));
            oggpack_adv(&m_bits, step);
            n -= static_cast<uint64_t>(step);
        }
    }

private:
    oggpack_buffer m_bits;
    bool m_ended = false;
};

uint32_t OggCheck_Ilog(uint32_t x)
{
    uint32_t n = 0;
    for (; x; x >>= 1) ++n;
    return n;
}

// The largest r whose dims-th power does not pass entries (dims above 0).
uint64_t OggCheck_Lookup1Values(uint32_t entries, uint32_t dims)
{
    auto fits = [&](uint64_t r) {
        uint64_t p = 1;
        for (uint32_t i = 0; i < dims; ++i) {
            p *= r;
            if (p > entries) return false;
        }
        return true;
    };
    uint64_t r = static_cast<uint64_t>(std::floor(std::pow(static_cast<double>(entries), 1.0 / dims)));
    while (fits(r + 1)) ++r;
    while (r > 0 && !fits(r)) --r;
    return r;
}

// One codebook, read past; whether the decoder can use it.
BookVerdict OggCheck_Codebook(VorbisBits& in)
{
    if (in.Read(24) != VORBIS_CODEBOOK_SYNC) return BookVerdict::Unreadable;
    const uint32_t dims = in.Read(16);
    const uint32_t entries = in.Read(24);
    // The Kraft sum of the codewords in units of 2^-32, and how many there are.
    uint64_t sum = 0, used = 0;
    bool tooLong = false;
    if (in.Read(1)) {  // ordered: runs of entries of growing length
        uint32_t length = in.Read(5) + 1;
        for (uint32_t current = 0; current < entries && !in.Ended(); ++length) {
            const uint32_t number = in.Read(OggCheck_Ilog(entries - current));
            if (number > entries - current) return BookVerdict::Unreadable;
            if (length > VORBIS_LONGEST_CODEWORD) tooLong = tooLong || number > 0;
            else sum += static_cast<uint64_t>(number) << (VORBIS_LONGEST_CODEWORD - length);
            used += number;
            current += number;
        }
    } else {
        const bool sparse = in.Read(1) != 0;
        for (uint32_t e = 0; e < entries && !in.Ended(); ++e) {
            if (sparse && !in.Read(1)) continue;
            sum += uint64_t{1} << (VORBIS_LONGEST_CODEWORD - (in.Read(5) + 1));
            ++used;
        }
    }
    if (in.Ended()) return BookVerdict::Unreadable;
    // A single codeword needs no whole code; two or more must fill it exactly.
    if (dims == 0 || tooLong || (used > 1 && sum != VORBIS_WHOLE_CODE)) return BookVerdict::Unusable;
    const uint32_t lookup = in.Read(4);
    if (lookup == 1 || lookup == 2) {
        in.Skip(64);  // minimum and delta
        const uint32_t valueBits = in.Read(4) + 1;
        in.Skip(1);
        const uint64_t values =
            lookup == 1 ? OggCheck_Lookup1Values(entries, dims) : static_cast<uint64_t>(entries) * dims;
        in.Skip(values * valueBits);
    } else if (lookup != 0) {
        return BookVerdict::Unreadable;
    }
    return in.Ended() ? BookVerdict::Unreadable : BookVerdict::Usable;
}

// False when the packet is a setup header with a codebook the decoder cannot use.
bool OggCheck_SetupPacket(const ogg_packet& packet)
{
    if (packet.bytes < 7 || packet.packet[0] != VORBIS_SETUP_PACKET || memcmp(packet.packet + 1, "vorbis", 6) != 0)
        return true;
    VorbisBits in(packet.packet + 7, packet.bytes - 7);
    const uint32_t books = in.Read(8) + 1;
    for (uint32_t i = 0; i < books; ++i) {
        const BookVerdict v = OggCheck_Codebook(in);
        if (v == BookVerdict::Unusable) return false;
        if (v == BookVerdict::Unreadable) return true;
    }
    return true;
}

// A logical stream whose header packets are still to come.
struct OggCheckStream {
    ogg_stream_state state;
    long packets = 0;
};

}  // namespace

bool OggCheck_CodebooksUsable(const uint8_t* bytes, size_t count)
{
    if (!bytes) return true;
    // Pages as the Ogg library finds them (checksums checked, lost sync found
    // again), and each stream's first packets as it puts them together.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::map<int, OggCheckStream> streams;
    bool usable = true;
    size_t at = 0;
    while (usable) {
        ogg_page page;
        const int found = ogg_sync_pageout(&sync, &page);
        if (found < 0) continue;  // bytes passed over
        if (found == 0) {
            const size_t n = std::min(OGG_CHECK_STEP, count - at);
            char* into = n > 0 ? ogg_sync_buffer(&sync, static_cast<long>(n)) : nullptr;
            if (into == nullptr) break;
            memcpy(into, bytes + at, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            at += n;
            continue;
        }
        const int serial = ogg_page_serialno(&page);
        auto s = streams.find(serial);
        if (ogg_page_bos(&page)) {
            if (s != streams.end()) ogg_stream_clear(&s->second.state);
            s = streams.insert_or_assign(serial, OggCheckStream{}).first;
            ogg_stream_init(&s->second.state, serial);
        }
        // A page of audio: only the sync's length of it matters.
        if (s == streams.end() || s->second.packets >= VORBIS_HEADER_PACKETS) continue;
        if (ogg_stream_pagein(&s->second.state, &page) != 0) continue;
        ogg_packet packet;
        for (int got; usable && s->second.packets < VORBIS_HEADER_PACKETS &&
                      (got = ogg_stream_packetout(&s->second.state, &packet)) != 0;) {
            if (got < 0) continue;  // a packet the pages lost part of
            ++s->second.packets;
            usable = OggCheck_SetupPacket(packet);
        }
    }
    for (auto& [serial, s] : streams) ogg_stream_clear(&s.state);
    ogg_sync_clear(&sync);
    return usable;
}

bool OggCheck_FileCodebooksUsable(FILE* file)
{
    if (!file) return true;
    std::vector<uint8_t> prefix(OGG_CHECK_FILE_PREFIX);
    const size_t n = fread(prefix.data(), 1, prefix.size(), file);
    const bool usable = OggCheck_CodebooksUsable(prefix.data(), n);
    fseek(file, 0, SEEK_SET);
    return usable;
}
