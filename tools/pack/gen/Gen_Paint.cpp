// The drawing procedures behind "draw KIND key=value ..." in the art
// sources: the large and the many-framed sprites (bosses, explosions,
// backgrounds, walls, the platform, the side panels, text banners in the
// font's glyphs) and the derived ones (shadows, wrecks, translucent copies).
// All randomness comes from the sprite's seed, so a drawing never changes
// unless its line does.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "Gen_Art.h"
#include "Gen_Text.h"

namespace {

// Paints the frames of a sprite from one parsed draw line. The entry point at the bottom parses
// the options, seeds a random generator and looks the kind up in a table; the chosen painter reads
// its settings, composes float canvases and appends finished images to the shared frame list.
// Errors travel through the options object, which keeps the first message and a flag that the
// entry point tests before and after painting. The painters share one random stream, so adding,
// removing or reordering a draw changes what comes after it. Unknown options can be found only
// once the painter has run, because reading a key is what marks it as known.
struct GenPaintRGBA {
    // Channels run from 0 to 1, but blending may push them outside that range; they are clamped on
    // conversion to a pixel.
    float r = 0, g = 0, b = 0, a = 0;
};

// Red sits in the low byte and alpha in the high one, so 0x80FF0000 becomes blue 1 with alpha
// 128/255, about 0.5.
GenPaintRGBA GenPaint_FromPixel(uint32_t p)
{
    return {static_cast<float>(p & 0xFFu) / 255.0f, static_cast<float>(p >> 8 & 0xFFu) / 255.0f,
            static_cast<float>(p >> 16 & 0xFFu) / 255.0f, static_cast<float>(p >> 24 & 0xFFu) / 255.0f};
}

uint32_t GenPaint_ToPixel(const GenPaintRGBA& c)
{
    // Rounding instead of truncating lets a byte that went through GenPaint_FromPixel come back
    // unchanged; 0.5 becomes 127.5 and so 128. The clamp keeps an overshooting channel from
    // spilling into its neighbour's bits.
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ch(c.r) | ch(c.g) << 8 | ch(c.b) << 16 | ch(c.a) << 24;
}

// Blends the four channels separately, alpha included. t is not clamped: 0 gives x, 1 gives y, and
// a larger t runs past y, which strong nebula settings can cause.
GenPaintRGBA GenPaint_Mix(const GenPaintRGBA& x, const GenPaintRGBA& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

GenPaintRGBA GenPaint_Shade(const GenPaintRGBA& c, float k)
{
    if (k >= 0) return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
    return {c.r * (1 + k), c.g * (1 + k), c.b * (1 + k), c.a};
}

// A float canvas with straight alpha; "Over" composites a colour on top.
struct GenPaintCanvas {
    int32_t w, h;
    std::vector<GenPaintRGBA> px;
    // The pixels are value-initialised, so a new canvas is fully transparent black.
    GenPaintCanvas(int32_t width, int32_t height) : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height)) {}
    bool In(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Does no bounds check, so the caller must know that the point is inside; Set and Over test it
    // themselves and let shapes hang over the edge.
    GenPaintRGBA& At(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    const GenPaintRGBA& At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    // Replaces the pixel, alpha included, where Over would blend with what is there.
    void Set(int32_t x, int32_t y, const GenPaintRGBA& c)
    {
        if (In(x, y)) At(x, y) = c;
    }
    void Over(int32_t x, int32_t y, const GenPaintRGBA& c, float alpha = 1.0f)
    {
        if (!In(x, y)) return;
        GenPaintRGBA& d = At(x, y);
        const float sa = std::clamp(c.a * alpha, 0.0f, 1.0f);
        // With straight alpha the colours are weighted by their coverage and divided by the total
        // again. A channel of 1.0 at alpha 0.5 over an opaque 0.2 gives 0.5 + 0.1 = 0.6; over an
        // empty pixel it stays 1.0 with alpha 0.5.
        const float oa = sa + d.a * (1 - sa);
        // When both layers are empty, the divisions below would be by zero.
        if (oa <= 0) {
            d = {};
            return;
        }
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        d.a = oa;
    }
    void Rect(double x0, double y0, double x1, double y1, const GenPaintRGBA& c, float alpha = 1.0f)
    {
        // Any pixel the rectangle touches is painted at full strength, without soft edges: 1.2 to
        // 3.1 fills 1, 2 and 3. With whole numbers the end is exclusive, so 4 to 8 fills 4 to 7.
        for (int32_t y = static_cast<int32_t>(std::floor(y0)); y < static_cast<int32_t>(std::ceil(y1)); ++y)
            for (int32_t x = static_cast<int32_t>(std::floor(x0)); x < static_cast<int32_t>(std::ceil(x1)); ++x) Over(x, y, c, alpha);
    }
    void Ellipse(double cx, double cy, double rx, double ry, const GenPaintRGBA& c, float alpha = 1.0f)
    {
        // A radius of zero or less draws nothing and would break the divisions below.
        if (rx <= 0 || ry <= 0) return;
        for (int32_t y = static_cast<int32_t>(std::floor(cy - ry)); y <= static_cast<int32_t>(std::ceil(cy + ry)); ++y)
            for (int32_t x = static_cast<int32_t>(std::floor(cx - rx)); x <= static_cast<int32_t>(std::ceil(cx + rx)); ++x) {
                // Measures from the pixel centre in units of the radii, so the ellipse becomes a
                // unit circle and one comparison decides.
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Over(x, y, c, alpha);
            }
    }
    // A polygon (points as x, y pairs), filled by the even-odd rule at pixel centres.
    void Poly(const std::vector<double>& p, const GenPaintRGBA& c)
    {
        const size_t n = p.size() / 2;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double px0 = x + 0.5, py0 = y + 0.5;
                bool inside = false;
                // Walks the edges with j trailing i; starting j at the last point closes the
                // polygon.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
                    // Counts the edges crossed to the right of the pixel centre; an odd count
                    // means inside. The first test drops horizontal edges, which also keeps the
                    // division from being by zero, and its strict comparison on both ends counts a
                    // corner shared by two edges correctly.
                    if ((yi > py0) != (yj > py0) && px0 < (xj - xi) * (py0 - yi) / (yj - yi) + xi) inside = !inside;
                }
                if (inside) Over(x, y, c);
            }
    }
    // A 1-pixel outline in c around every opaque pixel, outside the shape.
    void Outline(const GenPaintRGBA& c)
    {
        // Tests run against a copy, otherwise a freshly painted outline pixel would count as
        // opaque and the line would spread across the canvas.
        const std::vector<GenPaintRGBA> before = px;
        auto opaque = [&](int32_t x, int32_t y) {
            return In(x, y) && before[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)].a > 0.5f;
        };
        // Pixels with alpha of 0.5 or less count as empty and can be overwritten. Diagonal
        // neighbours are not looked at, so outer corners stay open, and a shape touching the
        // canvas border gets no line there.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (!opaque(x, y) && (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1))) Set(x, y, c);
    }
    void MirrorLeftToRight()
    {
        // Overwrites the right half with the left. At width 5, columns 0 and 1 go to 4 and 3,
        // while the middle column stays as it is.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w / 2; ++x) At(w - 1 - x, y) = At(x, y);
    }
    GenImage Image() const
    {
        GenImage img;
        img.width = w;
        img.height = h;
        img.pixels.reserve(px.size());
        // Empty pixels are written as plain 0, so colour left behind under zero alpha does not
        // reach the image.
        for (const GenPaintRGBA& c : px) img.pixels.push_back(c.a <= 0 ? 0u : GenPaint_ToPixel(c));
        return img;
    }
};

