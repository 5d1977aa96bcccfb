// Image decoders for texture pages and run-time images.
#include "graphics/Graphics_TextureDecode.h"

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>
// libjpeg's header needs FILE and size_t first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "graphics/Graphics_Texture.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Larger images are refused before anything is allocated for them.
constexpr int32_t kMaxImageSide = 16384;

bool SizeAcceptable(int64_t w, int64_t h, const char* what)
{
    if (w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide)
        return true;
    ErrorConsole_Output("%s :: image size %lld x %lld is not supported\n", what, static_cast<long long>(w),
                        static_cast<long long>(h));
    return false;
}

uint8_t* Fail(int32_t* width, int32_t* height)
{
    if (width)
        *width = -1;
    if (height)
        *height = -1;
    return nullptr;
}

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// ---- PNG ---------------------------------------------------------------------------------

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > s->size - s->at)
        png_error(png, "read past the end of the data");
    memcpy(out, s->data + s->at, count);
    s->at += count;
}

void PngWarning(png_structp, png_const_charp) {}

// Decodes (pixels true) or reads only the size (pixels false). Everything that must
// survive the long jump lives in the caller's frame or in `out`.
bool PngDecode(const uint8_t* data, size_t size, bool pixels, int32_t* width, int32_t* height, uint8_t** out)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || size < 8 || memcmp(data, signature, 8) != 0) {
        ErrorConsole_Output("Not a PNG\n");
        ErrorConsole_Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        ErrorConsole_Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    PngSource source{data, size, 8};
    png_bytep* volatile rows = nullptr;
    uint8_t* volatile buffer = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (rows)
            MEM_FREE(rows);
        if (buffer)
            MEM_FREE(buffer);
        ErrorConsole_Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!SizeAcceptable(w, h, "ReadPNG"))
        png_error(png, "size");
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (trns)
        png_set_tRNS_to_alpha(png);
    else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    *width = int32_t(w);
    *height = int32_t(h);
    if (pixels) {
        if (png_get_rowbytes(png, info) != size_t(w) * 4)
            png_error(png, "unexpected row layout");
        buffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * h * 4));
        rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * h));
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = buffer + size_t(y) * w * 4;
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        MEM_FREE(rows);
        rows = nullptr;
        *out = buffer;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- fioq --------------------------------------------------------------------------------

struct Rgba {
    uint8_t r, g, b, a;
};

int32_t Signed(uint32_t v, int bits)
{
    const int32_t m = 1 << (bits - 1);
    return int32_t(v & ((1u << bits) - 1)) - ((v & uint32_t(m)) ? (m << 1) : 0);
}

// Decodes the operation stream of a "fioq" image into w x h pixels. False when the
// stream ends before the last pixel.
bool DecodeFioqOps(const uint8_t* data, size_t size, uint8_t* pixels, size_t count)
{
    Rgba p{0, 0, 0, 255};
    Rgba index[64] = {};
    size_t at = 12, written = 0;
    auto put = [&](size_t n) {
        for (size_t i = 0; i < n && written < count; ++i, ++written)
            memcpy(pixels + written * 4, &p, 4);
    };
    while (written < count) {
        if (at >= size)
            return false;
        const uint8_t b = data[at++];
        if ((b & 0xC0) == 0x00) {
            p = index[b & 0x3F];
            put(1);
            continue;
        }
        if ((b & 0xE0) == 0x40) {
            put(size_t(b & 0x1F) + 1);
            continue;
        }
        if ((b & 0xE0) == 0x60) {
            if (at >= size)
                return false;
            put((size_t(b & 0x1F) << 8 | data[at++]) + 33);
            continue;
        }
        if ((b & 0xC0) == 0x80) {
            p.r = uint8_t(p.r + Signed(b >> 4, 2));
            p.g = uint8_t(p.g + Signed(b >> 2, 2));
            p.b = uint8_t(p.b + Signed(b, 2));
        } else if ((b & 0xE0) == 0xC0) {
            if (at >= size)
                return false;
            const uint8_t b1 = data[at++];
            p.r = uint8_t(p.r + Signed(b, 5));
            p.g = uint8_t(p.g + Signed(b1 >> 4, 4));
            p.b = uint8_t(p.b + Signed(b1, 4));
        } else if ((b & 0xF0) == 0xE0) {
            if (size - at < 2)
                return false;
            const uint8_t b1 = data[at], b2 = data[at + 1];
            at += 2;
            p.r = uint8_t(p.r + Signed(uint32_t(b & 0x0F) << 1 | b1 >> 7, 5));
            p.g = uint8_t(p.g + Signed(b1 >> 2, 5));
            p.b = uint8_t(p.b + Signed(uint32_t(b1 & 3) << 3 | b2 >> 5, 5));
            p.a = uint8_t(p.a + Signed(b2, 5));
        } else {
            uint8_t* channels[4] = {&p.r, &p.g, &p.b, &p.a};
            for (int c = 0; c < 4; ++c) {
                if (b & (8 >> c)) {
                    if (at >= size)
                        return false;
                    *channels[c] = data[at++];
                }
            }
        }
        index[(p.r ^ p.g ^ p.b ^ p.a) & 63] = p;
        put(1);
    }
    return true;
}

