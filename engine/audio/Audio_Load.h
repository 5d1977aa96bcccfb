// The readers of the sound chunks of the game file ("SOND" the sounds, "AUDO"
// the encoded audio of group 0, "AGRP" the audio groups) and of the side
// files "audiogroup%d.dat" that hold the audio of the other groups. Every
// offset and length is checked against the bytes that are there before
// anything is read or attached. With audio off nothing is read.
#pragma once

#include <cstdint>

struct WadChunk;

bool Audio_LoadSoundsChunk(const WadChunk& chunk);
// An "AUDO" body whose offsets count from base (size bytes there), attaching
// data to the sounds of the group.
bool Audio_LoadAudioChunk(const WadChunk& chunk, const uint8_t* base, uint32_t size, int32_t group);
bool Audio_LoadGroupsChunk(const WadChunk& chunk);
// Reads the group's side file from the bundle folder and starts its loading.
bool Audio_LoadGroupFile(int32_t group);
// Enters the three chunk readers into the loader's chunk table.
void Audio_RegisterChunkLoaders();
