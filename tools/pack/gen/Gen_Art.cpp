// Sprite sources under assets/art/: a palette of letters, sprites drawn as
// pixel grids of those letters, copies with swapped letters, and sprites
// made by a drawing procedure ("draw KIND key=value ...", Gen_Paint.cpp).
//
//   palette                 sprite spr_bullet_1_lv1
//   k #101018               anim pulse 0.3
//   Y #ffe040               frame
//                           ..YY..
//                           ...
//
// A grid runs from the line after "frame" to the next blank line; "." is
// transparent. Options of a sprite: "mirror" (the grid is the left half,
// copied onto the right) or "mirror-odd" (the same around a shared centre
// column), "exact" (the frame count asked must be the grid count; otherwise
// grids repeat), "anim spin [FROM]" (frame k turned k*360/N degrees
// counter-clockwise), "anim rotate FROM TO" (turned from one angle to the
// other over the frames), "anim pulse AMOUNT" (brightness swinging once
// over the frames), "like SPRITE a=b ..." (another sprite's grids with
// letters swapped).
#include <cmath>
#include <map>
#include <memory>

#include "Gen_Art.h"
#include "Gen_Text.h"

// The rows are kept as raw text and decoded only when the sprite is drawn. Row r comes from book
// line "line + r", which is how errors find their place.
struct GenArtFrame {
    size_t line = 0;  // index of the first row in the book's lines
    std::vector<std::string> rows;
};

// The three line fields are indices into the book's lines, whose words are interpreted at drawing
// time. If a sprite repeats such a line, the last one counts.
struct GenArtSprite {
    size_t line = 0;  // "sprite NAME"
    bool mirror = false, mirrorOdd = false, exact = false;
    size_t animLine = 0, likeLine = 0, drawLine = 0;  // 0: none (line 0 is never a sprite line)
    std::vector<GenArtFrame> frames;
};

// The result of one parse, read-only while drawing. Sprites refer to lines by index and to each
// other by name, so one may copy another that is defined further down.
struct GenArtBook {
    std::string dir;
    std::vector<GenLine> lines;
    std::map<char, uint32_t> palette;
    std::map<std::string, GenArtSprite> sprites;
};