// Value noise on a lattice that wraps at the canvas size, so a background
// drawn from it tiles without a seam.
struct GenPaintNoise {
    int32_t cellsX, cellsY;
    std::vector<float> v;
    // At least one cell per axis is kept, since Lattice takes remainders by these counts. The
    // values are filled row by row from the generator's own seed.
    GenPaintNoise(uint32_t seed, int32_t cx, int32_t cy) : cellsX(std::max(1, cx)), cellsY(std::max(1, cy))
    {
        GenRandom rnd(seed);
        v.resize(static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY));
        for (float& f : v) f = static_cast<float>(rnd.Unit());
    }
    float Lattice(int32_t x, int32_t y) const
    {
        // The remainder of a negative number is negative in C++, hence the second step. With 8
        // cells, 8 wraps to 0 and -1 becomes -1 + 8 = 7.
        x = ((x % cellsX) + cellsX) % cellsX;
        y = ((y % cellsY) + cellsY) % cellsY;
        return v[static_cast<size_t>(y) * static_cast<size_t>(cellsX) + static_cast<size_t>(x)];
    }
    // u, v in [0, 1) over the whole canvas.
    float At(double u, double w) const
    {
        // Scales the position to lattice cells, eases the fraction and blends the four surrounding
        // corners. With 5 cells, u = 0.3 lands at 1.5, halfway between columns 1 and 2. Past the
        // last column the lattice wraps to column 0, which is what makes opposite edges meet.
        const double fx = u * cellsX, fy = w * cellsY;
        const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
        const double tx = fx - ix, ty = fy - iy;
        // The easing curve is flat at both ends, so cell borders do not show as creases: 0.25
        // becomes 0.0625 * 2.5 = 0.156, while 0.5 stays 0.5.
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const double a = Lattice(ix, iy) + (Lattice(ix + 1, iy) - Lattice(ix, iy)) * sx;
        const double b = Lattice(ix, iy + 1) + (Lattice(ix + 1, iy + 1) - Lattice(ix, iy + 1)) * sx;
        return static_cast<float>(a + (b - a) * sy);
    }
};

std::string GenPaint_NumberText(double v)
{
    char text[32];
    // %g drops trailing zeros, so a limit in a message reads 0.1 and not 0.100000.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The options of one draw line; every option given must be used.
struct GenPaintOptions {
    // Held by reference, so the line must outlive this object. GenPaint_Draw fills the struct by
    // position, which makes the order of the fields matter.
    const GenLine& line;
    std::map<std::string, std::string> values;
    // Keys that a getter has asked for, whether or not the line gave them.
    std::set<std::string> used;
    std::string* error;
    bool ok = true;

    bool Fail(const std::string& message)
    {
        // Keeps the first message, since later ones are often consequences of it. The false return
        // lets a caller report and leave in one statement.
        if (ok) *error = GenText_Where(line) + message;
        ok = false;
        return false;
    }
    const std::string* Find(const std::string& key)
    {
        // Marks the key before looking it up, so an optional key that is absent still counts as
        // known. The returned pointer refers into the map and is valid while the entry stays
        // there.
        used.insert(key);
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    double Number(const std::string& key, double fallback)
    {
        const std::string* s = Find(key);
        double v = fallback;
        // A bad number sets the flag but does not stop the caller, which goes on with whatever
        // value comes back until someone tests ok.
        if (s && !GenText_Number(*s, v)) Fail("\"" + key + "\" needs a number, found \"" + *s + "\"");
        return v;
    }
    // A number that must lie in [lo, hi].
    double Range(const std::string& key, double fallback, double lo, double hi)
    {
        // The value is reported when out of range, not clamped, and is still returned. The
        // fallback goes through the same test, so it has to satisfy the limits too.
        const double v = Number(key, fallback);
        if (ok && (v < lo || v > hi))
            Fail("\"" + key + "\" must be from " + GenPaint_NumberText(lo) + " to " + GenPaint_NumberText(hi));
        return v;
    }
    GenPaintRGBA Colour(const std::string& key, const char* fallback)
    {
        // Fallbacks are written in the same notation as the art sources and go through the same
        // parser.
        const std::string* s = Find(key);
        uint32_t p = 0;
        if (!GenText_Colour(s ? *s : fallback, p)) Fail("\"" + key + "\" needs a colour #RRGGBB[AA], found \"" + *s + "\"");
        return GenPaint_FromPixel(p);
    }
    std::string Text(const std::string& key, const char* fallback)
    {
        const std::string* s = Find(key);
        return s ? *s : fallback;
    }
    bool Finish()
    {
        // Must run after the painter, as an option counts as unknown when nothing has asked for
        // it. A misspelt "colr=#ff0000" is caught here instead of silently leaving the default
        // colour.
        for (const auto& [k, v] : values)
            if (!used.count(k)) return Fail("unknown option \"" + k + "\" for \"draw " + line.words[1] + "\"");
        return ok;
    }
};

// Everything a painter needs for one sprite, mostly as references to the arguments and locals of
// GenPaint_Draw, so it must not outlive that call. It is filled by position as well.
struct GenPaintJob {
    const GenArtBook& book;
    const std::string& name;
    int32_t w, h, n, depth;
    GenPaintOptions& o;
    // One stream for the whole sprite, held by value and advanced by each draw.
    GenRandom rnd;
    std::vector<GenImage>& frames;
    std::string& error;
};

// ---- simple fills -------------------------------------------------------

void GenPaint_Fill(GenPaintJob& j)
{
    const GenPaintRGBA c = j.o.Colour("color", "#000000");
    for (int32_t i = 0; i < j.n; ++i) {
        GenPaintCanvas cv(j.w, j.h);
        // Writes the pixel whole, so a colour given with alpha produces a translucent fill.
        for (auto& p : cv.px) p = c;
        j.frames.push_back(cv.Image());
    }
}

// ---- fire, smoke and glows -------------------------------------------------

// Heat bands of a fireball: white, yellow, orange, red, then smoke.
void GenPaint_Explosion(GenPaintJob& j)
{
    const GenPaintRGBA hot = j.o.Colour("hot", "#fffbe0"), mid = j.o.Colour("mid", "#ffd040"),
                       warm = j.o.Colour("warm", "#ff7a20"), cool = j.o.Colour("cool", "#c02818"),
                       smoke = j.o.Colour("smoke", "#40343a");
    const int32_t blobs = static_cast<int32_t>(j.o.Range("blobs", 9, 1, 64));
    const bool loop = j.o.Number("loop", 0) != 0;
    const double size = j.o.Range("size", 1, 0.1, 4);
    struct Blob {
        double x, y, r, phase;
    };
    std::vector<Blob> bl;
    // The blobs are placed once, before the frames, so the fire keeps its shape while it grows and
    // cools.
    const double R = std::min(j.w, j.h) / 2.0;
    for (int32_t b = 0; b < blobs; ++b) {
        const double ang = j.rnd.Range(0, 2 * M_PI), dist = j.rnd.Range(0, R * 0.45);
        // The braces fix the order of the two draws, radius before phase; ordinary function
        // arguments would not promise an order.
        bl.push_back({j.w / 2.0 + std::cos(ang) * dist, j.h / 2.0 + std::sin(ang) * dist, j.rnd.Range(R * 0.3, R * 0.55) * size,
                      j.rnd.Range(0, 2 * M_PI)});
    }
    for (int32_t i = 0; i < j.n; ++i) {
        // Samples the middle of the frame, so t stays clear of 0 and 1: four frames give 0.125,
        // 0.375, 0.625 and 0.875.
        const double t = (i + 0.5) / j.n;
        GenPaintCanvas cv(j.w, j.h);
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                double heat = 0;
                for (const Blob& b : bl) {
                    double grow, fade;
                    if (loop) {
                        // The sine makes one full turn over the frames, so the last leads back
                        // into the first. With fade fixed at 0.55 the peak heat is 0.55 * 1.6 =
                        // 0.88, just under the 0.9 that the hot colour needs.
                        grow = 0.8 + 0.2 * std::sin(2 * M_PI * t + b.phase);
                        fade = 0.55;
                    } else {
                        // The square root makes the blast swell quickly and then slow down, while
                        // fade cools it steadily. At t = 0.25, grow is 0.775 and fade 0.9.
                        grow = 0.35 + 0.85 * std::sqrt(t);
                        fade = 1.15 - t;
                    }
                    const double r = b.r * grow, dx = x + 0.5 - b.x, dy = y + 0.5 - b.y;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // Takes the hottest blob instead of the sum, so overlaps merge without flaring
                    // up. Halfway out from a blob at t = 0.25 the heat is 0.5 * 0.9 * 1.6 = 0.72,
                    // which picks the mid colour.
                    if (d < r) heat = std::max(heat, (1 - d / r) * fade * 1.6);
                }
                if (heat <= 0.02) continue;
                GenPaintRGBA c = heat > 0.9 ? hot : heat > 0.62 ? mid : heat > 0.38 ? warm : heat > 0.18 ? cool : smoke;
                float alpha = heat > 0.18 ? 1.0f : 0.75f;
                // The last 30% of the time fades out: at t = 0.85 the factor is 0.15 / 0.3 = 0.5,
                // and at 0.7 it joins on at 1. A looping fire skips this, or it would blink at the
                // wrap.
                if (!loop && t > 0.7) alpha *= static_cast<float>((1.0 - t) / 0.3);
                cv.Over(x, y, c, alpha);
            }
        j.frames.push_back(cv.Image());
    }
}

// A round soft glow or a ring (the force field, the bomb core's shock wave).
void GenPaint_Glow(GenPaintJob& j, bool ring)
{
    const GenPaintRGBA c = j.o.Colour("color", "#60d0ff"), core = j.o.Colour("core", "#ffffff");
    const bool grow = j.o.Number("grow", 0) != 0;
    const double R = std::min(j.w, j.h) / 2.0 - 1;
    for (int32_t i = 0; i < j.n; ++i) {
        // t reaches exactly 1 on the last frame, so growth completes; the phase divides by n
        // instead, so the frame after the last would equal the first and the loop has no doubled
        // frame. A single frame is shown fully grown.
        const double t = j.n > 1 ? static_cast<double>(i) / (j.n - 1) : 1.0, ph = 2 * M_PI * i / j.n;
        GenPaintCanvas cv(j.w, j.h);
        const double rr = grow ? R * (0.25 + 0.75 * t) : R;
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                const double dx = x + 0.5 - j.w / 2.0, dy = y + 0.5 - j.h / 2.0, d = std::sqrt(dx * dx + dy * dy);
                if (ring) {
                    // The ring's centre line lies 2 pixels inside the radius and the band reaches
                    // 1.6 to either side.
                    const double edge = std::fabs(d - (rr - 2));
                    // Brightest where the pixel's angle equals the phase, so a highlight travels
                    // round the ring once per cycle. The cosine hides the jump of atan2 between
                    // -pi and pi.
                    const double lit = 0.5 + 0.5 * std::cos(std::atan2(dy, dx) - ph);
                    if (edge < 1.6) cv.Over(x, y, GenPaint_Mix(c, core, static_cast<float>(lit * lit)), 0.85f);
                    else if (d < rr - 2) cv.Over(x, y, c, static_cast<float>(0.12 + 0.1 * d / rr));
                    // The flash in the middle shrinks from 45% to 22.5% of the current ring radius
                    // as the wave expands.
                    if (grow && d < rr * 0.45 * (1 - t * 0.5)) cv.Over(x, y, core, 0.9f);
                } else if (d < R) {
                    const double k = 1 - d / R;
                    // Squaring k softens the falloff to nothing at the rim, and the sine pulses
                    // the strength between 0.3 and 1.
                    cv.Over(x, y, c, static_cast<float>(k * k * (0.65 + 0.35 * std::sin(ph))));
                    // The core covers the inner fifth and its opacity climbs from 0 to 0.6 at the
                    // centre, so no edge is visible.
                    if (k > 0.8) cv.Over(x, y, core, static_cast<float>((k - 0.8) * 3));
                }
            }
        j.frames.push_back(cv.Image());
    }
}

