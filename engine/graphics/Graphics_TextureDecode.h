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

struct GRTexture;

uint8_t* Image_DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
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

// Back-end texture from raw pixels of a surface format (6 RGBA8, 11 B4G4R4A4, ...).
GRTexture* GR_Texture_CreateFromPixels(const void* pixels, size_t length, int32_t width, int32_t height, uint32_t format);
// Back-end texture from an encoded image, chosen by its first four bytes: "RAW ",
// "GIF8", the PNG signature, "fioq", "2zoq", FF D8 FF JPEG. Null (with a line on
// the error console) for any other kind or when it cannot be decoded.
GRTexture* GR_Texture_CreateFromBlob(const uint8_t* blob, size_t length, int32_t* width, int32_t* height);
