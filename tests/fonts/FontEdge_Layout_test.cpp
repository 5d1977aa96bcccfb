// Text laid out from outside, through the built-ins as game code calls them,
// on a font of 8 x 8 glyphs: empty texts, texts of line breaks only, "#" and
// a written backslash-n as plain characters, characters without a glyph and
// broken UTF-8 measured; draw_text_ext read back with wrap widths of 0,
// negative, NaN and the no-wrap width, a word longer than the width, and
// negative separations; the nine alignments of the four draws whose
// vertical rules differ once the separation is not the line height.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kEdgeLayoutW = 128, kEdgeLayoutH = 48;

class FontEdgeLayout : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kEdgeLayoutW, kEdgeLayoutH);
        // Glyphs for "A", "B", "#" and "C" (the space is added), 8 x 8 each, in white.
        std::vector<SpriteBitmap> frames;
        for (int f = 0; f < 4; ++f) frames.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        font = CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str("AB#C"), Bool(0), Num(0)});
        CallBuiltin("draw_set_font", {font});
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    RValue font{};
    static double Answer(const RValue& v) { return v.val; }
    // The lit width of each 8-pixel band of rows, from the left edge.
    std::vector<int> BandWidths()
    {
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::vector<int> bands;
        for (int band = 0; band < kEdgeLayoutH / 8; ++band) {
            int right = -1;
            for (int y = band * 8; y < band * 8 + 8; ++y)
                for (int x = 0; x < kEdgeLayoutW; ++x)
                    if ((p[size_t(y) * kEdgeLayoutW + x] & 0xFF) > 128) right = std::max(right, x);
            bands.push_back(right + 1);
        }
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return bands;
    }
};

TEST_F(FontEdgeLayout, MeasuresBreaksAndPlainCharacters)
{
    struct Case {
        const char* what;
        const char* text;
        double width, height;
    };
    const Case cases[] = {
        {"empty text", "", 0, 0},
        {"one line feed", "\n", 0, 8},
        {"two line feeds", "\n\n", 0, 16},
        {"CR LF", "\r\n", 0, 8},
        {"two CR LF", "\r\n\r\n", 0, 16},
        {"CR LF then LF: one break", "A\r\n\nB", 8, 16},
        {"CR CR: two breaks", "A\r\rB", 8, 24},
        {"# is a glyph, not a break", "A#B", 24, 8},
        {"a written backslash and n", "A\\nB", 16, 8},
        {"a character without a glyph", "\xC3\x89", 0, 8},
        {"a sequence cut short at the end", "AB\xE2", 16, 8},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(Answer(CallBuiltin("string_width", {Str(c.text)})), c.width) << c.what;
        EXPECT_EQ(Answer(CallBuiltin("string_height", {Str(c.text)})), c.height) << c.what;
        // A separation below 0 means the line height; wrapping wide enough changes nothing.
        EXPECT_EQ(Answer(CallBuiltin("string_height_ext", {Str(c.text), Num(-5), Num(1000)})), c.height) << c.what;
        EXPECT_EQ(Answer(CallBuiltin("string_width_ext", {Str(c.text), Num(-5), Num(1000)})), c.width) << c.what;
        // Drawn, none of these leaves anything on the consoles.
        CallBuiltin("draw_text", {Num(0), Num(0), Str(c.text)});
        GR_Batch_Flush();
        EXPECT_STREQ(console.release.Text(), "") << c.what;
        EXPECT_STREQ(console.error.Text(), "") << c.what;
    }
    // A trailing space counts without wrapping and is cut from a wrapped line.
    EXPECT_EQ(Answer(CallBuiltin("string_width", {Str("AB ")})), 24);
    EXPECT_EQ(Answer(CallBuiltin("string_width_ext", {Str("AB "), Num(-1), Num(1000)})), 16);
    // Three lines 3 apart: 8 + 2 x 3; a separation of 0 stacks them.
    EXPECT_EQ(Answer(CallBuiltin("string_height_ext", {Str("A\nB\nC"), Num(3), Num(-1)})), 14);
    EXPECT_EQ(Answer(CallBuiltin("string_height_ext", {Str("A\nB\nC"), Num(0), Num(-1)})), 8);
}

