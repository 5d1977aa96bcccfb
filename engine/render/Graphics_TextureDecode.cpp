// Image decoders for texture pages and run-time images.
#include "render/Graphics_TextureDecode.h"

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>
// libjpeg's header needs FILE and size_t first.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "data/TexturePages.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Render_State.h"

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

// The most pixels (or decoded bytes) one input byte can give at the format's best
// compression: deflate reaches 1032:1; a GIF code takes at least one bit and gives
// at most 4096 pixels; a "fioq" run of two bytes gives at most 8224 pixels.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint64_t kLzwMaxPixelsPerByte = 4096 * 8;
constexpr uint64_t kFioqMaxPixelsPerByte = 8224 / 2;

// Whether `size` bytes can hold `need` units at `ratio` units a byte at most. An image
// whose data cannot is refused before its pixels are allocated.
bool InputHolds(uint64_t need, uint64_t size, uint64_t ratio, int64_t w, int64_t h, const char* what)
{
    if (need <= size * ratio)
        return true;
    ErrorConsole_Output("%s :: %lld x %lld image needs more than the %llu bytes of data given\n", what,
                        static_cast<long long>(w), static_cast<long long>(h), static_cast<unsigned long long>(size));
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

// libpng's own message goes to the engine's console instead of standard error.
void PngError(png_structp png, png_const_charp message)
{
    ErrorConsole_Output("ReadPNG :: %s\n", message);
    png_longjmp(png, 1);
}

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
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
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
    // The filtered rows are deflated: the file must be long enough to inflate to them.
    const uint64_t rawBytes = uint64_t(w) * h * png_get_channels(png, info) * uint64_t(depth) / 8;
    if (pixels && !InputHolds(rawBytes, size, kDeflateMaxRatio, w, h, "ReadPNG"))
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
        // The image ends with its last row: chunks after the image data (the end
        // chunk, text) are not read, so a file cut after its pixels still decodes.
        png_read_image(png, rows);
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

// Decompresses a bzip2 stream into at most `cap` bytes (small-memory mode). The buffer
// grows with what the stream gives, so a stream that holds little never costs the cap.
// Null with a line when the stream is broken, ends early or holds more than `cap`.
uint8_t* Bzip2Inflate(const uint8_t* source, size_t sourceSize, uint32_t cap, uint32_t* outSize)
{
    bz_stream stream;
    memset(&stream, 0, sizeof stream);
    if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK) {
        ErrorConsole_Output("QOI_Decode :: bzip2 error %d\n", BZ_MEM_ERROR);
        return nullptr;
    }
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(source));
    stream.avail_in = unsigned(std::min<size_t>(sourceSize, UINT_MAX));
    uint32_t capacity = std::min<uint32_t>(cap, 64 * 1024), used = 0;
    uint8_t* out = static_cast<uint8_t*>(MEM_ALLOC(capacity));
    int r = BZ_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<char*>(out + used);
        stream.avail_out = capacity - used;
        r = BZ2_bzDecompress(&stream);
        used = capacity - stream.avail_out;
        if (r == BZ_STREAM_END) {
            r = BZ_OK;
            break;
        }
        if (r != BZ_OK)
            break;
        if (stream.avail_out != 0) {
            r = BZ_UNEXPECTED_EOF;  // the input ran out inside the stream
            break;
        }
        if (capacity == cap) {
            r = BZ_OUTBUFF_FULL;  // more data than the header declares
            break;
        }
        capacity = uint32_t(std::min<uint64_t>(cap, uint64_t(capacity) * 2));
        out = static_cast<uint8_t*>(MEM_REALLOC(out, capacity));
    }
    BZ2_bzDecompressEnd(&stream);
    if (r != BZ_OK) {
        ErrorConsole_Output("QOI_Decode :: bzip2 error %d\n", r);
        MEM_FREE(out);
        return nullptr;
    }
    *outSize = used;
    return out;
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

// The first image of a GIF and the part of the logical screen it covers, which is all
// that is decoded: the rest of the screen holds nothing of the first frame.
struct GifFirstImage {
    int transparent = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
};

