// Image decoding for textures: PNG (libpng), GIF (giflib, first frame), JPEG
// (libjpeg), the engine's "fioq" pixel coding and its bzip2-compressed form
// "2zoq", and "RAW " pixels. Every decoder returns width x height pixels of
// 4 bytes R, G, B, A, rows top to bottom, allocated with MEM_ALLOC (the
// caller frees them), or null with width and height -1. Every read stays
// inside the given bytes, and the work and memory stay within what they
// hold: image data that ends early is an error, never padding, and an image
// the data cannot hold is refused before its pixels are allocated.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TextureImageKind;

uint8_t* GR_DecodePNGUnscaled(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
// GR_DecodePNGUnscaled, then, when scaled, halved while the global texture scale allows
// (scale 4 halves twice; an image 1 pixel wide or high is not halved).
uint8_t* GR_DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool scaled);
// The size an image of w x h takes after the halvings of the global scale.
void GR_Texture_ScaledSize(int32_t* w, int32_t* h);
// Each destination pixel is the mean of the 2 x 2 source block at (x sw / dw, y sh / dh);
// may work in place.
void Image_Halve(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src);
bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

uint8_t* QOI_Decode(const uint8_t* image, size_t size, int32_t* width, int32_t* height);
// Width and height from bytes 4-7 of a "fioq" or "2zoq" image.
bool ImageBlob_GetSize(const uint8_t* image, size_t size, int32_t* width, int32_t* height);

// The first image of a GIF, as the part of the logical screen it covers (the size
// GIF_GetSize reports). smooth: fully transparent pixels take the mean colour of
// their opaque neighbours, so that filtering at the edges does not bleed the
// transparent colour in.
uint8_t* ReadGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool smooth);
bool GIF_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

uint8_t* ReadJPEG(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
bool JPEG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// The size a blob of that kind decodes to, and its format (6, or the stored
// format of "RAW "), from its header only; false (with a console line) when
// the header cannot be read or the image is too large for its bytes.
bool GR_Texture_BlobHeader(const uint8_t* blob, size_t length, TextureImageKind kind, int32_t* w, int32_t* h,
                              uint32_t* format);
// Pixels of a blob (format 6, or the stored format of "RAW "); `owned` when the caller
// frees them ("RAW " pixels point into the blob).
uint8_t* GR_Texture_DecodeBlob(const uint8_t* blob, size_t length, bool scaled, int32_t* w, int32_t* h, uint32_t* format,
                               bool* owned);
// Bytes per pixel of a surface format (6 RGBA8: 4, 11 B4G4R4A4: 2, ...).
uint32_t GR_Texture_BytesPerPixel(uint32_t format);
// The DXGI format number of a surface format kind (0 for none).
uint32_t GR_SurfaceFormatToDXGI(uint32_t kind);