// Enemy shots: round orbs (dark rim, bright body, white core) or darts
// pointing right; the core pulses over the frames.
void GenPaint_Shot(GenPaintJob& j, bool dart)
{
    const GenPaintRGBA rim = j.o.Colour("rim", "#5a0838"), body = j.o.Colour("body", "#ff3aa8"),
                       core = j.o.Colour("core", "#ffffff");
    for (int32_t i = 0; i < j.n; ++i) {
        // Starts at full size: four frames give 1, 0.5, 0 and 0.5. A lone frame uses the full
        // pulse.
        const double pulse = j.n > 1 ? 0.5 + 0.5 * std::cos(2 * M_PI * i / j.n) : 1.0;
        GenPaintCanvas cv(j.w, j.h);
        const double cx = j.w / 2.0, cy = j.h / 2.0;
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                // Each axis is scaled by its own half size, so the shape fills a canvas that is
                // not square.
                const double dx = (x + 0.5 - cx) / (j.w / 2.0), dy = (y + 0.5 - cy) / (j.h / 2.0);
                // Adding the distances gives straight edges where the root gives a round one. For
                // a dart, (0.5, 0.25) yields 0.35 + 0.35 = 0.7, which is inside the rim; at (-0.5,
                // 0.25) the extra 0.125 makes 0.825, which is rim.
                const double d = dart ? std::fabs(dx) * 0.7 + std::fabs(dy) * 1.4 + (dx < 0 ? -dx * 0.25 : 0)
                                      : std::sqrt(dx * dx + dy * dy);
                if (d > 1.0) continue;
                const double coreR = 0.32 + 0.14 * pulse;
                const double fx = dart ? dx - 0.25 : dx;
                const double dc = dart ? std::sqrt(fx * fx + dy * dy * 4) : d;
                // The rim is tested first, so the pulsing core cannot paint over it. A dart's core
                // sits a quarter to the right and is half as tall as it is wide.
                cv.Set(x, y, d > 0.78 ? rim : dc < coreR ? core : body);
            }
        j.frames.push_back(cv.Image());
    }
}

// ---- bodies -------------------------------------------------------------

