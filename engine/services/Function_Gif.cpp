#include "services/Function_Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"

namespace {

constexpr int32_t kSurfaceRgba8 = 6;
constexpr int32_t kMaxSide = 65535;  // a GIF's sizes are 16-bit
constexpr int32_t kMaxDelay = 65535;  // and so is a frame's delay (hundredths)
// The most pixels a frame can have: the encoder finds a row's start as row x
// width in an int, and the quantiser counts the pixels in an int32.
constexpr int64_t kMaxArea = INT32_MAX;
constexpr int32_t kAddSurfaceArgs = 3;  // gif, surface, delay

// Open animations; an index is a script's handle, null a free slot.
std::vector<GifFileType*> s_gifs;

// The output buffer an encoder writes into (its user data): the slot and the
// serial it was made at, since a script may delete the buffer by its index
// and make another that takes the same slot. failed records a write the
// buffer refused: giflib does not check every write (not the trailer's).
struct GifOutput {
    int32_t buffer;
    uint32_t serial;
    bool failed = false;
};

GifOutput& OutputOf(const GifFileType* gif) { return *static_cast<GifOutput*>(gif->UserData); }

// The encoder's buffer, or null when it was deleted under it.
IBuffer* OutputBuffer(const GifOutput& out)
{
    IBuffer* b = Buffer_Get(out.buffer);
    return b && Buffer_SlotSerial(out.buffer) == out.serial ? b : nullptr;
}

// giflib's output function: a buffer gone, or one that cannot grow to take
// the bytes (no memory, or past the 2 GiB a buffer holds), is a failed write,
// never a script error (it would unwind through the library's own frames).
int Gif_WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int count)
{
    GifOutput& out = OutputOf(gif);
    IBuffer* b = OutputBuffer(out);
    if (b != nullptr && b->WriteArray(buffer_u8, bytes, count) == 0) return count;
    out.failed = true;
    return 0;
}

// The encoder's close leaves the saved frames alone: they are freed here,
// after the file record itself is gone.
struct SavedFrames {
    SavedImage* images;
    int count;
    SavedFrames(SavedImage* images, int count) : images(images), count(count) {}
    explicit SavedFrames(GifFileType* gif) : images(gif->SavedImages), count(gif->ImageCount)
    {
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
    }
    void Free()
    {
        for (int i = 0; i < count; ++i) {
            SavedImage& image = images[i];
            if (image.ImageDesc.ColorMap) GifFreeMapObject(image.ImageDesc.ColorMap);
            free(image.RasterBits);
            GifFreeExtensions(&image.ExtensionBlockCount, &image.ExtensionBlocks);
        }
        free(images);
        images = nullptr;
    }
};

GifFileType* GifAt(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(s_gifs.size()) ? s_gifs[static_cast<size_t>(index)] : nullptr;
}

int32_t FreeSlot()
{
    for (size_t i = 0; i < s_gifs.size(); ++i)
        if (s_gifs[i] == nullptr) return static_cast<int32_t>(i);
    const size_t first = s_gifs.size();
    s_gifs.resize(first == 0 ? 1 : first * 2, nullptr);
    return static_cast<int32_t>(first);
}

ColorMapObject* FixedPalette()
{
    GifColorType colours[256];
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                GifColorType& c = colours[r * 32 + g * 4 + b];
                c.Red = static_cast<GifByteType>((r * 2 + 1) * 255 / 16);
                c.Green = static_cast<GifByteType>((g * 2 + 1) * 255 / 16);
                c.Blue = static_cast<GifByteType>((b * 2 + 1) * 255 / 8);
            }
    return GifMakeMapObject(256, colours);
}

// ---- NeuQuant with three reserved colours (black, white, background) ----

class NeuQuant {
public:
    NeuQuant(const uint32_t* pixels, int32_t count) : m_pixels(pixels), m_count(count)
    {
        for (int i = 0; i < kSize; ++i) {
            const double v = i < kReserved ? 0.0 : (i - kReserved) * 255.0 / (kSize - kReserved);
            m_network[i][0] = m_network[i][1] = m_network[i][2] = v;
            m_bias[i] = 0.0;
            m_freq[i] = 1.0 / kSize;
        }
        m_network[1][0] = m_network[1][1] = m_network[1][2] = 255.0;
    }

