// Draws the engine's embedded images at build time and writes them as a C++ source
// holding the image table: int32 count, then count pairs {int32 size, int32 offset from
// the table start}, then the images. Images 0-14 are 64 x 64 "RAW " particle shapes, 15
// is the 256 x 128 "RAW " debug font sheet and 16 a 64 x 64 PNG (a soft glow). Beside
// the table it writes the debug font's glyph table (g_DebugFontGlyphs), drawn from the
// same glyphs as the sheet.
//
//   ostrel_embed <output.cpp>
#include <imgui.h>
#include <png.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A white image whose alpha is shape(x, y) with x and y in -1..1 at the pixel centres.
Bytes RawShape(int w, int h, const std::function<double(double, double, int, int)>& shape)
{
    Bytes out = {'R', 'A', 'W', ' '};
    PutU32(out, uint32_t(w));
    PutU32(out, uint32_t(h));
    PutU32(out, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w * 2.0 - 1.0, fy = (y + 0.5) / h * 2.0 - 1.0;
            const double a = std::fmin(1.0, std::fmax(0.0, shape(fx, fy, x, y)));
            out.insert(out.end(), {255, 255, 255, uint8_t(std::lround(a * 255.0))});
        }
    }
    return out;
}

// A small deterministic noise for the cloudy shapes.
double Noise(int x, int y, uint32_t seed)
{
    uint32_t n = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return double((n ^ (n >> 16)) & 0xFFFF) / 65535.0;
}

double Smooth(double edge0, double edge1, double v)
{
    const double t = std::fmin(1.0, std::fmax(0.0, (v - edge0) / (edge1 - edge0)));
    return t * t * (3.0 - 2.0 * t);
}

std::vector<Bytes> ParticleShapes()
{
    auto r = [](double x, double y) { return std::sqrt(x * x + y * y); };
    std::vector<std::function<double(double, double, int, int)>> shapes = {
        [](double, double, int x, int y) { return (x == 32 && y == 32) ? 1.0 : 0.0; },  // pixel (spare)
        [](double, double, int x, int y) { return (x >= 31 && x <= 32 && y >= 31 && y <= 32) ? 1.0 : 0.0; },  // pixel
        [&](double x, double y, int, int) { return 1.0 - Smooth(0.9, 1.0, r(x, y)); },  // disk
        [](double x, double y, int, int) { return std::fabs(x) < 0.9 && std::fabs(y) < 0.9 ? 1.0 : 0.0; },  // square
        [](double x, double y, int, int) { return std::fabs(y) < 0.06 ? 1.0 - std::fabs(x) * 0.2 : 0.0; },  // line
        [&](double x, double y, int, int) {  // star
            const double a = std::atan2(y, x), k = 0.45 + 0.5 * std::fabs(std::cos(2.5 * a));
            return 1.0 - Smooth(k * 0.9, k, r(x, y));
        },
        [&](double x, double y, int, int) { return std::fabs(r(x, y) - 0.85) < 0.08 ? 1.0 : 0.0; },  // circle
        [&](double x, double y, int, int) { return 1.0 - Smooth(0.0, 0.35, std::fabs(r(x, y) - 0.6)); },  // ring
        [&](double x, double y, int, int) { return 1.0 - Smooth(0.0, 1.0, r(x, y)); },  // sphere
        [&](double x, double y, int, int) {  // flare
            const double d = r(x, y);
            return std::fmax(1.0 - Smooth(0.0, 0.5, d), 0.6 * (1.0 - Smooth(0.0, 0.05, std::fmin(std::fabs(x), std::fabs(y)))) *
                                                             (1.0 - d));
        },
        [&](double x, double y, int, int) {  // spark
            const double a = std::atan2(y, x);
            return (1.0 - Smooth(0.0, 1.0, r(x, y))) * std::pow(std::fabs(std::cos(4.0 * a)), 8.0);
        },
        [&](double x, double y, int px, int py) {  // explosion
            return (1.0 - Smooth(0.4, 1.0, r(x, y))) * (0.6 + 0.4 * Noise(px / 4, py / 4, 11));
        },
        [&](double x, double y, int px, int py) {  // cloud
            return (1.0 - Smooth(0.3, 1.0, r(x, y))) * (0.5 + 0.5 * Noise(px / 8, py / 8, 23));
        },
        [&](double x, double y, int px, int py) {  // smoke
            return (1.0 - Smooth(0.0, 1.0, r(x, y))) * (0.3 + 0.7 * Noise(px / 6, py / 6, 37));
        },
        [&](double x, double y, int, int) {  // snow
            const double a = std::atan2(y, x), d = r(x, y);
            const double arm = 1.0 - Smooth(0.0, 0.08, std::fabs(std::sin(3.0 * a)) * d);
            return d < 0.9 ? arm : 0.0;
        },
    };
    std::vector<Bytes> images;
    for (const auto& s : shapes)
        images.push_back(RawShape(64, 64, s));
    return images;
}