// A symmetric war machine facing down: hull plates, wings, guns under it, a
// glowing core and blinking lights; variants for firing, bursts and charges.
void GenPaint_Boss(GenPaintJob& j)
{
    const GenPaintRGBA hull = j.o.Colour("hull", "#5a6478"), trim = j.o.Colour("trim", "#9aa8c0"),
                       light = j.o.Colour("light", "#ff5a30"), glow = j.o.Colour("glow", "#ffe070"),
                       dark = j.o.Colour("dark", "#1a1c26");
    const std::string variant = j.o.Text("variant", "normal");
    // Tested before any layout, so a mistyped variant ends in an error and not in the normal look.
    if (variant != "normal" && variant != "fire" && variant != "burst" && variant != "attack") {
        j.o.Fail("\"variant\" is one of normal, fire, burst, attack");
        return;
    }
    const double cx = j.w / 2.0;
    // The hull is laid out once, on the left half; frames only change the lights.
    GenPaintCanvas base(j.w, j.h);
    // From here down the order of the random draws is the design of the machine. An extra draw
    // would change the parts after it for existing seeds.
    const double bodyW = j.w * j.rnd.Range(0.14, 0.22), bodyH = j.h * j.rnd.Range(0.36, 0.46);
    const double bodyY = j.h * 0.45;
    const int32_t wings = 1 + j.rnd.Int(3);
    for (int32_t p = 0; p < wings; ++p) {
        // Swept wing plates, each with a lit leading edge and a gun under it.
        const double y0 = j.h * j.rnd.Range(0.12, 0.55), th = j.h * j.rnd.Range(0.1, 0.2);
        const double x0 = j.w * j.rnd.Range(0.0, 0.15), sweep = j.h * j.rnd.Range(-0.15, 0.2);
        const GenPaintRGBA plate = GenPaint_Shade(hull, static_cast<float>(j.rnd.Range(-0.3, 0.0)));
        // Plates run from the centre line outwards and are deeper at the root (th * 1.4) than at
        // the tip. The right-hand side comes from the mirroring further down.
        base.Poly({cx, y0, x0, y0 + sweep, x0, y0 + sweep + th, cx, y0 + th * 1.4}, plate);
        base.Poly({cx, y0, x0, y0 + sweep, x0, y0 + sweep + 1.5, cx, y0 + 1.5}, trim);
        // The max keeps the upper bound above the lower one when the wing is very short.
        const double gx = x0 + j.rnd.Range(2, std::max(3.0, (cx - x0) * 0.6));
        // Follows the sloping top edge of the wing to the gun's column. With y0 = 40 and sweep =
        // 20, a gun halfway along starts from 50, then drops by 0.8 of the plate's thickness so
        // that it hangs from the plate.
        const double gy = y0 + sweep * (1 - (gx - x0) / std::max(1.0, cx - x0)) + th * 0.8;
        const double gl = j.h * j.rnd.Range(0.08, 0.16);
        // The barrel ends above the last row, which leaves that row free for the outline.
        base.Rect(gx, gy, gx + 3, std::min<double>(j.h - 1, gy + gl), dark);
        base.Rect(gx + 1, gy, gx + 2, std::min<double>(j.h - 1, gy + gl), trim);
    }
    if (j.rnd.Unit() < 0.6) {
        // Engine pods on the flanks, glowing at the back (the top).
        const double px = j.w * j.rnd.Range(0.12, 0.3), pr = j.w * j.rnd.Range(0.05, 0.08);
        const double py = j.h * j.rnd.Range(0.25, 0.5);
        base.Ellipse(px, py, pr, pr * 2.2, GenPaint_Shade(hull, -0.2f));
        base.Ellipse(px - pr * 0.3, py - pr, pr * 0.4, pr * 1.2, trim);
        base.Ellipse(px, py - pr * 2.1, pr * 0.6, pr * 0.35, glow);
    }
    const int32_t shape = j.rnd.Int(3);
    if (shape == 0) base.Ellipse(cx, bodyY, bodyW, bodyH, hull);
    else if (shape == 1)
        base.Poly({cx, bodyY - bodyH, cx - bodyW, bodyY - bodyH * 0.5, cx - bodyW, bodyY + bodyH * 0.5, cx, bodyY + bodyH}, hull);
    else base.Poly({cx, bodyY - bodyH, cx - bodyW * 1.1, bodyY - bodyH * 0.1, cx - bodyW * 0.5, bodyY + bodyH, cx, bodyY + bodyH * 0.8}, hull);
    if (j.rnd.Unit() < 0.5) {
        // Prongs reaching down from the body.
        const double px = cx - bodyW * 0.7;
        base.Poly({px, bodyY + bodyH * 0.3, px - 3, j.h * 0.97, px + 2, j.h * 0.9, px + 4, bodyY + bodyH * 0.2}, GenPaint_Shade(hull, -0.25f));
    }
    for (int32_t y = 0; y < j.h; ++y)
        for (int32_t x = 0; x < j.w / 2; ++x) {
            GenPaintRGBA& c = base.At(x, y);
            // Lightens the top by 0.25 and darkens steadily to about -0.35 at the bottom; halfway
            // down it is -0.05. The left half is enough, as it is mirrored afterwards.
            if (c.a > 0) c = GenPaint_Shade(c, static_cast<float>(0.25 - 0.6 * y / j.h));
        }
    // Panel lines.
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t y = static_cast<int32_t>(j.h * j.rnd.Range(0.1, 0.9));
        for (int32_t x = static_cast<int32_t>(cx * j.rnd.Range(0.4, 0.8)); x < static_cast<int32_t>(cx); ++x)
            if (base.At(x, y).a > 0) base.At(x, y) = GenPaint_Shade(base.At(x, y), -0.35f);
    }
    // The mirroring must come after the last hull part, and the outline after the mirroring, so
    // that it follows the whole silhouette and takes no shading or panel lines.
    base.MirrorLeftToRight();
    base.Outline(dark);
    struct Lamp {
        int32_t x, y;
    };
    std::vector<Lamp> lamps;
    // Six tries, and spots that miss the hull are dropped, so a slim machine may end up with fewer
    // lamps or none.
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t x = static_cast<int32_t>(j.rnd.Range(2, cx - 2)), y = static_cast<int32_t>(j.rnd.Range(2, j.h - 2));
        if (base.At(x, y).a > 0.5f) lamps.push_back({x, y});
    }
    for (int32_t i = 0; i < j.n; ++i) {
        // Starts from a fresh copy of the hull, so the core and lamps of one frame leave no trace
        // in the next.
        GenPaintCanvas cv = base;
        const double ph = 2 * M_PI * i / j.n;
        double coreR = std::min(j.w, j.h) * (0.08 + 0.015 * std::sin(ph));
        GenPaintRGBA coreC = glow;
        // With a smaller side of 100 the core grows from 8 to 20 pixels over the frames; the max
        // avoids a division by zero for a single frame.
        if (variant == "burst") coreR = std::min(j.w, j.h) * (0.08 + 0.12 * i / std::max(1, j.n - 1));
        if (variant == "attack") coreC = GenPaint_Mix(light, glow, static_cast<float>(0.5 + 0.5 * std::sin(ph)));
        // Painted from the largest disc to the smallest, since later ones cover earlier ones.
        cv.Ellipse(cx, j.h * 0.45, coreR + 2, coreR + 2, dark);
        cv.Ellipse(cx, j.h * 0.45, coreR, coreR, light);
        cv.Ellipse(cx, j.h * 0.45, coreR * 0.55, coreR * 0.55, coreC);
        for (size_t k = 0; k < lamps.size(); ++k) {
            // Neighbouring lamps in the list take turns and swap each frame. An even frame count
            // keeps the rhythm when the animation loops.
            const bool on = ((static_cast<int32_t>(k) + i) & 1) == 0;
            const GenPaintRGBA lc = on ? glow : GenPaint_Shade(light, -0.5f);
            cv.Set(lamps[k].x, lamps[k].y, lc);
            cv.Set(j.w - 1 - lamps[k].x, lamps[k].y, lc);
        }
        if (variant == "fire" && (i & 1) == 0) {
            // Muzzle flashes under the lowest opaque row of each gun column.
            for (int32_t x = 0; x < j.w; ++x) {
                int32_t bottom = -1;
                for (int32_t y = j.h - 1; y >= 0; --y)
                    if (base.At(x, y).a > 0.5f) {
                        bottom = y;
                        break;
                    }
                // Passes columns that reach into the lower 40% and have room beneath. At height
                // 100 the bottom row must be from 61 to 96.
                if (bottom > j.h * 0.6 && bottom + 3 < j.h) {
                    cv.Over(x, bottom + 1, glow);
                    cv.Over(x, bottom + 2, light, 0.7f);
                }
            }
        }
        j.frames.push_back(cv.Image());
    }
}

// A spinning rock: a bumpy outline from a few harmonics, lit from the top
// left, with craters; the frames turn it once around.
void GenPaint_Asteroid(GenPaintJob& j)
{
    const GenPaintRGBA rock = j.o.Colour("color", "#7a6a5c"), dark = j.o.Colour("dark", "#2a221e");
    double amp[4], phase[4];
    // The outline is a sum of waves with 2 to 5 whole bumps per turn. Whole numbers make it close
    // without a step where atan2 jumps.
    for (int32_t k = 0; k < 4; ++k) {
        amp[k] = j.rnd.Range(0.02, 0.09);
        phase[k] = j.rnd.Range(0, 2 * M_PI);
    }
    struct Crater {
        // Angle, then distance from the centre and radius, both as shares of the rock's radius.
        double a, d, r;
    };
    std::vector<Crater> craters;
    for (int32_t k = 0; k < 4; ++k) craters.push_back({j.rnd.Range(0, 2 * M_PI), j.rnd.Range(0, 0.55), j.rnd.Range(0.08, 0.2)});
    const double R = std::min(j.w, j.h) / 2.0 - 1;
    for (int32_t i = 0; i < j.n; ++i) {
        const double turn = 2 * M_PI * i / j.n;
        GenPaintCanvas cv(j.w, j.h);
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                const double dx = x + 0.5 - j.w / 2.0, dy = y + 0.5 - j.h / 2.0;
                // The turn is subtracted from the pixel's angle here and added to the crater
                // angles below; both rotate the rock the same way. The light uses the unturned dx
                // and dy, so it stays put while the rock spins.
                const double a = std::atan2(dy, dx) - turn, d = std::sqrt(dx * dx + dy * dy);
                double edge = 0.82;
                for (int32_t k = 0; k < 4; ++k) edge += amp[k] * std::sin((k + 2) * a + phase[k]);
                if (d > R * edge) continue;
                // The first term is about +0.35 at the upper left edge and -0.35 at the lower
                // right; the second darkens towards the rim by up to 0.25. The edges thus end near
                // +0.1 and -0.6, with the centre at 0.
                const double light = (-dx - dy) / (R * 1.41) * 0.35 - (d / (R * edge)) * 0.25;
                GenPaintRGBA c = GenPaint_Shade(rock, static_cast<float>(light));
                for (const Crater& cr : craters) {
                    const double ccx = std::cos(cr.a + turn) * cr.d * R, ccy = std::sin(cr.a + turn) * cr.d * R;
                    const double e = std::hypot(dx - ccx, dy - ccy);
                    // Overlapping craters darken a pixel more than once.
                    if (e < cr.r * R) c = GenPaint_Shade(c, -0.35f);
                }
                cv.Set(x, y, c);
            }
        cv.Outline(dark);
        j.frames.push_back(cv.Image());
    }
}