    void Learn()
    {
        const int alphaDecrement = 30 + (kSampling - 1) / 3;
        const int samples = m_count / kSampling;
        int delta = samples / 100;
        if (delta == 0) delta = 1;
        int alpha = 1024, radius = 2048;
        int rad = RadiusOf(radius);
        int step = 503;
        if (m_count % 499) step = 499;
        else if (m_count % 491) step = 491;
        else if (m_count % 487) step = 487;
        int64_t pos = 0;
        for (int i = 0; i < samples; ++i) {
            const uint32_t p = m_pixels[pos];
            const double b = (p >> 16) & 255, g = (p >> 8) & 255, r = p & 255;
            if (i == 0) Set(2, b, g, r);
            int j = -1;
            for (int k = 0; k < kReserved && j < 0; ++k)
                if (m_network[k][0] == b && m_network[k][1] == g && m_network[k][2] == r) j = k;
            if (j < 0) j = Contest(b, g, r);
            if (j >= kReserved) {
                const double a = alpha / 1024.0;
                Move(j, a, b, g, r);
                if (rad > 0) MoveNeighbours(j, rad, a, b, g, r);
            }
            pos += step;
            while (pos >= m_count) pos -= m_count;
            if ((i + 1) % delta == 0) {
                alpha -= alpha / alphaDecrement;
                radius -= radius / 30;
                rad = RadiusOf(radius);
            }
        }
    }

    // The colour map (rounded network) sorted by green, with its index.
    void BuildIndex()
    {
        for (int i = 0; i < kSize; ++i) {
            for (int c = 0; c < 3; ++c) {
                int v = static_cast<int>(m_network[i][c] + 0.5);
                m_map[i][c] = v < 0 ? 0 : v > 255 ? 255 : v;
            }
            m_map[i][3] = i;
        }
        int previous = 0, start = 0;
        for (int i = 0; i < kSize; ++i) {
            int small = i;
            for (int j = i + 1; j < kSize; ++j)
                if (m_map[j][1] < m_map[small][1]) small = j;
            if (small != i)
                for (int c = 0; c < 4; ++c) std::swap(m_map[i][c], m_map[small][c]);
            const int green = m_map[i][1];
            if (green != previous) {
                m_index[previous] = (start + i) / 2;
                for (int k = previous + 1; k < green; ++k) m_index[k] = i;
                previous = green;
                start = i;
            }
        }
        m_index[previous] = (start + kSize - 1) / 2;
        for (int k = previous + 1; k < 256; ++k) m_index[k] = kSize - 1;
    }

    // The sorted position of the closest colour.
    int Lookup(int b, int g, int r) const
    {
        int best = -1, bestDistance = 1000;
        int i = m_index[g], j = i - 1;
        auto consider = [&](int at, int greenDistance) {
            int d = greenDistance + std::abs(m_map[at][0] - b);
            if (d >= bestDistance) return;
            d += std::abs(m_map[at][2] - r);
            if (d < bestDistance) {
                bestDistance = d;
                best = at;
            }
        };
        while (i < kSize || j >= 0) {
            if (i < kSize) {
                const int d = m_map[i][1] - g;
                if (d >= bestDistance) i = kSize;
                else consider(i++, std::abs(d));
            }
            if (j >= 0) {
                const int d = g - m_map[j][1];
                if (d >= bestDistance) j = -1;
                else consider(j--, std::abs(d));
            }
        }
        return best;
    }

    // Sorted entry i as red, green, blue.
    GifColorType Colour(int i) const
    {
        return GifColorType{static_cast<GifByteType>(m_map[i][2]), static_cast<GifByteType>(m_map[i][1]),
                            static_cast<GifByteType>(m_map[i][0])};
    }

private:
    static constexpr int kSize = 256, kReserved = 3, kSampling = 30;
    static constexpr double kBeta = 1.0 / 1024, kBetaGamma = 1.0;

