// Ogg Vorbis fixtures made at run time: PCM that the test computes, encoded by
// the fixture encoder program (it links the Vorbis encoder, which cannot share
// a process with the engine's integer decoder).
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// A sine of the given frequency on every channel, frames long.
inline std::vector<int16_t> SinePcm(int32_t frames, int32_t channels, int32_t rate, double hz = 440.0)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(f * channels + c)] =
                static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * hz * f / rate));
    return pcm;
}

// The Ogg Vorbis file of the PCM (empty when the encoder failed).
inline std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& pcm, int32_t channels, int32_t rate)
{
    char raw[] = "/tmp/ostrel_ogg_rawXXXXXX";
    const int fd = mkstemp(raw);
    if (fd < 0) return {};
    const size_t bytes = pcm.size() * sizeof(int16_t);
    const bool written = write(fd, pcm.data(), bytes) == static_cast<ssize_t>(bytes);
    close(fd);
    const std::string out = std::string(raw) + ".ogg";
    std::vector<uint8_t> ogg;
    if (written) {
        const std::string command = std::string("'") + OSTREL_OGG_ENCODER + "' '" + raw + "' '" + out + "' " +
                                    std::to_string(channels) + " " + std::to_string(rate);
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(out, std::ios::binary);
            ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    unlink(raw);
    unlink(out.c_str());
    return ogg;
}

// Writes bytes to a new file under /tmp; its path.
inline std::string WriteTempFile(const std::vector<uint8_t>& bytes, const char* suffix)
{
    char name[] = "/tmp/ostrel_oggXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "";
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    const std::string path = std::string(name) + suffix;
    if (!ok || rename(name, path.c_str()) != 0) return "";
    return path;
}

}  // namespace audiotest