// A flame pointing down from the top centre, growing over the frames.
void GenPaint_Flame(GenPaintJob& j)
{
    const GenPaintRGBA core = j.o.Colour("core", "#ffffff"), mid = j.o.Colour("mid", "#ff80d0"),
                       edge = j.o.Colour("edge", "#c0107a");
    for (int32_t i = 0; i < j.n; ++i) {
        // The last frame reaches the full height; with four frames the first is 0.3 + 0.7 * 0.25 =
        // 0.475 of it.
        const double t = (i + 1.0) / j.n, len = j.h * (0.3 + 0.7 * t);
        GenPaintCanvas cv(j.w, j.h);
        for (int32_t y = 0; y < j.h; ++y) {
            // Besides ending the flame, this keeps k above zero for the square root below.
            if (y >= len) break;
            // The root gives a rounded taper: halfway down, the flame is still 0.71 of its width.
            // The random factor is drawn per row and per frame, which makes the edge flicker.
            const double k = 1 - y / len, half = (j.w / 2.0) * std::sqrt(k) * (0.85 + 0.15 * j.rnd.Unit());
            for (int32_t x = 0; x < j.w; ++x) {
                const double d = std::fabs(x + 0.5 - j.w / 2.0);
                if (d > half) continue;
                const double q = d / std::max(0.5, half);
                cv.Set(x, y, q < 0.35 && k > 0.3 ? core : q < 0.7 ? mid : edge);
            }
        }
        j.frames.push_back(cv.Image());
    }
}

// The beam: it opens over the first frames (full width at "open"), then
// shimmers.
void GenPaint_Laser(GenPaintJob& j)
{
    const GenPaintRGBA core = j.o.Colour("core", "#ffffff"), body = j.o.Colour("body", "#ff3aa8"),
                       haze = j.o.Colour("haze", "#a01070");
    const double open = j.o.Range("open", 10, 1, 1000);
    for (int32_t i = 0; i < j.n; ++i) {
        // With the default of 10, frame 0 shows a tenth of the width and frame 9 the whole.
        const double t = std::min(1.0, (i + 1) / std::max(1.0, open));
        GenPaintCanvas cv(j.w, j.h);
        const double half = (j.h / 2.0) * t;
        for (int32_t x = 0; x < j.w; ++x) {
            // The shimmer starts after the beam has fully opened. At full width the edge rows
            // already fill the canvas, so it shows as pixels dropping out where the wave falls
            // below -0.5.
            const double wob = i >= open ? 0.6 * std::sin(x * 0.21 + i * 1.7) : 0.0;
            for (int32_t y = 0; y < j.h; ++y) {
                const double d = std::fabs(y + 0.5 - j.h / 2.0);
                if (d > half + wob) continue;
                const double q = d / std::max(0.5, half);
                cv.Set(x, y, q < 0.3 ? core : q < 0.65 ? body : haze);
                // Set has just stored the haze colour's own alpha, and this replaces it with a
                // fixed 0.7.
                if (q >= 0.65) cv.At(x, y).a = 0.7f;
            }
        }
        j.frames.push_back(cv.Image());
    }
}

// ---- machinery ------------------------------------------------------------

void GenPaint_Arm(GenPaintJob& j)
{
    const GenPaintRGBA metal = j.o.Colour("metal", "#8a92a0"), dark = j.o.Colour("dark", "#22252e"),
                       warn = j.o.Colour("warn", "#ffc020");
    for (int32_t i = 0; i < j.n; ++i) {
        GenPaintCanvas cv(j.w, j.h);
        const double mid = j.h / 2.0;
        // The bar runs in under the two end blocks, which are painted later and cover its ends.
        // Nothing here depends on i, so the frames are identical.
        cv.Rect(4, mid - 3, j.w - 4, mid + 3, metal);
        cv.Rect(4, mid - 3, j.w - 4, mid - 2, GenPaint_Shade(metal, 0.4f));
        for (int32_t x = 8; x < j.w - 8; x += 6) cv.Rect(x, mid - 1, x + 3, mid + 2, warn);
        for (int32_t side = 0; side < 2; ++side) {
            const double x0 = side ? j.w - 8 : 0;
            cv.Rect(x0, 0, x0 + 8, j.h, GenPaint_Shade(metal, -0.2f));
            cv.Rect(x0, 0, x0 + 8, 1, GenPaint_Shade(metal, 0.45f));
            cv.Rect(x0 + 3, 2, x0 + 5, j.h - 2, dark);
        }
        cv.Outline(dark);
        j.frames.push_back(cv.Image());
    }
}

// A wall section 300 px tall: plates with rivets, the gap-side (inner) face
// on the left with a lit edge; plates repeat so stacked walls meet.
void GenPaint_Wall(GenPaintJob& j)
{
    const GenPaintRGBA metal = j.o.Colour("metal", "#4a5262"), edge = j.o.Colour("edge", "#a8b4c8"),
                       dark = j.o.Colour("dark", "#15171e"), lamp = j.o.Colour("lamp", "#40e0ff");
    // Stacked sections meet when the height is a multiple of this: 300 / 50 = 6 plates, and the
    // even count also carries the lamp pattern across the joint.
    const int32_t plate = static_cast<int32_t>(j.o.Range("plate", 50, 13, 1000));
    GenPaintNoise noise(j.rnd.Next(), 8, 30);
    for (int32_t i = 0; i < j.n; ++i) {
        GenPaintCanvas cv(j.w, j.h);
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                const double nz = noise.At(static_cast<double>(x) / j.w, static_cast<double>(y) / j.h);
                GenPaintRGBA c = GenPaint_Shade(metal, static_cast<float>((nz - 0.5) * 0.25 - 0.35 * x / j.w));
                // A plate of 0 is reported by Range but still returned, so the loop runs with it.
                // The max keeps the remainder defined; py is then 0, and the lamp test below stops
                // before its division by plate.
                const int32_t py = y % std::max(1, plate);
                if (py == 0) c = dark;
                else if (py == 1) c = GenPaint_Shade(c, 0.25f);
                // Rivets sit 6 pixels from the plate's edges, 20 apart. The tests in this block
                // overwrite one another, so their order decides what lies on top.
                if ((py == 6 || py == plate - 6) && (x % 20) == 10) c = GenPaint_Shade(c, 0.5f);
                if (x < 3) c = x == 0 ? edge : GenPaint_Shade(edge, -0.3f);
                // With the default plate the strip covers rows 11 to 39. Alternate plates are lit
                // and swap each frame; plates under 22 pixels are too short to have one.
                if (x == 6 && (py > 10 && py < plate - 10) && ((y / plate + i) & 1) == 0) c = lamp;
                cv.Set(x, y, c);
            }
        j.frames.push_back(cv.Image());
    }
}

// The carrier platform: a deck of plates with a hazard-striped rim and four
// gun mounts.
void GenPaint_Platform(GenPaintJob& j)
{
    const GenPaintRGBA deck = j.o.Colour("deck", "#3e4656"), dark = j.o.Colour("dark", "#14161c"),
                       warn = j.o.Colour("warn", "#e0a020"), lamp = j.o.Colour("lamp", "#60ff90");
    GenPaintNoise noise(j.rnd.Next(), 9, 7);
    for (int32_t i = 0; i < j.n; ++i) {
        GenPaintCanvas cv(j.w, j.h);
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                const double nz = noise.At(static_cast<double>(x) / j.w, static_cast<double>(y) / j.h);
                GenPaintRGBA c = GenPaint_Shade(deck, static_cast<float>((nz - 0.5) * 0.3));
                if (x % 45 == 0 || y % 40 == 0) c = GenPaint_Shade(c, -0.4f);
                // Distance to the nearest canvas edge, 0 on the border itself.
                const int32_t rim = std::min(std::min(x, y), std::min(j.w - 1 - x, j.h - 1 - y));
                // Diagonal stripes 6 pixels wide: x + y = 7 gives band 1 and the warning colour,
                // 13 gives band 2 and dark.
                if (rim < 6) c = ((x + y) / 6) % 2 ? warn : dark;
                if (rim == 0) c = dark;
                cv.Set(x, y, c);
            }
        // Fixed positions that do not scale with the canvas; they are symmetric on one of 260 by
        // 180.
        const double mounts[4][2] = {{40, 40}, {220, 40}, {40, 140}, {220, 140}};
        for (const auto& m : mounts) {
            cv.Ellipse(m[0], m[1], 17, 17, dark);
            cv.Ellipse(m[0], m[1], 15, 15, GenPaint_Shade(deck, 0.2f));
            cv.Ellipse(m[0], m[1], 11, 11, GenPaint_Shade(deck, -0.3f));
        }
        for (int32_t k = 0; k < 6; ++k) cv.Set(20 + 46 * k, j.h - 12, ((k + i) & 1) ? lamp : dark);
        j.frames.push_back(cv.Image());
    }
}