    static int RadiusOf(int radius)
    {
        const int rad = radius >> 6;
        return rad <= 1 ? 0 : rad;
    }
    void Set(int n, double b, double g, double r)
    {
        m_network[n][0] = b;
        m_network[n][1] = g;
        m_network[n][2] = r;
    }
    void Move(int n, double a, double b, double g, double r)
    {
        m_network[n][0] -= (m_network[n][0] - b) * a;
        m_network[n][1] -= (m_network[n][1] - g) * a;
        m_network[n][2] -= (m_network[n][2] - r) * a;
    }
    void MoveNeighbours(int j, int rad, double alpha, double b, double g, double r)
    {
        const int hi = std::min(j + rad, kSize), lo = std::max(j - rad, kReserved - 1);
        const double radSquared = static_cast<double>(rad) * rad;
        for (int q = 0;; ++q) {
            const int up = j + 1 + q, down = j - 1 - q;
            if (up >= hi && down <= lo) break;
            const double a = alpha * (radSquared - static_cast<double>(q) * q) / radSquared;
            if (up < hi) Move(up, a, b, g, r);
            if (down > lo) Move(down, a, b, g, r);
        }
    }
    int Contest(double b, double g, double r)
    {
        double bestDistance = 1e30, bestBiased = 1e30;
        int best = -1, bestBiasedPos = -1;
        for (int i = kReserved; i < kSize; ++i) {
            const double d = std::fabs(m_network[i][0] - b) + std::fabs(m_network[i][1] - g) +
                             std::fabs(m_network[i][2] - r);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
            const double biased = d - m_bias[i];
            if (biased < bestBiased) {
                bestBiased = biased;
                bestBiasedPos = i;
            }
            const double frequency = m_freq[i];
            m_freq[i] -= frequency * kBeta;
            m_bias[i] += frequency * kBetaGamma;
        }
        m_freq[best] += kBeta;
        m_bias[best] -= kBetaGamma;
        return bestBiasedPos;
    }

    const uint32_t* m_pixels;
    int32_t m_count;
    double m_network[kSize][3];
    double m_bias[kSize], m_freq[kSize];
    int m_map[kSize][4];
    int m_index[256] = {};
};

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

BUILTIN(F_GifOpen)
{
    RValue_SetReal(&result, -1);
    if (argc < 2) return Error_Report("gif_open: must specify dimensions for gif");
    // Held, not wrapped: 2^32 + 8 is no width of 8.
    const auto [width, height] = ZBGetInt32sHeld<2>(args, 0);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        ErrorConsole_Output("gif_open: %d x %d is not a size a gif can have\n", width, height);
        return;
    }
    if (int64_t(width) * height > kMaxArea) {
        ErrorConsole_Output("gif_open: %d x %d is more pixels than a gif frame can hold (%lld)\n", width, height,
                            static_cast<long long>(kMaxArea));
        return;
    }
    // Every argument is read before the encoder is made: a bad one's report
    // leaves the built-in and would leave the encoder and its buffer behind.
    const bool background = argc > 2;
    const int32_t colour = background ? ZBGetInt32(args, 2) : 0;
    const int32_t buffer = Buffer_Create(16384, buffer_grow, 1);
    if (buffer < 0) return;
    auto* output = new GifOutput{buffer, Buffer_SlotSerial(buffer)};
    int error = 0;
    GifFileType* gif = EGifOpen(output, Gif_WriteToBuffer, &error);
    if (gif == nullptr) {
        delete output;
        Buffer_Free(buffer);
        return;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->ExtensionBlockCount = 0;
    gif->SColorMap = FixedPalette();
    gif->SBackGroundColor = 0;
    if (background)
        gif->SBackGroundColor = Gif_PaletteIndex(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
    const int32_t slot = FreeSlot();
    s_gifs[static_cast<size_t>(slot)] = gif;
    RValue_SetReal(&result, slot);
}

BUILTIN(F_GifAddSurface)
{
    RValue_SetReal(&result, -1);
    // Entered for any count: the index, the surface and the delay must be there.
    if (argc < kAddSurfaceArgs) return Error_Report("gif_add_surface() - wrong number of arguments");
    // Each held at the int32 ends, not wrapped: a handle or surface id past
    // 2^32 names nothing (as surface_exists says), an offset past it lies
    // beyond the surface, and neither a quality nor a delay wraps to another.
    const auto [index, surface, delay] = ZBGetInt32sHeld<kAddSurfaceArgs>(args, 0);
    const int32_t x = argc >= 5 ? ZBGetInt32Held(args, 3) : 0, y = argc >= 5 ? ZBGetInt32Held(args, 4) : 0;
    // 1, 2 and 3 name sampling factors 30, 10 and 1; only zero (no
    // quantising, the fixed palette) changes the result.
    const bool quantise = argc >= 6 ? ZBGetInt32Held(args, 5) != 0 : true;
    if (GifAt(index) == nullptr || !Surface_Exists(surface)) return;
    if (Surface_GetFormat(surface) != kSurfaceRgba8) {
        ErrorConsole_Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                            Surface_FormatName(Surface_GetFormat(surface)), Surface_FormatName(kSurfaceRgba8));
        return;
    }
    const int32_t sw = Surface_GetWidth(surface), sh = Surface_GetHeight(surface);
    uint8_t* bytes = Surface_ReadPixels(surface, 0, 0, sw, sh);
    if (bytes == nullptr) {
        RValue_SetReal(&result, 0);
        return;
    }
    // The read block holds the pixels as 32-bit words already.
    bool tooSmall = false;
    const int32_t added = Gif_AddPixels(index, reinterpret_cast<const uint32_t*>(bytes), sw, sh, x, y, delay, quantise,
                                        &tooSmall);
    MEM_FREE(bytes);
    if (added == kGifNoMemory) {
        const GifFileType* gif = GifAt(index);
        ErrorConsole_Output("gif_add_surface: not enough memory for a %d x %d frame\n", gif->SWidth, gif->SHeight);
        return;
    }
    RValue_SetReal(&result, added);
    if (tooSmall) Error_Report("Gif too small");
}