// Reads the records up to the first image's descriptor; the transparent index comes from
// a graphics control block before it. False (with a line) when there is none or it lies
// off the screen.
bool GifReadToFirstImage(GifFileType* gif, GifFirstImage* first)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) {
            ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
            ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
            return false;
        }
        // block[0] is the length of the sub-block that follows.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 && (block[1] & 1))
            first->transparent = block[4];
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
                return false;
            }
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
        return false;
    }
    const GifImageDesc& d = gif->Image;
    const int32_t x0 = std::max(d.Left, 0), y0 = std::max(d.Top, 0);
    const int32_t x1 = std::min(d.Left + d.Width, gif->SWidth), y1 = std::min(d.Top + d.Height, gif->SHeight);
    if (d.Width <= 0 || d.Height <= 0 || x1 <= x0 || y1 <= y0) {
        ErrorConsole_Output("ReadGIF :: the first image (%d x %d at %d, %d) does not lie on the %d x %d screen\n", d.Width,
                            d.Height, d.Left, d.Top, gif->SWidth, gif->SHeight);
        return false;
    }
    first->left = x0;
    first->top = y0;
    first->width = x1 - x0;
    first->height = y1 - y0;
    return true;
}

// Decodes the first image's rows (in interlaced order when it is interlaced) and puts
// the covered part on `pixels` (first->width x first->height, cleared).
bool GifDecodeFirstImage(GifFileType* gif, const GifFirstImage& first, uint8_t* pixels)
{
    const GifImageDesc& d = gif->Image;
    // An image's own colour table stands in for the screen's while it is drawn.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> row(size_t(d.Width));
    static const int32_t passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int32_t start = d.Interlace ? passStart[pass] : 0, step = d.Interlace ? passStep[pass] : 1;
        for (int32_t y = start; y < d.Height; y += step) {
            // The last pass is over once its rows leave the screen: an image
            // far taller than its screen is not decoded row by row to its end
            // (a file of a few MB can declare billions of pixels).
            if (pass == passes - 1 && d.Top + y - first.top >= first.height)
                return true;
            if (DGifGetLine(gif, row.data(), d.Width) == GIF_ERROR)
                return false;
            const int32_t sy = d.Top + y - first.top;
            if (!map || sy < 0 || sy >= first.height)
                continue;
            uint8_t* p = pixels + size_t(sy) * first.width * 4;
            for (int32_t x = 0; x < first.width; ++x, p += 4) {
                const int index = row[size_t(first.left - d.Left + x)];
                if (index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = index == first.transparent ? 0 : 255;
            }
        }
    }
    return true;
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
    jpeg_progress_mgr progress;
    jmp_buf jump;
};

// Each scan of a progressive image is a pass over all of its blocks, and a scan can
// be a few bytes: a small file of thousands of repeated scans would take minutes.
// Encoders write at most a few dozen.
constexpr int kJpegMaxScans = 100;

void JpegProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    const int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scans <= kJpegMaxScans)
        return;
    ErrorConsole_Output("ReadJPEG :: more than %d scans\n", kJpegMaxScans);
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegErrorExit(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ErrorConsole_Output("ReadJPEG :: %s\n", text);
    longjmp(e->jump, 1);
}

// Warnings are quiet, except that entropy data ending before the image does is an
// error: the library would pad the rest of the image and decode it in full.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        info->err->error_exit(info);
}

