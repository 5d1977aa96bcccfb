// A game-data font whose texture page does not decode: its header reads as an
// image but the pixels are cut short, so the page fails when it is first
// drawn. The text is drawn with the fallback image from its first draw on, as
// a sprite on such a page is, never as white glyph boxes.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "FontDataFile.h"
#include "ImageFixtures.h"
#include "TestValues.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace Ck45FontPage {

using testval::Num;
using testval::Str;

constexpr int kCk45FontPageW = 64, kCk45FontPageH = 48;
constexpr int32_t kCk45FontPageSide = 64;
// Past the file's one font record: its one glyph.
constexpr uint32_t kCk45FontPageGlyph = 168;
constexpr uint32_t kCk45FontPageGreen = RGBA(0, 255, 0), kCk45FontPageWhite = RGBA(255, 255, 255);
constexpr uint32_t kCk45FontPageWhiteColour = 0xFFFFFF;

// One way of drawing text, as game code calls it.
struct Ck45FontPageForm {
    const char* builtin;
    std::vector<double> after;  // the arguments after x, y and the text
};

void PrintTo(const Ck45FontPageForm& form, std::ostream* os) { *os << form.builtin; }

const Ck45FontPageForm kCk45FontPageForms[] = {
    {"draw_text", {}},
    {"draw_text_ext", {-1, 1000}},
    {"draw_text_transformed", {1, 1, 0}},
    {"draw_text_transformed", {1, 1, 10}},
    {"draw_text_colour",
     {kCk45FontPageWhiteColour, kCk45FontPageWhiteColour, kCk45FontPageWhiteColour, kCk45FontPageWhiteColour, 1}},
    {"draw_text_transformed_colour",
     {1, 1, 10, kCk45FontPageWhiteColour, kCk45FontPageWhiteColour, kCk45FontPageWhiteColour,
      kCk45FontPageWhiteColour, 1}},
};

class Ck45FontPageDraw : public FontDataFileTest, public ::testing::WithParamInterface<Ck45FontPageForm> {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        BeginFontFile(kCk45FontPageW, kCk45FontPageH, kCk45FontPageSide, kCk45FontPageSide, 200);
        // The font's page: a PNG whose header is whole and whose pixel data end early.
        GR_Texture_Free(page);
        std::vector<uint8_t> cut =
            MakePNG(kCk45FontPageSide, kCk45FontPageSide,
                    std::vector<uint32_t>(size_t(kCk45FontPageSide) * kCk45FontPageSide, kCk45FontPageWhite));
        ASSERT_GT(cut.size(), 40u);
        cut.resize(cut.size() - 30);
        damaged = cut;
        page = GR_Texture_CreateFromPage(damaged.data(), uint32_t(damaged.size()), 0);
        ASSERT_GE(page, 0);
        ASSERT_NE(g_Render.textures.table[page]->texture, nullptr);
        // The fallback image: green all over.
        const std::vector<uint32_t> green(size_t(kCk45FontPageSide) * kCk45FontPageSide, kCk45FontPageGreen);
        fallback = GR_Texture_Create(kCk45FontPageSide, kCk45FontPageSide, green.data(), green.size() * 4, 6);
        ASSERT_GE(fallback, 0);
        fallbackWas = g_Render.textures.fallbackId;
        g_Render.textures.fallbackId = fallback;

        PutEntryAndRecord({0, 0, kCk45FontPageSide, kCk45FontPageSide, 0, 0, kCk45FontPageSide, kCk45FontPageSide,
                           kCk45FontPageSide, kCk45FontPageSide},
                          12, 65, 65, 1, 1);
        Put32(kFontFileRecord + 56, 1);
        Put32(kFontFileRecord + 60, kCk45FontPageGlyph);
        // 'A': a 14 x 20 block at (2, 2) of the page.
        const int16_t glyph[8] = {65, 2, 2, 14, 20, 15, 0, 0};
        std::memcpy(&bytes[kCk45FontPageGlyph], glyph, sizeof glyph);
        ASSERT_NO_FATAL_FAILURE(LoadFontFile());
    }
    void TearDown() override
    {
        GR_Texture_Free(page);
        page = -1;
        g_Render.textures.fallbackId = fallbackWas;
        GR_Texture_Free(fallback);
        FontDataFileTest::TearDown();
    }
    // Draws "AA" at (10, 10) in the form; the frame's green and white pixels.
    void DrawFrame(const Ck45FontPageForm& form, int* greens, int* whites)
    {
        std::vector<RValue> args = {Num(10), Num(10), Str("AA")};
        for (double v : form.after) args.push_back(Num(v));
        CallBuiltin(form.builtin, std::move(args));
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        *greens = *whites = 0;
        for (uint32_t c : p) {
            *greens += c == kCk45FontPageGreen;
            *whites += c == kCk45FontPageWhite;
        }
    }

    std::vector<uint8_t> damaged;
    int32_t fallback = -1, fallbackWas = -1;
};

// Every draw, the first among them, shows the glyphs in the fallback image's
// green; the decoder names the page's fault once.
TEST_P(Ck45FontPageDraw, EveryDrawShowsTheFallbackImage)
{
    const Ck45FontPageForm& form = GetParam();
    ErrorCapture errors;
    CallBuiltin("draw_set_font", {Num(0)});
    for (int frame = 0; frame < 3; ++frame) {
        int greens = 0, whites = 0;
        DrawFrame(form, &greens, &whites);
        EXPECT_GT(greens, 200) << "frame " << frame;
        EXPECT_EQ(whites, 0) << "frame " << frame;
    }
    const std::string text = errors.Text();
    const size_t first = text.find("ReadPNG :: a PNG error occured");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("ReadPNG :: a PNG error occured", first + 1), std::string::npos) << text;
    EXPECT_NE(g_Render.textures.table[page]->loadFailed, 0);
}

INSTANTIATE_TEST_SUITE_P(Ck45FontPageForms, Ck45FontPageDraw, ::testing::ValuesIn(kCk45FontPageForms),
                         [](const ::testing::TestParamInfo<Ck45FontPageForm>& info) {
                             return std::string(info.param.builtin) + "_" + std::to_string(info.index);
                         });

}  // namespace Ck45FontPage