// What closing an encoder leaves: its output buffer (-1 when the buffer was
// deleted under it, and the slot may hold another's) and whether the whole
// file reached it.
struct GifFinished {
    int32_t buffer;
    bool written;
};

// Writes the file into the output buffer and closes the encoder (the slot
// must hold one).
GifFinished Finish(int32_t index)
{
    GifFileType* gif = GifAt(index);
    auto* output = static_cast<GifOutput*>(gif->UserData);
    SavedImage* images = gif->SavedImages;
    const int count = gif->ImageCount;
    // Writing the screen descriptor replaces the palette with a copy (which
    // the close frees): the original is freed here with the frames.
    ColorMapObject* palette = gif->SColorMap;
    const bool spewed = EGifSpew(gif) == GIF_OK;  // also frees the record
    if (!spewed) {
        // A failed write ends the whole-file writer before its close: the
        // record is closed here, without the frames and the palette freed
        // below (the palette is still the original when the first write failed).
        if (gif->SColorMap == palette) gif->SColorMap = nullptr;
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
        int error = 0;
        EGifCloseFile(gif, &error);
    }
    SavedFrames frames{images, count};
    frames.Free();
    GifFreeMapObject(palette);
    s_gifs[static_cast<size_t>(index)] = nullptr;
    const GifFinished done{OutputBuffer(*output) ? output->buffer : -1, spewed && !output->failed};
    delete output;
    return done;
}

BUILTIN(F_GifSave)
{
    (void)argc;
    RValue_SetReal(&result, -1);
    const int32_t index = ZBGetInt32Held(args, 0);
    if (GifAt(index) == nullptr) return;
    // The name is read before the encoder closes: a name whose report leaves
    // the built-in keeps the animation open and its buffer owned.
    const std::string name = ZBGetString(args, 1);
    if (GifAt(index) == nullptr) return;  // a toString that saved it already
    const GifFinished done = Finish(index);
    IBuffer* b = done.buffer >= 0 ? Buffer_Get(done.buffer) : nullptr;
    const bool saved = done.written && b && b->Save(name.c_str(), 0, -1);
    if (b) Buffer_Free(done.buffer);
    if (!saved) {
        ErrorConsole_Output("gif_save: couldn't write %s\n", name.c_str());
        return;
    }
    RValue_SetReal(&result, 0);
}

BUILTIN(F_GifSaveBuffer)
{
    (void)argc;
    RValue_SetReal(&result, -1);
    const int32_t index = ZBGetInt32Held(args, 0);
    if (GifAt(index) == nullptr) return;
    const GifFinished done = Finish(index);
    if (!done.written || done.buffer < 0) {
        ErrorConsole_Output("gif_save_buffer: couldn't encode gif %d\n", index);
        if (done.buffer >= 0) Buffer_Free(done.buffer);
        return;
    }
    RValue_SetReal(&result, done.buffer);
}

#undef BUILTIN

const BuiltinFunctionRow kGifRows[] = {
    {"gif_add_surface", F_GifAddSurface, -1},
    {"gif_save", F_GifSave, 2},
    {"gif_save_buffer", F_GifSaveBuffer, 1},
    {"gif_open", F_GifOpen, -1},
};

}  // namespace

