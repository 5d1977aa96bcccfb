// Seeded runs of sprite edits through the built-in table over a game whose
// data file holds sprites with a mask per frame, one mask for all frames, a
// nine-slice block of borders past the frame, box collisions and a vector
// timeline, beside a sprite made at run time of another size: collision
// masks of every kind, box mode and tolerance, merges, duplicates,
// assignments, deletions, offsets, boxes, nine-slice settings, alpha from
// other sprites and the information built-ins, with collision queries and
// draws after every edit. Every sprite keeps one mask, bitmap and owned page
// entry per frame, each of its own size, and a duplicate draws as its source
// did, also once the source is deleted.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "CollisionGameTest.h"
#include "DrawnCollisionGame.h"
#include "SpriteTest.h"
#include "core/Error.h"
#include "data/Form.h"
#include "objects/Instance.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck37Spr {

using V = ds_test::V;

// Builds the data file the fixture loads. Order matters: sprites are numbered in list order and
// the run-time sprite of SetUp comes after these five, while the objects become 0 (shape) and 1
// (probe), the numbers Run passes to Create and to the collision queries.
PackGame EditsGame()
{
    PackSprite perFrame = spritetest::Sprite("spr_per_frame", 4, 4, 2);
    perFrame.masks = {spritetest::Mask(4, 4, [](int32_t x, int32_t y) { return x == y; }),
                      spritetest::Mask(4, 4, [](int32_t x, int32_t) { return x == 0; })};
    PackSprite oneMask = spritetest::Sprite("spr_one_mask", 4, 4, 3);
    // One mask for three frames: x + y == 3 sets the diagonal from the bottom left to the top
    // right, the mirror of the first mask of spr_per_frame.
    oneMask.masks = {spritetest::Mask(4, 4, [](int32_t x, int32_t y) { return x + y == 3; })};
    PackSprite nine = spritetest::Sprite("spr_nine", 4, 4, 1);
    nine.nineSlice = PackNineSlice{};
    nine.nineSlice->left = 1;
    // Left 1 and right 9 add up to 10 on a frame 4 wide, so the borders leave no middle column.
    nine.nineSlice->right = 9;
    nine.nineSlice->tileModes[4] = 7;
    PackSprite box = spritetest::Sprite("spr_box", 4, 4, 4);
    box.collisionKind = 0;
    PackSprite vector;
    vector.name = "spr_vector";
    vector.kind = SPRITE_KIND_VECTOR;
    vector.vector = spritetest::TriangleVector(7);
    PackGame g = spritetest::Game({perFrame, oneMask, nine, box, vector});
    g.header.bytecodeVersion = 17;
    g.header.projectName = "ObjectTests";
    for (const char* name : {"shape", "probe"}) {
        PackObjectType t;
        t.name = name;
        g.objects.push_back(t);
    }
    return g;
}

struct SeededEdits : CollisionGameTest {
    DrawnCollisionTarget gl;
    std::vector<uint8_t> file;  // stays loaded while the test runs