namespace {

constexpr int32_t kGenArtMaxSide = 4096;
constexpr int32_t kGenArtMaxFrames = 1024;
// Limits both chains of "like" and drawings nested in drawings, which share one depth counter.
constexpr int32_t kGenArtMaxDepth = 8;
// Four frames of 4096 x 4096 reach exactly this number and still pass; a fifth is refused.
constexpr int64_t kGenArtMaxPixels = int64_t{1} << 26;  // all frames together

// Used to end a grid at a line holding just one of these words, so no grid row may spell one. A
// line with values, such as "anim pulse 0.3", does not end a grid and needs a blank line before
// it.
bool GenArt_IsKeyword(const std::string& w)
{
    return w == "palette" || w == "sprite" || w == "frame" || w == "anim" || w == "like" || w == "draw" ||
           w == "mirror" || w == "mirror-odd" || w == "exact";
}

// Walks the lines with two pieces of state, the open palette or the open sprite; opening one
// closes the other. All lines share one book, so a palette letter or sprite name can be defined
// only once in it. Stops at the first error.
bool GenArt_Parse(const std::string& dir, GenArtBook& book, std::string& error)
{
    // A dummy line 0 so that 0 can mean "no line" in the sprite records.
    book.lines.push_back(GenLine{});
    if (!GenText_ReadFolder(dir, book.lines, error)) return false;
    GenArtSprite* sprite = nullptr;
    bool inPalette = false;
    for (size_t i = 1; i < book.lines.size(); ++i) {
        const GenLine& l = book.lines[i];
        if (l.words.empty()) continue;
        const std::string& key = l.words[0];
        // The two section words are tested before palette entries, since they are what ends a
        // palette; blank lines do not.
        if (key == "palette") {
            inPalette = true;
            sprite = nullptr;
            continue;
        }
        if (key == "sprite") {
            inPalette = false;
            if (l.words.size() != 2) {
                error = GenText_Where(l) + "expected \"sprite NAME\"";
                return false;
            }
            // On a duplicate, emplace leaves the first sprite alone and returns it, which gives
            // the message its earlier place.
            auto [it, fresh] = book.sprites.emplace(l.words[1], GenArtSprite{});
            if (!fresh) {
                error = GenText_Where(l) + "sprite \"" + l.words[1] + "\" is already defined at " +
                        GenText_Where(book.lines[it->second.line]);
                // Drops the last two characters of the second location, the separator that
                // otherwise leads into a message.
                error.resize(error.size() - 2);
                return false;
            }
            // The pointer stays good while more sprites are added, because std::map does not move
            // its elements.
            sprite = &it->second;
            sprite->line = i;
            continue;
        }
        if (inPalette) {
            uint32_t colour = 0;
            if (l.words.size() != 2 || l.words[0].size() != 1 || !GenText_Colour(l.words[1], colour)) {
                error = GenText_Where(l) + "expected a palette entry \"LETTER #RRGGBB[AA]\"";
                return false;
            }
            if (!book.palette.emplace(l.words[0][0], colour).second) {
                error = GenText_Where(l) + "palette letter '" + l.words[0] + "' is defined twice";
                return false;
            }
            continue;
        }
        if (!sprite) {
            error = GenText_Where(l) + "\"" + key + "\" outside a sprite or palette";
            return false;
        }
        if (key == "mirror") sprite->mirror = true;
        else if (key == "mirror-odd") sprite->mirrorOdd = true;
        else if (key == "exact") sprite->exact = true;
        else if (key == "anim") sprite->animLine = i;
        else if (key == "like") sprite->likeLine = i;
        else if (key == "draw") sprite->drawLine = i;
        else if (key == "frame") {
            GenArtFrame f;
            f.line = i + 1;
            // Looks one line ahead, so i ends on the last row and the outer loop goes on with the
            // line that ended the grid. A following "frame" can therefore come without a blank
            // line between.
            while (i + 1 < book.lines.size() && !book.lines[i + 1].text.empty() &&
                   !(book.lines[i + 1].words.size() == 1 && GenArt_IsKeyword(book.lines[i + 1].words[0]))) {
                ++i;
                f.rows.push_back(book.lines[i].text);
            }
            if (f.rows.empty()) {
                error = GenText_Where(l) + "frame without a grid";
                return false;
            }
            sprite->frames.push_back(std::move(f));
        } else {
            error = GenText_Where(l) + "unknown word \"" + key + "\" in sprite";
            return false;
        }
        // Only these flags are checked fully here. The values of "anim", "like" and "draw" are
        // checked on drawing, so a mistake there shows up only when that sprite, or one copying
        // it, is asked for.
        if ((key == "mirror" || key == "mirror-odd" || key == "exact") && l.words.size() != 1) {
            error = GenText_Where(l) + "\"" + key + "\" takes no values";
            return false;
        }
    }
    return true;
}

// One grid into pixels; letters swapped through swaps first.
bool GenArt_DecodeGrid(const GenArtBook& book, const GenArtSprite& s, const GenArtFrame& f,
                       const std::map<char, char>& swaps, int32_t width, int32_t height, GenImage& out,
                       std::string& error)
{
    // The first row exists, as the parser refuses a frame without rows.
    const size_t cols = f.rows[0].size();
    for (size_t r = 0; r < f.rows.size(); ++r) {
        if (f.rows[r].size() != cols) {
            error = GenText_Where(book.lines[f.line + r]) + "ragged row: " + std::to_string(f.rows[r].size()) +
                    " letters where the grid's first row has " + std::to_string(cols);
            return false;
        }
    }
    // Eight letters a row give 16 columns with "mirror" and 15 with "mirror-odd", whose last
    // letter is the shared centre. With both set, "mirror" wins.
    const size_t fullCols = s.mirror ? cols * 2 : s.mirrorOdd ? cols * 2 - 1 : cols;
    // Grids are not scaled; the size asked for must match exactly.
    if (fullCols != static_cast<size_t>(width) || f.rows.size() != static_cast<size_t>(height)) {
        error = GenText_Where(book.lines[f.line]) + "grid is " + std::to_string(fullCols) + "x" +
                std::to_string(f.rows.size()) + ", the sprite is asked at " + std::to_string(width) + "x" +
                std::to_string(height);
        return false;
    }
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t r = 0; r < f.rows.size(); ++r) {
        for (size_t c = 0; c < cols; ++c) {
            char letter = f.rows[r][c];
            // Swapping comes before the test for ".", so "a=." makes a letter transparent and
            // ".=k" fills the background. Each letter is looked up once, so "a=b b=a" exchanges
            // two letters.
            auto sw = swaps.find(letter);
            if (sw != swaps.end()) letter = sw->second;
            uint32_t colour = 0;
            if (letter != '.') {
                auto p = book.palette.find(letter);
                if (p == book.palette.end()) {
                    // Names the letter as written in the grid, before any swap, so that it can be
                    // found at the given row and column.
                    error = GenText_Where(book.lines[f.line + r]) + "unknown palette letter '" +
                            std::string(1, f.rows[r][c]) + "' in column " + std::to_string(c + 1);
                    return false;
                }
                colour = p->second;
            }
            const size_t row = r * static_cast<size_t>(width);
            out.pixels[row + c] = colour;
            // With eight letters and "mirror", column 0 is copied to 15 and column 7 to 8. With
            // "mirror-odd", column 7 lands on itself.
            if (s.mirror || s.mirrorOdd) out.pixels[row + fullCols - 1 - c] = colour;
        }
    }
    return true;
}