// The debug font: 16 x 8 cells of 16 x 16 pixels, one per character code 0-127, each
// glyph drawn at (cell x + 1, cell y + 1) from the widget library's built-in 13-pixel
// monospace font, unsmoothed. Codes 128-136 share the last cell. A glyph record is
// {x, y, width (also the advance), height}; the height takes in the descenders.
constexpr int kFontCell = 16, kFontFirst = 32, kFontLast = 136, kFontSize = 13, kFontHeight = 14;

struct DebugFontGlyph {
    int x, y, width, height;
};

DebugFontGlyph FontGlyphOf(int code)
{
    const int cell = std::min(code, 127);
    return {(cell % kFontCell) * kFontCell + 1, (cell / kFontCell) * kFontCell + 1, 7, kFontHeight};
}

// The sheet's alpha, or empty when the glyphs could not be drawn.
std::vector<double> FontCoverage()
{
    ImFontAtlas atlas;
    ImFontConfig config;
    config.SizePixels = kFontSize;
    config.OversampleH = config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = atlas.AddFontDefault(&config);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    if (!font || !pixels)
        return {};
    std::vector<double> alpha(256 * 128, 0.0);
    for (int code = kFontFirst; code <= 127; ++code) {
        const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(code));
        if (!g || !g->Visible)
            continue;
        const DebugFontGlyph cell = FontGlyphOf(code);
        const int u0 = int(std::lround(g->U0 * w)), v0 = int(std::lround(g->V0 * h));
        const int gw = int(std::lround(g->X1 - g->X0)), gh = int(std::lround(g->Y1 - g->Y0));
        for (int y = 0; y < gh; ++y) {
            for (int x = 0; x < gw; ++x) {
                const int tx = cell.x + int(g->X0) + x, ty = cell.y + int(g->Y0) + y;
                if (tx < cell.x || ty < cell.y || tx >= cell.x + kFontCell - 2 || ty >= cell.y + kFontCell - 2)
                    continue;  // kept inside the cell
                alpha[size_t(ty) * 256 + size_t(tx)] = pixels[size_t(v0 + y) * size_t(w) + size_t(u0 + x)] / 255.0;
            }
        }
    }
    return alpha;
}

Bytes DebugFontSheet(const std::vector<double>& alpha)
{
    return RawShape(256, 128, [&](double, double, int x, int y) { return alpha[size_t(y) * 256 + size_t(x)]; });
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

Bytes GlowPng()
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    std::vector<uint8_t> pixels(64 * 64 * 4);
    std::vector<png_bytep> rows(64);
    for (int y = 0; y < 64; ++y) {
        rows[size_t(y)] = &pixels[size_t(y) * 64 * 4];
        for (int x = 0; x < 64; ++x) {
            const double fx = (x + 0.5) / 32.0 - 1.0, fy = (y + 0.5) / 32.0 - 1.0;
            const double d = std::sqrt(fx * fx + fy * fy);
            const double a = std::fmax(0.0, 1.0 - d);
            uint8_t* p = &pixels[(size_t(y) * 64 + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * a * 255.0));
        }
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, 64, 64, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: ostrel_embed <output.cpp>\n");
        return 2;
    }
    std::vector<Bytes> images = ParticleShapes();
    const std::vector<double> fontAlpha = FontCoverage();
    if (fontAlpha.empty()) {
        fprintf(stderr, "ostrel_embed: the debug font could not be drawn\n");
        return 1;
    }
    images.push_back(DebugFontSheet(fontAlpha));
    images.push_back(GlowPng());
    if (images.back().empty()) {
        fprintf(stderr, "ostrel_embed: the PNG could not be written\n");
        return 1;
    }
    Bytes table;
    PutU32(table, uint32_t(images.size()));
    uint32_t offset = uint32_t(4 + 8 * images.size());
    for (const Bytes& image : images) {
        PutU32(table, uint32_t(image.size()));
        PutU32(table, offset);
        offset += uint32_t(image.size());
    }
    for (const Bytes& image : images)
        table.insert(table.end(), image.begin(), image.end());

    FILE* f = fopen(argv[1], "w");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fprintf(f, "// Written by ostrel_embed at build time; do not edit.\n#include <cstdint>\n\n");
    fprintf(f, "alignas(4) extern const uint8_t g_EmbeddedImageData[] = {\n");
    for (size_t i = 0; i < table.size(); ++i)
        fprintf(f, "%u,%s", table[i], (i % 32 == 31) ? "\n" : "");
    fprintf(f, "};\nextern const uint32_t g_EmbeddedImageDataSize = %zuu;\n", table.size());
    fprintf(f, "\n// The debug font's glyphs, codes %d-%d: atlas x, atlas y, width, height.\n", kFontFirst, kFontLast);
    fprintf(f, "extern const uint8_t g_DebugFontGlyphs[%d][4] = {\n", kFontLast - kFontFirst + 1);
    for (int code = kFontFirst; code <= kFontLast; ++code) {
        const DebugFontGlyph g = FontGlyphOf(code);
        fprintf(f, "{%d,%d,%d,%d},%s", g.x, g.y, g.width, g.height, (code - kFontFirst) % 8 == 7 ? "\n" : "");
    }
    fprintf(f, "};\n");
    const bool ok = fclose(f) == 0;
    return ok ? 0 : 1;
}
