/*
 * Turns bytes into base64 text and back. Encoding packs three bytes at a time into a 24-bit word
 * and looks up four characters; the string form sizes its own storage and hands over to the
 * pointer form. Decoding maps characters back through SextetOf and gathers them in fours. No state
 * is kept between calls, so a caller can size an area with Base64_DecodedLength before decoding
 * into it.
 */
#include "library/BufferBase64.h"

#include <cstring>

#include "core/Error.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
int64_t EncodedLength(int64_t count) { return (count + 2) / 3 * 4; }

}  // namespace

void Base64_EncodeBytes(const uint8_t* bytes, int32_t count, char* out, int32_t outSize)
{
    if (out == nullptr || outSize <= 0) return;
    if (bytes == nullptr || count < 0) count = 0;
    const int64_t length = EncodedLength(count);
    int64_t w = 0;
    auto put = [&](char c) {
        // The last place is held back for the zero byte; characters past it are dropped while the
        // loop runs on.
        if (w < outSize - 1) out[w++] = c;
    };
    for (int32_t i = 0; i < count; i += 3) {
        // "Man" packs to 0x4D616E, whose sextets 19, 22, 5 and 46 give "TWFu".
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < count) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < count) v |= bytes[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < count ? kAlphabet[(v >> 6) & 63] : '=');
        put(i + 2 < count ? kAlphabet[v & 63] : '=');
    }
    out[w] = '\0';
    // An area that holds the text but not its zero byte got the text cut by
    // one character: reported as well.
    if (outSize <= length)
        Error_Report("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer "
                     "size %d\n",
                     static_cast<int32_t>(length), outSize);
}

std::string Base64_EncodeBytes(const uint8_t* bytes, int64_t count)
{
    // The bound keeps the text plus its zero byte within the int32_t size passed below.
    if (bytes == nullptr || count <= 0 || count > INT32_MAX / 4 * 3 - 3) return {};
    std::string out(static_cast<size_t>(EncodedLength(count)) + 1, '\0');
    Base64_EncodeBytes(bytes, static_cast<int32_t>(count), out.data(), static_cast<int32_t>(out.size()));
    out.pop_back();
    return out;
}

int32_t Base64_DecodedLength(const char* text)
{
    const int64_t n = text ? static_cast<int64_t>(strlen(text)) : 0;
    // m is where the last group starts; counting from m + 1 skips that group's first character.
    // "TWFuTQ==" has m = 4 and count 1, so 1 + 3 = 4 bytes.
    const int64_t m = (n + 3) / 4 * 4 - 4;
    int64_t count = 0;
    if (m >= 0)
        for (int64_t i = m + 1; i <= n && text[i] != '=' && SextetOf(text[i]) >= 0; ++i) ++count;
    const int64_t total = count + m / 4 * 3;
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t Base64_DecodeBytes(const char* text, int32_t size, uint8_t* out, bool terminate)
{
    if (text == nullptr || out == nullptr || size <= 0) return 0;
    const int64_t last = static_cast<int64_t>(size) - 1;  // the last usable offset
    int64_t pos = 0;
    int c[4];
    int k = 0;
    auto bytesOf = [&](int n, bool partial) {
        const uint8_t b[3] = {static_cast<uint8_t>(c[0] << 2 | ((c[1] >> 4) & 3)),
                              static_cast<uint8_t>(c[1] << 4 | ((c[2] >> 2) & 15)),
                              static_cast<uint8_t>((c[2] << 6) + c[3])};
        // With terminate, a short last group stops before the area's final byte, while full groups
        // may fill it.
        for (int i = 0; i < n; ++i)
            if (partial && terminate ? pos < last : pos <= last) out[pos++] = b[i];
    };
    for (const char* p = text; *p && *p != '='; ++p) {
        const int s = SextetOf(*p);
        if (s < 0) break;
        c[k++] = s;
        if (k == 4) {
            bytesOf(3, false);
            k = 0;
        }
    }
    if (k > 0) {
        for (int i = k; i < 4; ++i) c[i] = 0;
        // A lone leftover character holds only six bits, so it yields no byte.
        bytesOf(k - 1, true);
    }
    if (terminate && pos < last) out[pos] = 0;
    return static_cast<int32_t>(pos);
}

int64_t Base64_DecodeBytes(const char* text, uint8_t* out, int64_t outSize)
{
    return Base64_DecodeBytes(text, static_cast<int32_t>(outSize > INT32_MAX ? INT32_MAX : outSize), out, false);
}
