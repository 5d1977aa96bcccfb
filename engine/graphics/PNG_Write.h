// PNG files of 32-bit pixels (the screen, surface and sprite save built-ins).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes width x height pixels (rows top to bottom, no padding, bytes R, G, B,
// A) as an 8-bit RGBA PNG into the save area. True only when the whole file
// was written and closed; a name the save area refuses or a file that cannot
// be opened give false without a message, libpng failures log their stage.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height);

// Writes the PNG to a full path as given (no save-area mapping).
bool PNG_WriteFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height);

// The save-area mapping of write_png_file's names: fills out (size bytes) with
// the full path, false refuses the name. The file sandbox installs it; without
// one, names are used as given.
using PNGSavePathFn = bool (*)(char* out, size_t size, const char* fileName);
void PNG_SetSavePathMapper(PNGSavePathFn mapper);
