// Writers of the sound, audio-group and audio-data chunks "SOND", "AGRP" and
// "AUDO", of the side files "audiogroup%d.dat" that carry the audio of the
// groups after the first, and of RIFF/WAVE images for the sound generators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

// Storage kinds of a sound entry.
enum : int32_t {
    PACK_SOUND_STREAMED = 100,      // an Ogg file beside the game
    PACK_SOUND_UNCOMPRESSED = 101,  // its data is a WAV image
    PACK_SOUND_COMPRESSED = 102,    // Ogg data decoded while playing
    PACK_SOUND_DECODE_ON_LOAD = 103,
};

struct PackSound {
    std::string name;      // the asset name
    std::string fileName;  // the sound's file name, by which the runner names it
    std::string type = ".wav";
    int32_t kind = PACK_SOUND_UNCOMPRESSED;
    float volume = 1.0f;
    float pitch = 1.0f;
    uint32_t group = 0;
    uint32_t audioIndex = 0;  // its entry in the group's "AUDO" chunk or side file
};

// An empty slot writes a zero entry offset.
void Pack_WriteSOND(PackForm& form, const std::vector<std::optional<PackSound>>& sounds);
// One record per group; a group without a name gets name offset 0.
void Pack_WriteAGRP(PackForm& form, const std::vector<std::optional<std::string>>& groups);
// The encoded audio of group 0: entry i is {u32 length, bytes}; an empty
// slot writes a zero offset.
void Pack_WriteAUDO(PackForm& form, const std::vector<std::optional<std::vector<uint8_t>>>& audio);
// "audiogroup%d.dat": a FORM with one "AUDO" chunk whose offsets count from
// the side file's first byte.
bool Pack_WriteAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& audio, std::vector<uint8_t>& out,
                              std::string* error = nullptr);
// A canonical RIFF/WAVE image of integer PCM samples.
std::vector<uint8_t> Pack_WaveImage(uint16_t channels, uint16_t bitsPerSample, uint32_t rate,
                                    const std::vector<uint8_t>& samples);