// ---- backgrounds ------------------------------------------------------------

void GenPaint_Stars(GenPaintJob& j, GenPaintCanvas& cv, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        // Position and brightness are drawn for each star in this order.
        const int32_t x = j.rnd.Int(j.w), y = j.rnd.Int(j.h);
        const float b = static_cast<float>(j.rnd.Range(0.25, 1.0));
        const GenPaintRGBA c{b, b, std::min(1.0f, b * 1.1f + 0.05f), 1};
        cv.Over(x, y, c);
        if (b > 0.93f) {
            const GenPaintRGBA s{b, b, b, 0.45f};
            // The arms of bright stars wrap round the edges, so a star on the border does not
            // betray the seam. Adding the width before subtracting 1 keeps the remainder from
            // going negative.
            cv.Over((x + 1) % j.w, y, s);
            cv.Over((x + j.w - 1) % j.w, y, s);
            cv.Over(x, (y + 1) % j.h, s);
            cv.Over(x, (y + j.h - 1) % j.h, s);
        }
    }
}

// Deep space: a near-black ground, faint nebula clouds that wrap, stars.
void GenPaint_Space(GenPaintJob& j)
{
    const GenPaintRGBA ground = j.o.Colour("color", "#05060e"), neb = j.o.Colour("nebula", "#2a1450"),
                       neb2 = j.o.Colour("nebula2", "#0c2a50");
    const double amount = j.o.Range("clouds", 0.6, 0, 4);
    // The default is one star per 500 pixels, so 640 by 480 gets 614; the limit is one per pixel.
    const int32_t stars = static_cast<int32_t>(j.o.Range("stars", j.w * j.h / 500.0, 0, static_cast<double>(j.w) * j.h));
    // The number of cells grows with the height, so clouds keep about the same size on a tall
    // canvas. The seeds are drawn in the order of the declarations.
    GenPaintNoise big(j.rnd.Next(), 5, std::max(1, j.h / 110)), mid(j.rnd.Next(), 10, std::max(1, j.h / 55)),
        small(j.rnd.Next(), 20, std::max(1, j.h / 28)), other(j.rnd.Next(), 4, std::max(1, j.h / 140));
    GenPaintCanvas cv(j.w, j.h);
    for (int32_t y = 0; y < j.h; ++y)
        for (int32_t x = 0; x < j.w; ++x) {
            const double u = static_cast<double>(x) / j.w, v = static_cast<double>(y) / j.h;
            const double a = big.At(u, v) * 0.55 + mid.At(u, v) * 0.3 + small.At(u, v) * 0.15;
            // Reading mid with its coordinates swapped yields a second pattern without another
            // lattice. It still wraps, because both axes repeat after 1.
            const double b = other.At(u, v) * 0.7 + mid.At(v, u) * 0.3;
            GenPaintRGBA c = ground;
            // Noise below the threshold leaves the ground bare. At 0.7 with the default amount the
            // tint is 0.25 * 1.6 * 0.6 = 0.24.
            c = GenPaint_Mix(c, neb, static_cast<float>(std::max(0.0, a - 0.45) * 1.6 * amount));
            c = GenPaint_Mix(c, neb2, static_cast<float>(std::max(0.0, b - 0.5) * 1.4 * amount));
            // Mixing blends alpha too, so a translucent option colour would otherwise leave the
            // background see-through.
            c.a = 1;
            cv.Set(x, y, c);
        }
    GenPaint_Stars(j, cv, stars);
    for (int32_t i = 0; i < j.n; ++i) j.frames.push_back(cv.Image());
}

// Ground seen from above, tiling vertically; themes for the scroll stages
// and the opaque parallax floors. Kept dark so ships and shots stand out.
void GenPaint_Ground(GenPaintJob& j)
{
    const std::string theme = j.o.Text("theme", "base");
    const GenPaintRGBA a = j.o.Colour("color", "#283026"), b = j.o.Colour("color2", "#3a3a30"),
                       line = j.o.Colour("line", "#56584a"), lamp = j.o.Colour("lamp", "#ffb040");
    if (theme != "base" && theme != "sea" && theme != "alien" && theme != "fortress" && theme != "rock") {
        j.o.Fail("\"theme\" is one of base, sea, alien, fortress, rock");
        return;
    }
    GenPaintNoise big(j.rnd.Next(), 6, std::max(1, j.h / 96)), fine(j.rnd.Next(), 40, std::max(1, j.h / 16));
    GenPaintCanvas cv(j.w, j.h);
    for (int32_t y = 0; y < j.h; ++y)
        for (int32_t x = 0; x < j.w; ++x) {
            const double u = static_cast<double>(x) / j.w, v = static_cast<double>(y) / j.h;
            const double n1 = big.At(u, v), n2 = fine.At(u, v);
            GenPaintRGBA c;
            if (theme == "sea") {
                // j.h / 32 is a whole-number division on purpose for the tiling: 480 gives 15
                // complete waves, so the bottom row leads into the top one. The noise bends the
                // crests.
                const double wave = std::sin((y * 2 * M_PI / j.h) * (j.h / 32) + n1 * 9 + x * 0.05);
                c = GenPaint_Mix(a, b, static_cast<float>(n1));
                // The fine noise breaks the crests into short pieces of foam.
                if (wave > 0.92 && n2 > 0.45) c = line;
                if (n1 > 0.72) c = GenPaint_Mix(c, lamp, 0.55f);  // shallows
            } else if (theme == "alien") {
                // The product of the sines is near zero along winding curves, and those become the
                // veins between the cells.
                const double cell = std::fabs(std::sin(n1 * 14) * std::sin(n2 * 9));
                c = GenPaint_Mix(a, b, static_cast<float>(cell));
                if (cell < 0.05) c = line;
                if (n2 > 0.94 && cell > 0.5) c = lamp;
            } else if (theme == "rock") {
                c = GenPaint_Mix(a, b, static_cast<float>(n1 * 0.7 + n2 * 0.3));
                // Draws a contour line where the coarse noise passes through 0.5.
                if (std::fabs(n1 - 0.5) < 0.012) c = line;
            } else {
                c = GenPaint_Mix(a, b, static_cast<float>(n1 * 0.6 + n2 * 0.4));
                // The grid meets across the wrap when the height is a multiple of 64, or of 128
                // for the roads. The building test below samples the noise at the square's centre,
                // so the whole block agrees: x = 200 has gx = 8 and samples at 224.
                const int32_t gx = x % 64, gy = y % 64;
                if (theme == "fortress") {
                    if (gx == 0 || gy == 0) c = line;
                    if ((gx == 4 || gx == 59) && (gy == 4 || gy == 59)) c = GenPaint_Shade(line, 0.3f);
                    if (gx == 32 && gy == 32 && ((x / 64 + y / 64) % 3) == 0) c = lamp;
                } else {
                    // Roads every 128 px and building blocks where the noise is high.
                    if (x % 128 < 6 || y % 128 < 6) c = GenPaint_Shade(line, -0.25f);
                    else if (big.At((x - gx + 32.0) / j.w, (y - gy + 32.0) / j.h) > 0.55 && gx > 12 && gx < 52 && gy > 12 &&
                             gy < 52) {
                        c = GenPaint_Shade(line, static_cast<float>(gy < 16 ? 0.2 : -0.1));
                        if (gx == 30 && gy == 30) c = lamp;
                    }
                }
            }
            c.a = 1;
            cv.Set(x, y, c);
        }
    for (int32_t i = 0; i < j.n; ++i) j.frames.push_back(cv.Image());
}

