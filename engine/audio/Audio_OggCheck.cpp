#include "audio/Audio_OggCheck.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr size_t OGG_PAGE_HEADER_BYTES = 27;
constexpr size_t OGG_PAGE_CRC_AT = 22;
constexpr size_t OGG_PAGE_SERIAL_AT = 14;
constexpr size_t OGG_PAGE_FLAGS_AT = 5;
constexpr size_t OGG_PAGE_SEGMENTS_AT = 26;
constexpr uint8_t OGG_PAGE_CONTINUED = 0x01;
constexpr uint8_t OGG_PAGE_FIRST = 0x02;
constexpr uint32_t VORBIS_SETUP_PACKET = 5;
constexpr uint32_t VORBIS_CODEBOOK_SYNC = 0x564342;
constexpr uint32_t VORBIS_LONGEST_CODEWORD = 32;
constexpr uint64_t VORBIS_WHOLE_CODE = uint64_t{1} << VORBIS_LONGEST_CODEWORD;
// Identification, comment and setup: a stream's first three packets.
constexpr size_t VORBIS_HEADER_PACKETS = 3;

enum class BookVerdict { Usable, Unusable, Unreadable };

uint32_t OggCheck_Crc(const uint8_t* p, size_t n, uint32_t crc)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xff];
    return crc;
}

uint32_t OggCheck_Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The Vorbis bit order: least significant bit of each byte first.
class VorbisBits {
public:
    VorbisBits(const uint8_t* bytes, size_t count) : m_bytes(bytes), m_bits(static_cast<uint64_t>(count) * 8) {}
    bool Ended() const { return m_ended; }
    uint32_t Read(uint32_t n)
    {
        if (m_at + n > m_bits) {
            m_ended = true;
            m_at = m_bits;
            return 0;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++m_at)
            v |= static_cast<uint32_t>((m_bytes[m_at >> 3] >> (m_at & 7)) & 1) << i;
        return v;
    }
    void Skip(uint64_t n)
    {
        if (n > m_bits - m_at) {
            m_ended = true;
            m_at = m_bits;
            return;
        }
        m_at += n;
    }

private:
    const uint8_t* m_bytes;
    uint64_t m_bits;
    uint64_t m_at = 0;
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
bool OggCheck_SetupPacket(const std::vector<uint8_t>& packet)
{
    if (packet.size() < 7 || packet[0] != VORBIS_SETUP_PACKET || memcmp(packet.data() + 1, "vorbis", 6) != 0)
        return true;
    VorbisBits in(packet.data() + 7, packet.size() - 7);
    const uint32_t books = in.Read(8) + 1;
    for (uint32_t i = 0; i < books; ++i) {
        const BookVerdict v = OggCheck_Codebook(in);
        if (v == BookVerdict::Unusable) return false;
        if (v == BookVerdict::Unreadable) return true;
    }
    return true;
}

// A logical stream's header packets as its pages bring them.
struct OggCheckStream {
    std::vector<uint8_t> packet;
    size_t packets = 0;
};

}  // namespace

bool OggCheck_CodebooksUsable(const uint8_t* bytes, size_t count)
{
    if (!bytes) return true;
    std::map<uint32_t, OggCheckStream> streams;
    size_t at = 0;
    while (count - at >= OGG_PAGE_HEADER_BYTES) {
        const uint8_t* page = bytes + at;
        if (memcmp(page, "OggS", 4) != 0) {
            ++at;  // resynchronise on the next capture pattern
            continue;
        }
        const size_t segments = page[OGG_PAGE_SEGMENTS_AT];
        if (count - at < OGG_PAGE_HEADER_BYTES + segments) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += page[OGG_PAGE_HEADER_BYTES + i];
        const size_t length = OGG_PAGE_HEADER_BYTES + segments + body;
        if (count - at < length) break;
        const uint8_t flags = page[OGG_PAGE_FLAGS_AT];
        const uint32_t serial = OggCheck_Le32(page + OGG_PAGE_SERIAL_AT);
        auto found = streams.find(serial);
        const bool wanted =
            (flags & OGG_PAGE_FIRST) || (found != streams.end() && found->second.packets < VORBIS_HEADER_PACKETS);
        if (!wanted) {  // a page of audio: only its length matters
            at += length;
            continue;
        }
        // The checksum is over the page with its own field taken as zero.
        uint8_t header[OGG_PAGE_HEADER_BYTES];
        memcpy(header, page, OGG_PAGE_HEADER_BYTES);
        memset(header + OGG_PAGE_CRC_AT, 0, 4);
        const uint32_t crc = OggCheck_Crc(page + OGG_PAGE_HEADER_BYTES, length - OGG_PAGE_HEADER_BYTES,
                                          OggCheck_Crc(header, OGG_PAGE_HEADER_BYTES, 0));
        if (crc != OggCheck_Le32(page + OGG_PAGE_CRC_AT)) {
            ++at;
            continue;
        }
        at += length;
        if (flags & OGG_PAGE_FIRST) found = streams.insert_or_assign(serial, OggCheckStream()).first;
        OggCheckStream& s = found->second;
        // A page that does not continue a packet drops one left unfinished.
        if (!(flags & OGG_PAGE_CONTINUED)) s.packet.clear();
        const uint8_t* data = page + OGG_PAGE_HEADER_BYTES + segments;
        for (size_t i = 0; i < segments && s.packets < VORBIS_HEADER_PACKETS; ++i) {
            const uint8_t lace = page[OGG_PAGE_HEADER_BYTES + i];
            s.packet.insert(s.packet.end(), data, data + lace);
            data += lace;
            if (lace == 255) continue;
            ++s.packets;
            if (!OggCheck_SetupPacket(s.packet)) return false;
            s.packet.clear();
        }
    }
    return true;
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
