// PNG files of 32-bit pixels (the screen, surface and sprite save built-ins).
#pragma once

#include <cstdint>

// Writes width x height pixels (rows top to bottom, no padding, bytes R, G, B,
// A) as an 8-bit RGBA PNG into the save area: the file sandbox maps the name
// and creates its folders. True only when the whole file was written and
// closed; a name the sandbox refuses gives its console line, a file that
// cannot be opened gives false without a message, libpng failures log their
// stage.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height);

// Writes the PNG to a full path as given (no save-area mapping).
bool PNG_WriteFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height);
