#include "library/BufferBase64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Walks the text's digits up to the first padding or foreign character.
template <typename Sink>
int64_t Decode(const char* text, Sink sink)
{
    if (text == nullptr) return 0;
    uint32_t acc = 0;
    int bits = 0;
    int64_t n = 0;
    for (const char* p = text; *p && *p != '='; ++p) {
        if (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') continue;
        int s = SextetOf(*p);
        if (s < 0) break;
        acc = (acc << 6) | static_cast<uint32_t>(s);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            sink(n++, static_cast<uint8_t>(acc >> bits));
        }
    }
    return n;
}

}  // namespace

std::string Base64_EncodeBytes(const uint8_t* bytes, int64_t count)
{
    std::string out;
    if (bytes == nullptr || count <= 0) return out;
    out.reserve(static_cast<size_t>((count + 2) / 3 * 4));
    for (int64_t i = 0; i < count; i += 3) {
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < count) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < count) v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < count ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < count ? kAlphabet[v & 63] : '=';
    }
    return out;
}

int64_t Base64_DecodedLength(const char* text)
{
    return Decode(text, [](int64_t, uint8_t) {});
}

int64_t Base64_DecodeBytes(const char* text, uint8_t* out, int64_t outSize)
{
    int64_t written = 0;
    Decode(text, [&](int64_t i, uint8_t b) {
        if (i < outSize) {
            out[i] = b;
            written = i + 1;
        }
    });
    return written;
}