// A mostly transparent layer: soft clouds, drifting rocks or dust, wrapping
// vertically.
void GenPaint_Parallax(GenPaintJob& j)
{
    const std::string kind = j.o.Text("kind", "clouds");
    const GenPaintRGBA c = j.o.Colour("color", "#6070a0"), dark = j.o.Colour("dark", "#202438");
    const double cover = j.o.Range("cover", 0.25, 0, 1);
    if (kind != "clouds" && kind != "rocks" && kind != "dust") {
        j.o.Fail("\"kind\" is one of clouds, rocks, dust");
        return;
    }
    GenPaintCanvas cv(j.w, j.h);
    if (kind == "clouds") {
        GenPaintNoise big(j.rnd.Next(), 6, std::max(1, j.h / 90)), fine(j.rnd.Next(), 24, std::max(1, j.h / 24));
        for (int32_t y = 0; y < j.h; ++y)
            for (int32_t x = 0; x < j.w; ++x) {
                const double u = static_cast<double>(x) / j.w, v = static_cast<double>(y) / j.h;
                // Noise above 1 - cover becomes cloud, so the default 0.25 keeps what exceeds
                // 0.75. A surplus of 0.1 gives opacity 0.3 and a colour 40% of the way from dark.
                const double d = big.At(u, v) * 0.75 + fine.At(u, v) * 0.25 - (1 - cover);
                if (d <= 0) continue;
                const float al = static_cast<float>(std::min(0.7, d * 3));
                cv.Over(x, y, GenPaint_Mix(dark, c, static_cast<float>(std::min(1.0, d * 4))), al);
            }
    } else {
        // The default cover gives 750 specks or 15 rocks.
        const int32_t count = static_cast<int32_t>(cover * (kind == "dust" ? 3000 : 60));
        for (int32_t k = 0; k < count; ++k) {
            const double x = j.rnd.Range(0, j.w), y = j.rnd.Range(0, j.h);
            if (kind == "dust") {
                cv.Over(static_cast<int32_t>(x), static_cast<int32_t>(y), c, static_cast<float>(j.rnd.Range(0.3, 0.8)));
                continue;
            }
            const double r = j.rnd.Range(3, 12);
            // Drawn three times a height apart so a rock across the edge wraps.
            for (int32_t wrap = -1; wrap <= 1; ++wrap) {
                // The dark ellipse is one pixel larger and goes first, which leaves a rim around
                // each rock, also where rocks overlap.
                cv.Ellipse(x, y + wrap * j.h, r + 1, r * 0.8 + 1, dark);
                cv.Ellipse(x, y + wrap * j.h, r, r * 0.8, c);
                cv.Ellipse(x - r * 0.3, y + wrap * j.h - r * 0.25, r * 0.4, r * 0.3, GenPaint_Shade(c, 0.3f));
            }
        }
    }
    for (int32_t i = 0; i < j.n; ++i) j.frames.push_back(cv.Image());
}

// The side panels over x 0-185 and 455-640 with the playfield open between.
void GenPaint_Frame(GenPaintJob& j)
{
    const GenPaintRGBA panel = j.o.Colour("color", "#181c2a"), trim = j.o.Colour("trim", "#7c8cb0"),
                       dark = j.o.Colour("dark", "#0a0c14"), lamp = j.o.Colour("lamp", "#40c0ff");
    const int32_t left = static_cast<int32_t>(j.o.Range("left", 185, 0, j.w));
    // The default is tested against the limits too, so a canvas narrower than 455 pixels must give
    // its own value.
    const int32_t right = static_cast<int32_t>(j.o.Range("right", 455, left, j.w));
    GenPaintNoise noise(j.rnd.Next(), 16, std::max(1, j.h / 40));
    GenPaintCanvas cv(j.w, j.h);
    for (int32_t y = 0; y < j.h; ++y)
        for (int32_t x = 0; x < j.w; ++x) {
            if (x >= left && x < right) continue;
            // Counts outwards from the playfield on both sides, so one set of rules gives mirrored
            // borders. With the defaults, x = 184 and x = 455 are both 0.
            const int32_t fromEdge = x < left ? left - 1 - x : x - right;
            GenPaintRGBA c = GenPaint_Shade(panel, static_cast<float>((noise.At(static_cast<double>(x) / j.w,
                                                                                static_cast<double>(y) / j.h) - 0.5) * 0.2));
            if (fromEdge < 2) c = trim;
            else if (fromEdge < 5) c = dark;
            else if (fromEdge == 5) c = GenPaint_Shade(trim, -0.4f);
            else if (y % 90 == 0) c = dark;
            else if (y % 90 == 1) c = GenPaint_Shade(panel, 0.25f);
            // A lamp strip 9 rows tall in each 90-row plate, 12 pixels from the inner edge.
            if (fromEdge == 12 && y % 90 > 40 && y % 90 < 50) c = lamp;
            c.a = 1;
            cv.Set(x, y, c);
        }
    for (int32_t i = 0; i < j.n; ++i) j.frames.push_back(cv.Image());
}

// ---- text in the font's glyphs -----------------------------------------------

