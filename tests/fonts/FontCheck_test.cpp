// Font files and sprite fonts from outside input: damaged or truncated font
// files are refused with a message or drawn safely, and font_add_sprite
// keeps every frame whatever first character game code passes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "render/Graphics_RenderTarget.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

namespace fs = std::filesystem;
constexpr int kCheckW = 128, kCheckH = 32;
constexpr const char* kCheckFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> FontCheck_ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FontCheck : public WideRenderTest {
protected:
    std::string save = fs::temp_directory_path().string() + "/fontcheck_save_" + std::to_string(getpid());
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheckW, kCheckH);
        fs::create_directories(save);
        LoadSave_SetSaveFolder(save.c_str());
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        LoadSave_SetSaveFolder(nullptr);
        fs::remove_all(save);
        RenderTest::TearDown();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(save + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // frames of 8 x 8 in white.
    int32_t WhiteSprite(int32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
};

// Truncated files and files with bytes overwritten: each is either refused
// with FreeType's message (font_add gives -1) or makes a font that measures
// and draws without fault.
TEST_F(FontCheck, DamagedFontFilesAreRefusedOrDrawnSafely)
{
    const std::vector<uint8_t> good = FontCheck_ReadAll(kCheckFace);
    ASSERT_GT(good.size(), 1000u) << "DejaVu Sans (fonts-dejavu-core) is needed";
    std::mt19937 rng(5);
    const size_t cuts[] = {0, 1, 12, 200, 4000, good.size() / 3, good.size() * 9 / 10, good.size() - 1};
    std::vector<std::vector<uint8_t>> files;
    for (size_t cut : cuts) files.emplace_back(good.begin(), good.begin() + ptrdiff_t(cut));
    for (int round = 0; round < 12; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 200; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
        files.push_back(std::move(bytes));
    }
    int refused = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        Write("damaged.ttf", files[i]);
        ConsoleCapture console;
        const RValue font = CallBuiltin("font_add", {testval::Str("damaged.ttf"), testval::Num(14), testval::Bool(0),
                                                     testval::Bool(0), testval::Num(32), testval::Num(127)});
        const int32_t index = int32_t(uint32_t(font.bits));
        if (index < 0) {
            ++refused;
            EXPECT_NE(std::string(console.error.Text()).find("FreeType :: error = "), std::string::npos) << i;
            continue;
        }
        CallBuiltin("draw_set_font", {font});
        CallBuiltin("string_width", {testval::Str("Hello\nWorld \xE2\x96\xAF")});
        CallBuiltin("draw_text", {testval::Num(2), testval::Num(2), testval::Str("Hello World 0123 \xC3\x89")});
        GR_Batch_Flush();
        CallBuiltin("font_delete", {font});
    }
    EXPECT_GE(refused, int(std::size(cuts)) - 1);  // all but the one-byte-short file at least
}

// font_add_sprite builds one character per frame from the first character on:
// a range that starts at 0, or wraps to 0 past U+FFFF, keeps the frames after
// it, and a first character at the int32 limit wraps without fault.
TEST_F(FontCheck, SpriteFontRangeThroughCharacterZero)
{
    using testval::Bool;
    using testval::Num;
    struct Case {
        double first;
        uint32_t a, b;  // two characters the font must have, one frame apart
    } cases[] = {
        {0, 1, 2},
        {65533, 0xFFFF, 1},            // 0xFFFD, 0xFFFE, 0xFFFF, 0, 1
        {2147483647, 0xFFFF, 1},  // wraps to 0xFFFF, then 0, 1, ...
    };
    for (const Case& c : cases) {
        Font_FreeAll();
        const RValue font = CallBuiltin("font_add_sprite", {Num(WhiteSprite(5)), Num(c.first), Bool(0), Num(0)});
        const int32_t index = int32_t(uint32_t(font.bits));
        ASSERT_GE(index, 0) << c.first;
        const CFontTX* f = Font_Get(index);
        // Five frames and the space added for them.
        EXPECT_EQ(f->m_glyphs.size(), 6u) << c.first;
        const uint32_t want[] = {c.a, c.b};
        for (uint32_t ch : want) {
            const FontGlyph* g = f->FindGlyph(ch);
            ASSERT_NE(g, nullptr) << c.first << ' ' << ch;
            EXPECT_EQ(g->character, ch) << c.first;
        }
    }
    // Drawn: the characters after 0 show their frames.
    Font_FreeAll();
    const RValue font = CallBuiltin("font_add_sprite", {Num(WhiteSprite(3)), Num(0), Bool(0), Num(0)});
    CallBuiltin("draw_set_font", {font});
    RValue info = CallBuiltin("font_get_info", {font});
    EXPECT_EQ(info.kind & KIND_MASK, uint32_t(VALUE_STRUCT));
    RValue_Release(&info);
    EXPECT_EQ(CallBuiltin("string_width", {testval::Str("\x01\x02")}).val, 16);
    CallBuiltin("draw_text", {Num(4), Num(4), testval::Str("\x01\x02")});
    const auto p = Read(target);
    EXPECT_EQ(p[size_t(8) * kCheckW + 6], RGBA(255, 255, 255));
    EXPECT_EQ(p[size_t(8) * kCheckW + 14], RGBA(255, 255, 255));
    EXPECT_EQ(p[size_t(8) * kCheckW + 22], RGBA(0, 0, 0));
}

}  // namespace