TEST_F(FontEdgeLayout, WrapWidthsReadBack)
{
    const char* text = "AB ABABAB A";
    struct Case {
        const char* what;
        double width;
        std::vector<int> bands;  // lit width per 8-row band
        bool unableToFit;
    };
    const std::vector<int> oneLine = {88, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"no wrap (-1)", -1, oneLine, false},
        {"no wrap (very negative)", -1e9, oneLine, false},
        {"the no-wrap width itself", 10000000, oneLine, false},
        {"wide enough", 88, oneLine, false},
        // The long word stays whole on a line of its own and overflows.
        {"narrower than the long word", 20, {16, 48, 8, 0, 0, 0}, false},
        {"one glyph wide", 8, {16, 48, 8, 0, 0, 0}, false},
        // Not even the first character fits: the message, no lines.
        {"width 0", 0, {0, 0, 0, 0, 0, 0}, true},
        {"width NaN reads as 0", std::nan(""), {0, 0, 0, 0, 0, 0}, true},
        {"width below one glyph", 5, {0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        CallBuiltin("draw_text_ext", {Num(0), Num(0), Str(text), Num(-1), Num(c.width)});
        EXPECT_EQ(BandWidths(), c.bands) << c.what;
        const std::string said = console.release.Text();
        EXPECT_EQ(said.find("unable to fit") != std::string::npos, c.unableToFit) << c.what << ": " << said;
    }
    // Negative separations step by the line height, for every draw built-in.
    CallBuiltin("draw_text_ext", {Num(0), Num(0), Str("A\nAB\nABC"), Num(-20), Num(-1)});
    EXPECT_EQ(BandWidths(), (std::vector<int>{8, 16, 24, 0, 0, 0}));
    CallBuiltin("draw_text_ext_colour", {Num(0), Num(0), Str("A\nAB\nABC"), Num(-20), Num(-1), Num(0xFFFFFF),
                                         Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)});
    EXPECT_EQ(BandWidths(), (std::vector<int>{8, 16, 24, 0, 0, 0}));
    CallBuiltin("draw_text_ext_transformed", {Num(0), Num(0), Str("A\nAB\nABC"), Num(-20), Num(-1), Num(1), Num(1), Num(0)});
    EXPECT_EQ(BandWidths(), (std::vector<int>{8, 16, 24, 0, 0, 0}));
    // A separation of 16 leaves an empty band between lines; "\n\n" an empty line.
    CallBuiltin("draw_text_ext", {Num(0), Num(0), Str("A\nAB"), Num(16), Num(-1)});
    EXPECT_EQ(BandWidths(), (std::vector<int>{8, 0, 16, 0, 0, 0}));
    CallBuiltin("draw_text", {Num(0), Num(0), Str("A\n\nABC")});
    EXPECT_EQ(BandWidths(), (std::vector<int>{8, 0, 24, 0, 0, 0}));
}

TEST_F(FontEdgeLayout, AlignmentsWithASeparationOtherThanTheLineHeight)
{
    constexpr int W = 128, H = 96;
    UseWideTarget(W, H);
    CallBuiltin("draw_set_font", {font});
    const RValue white = Num(0xFFFFFF);
    const char* text = "A\nAA";  // lines 8 and 16 wide, 20 apart, 8 high
    struct Draw {
        const char* builtin;
        int scale;       // x scale
        int rise[3];     // how far top, middle and bottom move the text up
    };
    // draw_text_ext: h div 2 + ((n - 1) sep) div 2 and h + (n - 1) sep; the
    // others: n sep div 2 and n sep.
    const Draw draws[] = {
        {"draw_text_ext", 1, {0, 14, 28}},
        {"draw_text_ext_colour", 1, {0, 20, 40}},
        {"draw_text_ext_transformed", 2, {0, 20, 40}},
        {"draw_text_ext_transformed_colour", 2, {0, 20, 40}},
    };
    for (const Draw& d : draws)
        for (int h = 0; h < 3; ++h)
            for (int v = 0; v < 3; ++v) {
                CallBuiltin("draw_set_halign", {Num(h)});
                CallBuiltin("draw_set_valign", {Num(v)});
                std::vector<RValue> args = {Num(64), Num(40), Str(text), Num(20), Num(-1)};
                if (d.scale != 1) args.insert(args.end(), {Num(d.scale), Num(1), Num(0)});
                if (std::string(d.builtin).find("colour") != std::string::npos)
                    args.insert(args.end(), {white, white, white, white, Num(1)});
                CallBuiltin(d.builtin, args);
                GR_Batch_Flush();
                const std::vector<uint32_t> p = Read(target);
                GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
                int left = W, top = H, right = -1, bottom = -1;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if ((p[size_t(y) * W + x] & 0xFF) > 128) {
                            left = std::min(left, x);
                            top = std::min(top, y);
                            right = std::max(right, x);
                            bottom = std::max(bottom, y);
                        }
                const int wide = 16 * d.scale;  // the wider line
                const int wantLeft = 64 - (h == 1 ? wide / 2 : h == 2 ? wide : 0), wantTop = 40 - d.rise[v];
                const std::string what = std::string(d.builtin) + " halign " + std::to_string(h) + " valign " + std::to_string(v);
                EXPECT_EQ(left, wantLeft) << what;
                EXPECT_EQ(right, wantLeft + wide - 1) << what;
                EXPECT_EQ(top, wantTop) << what;
                EXPECT_EQ(bottom, wantTop + 27) << what;
            }
}

}  // namespace