// ---- GIF ---------------------------------------------------------------------------------

struct GifSource {
    const uint8_t* cursor;
    const uint8_t* end;
};

int GifRead(GifFileType* gif, GifByteType* out, int count)
{
    GifSource* s = static_cast<GifSource*>(gif->UserData);
    if (count < 0 || size_t(count) > size_t(s->end - s->cursor))
        return 0;
    memcpy(out, s->cursor, size_t(count));
    s->cursor += count;
    return count;
}

void SmoothTransparent(uint8_t* pixels, int32_t w, int32_t h)
{
    const size_t n = size_t(w) * h * 4;
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(n));
    memcpy(copy, pixels, n);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = pixels + (size_t(y) * w + x) * 4;
            if (p[3] != 0)
                continue;
            int32_t sum[3] = {0, 0, 0}, count = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const uint8_t* q = copy + (size_t(ny) * w + nx) * 4;
                    if (q[3] == 0)
                        continue;
                    sum[0] += q[0];
                    sum[1] += q[1];
                    sum[2] += q[2];
                    ++count;
                }
            }
            if (count) {
                p[0] = uint8_t(sum[0] / count);
                p[1] = uint8_t(sum[1] / count);
                p[2] = uint8_t(sum[2] / count);
            }
        }
    }
    MEM_FREE(copy);
}