namespace {

// Separations from game code as large as an int32 holds: the height of three
// lines saturates at the int32 limit and the aligned draws place the lines
// without fault (the first line of top-aligned text stays where it was put).
TEST_F(FontCheck, HugeSeparationsMeasureAndDrawSafely)
{
    using testval::Num;
    using testval::Str;
    const RValue font = CallBuiltin("font_add_sprite_ext", {Num(WhiteSprite(3)), Str("ABC"), testval::Bool(0), Num(0)});
    CallBuiltin("draw_set_font", {font});
    const double big = 2000000000;
    EXPECT_EQ(CallBuiltin("string_height_ext", {Str("A\nB\nC"), Num(big), Num(-1)}).val, 2147483647.0);
    EXPECT_EQ(CallBuiltin("string_height_ext", {Str("A\nB\nC"), Num(-big), Num(-1)}).val, 8 + 2 * 8);  // the line height
    EXPECT_EQ(CallBuiltin("string_height_ext", {Str("A\nB"), Num(big), Num(-1)}).val, 8 + big);
    for (int valign : {1, 2, 0}) {
        CallBuiltin("draw_set_valign", {Num(valign)});
        CallBuiltin("draw_text_ext", {Num(4), Num(4), Str("A\nB\nC"), Num(big), Num(-1)});
        CallBuiltin("draw_text_ext_colour", {Num(4), Num(4), Str("A\nB\nC"), Num(big), Num(-1), Num(0xFFFFFF),
                                             Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)});
    }
    const auto p = Read(target);
    EXPECT_EQ(p[size_t(8) * kCheckW + 6], RGBA(255, 255, 255));
}

}  // namespace

namespace {

// A line wider than an int32 holds (glyph advances at their 16-bit bound,
// 70,000 of them): its width is held at the int32 limit, not turned negative,
// and the centred and right-aligned draws of it place it without fault.
TEST_F(FontCheck, LineWiderThanInt32IsHeldAtTheLimit)
{
    using testval::Num;
    using testval::Str;
    const RValue font = CallBuiltin("font_add_sprite_ext", {Num(WhiteSprite(2)), Str("AB"), testval::Bool(0), Num(100000)});
    CallBuiltin("draw_set_font", {font});
    const std::string wide(70000, 'A');  // 70,000 x 32,767 pixels
    EXPECT_EQ(CallBuiltin("string_width", {Str(wide.c_str())}).val, 2147483647.0);
    EXPECT_EQ(CallBuiltin("string_width", {Str(("B\n" + wide).c_str())}).val, 2147483647.0);
    for (int halign : {1, 2}) {
        CallBuiltin("draw_set_halign", {Num(halign)});
        CallBuiltin("draw_text", {Num(4), Num(4), Str(wide.c_str())});
        CallBuiltin("draw_text_transformed", {Num(4), Num(4), Str(wide.c_str()), Num(1), Num(1), Num(30)});
    }
}

}  // namespace