// Turns an image counter-clockwise on screen by degrees about its centre
// (nearest texel, so pixel art stays crisp).
GenImage GenArt_Turn(const GenImage& src, double degrees)
{
    // Takes the size from src; the pixels are all overwritten below. Reading from src and writing
    // to out keeps turned pixels from being read again.
    GenImage out = src;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    // The centre lies between texels for an even side: 1.5 for a width of 4.
    const double cx = (src.width - 1) / 2.0, cy = (src.height - 1) / 2.0;
    for (int32_t y = 0; y < src.height; ++y) {
        for (int32_t x = 0; x < src.width; ++x) {
            const double dx = x - cx, dy = y - cy;
            // Works backwards, from each target pixel to the source texel it shows, so the turn
            // leaves no holes. In a 3 x 3 image turned by 90 degrees, target (0, 0) has dx = dy =
            // -1 and reads source (2, 0): the top right corner moves to the top left.
            const double sx = dx * c - dy * s + cx, sy = dx * s + dy * c + cy;
            // Rounds to the nearest texel. The tiny addition sends values meant to be exactly
            // halfway, but a hair below through sine and cosine rounding, up like the others.
            const int32_t ix = static_cast<int32_t>(std::floor(sx + 0.5 + 1e-9));
            const int32_t iy = static_cast<int32_t>(std::floor(sy + 0.5 + 1e-9));
            uint32_t p = 0;
            // The image keeps its size, so corners turned out of it are lost and places with no
            // source become transparent.
            if (ix >= 0 && iy >= 0 && ix < src.width && iy < src.height)
                p = src.pixels[static_cast<size_t>(iy) * static_cast<size_t>(src.width) + static_cast<size_t>(ix)];
            out.pixels[static_cast<size_t>(y) * static_cast<size_t>(src.width) + static_cast<size_t>(x)] = p;
        }
    }
    return out;
}

// Moves the three low bytes towards 255 for a positive amount and towards 0 for a negative one,
// keeping the top byte. A value of 100 becomes 131 at 0.2 and 80 at -0.2.
void GenArt_Brighten(GenImage& img, double amount)
{
    for (uint32_t& p : img.pixels) {
        uint32_t out = p & 0xFF000000u;
        for (int32_t ch = 0; ch < 3; ++ch) {
            double v = static_cast<double>(p >> (8 * ch) & 0xFFu);
            v = amount >= 0 ? v + (255.0 - v) * amount : v * (1.0 + amount);
            out |= static_cast<uint32_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))) << (8 * ch);
        }
        p = out;
    }
}