namespace {

int32_t AddPixels(GifFileType* gif, const uint32_t* pixels, int32_t sw, int32_t sh, int32_t x, int32_t y,
                  int32_t delay, bool quantise, bool* tooSmall)
{
    const int32_t w = gif->SWidth, h = gif->SHeight;
    const size_t area = static_cast<size_t>(w) * static_cast<size_t>(h);
    *tooSmall = false;
    SavedImage frame;
    memset(&frame, 0, sizeof frame);
    frame.ImageDesc.Width = w;
    frame.ImageDesc.Height = h;
    std::vector<GifByteType> raster(area, static_cast<GifByteType>(gif->SBackGroundColor));
    // The surface pixel of frame position (c, r), or null outside it.
    auto source = [&](int32_t c, int32_t r) -> const uint32_t* {
        const int64_t sx = static_cast<int64_t>(x) + c, sy = static_cast<int64_t>(y) + r;
        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return nullptr;
        return &pixels[static_cast<size_t>(sy) * static_cast<size_t>(sw) + static_cast<size_t>(sx)];
    };
    ColorMapObject* local = nullptr;
    if (!quantise) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                if (const uint32_t* p = source(c, r))
                    raster[static_cast<size_t>(r) * w + c] =
                        static_cast<GifByteType>(Gif_PaletteIndex(*p & 255, (*p >> 8) & 255, (*p >> 16) & 255));
        frame.ImageDesc.ColorMap = gif->SColorMap;
    } else {
        std::vector<uint32_t> covered(area, 0);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                if (const uint32_t* p = source(c, r)) covered[static_cast<size_t>(r) * w + c] = *p & 0xFFFFFF;
        *tooSmall = area < 503;
        auto* quant = new NeuQuant(covered.data(), static_cast<int32_t>(area));
        quant->Learn();
        quant->BuildIndex();
        GifColorType colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = quant->Colour(i);
        local = GifMakeMapObject(256, colours);
        for (size_t i = 0; i < area; ++i) {
            const uint32_t p = covered[i];
            raster[i] = static_cast<GifByteType>(quant->Lookup((p >> 16) & 255, (p >> 8) & 255, p & 255));
        }
        delete quant;
        frame.ImageDesc.ColorMap = local;
    }
    frame.RasterBits = raster.data();
    static const GifByteType kLoop[3] = {1, 0, 0};
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    // The delay is a 16-bit field: a larger one is the longest it can say, a
    // negative one none (written as they are, they would wrap).
    control.DelayTime = std::clamp(delay, 0, kMaxDelay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    // The saved-image adder copies the raster and the colour map; the blocks
    // are added to the copy itself (a copied block list would share bytes).
    SavedImage* added = GifMakeSavedImage(gif, &frame);
    if (added) {
        added->ExtensionBlockCount = 0;
        added->ExtensionBlocks = nullptr;
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                             reinterpret_cast<unsigned char*>(const_cast<char*>("NETSCAPE2.0")));
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                             const_cast<GifByteType*>(kLoop));
        GifAddExtensionBlock(&added->ExtensionBlockCount, &added->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                             controlBytes);
    }
    if (local) GifFreeMapObject(local);
    return added ? 0 : kGifNoMemory;  // the adder fails only for want of memory
}

}  // namespace

int32_t Gif_AddPixels(int32_t index, const uint32_t* pixels, int32_t sw, int32_t sh, int32_t x, int32_t y,
                      int32_t delay, bool quantise, bool* tooSmall)
{
    GifFileType* gif = GifAt(index);
    if (gif == nullptr) return -1;
    *tooSmall = false;
    // The raster and the quantiser's copy are a frame's size each: a large
    // frame may not fit in memory, which refuses the frame, nothing added.
    try {
        return AddPixels(gif, pixels, sw, sh, x, y, delay, quantise, tooSmall);
    } catch (const std::bad_alloc&) {
        return kGifNoMemory;
    }
}

void Gif_Reset()
{
    for (GifFileType*& gif : s_gifs)
        if (gif) {
            auto* output = static_cast<GifOutput*>(gif->UserData);
            SavedFrames frames(gif);
            int error = 0;
            EGifCloseFile(gif, &error);
            frames.Free();
            Buffer_FreeIfSerial(output->buffer, output->serial);
            delete output;
            gif = nullptr;
        }
    s_gifs.clear();
}

void Gif_RegisterBuiltins() { Function_Attach(kGifRows); }
