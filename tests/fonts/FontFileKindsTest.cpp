// Files handed to font_add that are not fonts, outline formats other than
// TrueType, and characters past the 16-bit glyph table: what a game gets back
// through the built-ins and what it sees drawn.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Batch.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;
namespace fs = std::filesystem;

constexpr int kKindsW = 160, kKindsH = 48;
constexpr const char* kKindsDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Check28Font_FileKinds : public WideRenderTest {
protected:
    std::string save = fs::temp_directory_path().string() + "/fontkinds_save_" + std::to_string(getpid());
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kKindsW, kKindsH);
        fs::create_directories(save);
        LoadSave_SetSaveFolder(save.c_str());
    }
    void TearDown() override
    {
        StopTextBuiltins();
        LoadSave_SetSaveFolder(nullptr);
        fs::remove_all(save);
        RenderTest::TearDown();
    }
    void Write(const std::string& name, const std::vector<char>& bytes)
    {
        std::ofstream out(save + "/" + name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    RValue Add(const char* name, double size = 14)
    {
        return CallBuiltin("font_add", {Str(name), Num(size), Bool(0), Bool(0), Num(32), Num(127)});
    }
    // The pixels lit by text drawn at (2, 2) with the font set.
    int LitBy(const RValue& font, const char* text)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_set_font", {font});
        CallBuiltin("draw_text", {Num(2), Num(2), Str(text)});
        GR_Batch_Flush();
        int lit = 0;
        for (uint32_t p : Read(target)) lit += (p & 0xFF) > 96;
        return lit;
    }
    double Width(const char* text) { return CallBuiltin("string_width", {Str(text)}).val; }
};

std::vector<char> KindsReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Files FreeType cannot open as a face make no font: font_add gives -1, the
// error console names the file, no slot is taken, and text drawn with the
// result falls back to the built-in font.
TEST_F(Check28Font_FileKinds, FilesThatAreNoFontsAreRefusedWithALine)
{
    const std::vector<char> face = KindsReadAll(kKindsDejaVu);
    ASSERT_GT(face.size(), 1000u) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const std::string text = "this is a line of text and no font at all\n";
    Write("words.ttf", std::vector<char>(text.begin(), text.end()));
    Write("empty.ttf", {});
    Write("half.ttf", std::vector<char>(face.begin(), face.begin() + std::ptrdiff_t(face.size() / 2)));
    Write("header.ttf", std::vector<char>(face.begin(), face.begin() + 12));
    const int32_t fontsBefore = Font_Count();
    for (const char* name : {"words.ttf", "empty.ttf", "half.ttf", "header.ttf"}) {
        SCOPED_TRACE(name);
        ConsoleCapture console;
        const RValue font = Add(name);
        EXPECT_EQ(static_cast<int32_t>(font.v32), -1);
        const std::string lines = console.error.Text();
        EXPECT_NE(lines.find("FreeType :: error = "), std::string::npos) << lines;
        EXPECT_NE(lines.find(std::string("Unable to open font file ") + name), std::string::npos) << lines;
        EXPECT_EQ(Font_Count(), fontsBefore);
        EXPECT_GT(LitBy(font, "Hi"), 0);  // the built-in font
    }
}

// Type 1 and CFF outlines open as TrueType does: glyphs are rasterised,
// drawn within the measured width, and a narrow character measures narrower
// than a wide one.
TEST_F(Check28Font_FileKinds, OtherOutlineFormatsDrawAndMeasure)
{
    int tried = 0;
    for (const char* name : {"NimbusSans-Regular.pfb", "NimbusSans-Regular.t1", "NimbusSans-Regular.otf"}) {
        if (!FontFile_SystemExists(name)) continue;
        SCOPED_TRACE(name);
        ++tried;
        const RValue font = Add(name);
        ASSERT_GE(static_cast<int32_t>(font.v32), 0);
        EXPECT_GT(LitBy(font, "AWg#"), 40);
        const double wide = Width("W"), narrow = Width("i");
        EXPECT_GT(narrow, 0);
        EXPECT_GT(wide, narrow);
        CallBuiltin("font_enable_sdf", {font, Bool(1)});
        EXPECT_GT(LitBy(font, "AWg#"), 40);
    }
    if (tried == 0) GTEST_SKIP() << "no Type 1 or CFF faces of the URW base fonts are installed";
}

// Characters past 0xFFFF have no glyph records (the table holds 16-bit
// characters): each draws and measures as the U+25AF glyph, never as the
// character its low 16 bits name.
TEST_F(Check28Font_FileKinds, CharactersAboveTheBasicPlaneDrawTheFallbackGlyph)
{
    const RValue font = Add("DejaVuSans.ttf", 16);
    ASSERT_GE(static_cast<int32_t>(font.v32), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    const char* fallback = "\xe2\x96\xaf";           // U+25AF
    const char* emoji = "\xf0\x9f\x98\x80";          // U+1F600
    const char* plane16 = "\xf4\x8f\xbf\xbf";        // U+10FFFF
    const char* lowBits = "A";                       // U+10041's low 16 bits
    const char* aliasOfA = "\xf0\x90\x81\x81";       // U+10041
    ASSERT_GT(Width(fallback), 0);
    EXPECT_EQ(Width(emoji), Width(fallback));
    EXPECT_EQ(Width(plane16), Width(fallback));
    EXPECT_EQ(Width(aliasOfA), Width(fallback));
    EXPECT_NE(Width(aliasOfA), Width(lowBits));
    const int boxLit = LitBy(font, fallback);
    EXPECT_GT(boxLit, 0);
    EXPECT_EQ(LitBy(font, emoji), boxLit);
    EXPECT_EQ(LitBy(font, aliasOfA), boxLit);
}
