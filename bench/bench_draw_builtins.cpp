// The drawing built-ins as compiled game code calls them: a frame of 5,000
// draw_sprite_ext and 2,000 draw_rectangle through the built-in table
// (Builtin_Call by index with argument values), and, as the baseline, the same
// draws through the sprite and primitive operations directly. Draw calls per
// frame are counted.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchGL.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"
#include "runner/Run_Startup.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

// Times a frame of sprites and rectangles drawn by two routes: calls through the built-in table
// with boxed values, and direct calls to the drawing operations. Both routes go through RunFrames,
// which opens the scene, prepares the same argument lists and runs one untimed frame, then times
// the rest and counts batches. The difference between the rows is therefore the cost of the call
// route, as the draws themselves match.
constexpr int kSpriteDraws = 5000;
constexpr int kRectangles = 2000;

struct DrawBuiltinsScene : BenchScene {
    int32_t sprite = -1;

    bool Open()
    {
        if (!BenchScene::Open()) return false;
        // Each run opens its own scene, but the table outlives it, so the built-ins are attached
        // only if the lookup finds nothing.
        if (Function_FindBuiltin("draw_sprite_ext") < 0) {
            Run_AttachBuiltins();
            Function_AddArea(BUILTIN_AREA_GRAPHIC);
        }
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(16, 16, 0xFF4080C0u);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 8, 8);
        sprite = Sprite_Add(s);
        g_Render.draw.cullingDisabled = true;
        Draw_SetColour(0x00FF00);
        Draw_SetAlpha(0.5f);
        return true;
    }
    void Close()
    {
        // Undoes the global flag set by Open and frees the sprites before the base scene closes.
        // RunFrames also calls this after a failed Open.
        g_Render.draw.cullingDisabled = false;
        Sprite_FreeAll();
        BenchScene::Close();
    }
};

// The values of one sprite draw and one rectangle, as reals.
struct DrawValues {
    std::vector<RValue> values;
    std::vector<RValue*> pointers;
    void Add(double v)
    {
        RValue r;
        RValue_InitReal(&r, v);
        values.push_back(r);
    }
    // Call once, after the last Add: growing the vector can move its elements, which would leave
    // earlier pointers dangling. For the same reason a sealed object must not be copied, since the
    // copy would point into the original; moving it keeps the storage and the pointers.
    void Seal()
    {
        for (RValue& v : values) pointers.push_back(&v);
    }
};

struct DrawList {
    std::vector<DrawValues> sprites, rectangles;
};

DrawList MakeDrawList(int32_t sprite, int size)
{
    DrawList list;
    list.sprites.resize(kSpriteDraws);
    for (int i = 0; i < kSpriteDraws; ++i) {
        DrawValues& d = list.sprites[size_t(i)];
        // Nine values in the order of draw_sprite_ext: sprite, frame, x, y, two scales, angle,
        // colour, alpha. Scales cycle through 0.5, 1, 1.5 and 2, and every third sprite is
        // unrotated. For i = 5 the scale is 0.5 + 1 * 0.5 = 1 and the angle is 5.
        for (double v : {double(sprite), 0.0, double((i * 7) % size), double((i * 13) % size), 0.5 + (i % 4) * 0.5,
                         0.5 + (i % 4) * 0.5, (i % 3) == 0 ? 0.0 : double(i % 360), double(0xFFFFFF), 1.0})
            d.Add(v);
        d.Seal();
    }
    list.rectangles.resize(kRectangles);
    for (int i = 0; i < kRectangles; ++i) {
        DrawValues& d = list.rectangles[size_t(i)];
        const double x = (i * 11) % size, y = (i * 5) % size;
        // Two corners and the outline flag, which is 1 for every fifth rectangle. Widths run from
        // 6 to 14 and heights from 4 to 10: i = 7 gives 6 + 7 = 13 by 4 + 0 = 4.
        for (double v : {x, y, x + 6 + i % 9, y + 4 + i % 7, double(i % 5 == 0)}) d.Add(v);
        d.Seal();
    }
    return list;
}

template <typename Frame>
void RunFrames(benchmark::State& state, Frame frame)
{
    DrawBuiltinsScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    const DrawList list = MakeDrawList(scene.sprite, scene.size);
    auto one = [&] {
        frame(Sprite_Data(scene.sprite), list);
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    one();  // grows the staging block and uploads the page
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        // Zeroed before each frame and read after its flush, so the sum holds the batches of timed
        // frames only and not those of the warm-up.
        g_Render.stats.batches = 0;
        one();
        draws += g_Render.stats.batches;
        ++frames;
    }
    state.counters["draws_per_frame"] = frames ? double(draws) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * (kSpriteDraws + kRectangles));
    scene.Close();
}

void BM_DrawBuiltinsThroughTable(benchmark::State& state)
{
    // The rows are looked up once the scene has entered the table.
    int32_t spriteExt = -1, rectangle = -1;
    // The lookup happens in the first call, which is the untimed warm-up frame, so the timed
    // frames only test the index. The counts 9 and 5 passed below must match the number of values
    // MakeDrawList stores for each draw.
    RunFrames(state, [&](CSprite*, const DrawList& list) {
        if (spriteExt < 0) {
            spriteExt = Function_FindBuiltin("draw_sprite_ext");
            rectangle = Function_FindBuiltin("draw_rectangle");
        }
        RValue result;
        RValue_InitUndefined(&result);
        for (const DrawValues& d : list.sprites)
            Builtin_Call(nullptr, nullptr, result, 9, spriteExt, const_cast<RValue**>(d.pointers.data()));
        for (const DrawValues& d : list.rectangles)
            Builtin_Call(nullptr, nullptr, result, 5, rectangle, const_cast<RValue**>(d.pointers.data()));
    });
}
BENCHMARK(BM_DrawBuiltinsThroughTable)->Unit(benchmark::kMillisecond);

void BM_DrawOperationsDirect(benchmark::State& state)
{
    RunFrames(state, [](CSprite* sprite, const DrawList& list) {
        for (const DrawValues& d : list.sprites) {
            const RValue* v = d.values.data();
            // Starts at v[1] because v[0] is the sprite index, already resolved to the pointer.
            // Reading val without a conversion relies on Add storing nothing but reals.
            sprite->Draw(float(v[1].val), float(v[2].val), float(v[3].val), float(v[4].val), float(v[5].val),
                         float(v[6].val), uint32_t(v[7].val), float(v[8].val));
        }
        for (const DrawValues& d : list.rectangles) {
            const RValue* v = d.values.data();
            Draw_Rectangle(float(v[0].val), float(v[1].val), float(v[2].val), float(v[3].val), v[4].val > 0.5);
        }
    });
}
BENCHMARK(BM_DrawOperationsDirect)->Unit(benchmark::kMillisecond);

}  // namespace