    void SetUp() override
    {
        // Goes straight to GameTest::SetUp, since the game is the one of EditsGame, loaded below;
        // TearDown still runs through CollisionGameTest.
        GameTest::SetUp();
        gl.SetUp();
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(EditsGame(), file, &error)) << error;
        // The old game and its chunk loaders go first, then the loaders this game needs are
        // registered, because LoadGameChunks can only hand chunks to loaders it already knows.
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Object_RegisterChunkLoader();
        Object_InitTable();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) &&
                    LoadGameChunks(file.data(), uint32_t(file.size())));
        Object_RebuildEventLists();
        Sprite_InstallHooks();
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // And one made at run time, of another size and with pixels of every alpha.
        std::vector<SpriteBitmap> frames(2, SpriteBitmap(8, 6));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Alpha is 0 at (0, 0), reaches 255 at (6, 3) and wraps after that: (7, 5) gives
                // 259 + 55 = 314, stored as 58.
                frames[0].At(x, y) = RGBA(uint32_t(30 * x), 90, uint32_t(40 * y), uint32_t((x * 37 + y * 11) % 256));
                frames[1].At(x, y) = (x + y) % 3 == 0 ? RGBA(200, 20, 20) : 0;
            }
        auto* made = new CSprite();
        made->SetBitmapFrames(std::move(frames), 3, 2);
        Sprite_Add(made);
        // Both flags are globals that outlive the fixture, so TearDown sets them back to false.
        g_Render.draw.cullingDisabled = true;
        g_ErrorSuppress = true;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_Render.draw.cullingDisabled = false;
        CollisionGameTest::TearDown();
        gl.TearDown();
    }
    // One seeded run of edits and queries.
    void Run(uint32_t seed);
    static V Ref(int32_t sprite) { return V::Ref(REFTYPE_SPRITE, sprite); }
    // The target after the frame is drawn at (8, 8) on a clear target.
    std::vector<uint32_t> DrawFrame(int32_t sprite, int32_t frame)
    {
        // Clears to alpha 0 so that nothing of an earlier draw counts, and flushes before reading
        // because the sprite is only batched until then. Two results can be compared whole, as
        // target, projection and position are the same each time.
        GR_Target_Set(0, gl.target);
        GR_D3D_SetViewPort(0, 0, DrawnCollisionTarget::W, DrawnCollisionTarget::H);
        gl.SetPixelProjection();
        GR_Clear(RGBA(0, 0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite", {Ref(sprite), V(frame), V(8), V(8)});
        GR_Batch_Flush();
        return gl.Read(gl.target);
    }
    static void Query(const char* name, const std::vector<double>& args, CInstance* self)
    {
        // The answer is dropped: queries are run for their effect on sprites and masks, not for
        // whether they hit.
        RValue r = CallBuiltinOnNumbers(name, args, self);
        RValue_Release(&r);
    }
    // One mask, bitmap and owned page entry per frame, each of the sprite's size.
    static void ExpectWhole(int32_t index, int32_t step)
    {
        // Run keeps the numbers of deleted sprites in its list, so a missing sprite is expected
        // here and passes.
        const CSprite* s = Sprite_Data(index);
        if (s == nullptr) return;
        SCOPED_TRACE(testing::Message() << "sprite " << index << " after step " << step);
        // The count is held against the frames only once masks are built; the size check below
        // holds for whatever masks there are.
        if (s->m_kind == SPRITE_KIND_BITMAP && s->m_masksBuilt) {
            EXPECT_EQ(s->m_builtMasks.size(), size_t(s->m_frameCount));
        }
        for (const std::vector<uint8_t>& m : s->m_builtMasks) EXPECT_EQ(m.size(), s->MaskBytes());
        if (s->m_ownsPageEntries) {
            EXPECT_EQ(s->m_ownedEntries.size(), size_t(s->m_frameCount));
        }
        if (!s->m_bitmaps.empty()) {
            EXPECT_EQ(s->m_bitmaps.size(), size_t(s->m_frameCount));
        }
        for (const SpriteBitmap& b : s->m_bitmaps) {
            EXPECT_EQ(b.width, s->m_width);
            EXPECT_EQ(b.height, s->m_height);
        }
        // Stored masks are those of the data file's 4 x 4 frames.
        if (s->m_fileMasks != nullptr) {
            EXPECT_EQ(s->m_width, 4);
            EXPECT_EQ(s->m_height, 4);
            // A single mask serving all frames, as in spr_one_mask with its three, is not held to
            // the frame count.
            if (s->m_maskPerFrame) {
                EXPECT_EQ(s->m_fileMaskCount, s->m_frameCount);
            }
        }
    }
};

void SeededEdits::Run(uint32_t seed)
{
    {
        // The mt19937 sequence is fixed by the standard and the remainder is taken by hand, so a
        // seed gives the same picks with every library. Picks inside braced argument lists run
        // left to right. Adding, dropping or moving one pick changes every step after it. pickInt
        // needs n above zero.
        std::mt19937 rng(seed);
        auto pickInt = [&rng](int32_t n) { return int32_t(rng() % uint32_t(n)); };
        std::vector<int32_t> sprites;
        for (int32_t i = 0; i < Sprite_Count(); ++i)
            if (Sprite_Exists(i)) sprites.push_back(i);
        // Five sprites from the data file and the one made in SetUp. The deletion in case 2 relies
        // on this count.
        ASSERT_EQ(sprites.size(), 6u);
        // May return a sprite deleted earlier. The edited sprite is checked at the top of each
        // step, but a second sprite picked as source, sprite or mask is not.
        auto pick = [&] { return sprites[size_t(pickInt(int32_t(sprites.size())))]; };
        std::vector<CInstance*> shapes;
        // The shapes stand at (100, 100), (103, 102), (106, 104) and (109, 106), close enough for
        // neighbours with 4 x 4 frames to overlap.
        for (int32_t k = 0; k < 4; ++k) {
            shapes.push_back(Create(0, 100.0f + 3 * k, 100.0f + 2 * k));
            shapes.back()->SetSpriteIndex(sprites[size_t(k)]);
        }
        CInstance* probe = Create(1, 0, 0);
        for (int32_t step = 0; step < 3000; ++step) {
            const int32_t index = pick();
            if (!Sprite_Exists(index)) continue;
            const V s = Ref(index);
            switch (pickInt(12)) {
            case 0:
                // Box edges run from -2 to 9, beyond the frame on both sides and possibly in
                // reverse order; the last argument runs from -20 to 279, past both ends of a byte.
                ds_test::Call("sprite_collision_mask",
                              {s, V(pickInt(2)), V(pickInt(4) - 1), V(pickInt(12) - 2), V(pickInt(12) - 2),
                               V(pickInt(12) - 2), V(pickInt(12) - 2), V(pickInt(6) - 1), V(pickInt(300) - 20)});
                break;
            case 1:
                // A sprite merged onto itself doubles, so growth needs a limit. Only the count
                // before the merge is tested: 39 frames may still become 78.
                if (Sprite_Data(index)->m_frameCount < 40) ds_test::Call("sprite_merge", {s, Ref(pick())});
                break;
            case 2: {
                const CSprite* source = Sprite_Data(index);
                if (source->m_kind != SPRITE_KIND_BITMAP) break;
                std::vector<uint32_t> drawn = DrawFrame(index, 0);
                const V copy = ds_test::Call("sprite_duplicate", {s});
                ASSERT_EQ(copy.Kind(), VALUE_NUMBER);
                const int32_t made = int32_t(copy.Num());
                ASSERT_TRUE(Sprite_Exists(made));
                sprites.push_back(made);
                EXPECT_EQ(DrawFrame(made, 0), drawn) << "duplicate of " << index << " at step " << step;
                // Only duplicates, numbered 6 and up, are deleted, and only once the list holds
                // more than eight entries, so the six starting sprites last the whole run. Drawing
                // the copy again shows that it needs nothing its source owned.
                if (sprites.size() > 8 && pickInt(2) == 0 && index >= 6) {
                    ds_test::Call("sprite_delete", {s});
                    EXPECT_EQ(DrawFrame(made, 0), drawn) << "duplicate of deleted " << index << " at step " << step;
                }
                break;
            }
            case 3: ds_test::Call("sprite_assign", {s, Ref(pick())}); break;
            case 4: ds_test::Call("sprite_set_offset", {s, V(pickInt(20) - 10), V(pickInt(20) - 10)}); break;
            case 5: ds_test::Call("sprite_set_bbox_mode", {s, V(pickInt(4) - 1)}); break;
            case 6:
                ds_test::Call("sprite_set_bbox",
                              {s, V(pickInt(12) - 2), V(pickInt(12) - 2), V(pickInt(12) - 2), V(pickInt(12) - 2)});
                break;
            case 7: {
                const V nine = ds_test::Call("sprite_get_nineslice", {s});
                // The built-in is called first so that the sprite has nine-slice data to edit. The
                // fields are written directly, hence geometryDirty is set by hand.
                CNineSliceData* d = Sprite_Data(index)->m_nineSlice.get();
                ASSERT_NE(d, nullptr);
                d->left = pickInt(12) - 2;
                d->right = pickInt(12) - 2;
                d->top = pickInt(10) - 2;
                d->bottom = pickInt(10);
                d->enabled = pickInt(2) == 0;
                d->tileModes[pickInt(5)] = pickInt(6);
                d->geometryDirty = true;
                break;
            }
            case 8: {
                const V info = ds_test::Call("sprite_get_info", {s});
                EXPECT_EQ(info.Kind(), VALUE_STRUCT);
                const V texture = ds_test::Call("sprite_get_texture", {s, V(pickInt(10) - 5)});
                const V uvs = ds_test::Call("sprite_get_uvs", {s, V(pickInt(10) - 5)});
                const V textureUvs = ds_test::Call("texture_get_uvs", {texture});
                const V width = ds_test::Call("texture_get_width", {texture});
                break;
            }
            case 9: {
                CInstance* i = shapes[size_t(pickInt(4))];
                i->SetSpriteIndex(pick());
                // Two times in three the instance gets -1, no mask sprite of its own. The x scale
                // below is one of -1.4, -0.7, 0, 0.7 and 1.4, so mirrored and zero width both
                // occur.
                i->SetMaskIndex(pickInt(3) == 0 ? pick() : -1);
                i->m_imageIndex = float(pickInt(7));
                i->m_imageXScale = float(pickInt(5) - 2) * 0.7f;
                i->m_imageAngle = float(pickInt(4) * 30);
                break;
            }
            case 10: ds_test::Call("sprite_set_alpha_from_sprite", {s, Ref(pick())}); break;
            case 11:
                // Frames -1 to 2 go past both ends of a one-frame sprite, and the stretched sizes
                // run from -10 to 29. The flush finishes these draws before a later step edits or
                // deletes the sprite.
                for (int32_t f = -1; f < 3; ++f) {
                    ds_test::Call("draw_sprite_ext", {s, V(f), V(5), V(5), V(pickInt(5) - 2.5), V(pickInt(3) + 0.5),
                                                      V(pickInt(4) * 45), V(0xFFFFFF), V(1)});
                    ds_test::Call("draw_sprite_stretched",
                                  {s, V(f), V(1), V(2), V(pickInt(40) - 10), V(pickInt(40) - 10)});
                }
                GR_Batch_Flush();
                break;
            }
            // Each shape is tested up to one pixel left or right of where it stands. The points
            // and areas below start at 95, just outside the first shape, and an area may have no
            // width or height.
            for (CInstance* i : shapes) Query("place_meeting", {double(i->m_x) + pickInt(3) - 1, double(i->m_y), 0}, i);
            Query("collision_point", {95.0 + pickInt(25), 95.0 + pickInt(25), 0, 1, 0}, probe);
            const double x = 95 + pickInt(10), y = 95 + pickInt(10);
            for (const char* shape : {"collision_rectangle", "collision_ellipse", "collision_line"})
                Query(shape, {x, y, x + pickInt(12), y + pickInt(12), 0, 1, 0}, probe);
            // Checks the whole list, not just the edited sprite, so damage to a source or to an
            // earlier copy shows at the step that caused it. Run stops there, before later steps
            // bury the first failure.
            for (const int32_t i : sprites) ExpectWhole(i, step);
            if (HasFailure()) return;
        }
        for (CInstance* i : shapes) i->SetSpriteIndex(-1);
    }
}

TEST_F(SeededEdits, SpritesStayWholeAndDuplicatesDrawAsTheirSources)
{
    for (const uint32_t seed : {7u, 2024u}) {
        SCOPED_TRACE(seed);
        Run(seed);
        // A failed ASSERT in Run leaves only Run, so the failure is tested here. After the last
        // seed the fixture's own TearDown follows; between seeds the pair is called by hand, which
        // keeps each SetUp matched by one TearDown.
        if (HasFailure() || seed == 2024u) return;
        // The next run starts from the data file's sprites and no instances.
        TearDown();
        SetUp();
    }
}

}  // namespace Ck37Spr