// Reads swaps from word "first" to the end of the line. A letter swapped twice takes the later
// value; whether the new letter is in the palette shows only when a grid is decoded.
bool GenArt_Swaps(const GenLine& l, size_t first, std::map<char, char>& swaps, std::string& error)
{
    for (size_t i = first; i < l.words.size(); ++i) {
        const std::string& w = l.words[i];
        if (w.size() != 3 || w[1] != '=') {
            error = GenText_Where(l) + "expected a letter swap \"a=b\", found \"" + w + "\"";
            return false;
        }
        swaps[w[0]] = w[2];
    }
    return true;
}

// The grid frames of a sprite (following "like" to the grids it copies),
// with the letter swaps met on the way.
bool GenArt_GridSource(const GenArtBook& book, const GenArtSprite& s, int32_t depth, const GenArtSprite*& grids,
                       std::map<char, char>& swaps, std::string& error)
{
    // The end of the chain: a sprite without "like" supplies its own grids and adds no swaps. A
    // sprite with "like" uses the copied grids even if it has frames itself.
    if (!s.likeLine) {
        grids = &s;
        return true;
    }
    const GenLine& l = book.lines[s.likeLine];
    if (l.words.size() < 2) {
        error = GenText_Where(l) + "expected \"like SPRITE [a=b ...]\"";
        return false;
    }
    auto it = book.sprites.find(l.words[1]);
    if (it == book.sprites.end()) {
        error = GenText_Where(l) + "no sprite \"" + l.words[1] + "\" to copy";
        return false;
    }
    // The depth test also ends circles such as two sprites copying each other. A sprite made by
    // "draw" has no grids to take letters from.
    if (depth >= kGenArtMaxDepth || it->second.drawLine) {
        error = GenText_Where(l) + "\"like\" needs a sprite drawn as pixel grids, within a few steps";
        return false;
    }
    std::map<char, char> mine;
    if (!GenArt_Swaps(l, 2, mine, error)) return false;
    // Swaps of the copy apply after those of what it copies.
    std::map<char, char> inner;
    if (!GenArt_GridSource(book, it->second, depth + 1, grids, inner, error)) return false;
    swaps = inner;
    // If B copies A with k=Y and C copies B with Y=r, inner holds k to Y, and this step turns it
    // into k to r.
    for (auto& [from, to] : swaps) {
        auto m = mine.find(to);
        if (m != mine.end()) to = m->second;
    }
    // Adds the copy's swaps for letters the inner ones leave alone, here Y to r. Since emplace
    // does not overwrite, the combined entries from above stand.
    for (const auto& [from, to] : mine) swaps.emplace(from, to);
    return true;
}

