// Text drawing: 2,000 glyphs a frame in 20 lines of 100 through the text
// module's draw with a font on a texture page (as fonts of the data file
// are), a sprite font (59 frames of 8 x 8, as the game's) and a font-file
// font through FreeType with a warm glyph cache; as the baseline, the same
// number of quads written with the texture draw of one page entry. Draw calls
// per frame are counted.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchGL.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

constexpr int kLines = 20, kPerLine = 100;

// The characters of the game's font, one per sprite frame.
std::string BenchText_Glyphs()
{
    std::string s;
    for (char c = ' '; c <= 'Z'; ++c) s += c;
    return s;
}

// One line of 100 glyphs without spaces.
std::string BenchText_Line(int line)
{
    const std::string chars = "SCORE0123456789HIGHCONTINUE";
    std::string s;
    for (int i = 0; i < kPerLine; ++i) s += chars[size_t(i + line) % chars.size()];
    return s;
}

struct TextScene : BenchScene {
    std::vector<std::string> lines;
    int32_t spriteFont = -1, fileFont = -1;

    bool Open()
    {
        if (!BenchScene::Open()) return false;
        Sprite_Init();
        g_Render.draw.cullingDisabled = true;
        for (int l = 0; l < kLines; ++l) lines.push_back(BenchText_Line(l));
        // The 59 frames side by side on one texture page, as a packed data file has them.
        std::vector<uint32_t> pixels(59 * 8 * 8, 0xFFFFFFFFu);
        const int32_t page = GR_Texture_Create(59 * 8, 8, pixels.data(), pixels.size() * 4, 6);
        auto* sprite = new CSprite();
        sprite->m_frameCount = 59;
        sprite->m_width = sprite->m_height = 8;
        sprite->m_ownsPageEntries = true;
        sprite->m_ownedEntries.resize(59);
        for (int f = 0; f < 59; ++f) {
            TPageEntry& e = sprite->m_ownedEntries[size_t(f)];
            e = TPageEntry{int16_t(f * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(page)};
        }
        for (TPageEntry& e : sprite->m_ownedEntries) sprite->m_pageEntries.push_back(&e);
        spriteFont = Font_AddSpriteExt(Sprite_Add(sprite), BenchText_Glyphs().c_str(), false, 0);
        fileFont = Font_Add("DejaVuSans.ttf", 10, false, false, 32, 127);
        Draw_SetColour(0xFFFFFF);
        return spriteFont >= 0;
    }
    void Close()
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_FreeAll();
        Font_EndAll();
        BenchScene::Close();
    }
};

template <typename DrawFrame>
void BenchText_Run(benchmark::State& state, DrawFrame drawFrame)
{
    TextScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context or font");
        scene.Close();
        return;
    }
    auto frame = [&] {
        drawFrame(scene);
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    frame();  // grows the staging block, uploads the pages and warms the glyph cache
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        g_Render.stats.batches = 0;
        frame();
        draws += g_Render.stats.batches;
        ++frames;
    }
    state.counters["draws_per_frame"] = frames ? double(draws) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kPerLine);
    scene.Close();
}

void BenchText_DrawLines(TextScene& scene, int32_t font)
{
    Text_SetFont(font);
    for (int l = 0; l < kLines; ++l) GR_Text_Draw(0, float(l * 12), scene.lines[size_t(l)].c_str(), -1, -1);
}

void BM_TextPageFont(benchmark::State& state)
{
    // The built-in font of version-2 data lies on a page entry of its own, as data-file fonts do.
    BenchText_Run(state, [](TextScene& scene) { BenchText_DrawLines(scene, -1); });
}
BENCHMARK(BM_TextPageFont)->Unit(benchmark::kMicrosecond);

void BM_TextSpriteFont(benchmark::State& state)
{
    BenchText_Run(state, [](TextScene& scene) { BenchText_DrawLines(scene, scene.spriteFont); });
}
BENCHMARK(BM_TextSpriteFont)->Unit(benchmark::kMicrosecond);

void BM_TextFreeTypeFont(benchmark::State& state)
{
    BenchText_Run(state, [](TextScene& scene) {
        if (scene.fileFont < 0) return;
        BenchText_DrawLines(scene, scene.fileFont);
    });
}
BENCHMARK(BM_TextFreeTypeFont)->Unit(benchmark::kMicrosecond);

void BM_TextureDrawQuads(benchmark::State& state)
{
    BenchText_Run(state, [](TextScene&) {
        // One glyph-sized entry on the built-in font's page, drawn 2,000 times.
        static TPageEntry glyph{};
        glyph = *Text_EnsureDefaultFont()->GetPageEntry();
        glyph.sourceWidth = glyph.targetWidth = glyph.boundingWidth = 16;
        glyph.sourceHeight = glyph.targetHeight = glyph.boundingHeight = 16;
        for (int l = 0; l < kLines; ++l)
            for (int i = 0; i < kPerLine; ++i)
                GR_Texture_Draw(&glyph, 0, 0, float(i * 8), float(l * 12), 1, 1, 0, 0xFFFFFF, 1);
    });
}
BENCHMARK(BM_TextureDrawQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