// At the end of the data: an end-of-image marker, as the memory source gives, so that
// a file cut after its last scan still finishes; missing scan data stops at the marker.
boolean JpegFillAtEnd(j_decompress_ptr info)
{
    static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
    info->src->next_input_byte = eoi;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void ConvertJpegRow(const uint8_t* s, int components, int32_t w, uint8_t* dst)
{
    for (int32_t x = 0; x < w; ++x, dst += 4, s += components) {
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

// Decodes (pixels true) or reads only the size.
bool JpegDecode(const uint8_t* data, size_t size, bool pixels, int32_t* width, int32_t* height, uint8_t** out)
{
    if (!data || size == 0)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    error.mgr.emit_message = JpegMessage;
    error.progress = {};
    error.progress.progress_monitor = JpegProgress;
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
    info.progress = &error.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    info.src->fill_input_buffer = JpegFillAtEnd;
    int result;
    while ((result = jpeg_read_header(&info, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    if (result != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The size is checked before the decompressor starts: a progressive image is read
    // whole by the start, into coefficient buffers the size of the declared image. The
    // size query refuses what the decoder would.
    jpeg_calc_output_dimensions(&info);
    const int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
    if (!SizeAcceptable(w, h, "ReadJPEG")) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (!pixels) {
        *width = w;
        *height = h;
        jpeg_destroy_decompress(&info);
        return true;
    }
    const int components = info.output_components;
    if (components != 1 && components != 3 && components != 4) {
        ErrorConsole_Output("ReadJPEG :: images of %d components are not supported\n", components);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    row = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * components));
    // The pixels grow with the rows decoded, so data that stops early never costs the
    // whole declared image.
    const size_t rowBytes = size_t(w) * 4;
    int32_t capacity = std::min(h, 64);
    buffer = static_cast<uint8_t*>(MEM_ALLOC(rowBytes * size_t(capacity)));
    while (info.output_scanline < info.output_height) {
        const int32_t y = int32_t(info.output_scanline);
        if (y == capacity) {
            capacity = int32_t(std::min<int64_t>(h, int64_t(capacity) * 2));
            buffer = static_cast<uint8_t*>(MEM_REALLOC(buffer, rowBytes * size_t(capacity)));
        }
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        ConvertJpegRow(row, components, w, buffer + size_t(y) * rowBytes);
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

uint8_t* GR_DecodePNGUnscaled(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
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
    uint8_t* inflated = nullptr;
    if (memcmp(image, "2zoq", 4) == 0) {
        // The inflated image cannot be longer than its header plus five bytes a pixel.
        const uint64_t declared = ReadU32(image + 8);
        const uint64_t limit = 12 + uint64_t(w) * uint64_t(h) * 5;
        if (declared < 12 || declared > limit) {
            ErrorConsole_Output("QOI_Decode :: bad decompressed size %llu\n", static_cast<unsigned long long>(declared));
            return Fail(width, height);
        }
        uint32_t length = 0;
        inflated = Bzip2Inflate(image + 12, size - 12, uint32_t(declared), &length);
        if (!inflated)
            return Fail(width, height);
        data = inflated;
        dataSize = length;
        if (dataSize < 12 || memcmp(data, "fioq", 4) != 0 || ReadU16(data + 4) == 0 || ReadU16(data + 6) == 0) {
            ErrorConsole_Output("QOI_Decode :: the decompressed data is not an image\n");
            MEM_FREE(inflated);
            return Fail(width, height);
        }
    }
    const size_t count = size_t(w) * size_t(h);
    if (!InputHolds(count, dataSize - 12, kFioqMaxPixelsPerByte, w, h, "QOI_Decode")) {
        if (inflated)
            MEM_FREE(inflated);
        return Fail(width, height);
    }
    // Every pixel is written before the decode succeeds.
    uint8_t* pixels = static_cast<uint8_t*>(MEM_ALLOC(count * 4));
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
    GifFirstImage first;
    if (!GifReadToFirstImage(gif, &first) || !SizeAcceptable(first.width, first.height, "ReadGIF") ||
        !InputHolds(uint64_t(gif->Image.Width) * uint64_t(gif->Image.Height), size, kLzwMaxPixelsPerByte,
                    gif->Image.Width, gif->Image.Height, "ReadGIF")) {
        DGifCloseFile(gif, &error);
        return Fail(width, height);
    }
    const int32_t w = first.width, h = first.height;
    uint8_t* pixels = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(w) * h * 4));
    if (!GifDecodeFirstImage(gif, first, pixels)) {
        DGifCloseFile(gif, &error);
        MEM_FREE(pixels);
        ErrorConsole_Output("ReadGIF :: a GIF error occured\n");
        return Fail(width, height);
    }
    DGifCloseFile(gif, &error);
    if (smooth)
        SmoothTransparent(pixels, w, h);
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
    GifFirstImage first;
    const bool ok = GifReadToFirstImage(gif, &first) && SizeAcceptable(first.width, first.height, "ReadGIF");
    DGifCloseFile(gif, &error);
    if (!ok)
        return false;
    *width = first.width;
    *height = first.height;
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

namespace {

// The header of a "RAW " blob, checked against its length.
bool TextureDecode_RawHeader(const uint8_t* blob, size_t length, int32_t* w, int32_t* h, uint32_t* format)
{
    if (length < 16) {
        ErrorConsole_Output("RAW image :: header truncated\n");
        return false;
    }
    const uint32_t rw = ReadU32(blob + 4), rh = ReadU32(blob + 8), kind = ReadU32(blob + 12);
    *format = kind == 1 ? 11 : 6;
    if (!SizeAcceptable(rw, rh, "RAW image"))
        return false;
    const uint64_t need = uint64_t(rw) * rh * GR_Texture_BytesPerPixel(*format);
    if (need > length - 16) {
        ErrorConsole_Output("RAW image :: %llu pixel bytes needed, %llu present\n", static_cast<unsigned long long>(need),
                            static_cast<unsigned long long>(length - 16));
        return false;
    }
    *w = int32_t(rw);
    *h = int32_t(rh);
    return true;
}

}  // namespace

bool GR_Texture_BlobHeader(const uint8_t* blob, size_t length, TextureImageKind kind, int32_t* w, int32_t* h, uint32_t* format)
{
    *format = 6;
    switch (kind) {
    case TextureImageKind::Raw: return TextureDecode_RawHeader(blob, length, w, h, format);
    case TextureImageKind::Png: return PNG_GetSize(blob, length, w, h);
    case TextureImageKind::Gif: return GIF_GetSize(blob, length, w, h);
    case TextureImageKind::Qoi:
    case TextureImageKind::QoiBzip2:
        return length >= 12 && ImageBlob_GetSize(blob, length, w, h) && SizeAcceptable(*w, *h, "QOI_Decode");
    case TextureImageKind::Jpeg: return JPEG_GetSize(blob, length, w, h);
    default: return false;
    }
}


void Image_Halve(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    if (dw <= 0 || dh <= 0)
        return;
    const uint32_t stepX = uint32_t((int64_t(sw) << 16) / dw), stepY = uint32_t((int64_t(sh) << 16) / dh);
    for (int32_t y = 0; y < dh; ++y) {
        const int32_t sy = int32_t((uint64_t(y) * stepY) >> 16);
        const uint8_t* r0 = src + size_t(sy) * size_t(sw) * 4;
        const uint8_t* r1 = r0 + (sy + 1 < sh ? size_t(sw) * 4 : 0);
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t sx = int32_t((uint64_t(x) * stepX) >> 16);
            const size_t a = size_t(sx) * 4, b = a + (sx + 1 < sw ? 4 : 0);
            uint8_t* d = dst + (size_t(y) * size_t(dw) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t((uint32_t(r0[a + c]) + r0[b + c] + r1[a + c] + r1[b + c]) >> 2);
        }
    }
}

void GR_Texture_ScaledSize(int32_t* w, int32_t* h)
{
    for (int32_t d = g_Render.textures.globalScale; d >= 2 && *w >= 2 && *h >= 2; d /= 2) {
        *w /= 2;
        *h /= 2;
    }
}

uint8_t* GR_DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool scaled)
{
    int32_t w = -1, h = -1;
    uint8_t* pixels = GR_DecodePNGUnscaled(data, size, &w, &h);
    if (!pixels)
        return Fail(width, height);
    if (scaled) {
        for (int32_t d = g_Render.textures.globalScale; d >= 2 && w >= 2 && h >= 2; d /= 2) {
            Image_Halve(w / 2, h / 2, pixels, w, h, pixels);
            w /= 2;
            h /= 2;
        }
    }
    *width = w;
    *height = h;
    return pixels;
}

uint8_t* GR_Texture_DecodeBlob(const uint8_t* blob, size_t length, bool scaled, int32_t* w, int32_t* h, uint32_t* format,
                               bool* owned)
{
    *owned = true;
    *format = 6;
    switch (TexturePage_ImageKind(blob, uint32_t(std::min<size_t>(length, UINT32_MAX)))) {
    case TextureImageKind::Raw:
        *owned = false;
        return TextureDecode_RawHeader(blob, length, w, h, format) ? const_cast<uint8_t*>(blob + 16) : Fail(w, h);
    case TextureImageKind::Png: return GR_DecodePNG(blob, length, w, h, scaled);
    case TextureImageKind::Gif: return ReadGIF(blob, length, w, h, true);
    case TextureImageKind::Qoi:
    case TextureImageKind::QoiBzip2: return QOI_Decode(blob, length, w, h);
    case TextureImageKind::Jpeg: return ReadJPEG(blob, length, w, h);
    default: return Fail(w, h);
    }
}

uint32_t GR_Texture_BytesPerPixel(uint32_t format)
{
    switch (format) {
    case 6:
    case 10: return 4;
    case 9:
    case 11:
    case 13: return 2;
    case 14: return 8;
    case 15: return 16;
    default: return 1;
    }
}

uint32_t GR_SurfaceFormatToDXGI(uint32_t kind)
{
    switch (kind) {
    case 1:
    case 2: return 71;
    case 3:
    case 4: return 74;
    case 5: return 77;
    case 6: return 28;
    case 9: return 54;
    case 10: return 41;
    case 11: return 115;
    case 12: return 61;
    case 13: return 49;
    case 14: return 10;
    case 15: return 2;
    default: return 0;
    }
}