// ---- JPEG --------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ErrorConsole_Output("ReadJPEG :: %s\n", text);
    longjmp(e->jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

// Decodes (pixels true) or reads only the size.
bool JpegDecode(const uint8_t* data, size_t size, bool pixels, int32_t* width, int32_t* height, uint8_t** out)
{
    if (!data || size == 0)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    error.mgr.emit_message = JpegSilent;
    uint8_t* volatile buffer = nullptr;
    uint8_t* volatile row = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (buffer)
            MEM_FREE(buffer);
        if (row)
            MEM_FREE(row);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    int result;
    while ((result = jpeg_read_header(&info, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    if (result != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (!pixels) {
        jpeg_calc_output_dimensions(&info);
        *width = int32_t(info.output_width);
        *height = int32_t(info.output_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_start_decompress(&info);
    const int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
    const int components = info.output_components;
    if (!SizeAcceptable(w, h, "ReadJPEG") || (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    row = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * components));
    buffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * h * 4));
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* dst = buffer + size_t(y) * w * 4;
        for (int32_t x = 0; x < w; ++x, dst += 4) {
            const uint8_t* s = row + size_t(x) * components;
            if (components == 1) {
                dst[0] = dst[1] = dst[2] = s[0];
                dst[3] = 255;
            } else if (components == 3) {
                dst[0] = s[0];
                dst[1] = s[1];
                dst[2] = s[2];
                dst[3] = 255;
            } else {
                memcpy(dst, s, 4);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MEM_FREE(row);
    *width = w;
    *height = h;
    *out = buffer;
    return true;
}

}  // namespace

// ---- public decoders ---------------------------------------------------------------------------

uint8_t* Image_DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    uint8_t* pixels = nullptr;
    int32_t w = -1, h = -1;
    if (!PngDecode(data, size, true, &w, &h, &pixels))
        return Fail(width, height);
    *width = w;
    *height = h;
    return pixels;
}

bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    int32_t w = -1, h = -1;
    const bool ok = PngDecode(data, size, false, &w, &h, nullptr);
    *width = ok ? w : -1;
    *height = ok ? h : -1;
    return ok;
}

bool ImageBlob_GetSize(const uint8_t* image, size_t size, int32_t* width, int32_t* height)
{
    if (!image || size < 8)
        return false;
    *width = ReadU16(image + 4);
    *height = ReadU16(image + 6);
    return true;
}

uint8_t* QOI_Decode(const uint8_t* image, size_t size, int32_t* width, int32_t* height)
{
    if (!image || size < 12 || (memcmp(image, "fioq", 4) != 0 && memcmp(image, "2zoq", 4) != 0))
        return Fail(width, height);
    const int32_t w = ReadU16(image + 4), h = ReadU16(image + 6);
    if (!SizeAcceptable(w, h, "QOI_Decode"))
        return Fail(width, height);
    const uint8_t* data = image;
    size_t dataSize = size;
    char* inflated = nullptr;
    if (memcmp(image, "2zoq", 4) == 0) {
        // The inflated image cannot be longer than its header plus five bytes a pixel.
        const uint64_t declared = ReadU32(image + 8);
        const uint64_t limit = 12 + uint64_t(w) * uint64_t(h) * 5;
        if (declared < 12 || declared > limit) {
            ErrorConsole_Output("QOI_Decode :: bad decompressed size %llu\n", static_cast<unsigned long long>(declared));
            return Fail(width, height);
        }
        unsigned int length = unsigned(declared);
        inflated = static_cast<char*>(MEM_ALLOC(length));
        const int r = BZ2_bzBuffToBuffDecompress(inflated, &length, const_cast<char*>(reinterpret_cast<const char*>(image + 12)),
                                                 unsigned(size - 12), 1, 0);
        if (r != BZ_OK) {
            ErrorConsole_Output("QOI_Decode :: bzip2 error %d\n", r);
            MEM_FREE(inflated);
            return Fail(width, height);
        }
        data = reinterpret_cast<const uint8_t*>(inflated);
        dataSize = length;
        if (dataSize < 12 || memcmp(data, "fioq", 4) != 0 || ReadU16(data + 4) == 0 || ReadU16(data + 6) == 0) {
            MEM_FREE(inflated);
            return Fail(width, height);
        }
    }
    const size_t count = size_t(w) * size_t(h);
    uint8_t* pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(count * 4));
    const bool ok = DecodeFioqOps(data, dataSize, pixels, count);
    if (inflated)
        MEM_FREE(inflated);
    if (!ok) {
        ErrorConsole_Output("QOI_Decode :: the image data ends early\n");
        MEM_FREE(pixels);
        return Fail(width, height);
    }
    *width = w;
    *height = h;
    return pixels;
}

uint8_t* ReadGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool smooth)
{
    if (!data || size == 0)
        return Fail(width, height);
    GifSource source{data, data + size};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif)
        return Fail(width, height);
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
        return Fail(width, height);
    }
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (!SizeAcceptable(w, h, "ReadGIF")) {
        DGifCloseFile(gif, &error);
        return Fail(width, height);
    }
    const SavedImage& image = gif->SavedImages[0];
    int transparent = -1;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& e = image.ExtensionBlocks[i];
        if (e.Function == GRAPHICS_EXT_FUNC_CODE && e.ByteCount == 4 && (e.Bytes[0] & 1))
            transparent = e.Bytes[3];
    }
    uint8_t* pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(w) * h * 4));
    const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : image.ImageDesc.ColorMap;
    if (map && image.RasterBits) {
        // The first image sits at its own place on the logical screen.
        const GifImageDesc& d = image.ImageDesc;
        for (int32_t y = 0; y < d.Height; ++y) {
            const int32_t sy = d.Top + y;
            if (sy < 0 || sy >= h)
                continue;
            for (int32_t x = 0; x < d.Width; ++x) {
                const int32_t sx = d.Left + x;
                if (sx < 0 || sx >= w)
                    continue;
                const int index = image.RasterBits[size_t(y) * d.Width + x];
                uint8_t* p = pixels + (size_t(sy) * w + sx) * 4;
                if (index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = index == transparent ? 0 : 255;
            }
        }
        if (smooth)
            SmoothTransparent(pixels, w, h);
    }
    DGifCloseFile(gif, &error);
    *width = w;
    *height = h;
    return pixels;
}

bool GIF_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    if (!data || size == 0)
        return false;
    GifSource source{data, data + size};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif)
        return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    DGifCloseFile(gif, &error);
    return true;
}

uint8_t* ReadJPEG(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    uint8_t* pixels = nullptr;
    int32_t w = -1, h = -1;
    if (!JpegDecode(data, size, true, &w, &h, &pixels))
        return Fail(width, height);
    *width = w;
    *height = h;
    return pixels;
}

bool JPEG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    int32_t w = -1, h = -1;
    const bool ok = JpegDecode(data, size, false, &w, &h, nullptr);
    *width = ok ? w : -1;
    *height = ok ? h : -1;
    return ok;
}

// ---- textures from images ------------------------------------------------------------------------

GRTexture* GR_Texture_CreateFromPixels(const void* pixels, size_t length, int32_t width, int32_t height, uint32_t format)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t bpp = GR_Texture_BytesPerPixel(format);
    GRTexture* t = GR_Texture_CreateNative(width, height, 0, 0, format);
    if (!t->pixels)
        return t;
    // The texture may have been clamped to the largest size the device takes.
    const size_t rowBytes = size_t(t->width) * bpp, srcRow = size_t(width) * bpp;
    for (int32_t y = 0; y < t->height; ++y) {
        const size_t at = size_t(y) * srcRow;
        if (!pixels || at + rowBytes > length)
            break;
        memcpy(t->pixels + size_t(y) * rowBytes, static_cast<const uint8_t*>(pixels) + at, rowBytes);
    }
    return t;
}

GRTexture* GR_Texture_CreateFromBlob(const uint8_t* blob, size_t length, int32_t* width, int32_t* height)
{
    static const uint8_t pngSignature[4] = {0x89, 'P', 'N', 'G'};
    int32_t w = -1, h = -1;
    if (width)
        *width = -1;
    if (height)
        *height = -1;
    if (!blob || length < 4)
        return nullptr;
    if (memcmp(blob, "RAW ", 4) == 0) {
        if (length < 16) {
            ErrorConsole_Output("RAW image :: header truncated\n");
            return nullptr;
        }
        const uint32_t rw = ReadU32(blob + 4), rh = ReadU32(blob + 8), kind = ReadU32(blob + 12);
        const uint32_t format = kind == 1 ? 11 : 6;
        const uint64_t need = uint64_t(rw) * rh * GR_Texture_BytesPerPixel(format);
        if (!SizeAcceptable(rw, rh, "RAW image"))
            return nullptr;
        if (need > length - 16) {
            ErrorConsole_Output("RAW image :: %llu pixel bytes needed, %llu present\n", static_cast<unsigned long long>(need),
                                static_cast<unsigned long long>(length - 16));
            return nullptr;
        }
        GRTexture* t = GR_Texture_CreateFromPixels(blob + 16, size_t(need), int32_t(rw), int32_t(rh), format);
        if (width)
            *width = int32_t(rw);
        if (height)
            *height = int32_t(rh);
        return t;
    }
    uint8_t* pixels = nullptr;
    if (memcmp(blob, pngSignature, 4) == 0)
        pixels = Image_DecodePNG(blob, length, &w, &h);
    else if (memcmp(blob, "GIF8", 4) == 0)
        pixels = ReadGIF(blob, length, &w, &h, true);
    else if (memcmp(blob, "fioq", 4) == 0 || memcmp(blob, "2zoq", 4) == 0)
        pixels = QOI_Decode(blob, length, &w, &h);
    else
        pixels = ReadJPEG(blob, length, &w, &h);
    if (!pixels)
        return nullptr;
    GRTexture* t = GR_Texture_CreateFromPixels(pixels, size_t(w) * h * 4, w, h, 6);
    MEM_FREE(pixels);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return t;
}