// Finds the grids at the end of the "like" chain, checks the frame count and the animation line,
// then builds each frame from a freshly decoded grid. Turns thus start from the unturned picture
// and rounding does not add up.
bool GenArt_DrawGrids(const GenArtBook& book, const GenArtSprite& s, const std::string& name, int32_t width,
                      int32_t height, int32_t frameCount, int32_t depth, std::vector<GenImage>& frames,
                      std::string& error)
{
    const GenArtSprite* grids = nullptr;
    std::map<char, char> swaps;
    if (!GenArt_GridSource(book, s, depth, grids, swaps, error)) return false;
    if (grids->frames.empty()) {
        error = GenText_Where(book.lines[s.line]) + "sprite \"" + name + "\" has no frames and no drawing";
        return false;
    }
    // "exact" binds when either the copy or the sprite owning the grids sets it.
    if ((s.exact || grids->exact) && grids->frames.size() != static_cast<size_t>(frameCount)) {
        error = GenText_Where(book.lines[s.line]) + "sprite \"" + name + "\" has " +
                std::to_string(grids->frames.size()) + " frames, asked for " + std::to_string(frameCount);
        return false;
    }
    // The animation line: the copy's own, else the one of what it copies.
    const size_t animAt = s.animLine ? s.animLine : grids->animLine;
    // "none" matches no branch below, so without an animation line the grids are used as they are.
    std::string anim = "none";
    double a = 0, b = 0;
    if (animAt) {
        const GenLine& l = book.lines[animAt];
        anim = l.words.size() > 1 ? l.words[1] : "";
        bool ok = false;
        // A spin without FROM leaves a at 0. A bare "anim" gives an empty kind, which no test
        // accepts.
        if (anim == "spin") ok = l.words.size() == 2 || (l.words.size() == 3 && GenText_Number(l.words[2], a));
        else if (anim == "rotate") ok = l.words.size() == 4 && GenText_Number(l.words[2], a) && GenText_Number(l.words[3], b);
        else if (anim == "pulse") ok = l.words.size() == 3 && GenText_Number(l.words[2], a) && a >= -1 && a <= 1;
        if (!ok) {
            error = GenText_Where(l) + "expected \"anim spin [FROM]\", \"anim rotate FROM TO\" or \"anim pulse AMOUNT\"";
            return false;
        }
    }
    // Grid layout follows the copied sprite's mirror setting.
    const GenArtSprite& layout = *grids;
    frames.clear();
    for (int32_t i = 0; i < frameCount; ++i) {
        // Grids repeat in order: three grids for five frames give 0, 1, 2, 0, 1.
        const GenArtFrame& f = grids->frames[static_cast<size_t>(i) % grids->frames.size()];
        GenImage img;
        if (!GenArt_DecodeGrid(book, layout, f, swaps, width, height, img, error)) return false;
        // With four frames, a spin gives 0, 90, 180 and 270 degrees, stopping short of 360 so that
        // the loop does not show one picture twice. A rotation from 0 to 90 includes both ends: 0,
        // 30, 60, 90; a single frame takes FROM, which avoids dividing by zero. A pulse of 0.3
        // goes through 0, 0.3, 0 and -0.3.
        if (anim == "spin") img = GenArt_Turn(img, a + 360.0 * i / frameCount);
        else if (anim == "rotate") img = GenArt_Turn(img, frameCount > 1 ? a + (b - a) * i / (frameCount - 1) : a);
        else if (anim == "pulse") GenArt_Brighten(img, a * std::sin(2.0 * M_PI * i / frameCount));
        frames.push_back(std::move(img));
    }
    return true;
}

}  // namespace

// Draws one sprite of a parsed book by either route. The depth grows with each step into
// GenPaint_Draw, and the test here ends sprites that need themselves.
bool GenArt_DrawOther(const GenArtBook& book, const std::string& name, int32_t width, int32_t height, int32_t frameCount,
                      int32_t depth, std::vector<GenImage>& frames, std::string& error)
{
    // The sides and frame count are bounded first, and the product is taken in 64 bits: at the
    // limits it is 2^34, too large for 32.
    if (width < 1 || height < 1 || width > kGenArtMaxSide || height > kGenArtMaxSide || frameCount < 1 ||
        frameCount > kGenArtMaxFrames ||
        static_cast<int64_t>(width) * height * frameCount > kGenArtMaxPixels) {
        error = "sprite \"" + name + "\": size " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                std::to_string(frameCount) + " frames is out of range";
        return false;
    }
    if (depth > kGenArtMaxDepth) {
        error = "sprite \"" + name + "\": drawn from itself through other sprites";
        return false;
    }
    auto it = book.sprites.find(name);
    if (it == book.sprites.end()) {
        error = "no art for sprite \"" + name + "\" under " + book.dir;
        return false;
    }
    const GenArtSprite& s = it->second;
    // A "draw" line takes precedence over grids and "like" in the same sprite.
    if (s.drawLine)
        return GenPaint_Draw(book, book.lines[s.drawLine], name, width, height, frameCount, depth + 1, frames, error);
    if (!GenArt_DrawGrids(book, s, name, width, height, frameCount, depth, frames, error)) return false;
    return true;
}

// Reads the whole art folder anew on each call and drops the book on return. A parse error in any
// sprite therefore fails the call, whichever name was asked for.
bool Gen_DrawSprite(const std::string& assetsDir, const std::string& name, int32_t width, int32_t height,
                    int32_t frameCount, std::vector<GenImage>& frames, std::string& error)
{
    error.clear();
    frames.clear();
    auto book = std::make_unique<GenArtBook>();
    book->dir = assetsDir + "/art";
    if (!GenArt_Parse(book->dir, *book, error)) return false;
    if (!GenArt_DrawOther(*book, name, width, height, frameCount, 0, frames, error)) {
        // Frames finished before the error are dropped, so a caller that gets false has an empty
        // list.
        frames.clear();
        return false;
    }
    return true;
}
