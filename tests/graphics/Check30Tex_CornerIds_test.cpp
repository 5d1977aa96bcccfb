// With shader_enable_corner_id on, every quad a sprite or surface draw writes
// numbers its corners in the lowest bits of red (bit 0) and blue (bit 16):
// top-left 0, top-right 1, bottom-right 2, bottom-left 3, the six vertices
// of the quad 0, 1, 2, 2, 3, 0. The rest of each colour word is the colour
// the game asked for with the alpha byte; with the switch off the words are
// those colours unchanged.
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using builtincalls::Real;
using testval::Num;

// A colour with distinct odd and even channels, so that ids cannot hide in it.
constexpr double kCheck30TexColour = 0x214365;

struct Check30TexDraw {
    const char* name;
    std::vector<double> args;  // with the sprite or surface as -1
    uint32_t colours[4];       // the words of the corners with the switch off
};

class Check30TexCornerIds : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        Sprite_Init();
        Draw_SetAlpha(1);
        g_Render.draw.cullingDisabled = true;
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        sprite = Sprite_Add(s);
        surface = Real("surface_create", {Num(4), Num(4)});
        room.m_width = W;
        room.m_height = H;
        g_RunRoom = &room;
    }
    void TearDown() override
    {
        GR_Batch_Flush();
        g_RunRoom = nullptr;
        g_Render.draw.cornerId = false;
        g_Render.draw.cullingDisabled = false;
        Sprite_Init();
        SurfaceBuiltinTest::TearDown();
    }
    // The six vertices the draw left last in the batch.
    static std::vector<GR_TexturedVertex> LastQuad(const std::function<void()>& draw)
    {
        GR_Batch_Flush();
        draw();
        const GR_BatchInfo info = GR_Batch_GetInfo();
        if (info.count < 6 || info.stride != int32_t(sizeof(GR_TexturedVertex))) return {};
        // The quad lies just before the next reservation of the same batch.
        const GR_TexturedVertex* next = GR_Batch_AllocTextured(info.kind, info.texture, 1);
        if (next == nullptr) return {};
        std::vector<GR_TexturedVertex> quad(next - 6, next);
        GR_Batch_ReturnVertices(1);
        GR_Batch_Flush();
        return quad;
    }
    void Call(const Check30TexDraw& d, double asset)
    {
        std::vector<RValue> args;
        for (size_t i = 0; i < d.args.size(); ++i) args.push_back(Num(i == 0 && d.args[0] < 0 ? asset : d.args[i]));
        RValue r = CallBuiltin(d.name, std::move(args));
        RValue_Release(&r);
    }

    int32_t sprite = -1;
    double surface = -1;
    CRoom room;
};

TEST_F(Check30TexCornerIds, EveryQuadWriterNumbersItsCorners)
{
    const double c = kCheck30TexColour;
    const uint32_t tinted = 0xFF000000u | uint32_t(c), white = 0xFFFFFFFFu;
    const uint32_t half = 0x7F000000u | uint32_t(c);
    // draw_sprite_general's and draw_surface_general's four corner colours, their alpha rounded
    // to a byte (128).
    const double c1 = 0x102030, c2 = 0x405060, c3 = 0x708090, c4 = 0xA0B0C0;
    const uint32_t g1 = 0x80102030u, g2 = 0x80405060u, g3 = 0x80708090u, g4 = 0x80A0B0C0u;
    const Check30TexDraw sprites[] = {
        {"draw_sprite", {-1, 0, 3, 5}, {white, white, white, white}},
        {"draw_sprite_ext", {-1, 0, 3, 5, 2, 1, 30, c, 1}, {tinted, tinted, tinted, tinted}},
        {"draw_sprite_stretched", {-1, 0, 3, 5, 8, 8}, {white, white, white, white}},
        {"draw_sprite_stretched_ext", {-1, 0, 3, 5, 8, 8, c, 0.5}, {half, half, half, half}},
        {"draw_sprite_pos", {-1, 0, 1, 1, 9, 2, 8, 9, 2, 8, 1}, {white, white, white, white}},
        {"draw_sprite_part", {-1, 0, 1, 1, 2, 2, 3, 5}, {white, white, white, white}},
        {"draw_sprite_part_ext", {-1, 0, 1, 1, 2, 2, 3, 5, 2, 2, c, 1}, {tinted, tinted, tinted, tinted}},
        {"draw_sprite_general", {-1, 0, 1, 1, 2, 2, 3, 5, 2, 2, 30, c1, c2, c3, c4, 0.5}, {g1, g2, g3, g4}},
        {"draw_sprite_tiled_ext", {-1, 0, 3, 5, 1, 1, c, 1}, {tinted, tinted, tinted, tinted}},
    };
    const Check30TexDraw surfaces[] = {
        {"draw_surface", {-1, 3, 5}, {white, white, white, white}},
        {"draw_surface_ext", {-1, 3, 5, 2, 1, 30, c, 1}, {tinted, tinted, tinted, tinted}},
        {"draw_surface_stretched", {-1, 3, 5, 8, 8}, {white, white, white, white}},
        {"draw_surface_stretched_ext", {-1, 3, 5, 8, 8, c, 0.5}, {half, half, half, half}},
        {"draw_surface_part", {-1, 1, 1, 2, 2, 3, 5}, {white, white, white, white}},
        {"draw_surface_part_ext", {-1, 1, 1, 2, 2, 3, 5, 2, 2, c, 1}, {tinted, tinted, tinted, tinted}},
        {"draw_surface_general", {-1, 1, 1, 2, 2, 3, 5, 2, 2, 30, c1, c2, c3, c4, 0.5}, {g1, g2, g3, g4}},
        {"draw_surface_tiled", {-1, 3, 5}, {white, white, white, white}},
        {"draw_surface_tiled_ext", {-1, 3, 5, 1, 1, c, 1}, {tinted, tinted, tinted, tinted}},
    };
    static const int kCorner[6] = {0, 1, 2, 2, 3, 0};
    auto check = [&](const Check30TexDraw& d, double asset) {
        SCOPED_TRACE(d.name);
        for (bool ids : {false, true}) {
            SCOPED_TRACE(ids ? "ids on" : "ids off");
            Call({"shader_enable_corner_id", {ids ? 1.0 : 0.0}, {}}, 0);
            const std::vector<GR_TexturedVertex> quad = LastQuad([&] { Call(d, asset); });
            ASSERT_EQ(quad.size(), 6u);
            for (int i = 0; i < 6; ++i) {
                const uint32_t word = quad[size_t(i)].colour, want = d.colours[kCorner[i]];
                if (!ids) {
                    EXPECT_EQ(word, want) << "vertex " << i;
                    continue;
                }
                EXPECT_EQ((word & 1) | ((word >> 15) & 2), uint32_t(kCorner[i])) << "vertex " << i;
                EXPECT_EQ(word & ~0x10001u, want & ~0x10001u) << "vertex " << i;
            }
        }
    };
    for (const Check30TexDraw& d : sprites) check(d, sprite);
    for (const Check30TexDraw& d : surfaces) check(d, surface);
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace
