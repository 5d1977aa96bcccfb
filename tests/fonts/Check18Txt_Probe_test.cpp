// Text built-ins called through the table with what game code may pass: odd
// texts, stale fonts, hostile sizes, ranges, separations, widths and effects.
// Each call must finish without fault and the drawing stay readable.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

// NaN compares false with every number, itself included, so a check written as "below the least or
// above the most" lets it through. That makes it a separate case from the infinities, which do
// compare as out of range.
constexpr double kA18Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double kA18Inf = std::numeric_limits<double>::infinity();

// A call whose script error (if any) is caught and dropped.
RValue A18Call(const char* name, std::vector<RValue> args)
{
    // The result is undefined before the call starts. A call that raises never reaches the
    // assignment, so the caller still gets a defined value, and the tests below pass such a result
    // on to draw_set_font and the other font calls as it is.
    RValue r;
    RValue_InitUndefined(&r);
    ReportedScriptError([&] { r = CallBuiltin(name, std::move(args)); });
    return r;
}

class Check18TxtProbe : public WideRenderTest {
protected:
    // The target is 64 by 40 pixels. The tests below repeat these numbers as literals, in their
    // draw positions and when they index the pixels read back, so a change here has to be made
    // there too.
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(64, 40);
    }
    // The text built-ins stop while the renderer they draw with is still up, the reverse of the
    // order in SetUp.
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // Adds a sprite of solid white 6 by 8 frames with its origin at 0, 0 and returns its index.
    // The sprite object is handed to Sprite_Add, and the tests keep nothing but the index.
    int32_t Check18Sprite(int32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(6, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    // Runs the text built-ins over nine texts and eight numbers, 459 calls in all, with whatever
    // font and alignment the caller has set. It expects nothing of the pixels or the results; it
    // is there to be called again after each change of state.
    void Check18DrawAll()
    {
        // These are an empty text, texts of line breaks alone, texts with "#", and bytes that are
        // not well-formed UTF-8, some of them ending in the middle of a sequence.
        const char* texts[] = {"", "\n\n\n", "#", "a#b##c", "\xff\xfe\xc3", "ab\xe2\x82", "\xc0\x80x", "\r\n\r", "\xf4\x90\x80\x80"};
        // Converting a NaN, an infinity or a number out of range to an integer type is undefined
        // in C++, so the built-ins have to bound these first. 3e9 is too large for 32 bits signed
        // but fits in 64, while 1e30 fits in neither.
        const double odd[] = {kA18Nan, -kA18Inf, kA18Inf, -1, -1e30, 1e30, 0, 3e9};
        for (const char* t : texts) {
            A18Call("draw_text", {Num(2), Num(2), Str(t)});
            A18Call("string_width", {Str(t)});
            A18Call("string_height", {Str(t)});
            for (double d : odd) {
                A18Call("string_width_ext", {Str(t), Num(d), Num(d)});
                A18Call("string_height_ext", {Str(t), Num(d), Num(d)});
                A18Call("draw_text_ext", {Num(2), Num(2), Str(t), Num(d), Num(d)});
                A18Call("draw_text_transformed", {Num(2), Num(2), Str(t), Num(d), Num(d), Num(d)});
                A18Call("draw_text_ext_transformed_colour",
                            {Num(2), Num(2), Str(t), Num(d), Num(d), Num(d), Num(d), Num(d), Num(d), Num(d), Num(d),
                             Num(d), Num(d)});
                // Here the position takes the odd number as well; the calls above keep it at 2, 2.
                A18Call("draw_text_ext_colour",
                            {Num(d), Num(d), Str(t), Num(d), Num(d), Num(d), Num(d), Num(d), Num(d), Num(d)});
            }
        }
        // Draws what is still queued now, before the caller changes or deletes the font that the
        // quads came from.
        GR_Batch_Flush();
    }
};

// The test has no expectation of its own: it passes by getting to its end. State carries over from
// one block to the next, so each block starts with the font and alignment that the one before it
// left.
TEST_F(Check18TxtProbe, HostileArgumentsEverywhere)
{
    // 0 to 2 are the alignments the other tests use, and -1 lies just below them. At 3 the number
    // is replaced by NaN across and by 1e40 down, which is beyond even the range of a float.
    for (int h = -1; h <= 3; ++h) {
        A18Call("draw_set_halign", {Num(h == 3 ? kA18Nan : h)});
        A18Call("draw_set_valign", {Num(h == 3 ? 1e40 : h)});
        Check18DrawAll();
    }
    const double sizes[] = {kA18Nan, -5, 0, 1e30, kA18Inf, 0.01};
    for (double s : sizes) {
        const RValue f = A18Call("font_add", {Str("DejaVuSans.ttf"), Num(s), Bool(0), Bool(0), Num(32), Num(127)});
        // The result is set as the font whether or not font_add made one, so the draw also runs
        // after a refused size.
        A18Call("draw_set_font", {f});
        A18Call("draw_text", {Num(2), Num(2), Str("Hi")});
        GR_Batch_Flush();
    }
    // The ranges are one that runs backwards, one of two thousand million characters, one of NaN,
    // one wholly above 255, and two of a single character.
    const double ranges[][2] = {{127, 32}, {-1e9, 1e9}, {kA18Nan, kA18Nan}, {300, 400}, {0, 0}, {255, 255}};
    for (const auto& r : ranges) {
        const RValue f = A18Call("font_add", {Str("DejaVuSans.ttf"), Num(10), Bool(1), Bool(1), Num(r[0]), Num(r[1])});
        A18Call("draw_set_font", {f});
        Check18DrawAll();
        A18Call("font_get_info", {f});
        A18Call("font_cache_glyph", {f, Num(-1)});
        A18Call("font_cache_glyph", {f, Num(kA18Nan)});
        // 65 lies outside some of the ranges, such as 300 to 400, so this also asks for a glyph
        // that the font was not told to hold.
        A18Call("font_cache_glyph", {f, Num(65)});
        A18Call("font_enable_sdf", {f, Bool(1)});
        // The settings pair switches that are on with numbers that cannot be drawn. The glow, for
        // instance, runs from -1e30 to 1e30, so its width is 2e30.
        RValue fx;
        ZBObjectBase* o = RValue_SetNewStruct(&fx);
        o->AddReal("outlineEnable", 1, PROP_DEFAULT);
        o->AddReal("outlineDistance", kA18Nan, PROP_DEFAULT);
        o->AddReal("glowEnable", 1, PROP_DEFAULT);
        o->AddReal("glowEnd", 1e30, PROP_DEFAULT);
        o->AddReal("glowStart", -1e30, PROP_DEFAULT);
        o->AddReal("dropShadowEnable", 1, PROP_DEFAULT);
        o->AddReal("dropShadowOffsetX", kA18Nan, PROP_DEFAULT);
        o->AddReal("dropShadowOffsetY", 1e30, PROP_DEFAULT);
        o->AddReal("dropShadowSoftness", -1e30, PROP_DEFAULT);
        A18Call("font_enable_effects", {f, Bool(1), fx});
        // Gives up this test's reference before the next draw, which therefore cannot lean on it
        // to keep the struct alive.
        RValue_Release(&fx);
        Check18DrawAll();
        A18Call("font_get_info", {f});
        A18Call("font_delete", {f});
        Check18DrawAll();  // the deleted font is still set
    }
    A18Call("font_add", {Str("no_such_font.ttf"), Num(10), Bool(0), Bool(0), Num(32), Num(127)});
    const int32_t spr = Check18Sprite(4);
    // The sprite has four frames, so the maps cover no characters at all, one character named four
    // times, twice as many characters as frames, and fewer characters than frames.
    const char* maps[] = {"", "AAAA", "ABCDEFGH", "\xff\xfe", "\xf4\x90\x80\x80 ab", "A", "\xc0\x80\xc0\x80"};
    for (const char* m : maps) {
        const RValue f = A18Call("font_add_sprite_ext", {Num(spr), Str(m), Bool(1), Num(kA18Nan)});
        A18Call("draw_set_font", {f});
        Check18DrawAll();
        A18Call("font_get_info", {f});
        A18Call("font_cache_glyph", {f, Num(65)});
        A18Call("font_enable_sdf", {f, Bool(1)});
        // Replaces the font while it is the one set. The draw that follows does not select it
        // again, so it meets the new map, in which both characters are the same, and the new
        // separation.
        A18Call("font_replace_sprite_ext", {f, Num(spr), Str("ZZ"), Bool(0), Num(-1e30)});
        Check18DrawAll();
    }
    // Frame k stands for the character first + k. With four frames, 65535 runs on to 65538, past
    // 16 bits, and 2147483647 + 1 no longer fits in a signed 32-bit integer.
    const double firsts[] = {-1, 0, 65535, 2147483647.0, kA18Nan, -1e30};
    for (double first : firsts) {
        const RValue f = A18Call("font_add_sprite", {Num(spr), Num(first), Bool(0), Num(1e30)});
        A18Call("draw_set_font", {f});
        Check18DrawAll();
        A18Call("font_get_info", {f});
    }
    A18Call("font_add_sprite", {Num(9999), Num(32), Bool(0), Num(0)});
    A18Call("draw_set_font", {Num(12345)});
    Check18DrawAll();
}

// The same text in white drawn by each draw form at scale 1, unturned, with
// the default separation, must light the same pixels: sprite fonts with an
// origin, proportional or not, and the built-in font, in each alignment.
TEST_F(Check18TxtProbe, DrawFormsAgreeOnSpriteFonts)
{
    std::vector<SpriteBitmap> bitmaps;
    for (int32_t f = 0; f < 3; ++f) {
        SpriteBitmap b(6, 8, 0);
        // The filled part is 4, 3 and 2 columns wide for frames 0, 1 and 2, so proportional and
        // fixed spacing give different layouts and a swapped frame shows in the pixels.
        for (int32_t y = 1; y < 7; ++y)
            for (int32_t x = 1 + f; x < 5; ++x) b.At(x, y) = RGBA(255, 255, 255);
        bitmaps.push_back(std::move(b));
    }
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(bitmaps), 2, 3);
    const int32_t spr = Sprite_Add(sprite);
    const RValue fonts[] = {A18Call("font_add_sprite_ext", {Num(spr), Str("ABC"), Bool(1), Num(1)}),
                            A18Call("font_add_sprite_ext", {Num(spr), Str("ABC"), Bool(0), Num(0)}), Num(-1)};
    // The two lines differ in length, so centre and right alignment shift each by its own amount.
    // The space is not in the sprite fonts' map.
    const char* text = "AB C\nCA";
    for (const RValue& font : fonts) {
        for (int32_t h = 0; h < 3; ++h) {
            SCOPED_TRACE(testing::Message() << "font " << int32_t(uint32_t(font.bits)) << " halign " << h);
            A18Call("draw_set_font", {font});
            A18Call("draw_set_halign", {Num(h)});
            // The anchor moves with the alignment, to the left, the middle or the right of the 64
            // pixel target, so that the text extends into the target each time.
            const double x = h == 0 ? 4 : h == 1 ? 32 : 60;
            auto drawn = [&](const std::function<void()>& draw) {
                GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
                draw();
                // Quads wait in the batch, so without this flush the read could miss the text just
                // drawn.
                GR_Batch_Flush();
                return Read(target);
            };
            A18Call("draw_set_colour", {Num(0xFFFFFF)});
            const auto plain = drawn([&] { A18Call("draw_text", {Num(x), Num(5), Str(text)}); });
            // Guards the comparison below: if nothing were drawn, the forms would agree on a black
            // target.
            int lit = 0;
            for (uint32_t p : plain) lit += (p & 0xFF) > 128;
            EXPECT_GT(lit, 0);
            // The colour forms carry their own corner colours and alpha, so they are given white
            // and 1 to match the draw colour set above. The -1 pair asks for the default
            // separation and no wrapping.
            const std::vector<std::pair<const char*, std::function<void()>>> forms = {
                {"colour", [&] { A18Call("draw_text_colour", {Num(x), Num(5), Str(text), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)}); }},
                {"transformed", [&] { A18Call("draw_text_transformed", {Num(x), Num(5), Str(text), Num(1), Num(1), Num(0)}); }},
                {"transformed colour", [&] { A18Call("draw_text_transformed_colour", {Num(x), Num(5), Str(text), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)}); }},
                {"ext", [&] { A18Call("draw_text_ext", {Num(x), Num(5), Str(text), Num(-1), Num(-1)}); }},
            };
            for (const auto& f : forms) {
                const auto other = drawn(f.second);
                int differ = 0;
                for (size_t i = 0; i < plain.size(); ++i) differ += ((plain[i] ^ other[i]) & 0xFFFFFF) != 0;
                EXPECT_EQ(differ, 0) << f.first;
            }
        }
    }
    // Turned by a quarter and a half turn, the two turned forms agree too for
    // the sprite fonts (the built-in font's edge pad enlarges only the quads of
    // the one-colour form).
    for (const RValue& font : {fonts[0], fonts[1]}) {
        for (double angle : {90.0, 180.0}) {
            SCOPED_TRACE(testing::Message() << "font " << int32_t(uint32_t(font.bits)) << " angle " << angle);
            A18Call("draw_set_font", {font});
            // Centred at 32, 20, the middle of the 64 by 40 target, the text has room on whichever
            // side the turn takes it.
            A18Call("draw_set_halign", {Num(1)});
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            A18Call("draw_text_transformed", {Num(32), Num(20), Str(text), Num(1), Num(1), Num(angle)});
            GR_Batch_Flush();
            const auto plain = Read(target);
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            A18Call("draw_text_transformed_colour", {Num(32), Num(20), Str(text), Num(1), Num(1), Num(angle), Num(0xFFFFFF),
                                                      Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)});
            GR_Batch_Flush();
            const auto other = Read(target);
            int differ = 0, lit = 0;
            for (size_t i = 0; i < plain.size(); ++i) {
                differ += ((plain[i] ^ other[i]) & 0xFFFFFF) != 0;
                lit += (plain[i] & 0xFF) > 128;
            }
            EXPECT_GT(lit, 0);
            EXPECT_EQ(differ, 0);
        }
    }
}

// A font file's text drawn and the font deleted in the same frame (a font
// made for one draw): what was drawn before the delete shows as that text.
TEST_F(Check18TxtProbe, TextDrawnBeforeItsFontIsDeletedStillShows)
{
    auto drawn = [&](bool deleteBeforeFlush) {
        const RValue f = A18Call("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
        // An ASSERT returns from its function without a value, which a lambda that returns pixels
        // cannot do, so this is an EXPECT and the run goes on after a failure.
        EXPECT_NE(Font_Get(f.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        A18Call("draw_set_colour", {Num(0xFFFFFF)});
        A18Call("draw_set_font", {f});
        A18Call("draw_text", {Num(2), Num(2), Str("Hi go")});
        // The two runs differ in nothing but the side of the flush on which the delete falls.
        // Deleted first, the font goes while its quads may still be queued, and they must keep the
        // glyph texture they need.
        if (deleteBeforeFlush) A18Call("font_delete", {f});
        GR_Batch_Flush();
        if (!deleteBeforeFlush) A18Call("font_delete", {f});
        return Read(target);
    };
    const auto kept = drawn(false), deleted = drawn(true);
    int lit = 0, differ = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        lit += (kept[i] & 0xFF) > 128;
        differ += ((kept[i] ^ deleted[i]) & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(differ, 0);
}

// Wrapped text drawn right and bottom aligned at a corner lies inside the box
// string_width_ext and string_height_ext give for it, and reaches the corner.
TEST_F(Check18TxtProbe, WrappedTextFillsItsMeasuredBox)
{
    const RValue f = A18Call("font_add", {Str("DejaVuSans.ttf"), Num(9), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_NE(Font_Get(f.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const RValue fonts[] = {f, Num(-1)};
    for (const RValue& font : fonts) {
        SCOPED_TRACE(int32_t(uint32_t(font.bits)));
        A18Call("draw_set_font", {font});
        A18Call("draw_set_halign", {Num(2)});
        A18Call("draw_set_valign", {Num(2)});
        A18Call("draw_set_colour", {Num(0xFFFFFF)});
        const char* text = "ab cd ef gh";
        // Measured with the same separation and wrapping width as the draw below, since the box
        // holds for that line breaking alone.
        const RValue w = A18Call("string_width_ext", {Str(text), Num(-1), Num(30)});
        const RValue h = A18Call("string_height_ext", {Str(text), Num(-1), Num(30)});
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        A18Call("draw_text_ext", {Num(62), Num(38), Str(text), Num(-1), Num(30)});
        GR_Batch_Flush();
        const auto px = Read(target);
        // The box starts inside out, so the first lit pixel sets all four sides, and maxX stays -1
        // if there is none.
        int minX = 64, minY = 40, maxX = -1, maxY = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                if ((px[size_t(y) * 64 + size_t(x)] & 0xFF) > 64) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0);
        // One pixel of slack is left for rounding: a measured width of 28 lets the text start at
        // column 33 or later.
        EXPECT_GE(minX, 62 - int(w.val) - 1) << w.val;
        EXPECT_GE(minY, 38 - int(h.val) - 1) << h.val;
        // Column 63 and row 39 lie past the corner but still on the target, so text that
        // overshoots by a pixel is seen and not clipped away.
        EXPECT_LE(maxX, 62);
        EXPECT_LE(maxY, 38);
        EXPECT_GT(h.val, 15);  // two lines at least
    }
}

// Text turned by 0.0009 degrees (drawn as unturned) and by 0.0011 degrees
// (drawn turned) lands on the same pixels, for a font file, the built-in font
// (whose quads are enlarged by an edge pad: turned, the pad sheared them by a
// pixel) and a sprite font.
TEST_F(Check18TxtProbe, TextBarelyTurnedLandsInPlace)
{
    const RValue f = A18Call("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_NE(Font_Get(f.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const RValue fonts[] = {f, Num(-1), A18Call("font_add_sprite_ext", {Num(Check18Sprite(3)), Str("ABC"), Bool(1), Num(1)})};
    int which = 0;
    for (const RValue& font : fonts) {
        SCOPED_TRACE(which++);
        A18Call("draw_set_font", {font});
        A18Call("draw_set_colour", {Num(0xFFFFFF)});
        std::vector<uint32_t> seen[2];
        for (int k = 0; k < 2; ++k) {
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            // 0.0011 degrees is about 0.00002 radians, which moves a point 40 pixels away by less
            // than a thousandth of a pixel. A visible difference therefore comes from the turned
            // path placing its quads differently, not from the turn.
            A18Call("draw_text_transformed", {Num(4), Num(4), Str("ABC"), Num(1), Num(1), Num(k == 0 ? 0.0009 : 0.0011)});
            GR_Batch_Flush();
            seen[k] = Read(target);
        }
        int differ = 0;
        // The three colour bytes are compared as one number, which lets slight rounding pass:
        // 0x808080 against 0x818181 gives 0x010101 and is not counted, while black against white
        // gives 0xFFFFFF and is.
        for (size_t i = 0; i < seen[0].size(); ++i) differ += ((seen[0][i] ^ seen[1][i]) & 0xFFFFFF) > 0x202020;
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
