// The packer's generators: the pixels of every sprite frame and the bytes of
// every sound, made at build time from the text sources under assets/ (pixel
// grids, drawing procedures, synthesiser parameters and note text). Fixed
// seeds: the same sources give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One frame, rows top to bottom, pixels as 0xAABBGGRR (R in the low byte).
struct GenImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Draws the frames of the sprite `name` at width x height; frameCount frames.
// False with a message naming the source file and line when the art is
// missing or broken.
bool Gen_DrawSprite(const std::string& assetsDir, const std::string& name, int32_t width, int32_t height,
                    int32_t frameCount, std::vector<GenImage>& frames, std::string& error);

// Makes the bytes of the sound `name`: a 16-bit WAV image for kind 101
// (effects), an Ogg Vorbis stream for kind 102 (music).
bool Gen_MakeSound(const std::string& assetsDir, const std::string& name, int32_t kind, std::vector<uint8_t>& bytes,
                   std::string& error);