const char kGenPaintGlyphs[] = "!#$%&*()-=+\\;:/?'\",.<> 1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Draws the font sprite once, then for each frame cuts the text into lines, centres the block and
// stamps the glyphs as enlarged masks. A character's place in the glyph string is its frame in the
// font, so both must keep the same order.
void GenPaint_Text(GenPaintJob& j)
{
    const std::string font = j.o.Text("font", "spr_font");
    const std::string texts = j.o.Text("text", "");
    const int32_t scale = static_cast<int32_t>(j.o.Range("scale", 1, 1, 16));
    const GenPaintRGBA top = j.o.Colour("color", "#ffffff"), bottom = j.o.Colour("color2", "#ffffff"),
                       outline = j.o.Colour("outline", "#00000000"), shine = j.o.Colour("shine", "#00000000");
    const int32_t gw = static_cast<int32_t>(j.o.Range("glyph", 8, 1, 64));
    // Bad values come back from Range as they are, so the glyph size and scale must be known good
    // before they size anything.
    if (!j.o.ok) return;
    std::vector<GenImage> glyphs;
    if (!GenArt_DrawOther(j.book, font, gw, gw, static_cast<int32_t>(sizeof kGenPaintGlyphs - 1), j.depth, glyphs, j.error)) {
        // The message is already in the error string, which the options object shares, so Fail
        // would overwrite it. The flag is set directly and this line's position goes in front.
        j.o.ok = false;
        j.error = GenText_Where(j.o.line) + j.error;
        return;
    }
    // Frames are separated by ';' (cycled when fewer), lines by '|', '_' is a
    // space and {n} the frame number from 1.
    std::vector<std::string> perFrame;
    size_t start = 0;
    // Even an empty text leaves one entry in the list, which keeps the remainder below from
    // dividing by zero.
    for (;;) {
        const size_t semi = texts.find(';', start);
        perFrame.push_back(texts.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    for (int32_t i = 0; i < j.n; ++i) {
        // With "A;B" and three frames the texts are A, B, A.
        std::string t = perFrame[static_cast<size_t>(i) % perFrame.size()];
        for (size_t p; (p = t.find("{n}")) != std::string::npos;) t.replace(p, 3, std::to_string(i + 1));
        std::replace(t.begin(), t.end(), '_', ' ');
        std::vector<std::string> lines;
        size_t s0 = 0;
        for (;;) {
            const size_t bar = t.find('|', s0);
            lines.push_back(t.substr(s0, bar == std::string::npos ? std::string::npos : bar - s0));
            if (bar == std::string::npos) break;
            s0 = bar + 1;
        }
        GenPaintCanvas cv(j.w, j.h);
        const int32_t lineH = gw * scale + scale * 2;
        // The last line has no gap under it. Glyph size 8 at scale 2 makes lines of 20, so two
        // lines take 40 - 4 = 36.
        const int32_t blockH = lineH * static_cast<int32_t>(lines.size()) - scale * 2;
        for (size_t li = 0; li < lines.size(); ++li) {
            const int32_t textW = static_cast<int32_t>(lines[li].size()) * gw * scale;
            // Text wider than the canvas gets a negative start and is cut at both ends, as Set
            // ignores points outside.
            const int32_t x0 = (j.w - textW) / 2, y0 = (j.h - blockH) / 2 + static_cast<int32_t>(li) * lineH;
            for (size_t ci = 0; ci < lines[li].size(); ++ci) {
                const char* g = std::strchr(kGenPaintGlyphs, lines[li][ci]);
                // strchr also finds the terminating zero, so a zero character has to be refused
                // separately or it would index past the last glyph.
                if (!g || lines[li][ci] == 0) {
                    j.o.Fail(std::string("no glyph for '") + lines[li][ci] + "' in the font");
                    return;
                }
                const GenImage& img = glyphs[static_cast<size_t>(g - kGenPaintGlyphs)];
                for (int32_t gy = 0; gy < gw * scale; ++gy)
                    for (int32_t gx = 0; gx < gw * scale; ++gx) {
                        const uint32_t p = img.pixels[static_cast<size_t>(gy / scale) * static_cast<size_t>(gw) + static_cast<size_t>(gx / scale)];
                        // The font serves as a mask: pixels at least half opaque are stamped, and
                        // their own colour is ignored.
                        if ((p >> 24) < 128) continue;
                        const float k = static_cast<float>(gy) / static_cast<float>(gw * scale);
                        cv.Set(x0 + static_cast<int32_t>(ci) * gw * scale + gx, y0 + gy, GenPaint_Mix(top, bottom, k));
                    }
            }
        }
        if (shine.a > 0 && j.n > 1) {
            // A bright diagonal band crossing the text once over the frames.
            const double pos = -j.h + (j.w + 2.0 * j.h) * i / (j.n - 1);
            for (int32_t y = 0; y < j.h; ++y)
                for (int32_t x = 0; x < j.w; ++x)
                    if (cv.At(x, y).a > 0 && std::fabs(x + y * 0.6 - pos) < 6 * scale) cv.At(x, y) = GenPaint_Mix(cv.At(x, y), shine, shine.a);
        }
        // Comes after the shine, so the band does not brighten the outline.
        if (outline.a > 0) cv.Outline(outline);
        j.frames.push_back(cv.Image());
    }
}

// ---- sprites made from other sprites ----------------------------------------------

void GenPaint_Derived(GenPaintJob& j, const std::string& kind)
{
    const std::string of = j.o.Text("of", "");
    const GenPaintRGBA colour = j.o.Colour("color", kind == "ghost" ? "#80c0ff" : "#000000");
    const double alpha = j.o.Range("alpha", kind == "ghost" ? 0.45 : 1.0, 0, 1);
    if (!j.o.ok) return;
    if (of.empty()) {
        j.o.Fail("\"draw " + kind + "\" needs of=SPRITE");
        return;
    }
    std::vector<GenImage> src;
    // A wreck is made from the first frame alone and repeated; the other kinds follow their source
    // frame by frame. The depth is handed on for the check against sprites drawn from each other.
    if (!GenArt_DrawOther(j.book, of, j.w, j.h, kind == "wreck" ? 1 : j.n, j.depth, src, j.error)) {
        j.o.ok = false;
        j.error = GenText_Where(j.o.line) + j.error;
        return;
    }
    for (int32_t i = 0; i < j.n; ++i) {
        GenImage img = src[static_cast<size_t>(i) % src.size()];
        // Restarted with the same seed per frame, so a wreck's holes stay in place instead of
        // crawling. It depends on the sprite's name and not on the seed option.
        GenRandom rnd(GenText_Hash(j.name) + 77u);
        for (size_t p = 0; p < img.pixels.size(); ++p) {
            GenPaintRGBA c = GenPaint_FromPixel(img.pixels[p]);
            // Empty pixels are skipped before a number is drawn, so the sequence follows the
            // opaque ones.
            if (c.a <= 0) continue;
            if (kind == "shadow") c = {colour.r, colour.g, colour.b, static_cast<float>(c.a * alpha)};
            else if (kind == "ghost") {
                c = GenPaint_Mix(c, colour, 0.5f);
                c.a = static_cast<float>(c.a * alpha);
            } else {
                // Wreck: burnt and broken; some embers glow on alternate frames.
                const float grey = (c.r + c.g + c.b) / 3;
                // Mostly grey with a warm cast and a trace of the old red: white turns into 0.55,
                // 0.38, 0.34.
                c = {grey * 0.45f + c.r * 0.1f, grey * 0.38f, grey * 0.34f, c.a};
                const uint32_t r = rnd.Next() % 100;
                // Out of 100 values, 6 punch a hole, 2 become embers and 12 darken the pixel
                // further.
                if (r < 6) c.a = 0;
                else if (r < 8) c = ((static_cast<int32_t>(p) + i) % 3 == 0) ? GenPaintRGBA{1, 0.55f, 0.15f, 1} : GenPaintRGBA{0.5f, 0.15f, 0.05f, 1};
                else if (r < 20) c = GenPaint_Shade(c, -0.4f);
            }
            img.pixels[p] = c.a <= 0 ? 0u : GenPaint_ToPixel(c);
        }
        j.frames.push_back(std::move(img));
    }
}

}  // namespace

// Chains the steps of one draw line: parse, seed, pick the painter, run it, then check options and
// frame count. On failure it returns false with a message that starts with the line's position.
bool GenPaint_Draw(const GenArtBook& book, const GenLine& line, const std::string& name, int32_t width, int32_t height,
                   int32_t frameCount, int32_t depth, std::vector<GenImage>& frames, std::string& error)
{
    if (line.words.size() < 2) {
        error = GenText_Where(line) + "expected \"draw KIND key=value ...\"";
        return false;
    }
    GenPaintOptions o{line, {}, {}, &error};
    if (!GenText_Options(line, 2, o.values, error)) return false;
    // Without a seed the sprite's name decides, so two sprites with the same line still differ.
    // Reading it here makes seed a valid option for all kinds.
    const double seed = o.Number("seed", GenText_Hash(name));
    GenPaintJob j{book, name, width, height, frameCount, depth, o, GenRandom(static_cast<uint32_t>(seed)), frames, error};
    const std::string& kind = line.words[1];
    // Painters append to this list, so leftovers from the caller would spoil the count below.
    frames.clear();
    // Built on the first call and kept. Kinds that share a painter differ in the argument their
    // lambda passes; a new kind needs its painter and an entry here.
    static const std::map<std::string, std::function<void(GenPaintJob&)>> kinds = {
        {"fill", GenPaint_Fill},
        {"explosion", GenPaint_Explosion},
        {"glow", [](GenPaintJob& job) { GenPaint_Glow(job, false); }},
        {"ring", [](GenPaintJob& job) { GenPaint_Glow(job, true); }},
        {"orb", [](GenPaintJob& job) { GenPaint_Shot(job, false); }},
        {"dart", [](GenPaintJob& job) { GenPaint_Shot(job, true); }},
        {"boss", GenPaint_Boss},
        {"asteroid", GenPaint_Asteroid},
        {"flame", GenPaint_Flame},
        {"laser", GenPaint_Laser},
        {"arm", GenPaint_Arm},
        {"wall", GenPaint_Wall},
        {"platform", GenPaint_Platform},
        {"space", GenPaint_Space},
        {"ground", GenPaint_Ground},
        {"parallax", GenPaint_Parallax},
        {"frame", GenPaint_Frame},
        {"text", GenPaint_Text},
        {"shadow", [](GenPaintJob& job) { GenPaint_Derived(job, "shadow"); }},
        {"ghost", [](GenPaintJob& job) { GenPaint_Derived(job, "ghost"); }},
        {"wreck", [](GenPaintJob& job) { GenPaint_Derived(job, "wreck"); }},
    };
    auto it = kinds.find(kind);
    if (it == kinds.end()) {
        error = GenText_Where(line) + "unknown drawing \"" + kind + "\"";
        return false;
    }
    // A bad seed stops here, before any painting.
    if (o.ok) it->second(j);
    if (!o.ok || !o.Finish()) {
        // Drops what was painted before the error showed up, so the caller is not left with half a
        // sprite.
        frames.clear();
        return false;
    }
    // Holds painters to their contract of one image per frame, and would catch a new one that
    // forgets to append.
    if (frames.size() != static_cast<size_t>(frameCount)) {
        error = GenText_Where(line) + "the drawing made " + std::to_string(frames.size()) + " frames";
        return false;
    }
    return true;
}
