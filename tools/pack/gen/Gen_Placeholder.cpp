/*
 * Both functions leave their unnamed parameters and the error string alone and report success. One
 * fills the frame list with pixels that have all bits set, the other writes a complete WAV byte by
 * byte.
 */
#include "Gen_Assets.h"

// Placeholder generators until the art and sound sources exist: a flat frame
// and a short silent WAV.
bool Gen_DrawSprite(const std::string&, const std::string&, int32_t width, int32_t height, int32_t frameCount,
                    std::vector<GenImage>& frames, std::string&)
{
    // A count below 1 still yields one frame.
    frames.assign(static_cast<size_t>(frameCount < 1 ? 1 : frameCount), GenImage{});
    for (GenImage& f : frames) {
        f.width = width;
        f.height = height;
        f.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
    }
    return true;
}

bool Gen_MakeSound(const std::string&, const std::string&, int32_t, std::vector<uint8_t>& bytes, std::string&)
{
    // 441 samples at 44100 Hz last 10 ms; at two bytes each they take 882 bytes.
    const uint32_t samples = 441, dataBytes = samples * 2;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { bytes.push_back(static_cast<uint8_t>(v)); bytes.push_back(static_cast<uint8_t>(v >> 8)); };
    bytes.clear();
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: 36 header bytes plus 882, so 918.
    put32(36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16); put16(1); put16(1); put32(44100); put32(88200); put16(2); put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    bytes.resize(bytes.size() + dataBytes, 0);
    return true;
}