namespace {

// A "FONT" record of the newer layout at offset 64 of a small data file, with
// two glyphs ('A', 'B') and the ascender fields as given.
class FontCheckRecord {
public:
    static constexpr uint32_t RECORD = 64;
    FontCheckRecord(int32_t ascenderOffset, int32_t ascender, int32_t lineHeight, float scaleY)
    {
        bytes.assign(256, 0);
        Put32(16, 4);
        std::memcpy(&bytes[20], "Face", 5);
        Put32(RECORD + 4, 20);
        const float size = 12, one = 1;
        std::memcpy(&bytes[RECORD + 8], &size, 4);
        Put32(RECORD + 20, 32);
        Put32(RECORD + 24, 127);
        std::memcpy(&bytes[RECORD + 32], &one, 4);
        std::memcpy(&bytes[RECORD + 36], &scaleY, 4);
        Put32(RECORD + 40, uint32_t(ascenderOffset));
        Put32(RECORD + 44, uint32_t(ascender));
        Put32(RECORD + 52, uint32_t(lineHeight));
        Put32(RECORD + 56, 2);
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t at = RECORD + 72 + 16 * i;
            Put32(RECORD + 60 + 4 * i, at);
            Put16(at, uint16_t('A' + i));
            Put16(at + 6, 6);
            Put16(at + 8, 10);
            Put16(at + 10, 7);
        }
        g_WadFile.data = bytes.data();
        g_WadFile.size = uint32_t(bytes.size());
        g_GameHeader.bytecodeVersion = 17;
    }
    ~FontCheckRecord()
    {
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
    }

private:
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Put16(uint32_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    std::vector<uint8_t> bytes;
    decltype(g_GameHeader.bytecodeVersion) versionWas = g_GameHeader.bytecodeVersion;
};

// Ascender fields, line height and y scale of a damaged record at the
// extremes of their types: the record loads, and measuring and every draw
// of text with it (plain, element, transformed) run without fault.
TEST_F(FontCheck, DamagedRecordMetricsMeasureAndDrawSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t ascenderOffset, ascender, lineHeight;
        float scaleY;
        int32_t wantLineHeight;  // GetLineHeight
    } cases[] = {
        {INT32_MIN, INT32_MIN, INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MIN, 1, INT32_MIN},
        {0, INT32_MAX, -5, 1e30f, INT32_MIN},
        {0, 0, 20, nan, 0},
    };
    for (const Case& c : cases) {
        FontCheckRecord file(c.ascenderOffset, c.ascender, c.lineHeight, c.scaleY);
        CFontTX font;
        ASSERT_TRUE(font.LoadFromChunk(FontCheckRecord::RECORD));
        EXPECT_EQ(font.GetLineHeight(), c.wantLineHeight) << c.lineHeight << ' ' << c.scaleY;
        const uint32_t line[] = {'A', 'B', 0};
        font.DrawGlyphs(4, 4, line, 0xFFFFFF, 1);
        font.DrawGlyphsElement(4, 4, line, 0xFFFFFF, 1, 0, 0);
        font.DrawGlyphsTransformed(4, 4, line, 1, 1, 30, 0xFFFFFF, 1);
    }
}

}  // namespace

namespace {

// Shut-down closes the font library before the game's asset tables go: a
// font added from a file must not be left holding a face the library has
// already destroyed (the table is freed again afterwards, as on unloading).
TEST_F(FontCheck, FontFromFileOutlivesNoLibraryAtShutDown)
{
    const RValue font = CallBuiltin("font_add", {testval::Str("DejaVuSans.ttf"), testval::Num(12), testval::Bool(0),
                                                 testval::Bool(0), testval::Num(32), testval::Num(127)});
    const int32_t index = int32_t(uint32_t(font.bits));
    ASSERT_GE(index, 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    CallBuiltin("draw_text", {testval::Num(2), testval::Num(2), testval::Str("Ag")});
    GR_Batch_Flush();
    Text_Shutdown();
    Font_EndAll();
    Font_FreeAll();
    EXPECT_FALSE(Font_Exists(index));
    // The library starts again for the next font.
    Font_InitAll();
    EXPECT_GE(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127), 0);
}

}  // namespace

namespace {

// A glyph too large for the font's cache texture gets no cell and draws
// nothing; the glyphs of the font drawn after it still get theirs. (At 75
// points on a 104-pixel page a full stop fits a cell and a parenthesis, with
// its descent, does not.)
TEST_F(FontCheck, AGlyphLargerThanTheCacheLeavesTheOthersDrawn)
{
    const int64_t page = g_FontTexturePageSize;
    g_FontTexturePageSize = 104;
    const RValue font = CallBuiltin("font_add", {testval::Str("DejaVuSans.ttf"), testval::Num(75), testval::Bool(0),
                                                 testval::Bool(0), testval::Num(32), testval::Num(127)});
    g_FontTexturePageSize = page;
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    auto lit = [&](const char* text) {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_text", {testval::Num(0), testval::Num(-70), testval::Str(text)});
        GR_Batch_Flush();
        int n = 0;
        for (const uint32_t v : Read(target)) n += (v & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_EQ(lit("("), 0);
    EXPECT_GT(lit("."), 50) << "the full stop after the oversized parenthesis";
}

}  // namespace
