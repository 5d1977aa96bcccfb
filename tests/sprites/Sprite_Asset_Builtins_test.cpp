// The sprite asset built-ins through the built-in table, on a writer-built
// game with one sprite of the data file and sprites made at run time: saving
// strips and frames as PNG files, adding from files and surfaces, copies,
// merges, deletes, the getters and setters, and prefetch and flush.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "HttpReplyServer.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteFileTest.h"
#include "SpriteTest.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "SpriteAsyncLoads.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_NineSlice.h"
#include "sprites/Sprite_Skeleton.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

// An array value of the items.
SV ArrayOf(const std::vector<SV>& items)
{
    SV a;
    RefArray* r = RValue_InitArray(&a.v);
    Array_Resize(r, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_Assign(&r->items[i], &items[i].v);
    return a;
}

constexpr uint32_t kStripColours[3] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255)};

class SpriteAssetTest : public SpriteFileTest {
protected:
    int32_t dataSprite = -1;

    // One sprite of the data file: two 4 x 4 frames of a white page.
    SpriteAssetTest() : SpriteFileTest("/tmp/ostrel_sprite_assets_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 2)}) {}

    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        dataSprite = Sprite_Find("spr_data");
        ASSERT_GE(dataSprite, 0);
    }
    // A run-time sprite of `frames` w x h frames, frame f all kStripColours[f % 3].
    int32_t Make(int32_t w, int32_t h, int32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(w, h, kStripColours[f % 3]);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static SV Ref(int32_t sprite) { return SV::Ref(REFTYPE_SPRITE, sprite); }
    // The pixels of a PNG file (empty when it cannot be read), with its size.
    static std::vector<uint32_t> ReadPNG(const std::string& path, int32_t& w, int32_t& h)
    {
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadFile(path.c_str(), &size);
        w = h = -1;
        if (bytes == nullptr) return {};
        uint8_t* pixels = GR_DecodePNGUnscaled(bytes, static_cast<size_t>(size), &w, &h);
        MEM_FREE(bytes);
        if (pixels == nullptr) return {};
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        memcpy(out.data(), pixels, out.size() * 4);
        MEM_FREE(pixels);
        return out;
    }
    std::string Errors() const { return capture.error.Text(); }
    // A skeletal sprite of the fixture texts whose one atlas page lies on the
    // entry (none: the page has no texture).
    static int32_t SkeletonOn(TPageEntry* entry)
    {
        auto* sprite = new CSprite();
        const int32_t index = Sprite_Add(sprite);
        Sprite_SetSkeleton(sprite, SkelFixture_Load(kSkelFixtureJson, entry), 0, 0);
        return index;
    }
};

TEST_F(SpriteAssetTest, SaveStripPutsTheFramesSideBySide)
{
    const int32_t s = Make(16, 8, 3);
    const std::string path = dir + "/save/strip.png";
    Call("sprite_save_strip", {Ref(s), SV(path.c_str())});
    int32_t w, h;
    const std::vector<uint32_t> p = ReadPNG(path, w, h);
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 8);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t x : {16 * i, 16 * i + 15}) EXPECT_EQ(p[size_t(7) * 48 + x], kStripColours[i]) << x;

    // One frame; a frame past the last, and a sprite of the data file, have no bitmap.
    const std::string one = dir + "/save/frame.png";
    Call("sprite_save", {Ref(s), SV(1), SV(one.c_str())});
    const std::vector<uint32_t> f = ReadPNG(one, w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(f[0], kStripColours[1]);
    const std::string none = dir + "/save/none.png";
    Call("sprite_save", {Ref(s), SV(3), SV(none.c_str())});
    EXPECT_NE(Errors().find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
    Call("sprite_save_strip", {Ref(dataSprite), SV(none.c_str())});
    EXPECT_NE(Errors().find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(none));

    // A name outside the save area is refused, not written where it points.
    const std::string outside = dir + "/outside.png";
    Call("sprite_save", {Ref(s), SV(0), SV(outside.c_str())});
    Call("sprite_save_strip", {Ref(s), SV(outside.c_str())});
    EXPECT_NE(Errors().find("Error! not allowing file operation with filename '" + outside + "'"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(SpriteAssetTest, GettersAndSetters)
{
    const int32_t s = Make(16, 8, 3);
    EXPECT_EQ(Call("sprite_get_number", {Ref(s)}).Num(), 3);
    EXPECT_EQ(Call("sprite_get_width", {Ref(s)}).Num(), 16);
    EXPECT_EQ(Call("sprite_get_height", {Ref(dataSprite)}).Num(), 4);
    EXPECT_EQ(Call("sprite_get_name", {Ref(dataSprite)}).Text(), "spr_data");
    EXPECT_EQ(Call("sprite_exists", {SV(99)}).Num(), 0);
    EXPECT_EQ(Call("sprite_get_name", {SV(99)}).Text(), "<undefined>");

    Call("sprite_set_offset", {Ref(s), SV(5), SV(3)});
    EXPECT_EQ(Call("sprite_get_xoffset", {Ref(s)}).Num(), 5);
    EXPECT_EQ(Call("sprite_get_yoffset", {Ref(s)}).Num(), 3);
    // The box is only set by hand in manual mode.
    Call("sprite_set_bbox", {Ref(s), SV(1), SV(2), SV(3), SV(4)});
    EXPECT_EQ(Call("sprite_get_bbox_left", {Ref(s)}).Num(), 0);
    Call("sprite_set_bbox_mode", {Ref(s), SV(2)});
    Call("sprite_set_bbox", {Ref(s), SV(1), SV(2), SV(3), SV(4)});
    EXPECT_EQ(Call("sprite_get_bbox_mode", {Ref(s)}).Num(), 2);
    EXPECT_EQ(Call("sprite_get_bbox_left", {Ref(s)}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_bbox_bottom", {Ref(s)}).Num(), 4);
    Call("sprite_set_speed", {Ref(s), SV(12.5), SV(1)});
    EXPECT_EQ(Call("sprite_get_speed", {Ref(s)}).Num(), 12.5);
    EXPECT_EQ(Call("sprite_get_speed_type", {Ref(s)}).Num(), 1);

    // Collision masks: a manual rectangle needs no per-pixel test, an ellipse does.
    Call("sprite_collision_mask", {Ref(s), SV(0), SV(2), SV(2), SV(1), SV(9), SV(6), SV(1), SV(0)});
    EXPECT_EQ(Call("sprite_get_bbox_left", {Ref(s)}).Num(), 2);
    EXPECT_EQ(Call("sprite_get_bbox_bottom", {Ref(s)}).Num(), 6);
    EXPECT_EQ(Sprite_Data(s)->m_collisionKind, 0);
    Call("sprite_collision_mask", {Ref(s), SV(1), SV(2), SV(2), SV(1), SV(9), SV(6), SV(2), SV(0)});
    EXPECT_EQ(Sprite_Data(s)->m_collisionKind, 1);
    EXPECT_NE(Sprite_Data(s)->GetMaskData(0), nullptr);
    const int32_t vector = Make(4, 4, 1);
    Sprite_Data(vector)->m_kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(
        ReportOf([&] {
            Call("sprite_set_alpha_from_sprite", {Ref(s), Ref(vector)});
        }),
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite");
    EXPECT_EQ(ReportOf([&] {
                  Call("sprite_collision_mask", {Ref(vector), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0)});
              }),
              "sprite_collision_mask: not supported for vector sprites");

    // A missing sprite: the defaults, "not found" lines and the reference report.
    EXPECT_NE(ReportOf([&] { Call("sprite_get_width", {SV(99)}); }).find("invalid reference to (sprite)"),
              std::string::npos);
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("sprite_get_width", {SV(99)}).Num(), -1);
    EXPECT_EQ(Call("sprite_get_speed", {SV(99)}).Num(), -1);
    EXPECT_NE(Errors().find("Sprite id 99 not found\n"), std::string::npos);
    g_ErrorSuppress = false;
}

// An automatic box crops each owned page entry to the frame's opaque pixels;
// setting the mask again, or on a sprite whose entries are cropped already,
// must crop from the whole frame and not move the picture a second time.
TEST_F(SpriteAssetTest, AutomaticCollisionMaskKeepsTheFrameInPlace)
{
    // A 12 x 8 frame clear but for a red block at columns 4-9, rows 2-5.
    SpriteBitmap frame(12, 8, 0);
    for (int32_t y = 2; y <= 5; ++y)
        for (int32_t x = 4; x <= 9; ++x) frame.At(x, y) = kStripColours[0];
    std::vector<SpriteBitmap> frames;
    frames.push_back(frame);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t s = Sprite_Add(sprite);
    SetPixelProjection();
    for (int pass = 1; pass <= 3; ++pass) {
        Call("sprite_collision_mask", {Ref(s), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0)});
        EXPECT_EQ(Call("sprite_get_bbox_left", {Ref(s)}).Num(), 4) << pass;
        EXPECT_EQ(Call("sprite_get_bbox_bottom", {Ref(s)}).Num(), 5) << pass;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Sprite_Data(s)->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        const std::vector<uint32_t> drawn = Read(target);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ(drawn[size_t(y) * W + x], frame.At(x, y) ? kStripColours[0] : RGBA(0, 0, 0))
                    << "pass " << pass << " at " << x << ", " << y;
    }
}

TEST_F(SpriteAssetTest, AddReplaceAndDeleteFromFiles)
{
    // A 40 x 8 strip: columns 0-12 red, 13-25 green, the rest blue.
    std::vector<uint32_t> strip(40 * 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 40; ++x) strip[size_t(y) * 40 + x] = kStripColours[std::min(x / 13, 2)];
    ASSERT_TRUE(
        PNG_WriteFile((dir + "/save/strip.png").c_str(), reinterpret_cast<const uint8_t*>(strip.data()), 40, 8));

    const int32_t before = Sprite_Count();
    SV missing = Call("sprite_add", {SV("nowhere.png"), SV(3), SV(0), SV(0), SV(0), SV(0)});
    EXPECT_EQ(missing.Kind(), VALUE_NUMBER);
    EXPECT_EQ(missing.Num(), -1);
    EXPECT_EQ(Sprite_Count(), before);

    SV added = Call("sprite_add", {SV("strip.png"), SV(3), SV(0), SV(0), SV(2), SV(1)});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(added.v.v64 >> 32), REFTYPE_SPRITE);
    // Three frames of 13: the last column belongs to none.
    EXPECT_EQ(Call("sprite_get_number", {added}).Num(), 3);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 13);
    EXPECT_EQ(Call("sprite_get_xoffset", {added}).Num(), 2);
    const CSprite* s = Sprite_Data(added.Index());
    ASSERT_EQ(s->m_bitmaps.size(), 3u);
    EXPECT_EQ(s->m_bitmaps[1].At(0, 0), kStripColours[1]);
    EXPECT_EQ(s->m_bitmaps[2].At(12, 7), kStripColours[2]);

    // Background removal takes the bottom-left colour out.
    SV keyed = Call("sprite_add", {SV("strip.png"), SV(1), SV(1), SV(0), SV(0), SV(0)});
    const CSprite* k = Sprite_Data(keyed.Index());
    EXPECT_EQ(k->m_bitmaps[0].Alpha(0, 0), 0u);
    EXPECT_EQ(k->m_bitmaps[0].Alpha(20, 0), 255u);

    EXPECT_EQ(Call("sprite_replace", {added, SV("strip.png"), SV(2), SV(0), SV(0), SV(0), SV(0)}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 20);
    EXPECT_EQ(Call("sprite_replace", {added, SV("nowhere.png"), SV(2), SV(0), SV(0), SV(0), SV(0)}).Num(), 0);

    EXPECT_EQ(Call("sprite_delete", {added}).Num(), 1);
    EXPECT_EQ(Call("sprite_exists", {added}).Num(), 0);
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("sprite_delete", {added}).Num(), -1);
    EXPECT_EQ(Call("sprite_replace", {added, SV("strip.png"), SV(2), SV(0), SV(0), SV(0), SV(0)}).Num(), -1);
    g_ErrorSuppress = false;
    // The index is not reused.
    const double duplicate = Call("sprite_duplicate", {keyed}).Num();
    EXPECT_EQ(duplicate, Sprite_Count() - 1);
    EXPECT_GT(duplicate, added.Index());
}

TEST_F(SpriteAssetTest, DuplicateAssignAndMerge)
{
    // A copy of the data file's sprite reads its frames back from the page.
    const int32_t copy = static_cast<int32_t>(Call("sprite_duplicate", {Ref(dataSprite)}).Num());
    const CSprite* c = Sprite_Data(copy);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_bitmaps.size(), 2u);
    EXPECT_EQ(c->m_bitmaps[0].width, 4);
    EXPECT_EQ(c->m_bitmaps[0].At(3, 3), 0xFFFFFFFFu);
    EXPECT_STREQ(Sprite_GetName(copy), c->m_name);
    EXPECT_EQ(Sprite_Find(c->m_name), copy);

    // Assigning it shares the page entries; deleting the destination leaves the source's page.
    const int32_t target = Make(8, 8, 1);
    Call("sprite_assign", {Ref(target), Ref(dataSprite)});
    CSprite* t = Sprite_Data(target);
    EXPECT_EQ(t->m_width, 4);
    EXPECT_EQ(t->m_frameCount, 2);
    EXPECT_TRUE(t->m_bitmaps.empty());
    const TPageEntry* shared = t->GetPageEntry(0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, Sprite_Data(dataSprite)->GetPageEntry(0));
    EXPECT_EQ(Call("sprite_delete", {Ref(target)}).Num(), 1);
    EXPECT_NE(GR_Texture_Get(Sprite_Data(dataSprite)->GetPageEntry(0)->texturePage), nullptr);

    // Merging a 4 x 4 sprite into an 8 x 8 one resizes the added frames.
    const int32_t big = Make(8, 8, 1);
    Call("sprite_merge", {Ref(big), Ref(dataSprite)});
    const CSprite* b = Sprite_Data(big);
    EXPECT_EQ(b->m_frameCount, 3);
    ASSERT_EQ(b->m_bitmaps.size(), 3u);
    EXPECT_EQ(b->m_bitmaps[2].width, 8);
    EXPECT_EQ(b->m_bitmaps[2].At(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(b->m_textures.size(), 3u);

    // A sprite sharing the data file's pages gets frames of its own to merge into.
    const int32_t sharer = Make(2, 2, 1);
    Call("sprite_assign", {Ref(sharer), Ref(dataSprite)});
    Call("sprite_merge", {Ref(sharer), Ref(big)});
    const CSprite* m = Sprite_Data(sharer);
    EXPECT_EQ(m->m_frameCount, 5);
    EXPECT_EQ(m->m_bitmaps.size(), 5u);
    EXPECT_EQ(m->m_bitmaps[2].At(0, 0), kStripColours[0]);
    EXPECT_EQ(Sprite_Data(dataSprite)->GetPageEntry(0), shared);

    // The refusals, in their order; a refused operation changes nothing.
    struct Case {
        const char* builtin;
        int32_t destinationKind, sourceKind;
        const char* message;
    };
    const Case cases[] = {
        {"sprite_merge", 0, 0,
         "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically"},
        {"sprite_assign", SPRITE_KIND_VECTOR, SPRITE_KIND_SKELETON,
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_merge", 0, SPRITE_KIND_VECTOR,
         "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign", SPRITE_KIND_SKELETON, SPRITE_KIND_SKELETON,
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge", 0, SPRITE_KIND_SKELETON,
         "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Case& k : cases) {
        const bool ontoData = k.destinationKind == 0 && k.sourceKind == 0;
        const int32_t d = ontoData ? dataSprite : Make(4, 4, 1), s = Make(4, 4, 1);
        Sprite_Data(d)->m_kind = k.destinationKind;
        Sprite_Data(s)->m_kind = k.sourceKind;
        const int32_t frames = Sprite_Data(d)->m_frameCount;
        EXPECT_EQ(ReportOf([&] { Call(k.builtin, {Ref(d), Ref(s)}); }), k.message);
        EXPECT_EQ(Sprite_Data(d)->m_frameCount, frames);
    }
    EXPECT_EQ(ReportOf([&] {
                  Call("sprite_assign", {SV(-5), Ref(big)});
              }),
              "sprite_assign argument 1 invalid reference to (sprite)");
    g_ErrorSuppress = true;
    Call("sprite_assign", {SV(-5), Ref(big)});
    g_ErrorSuppress = false;
    const int32_t skeleton = Make(4, 4, 1);
    Sprite_Data(skeleton)->m_kind = SPRITE_KIND_SKELETON;
    SV undefinedResult;
    EXPECT_EQ(ReportOf([&] { undefinedResult = Call("sprite_duplicate", {Ref(skeleton)}); }),
              "sprite_duplicate: not supported for skeleton based sprites");
    // A vector sprite is refused too, and no slot is added.
    const int32_t vector = Make(4, 4, 1);
    Sprite_Data(vector)->m_kind = SPRITE_KIND_VECTOR;
    const int32_t slots = Sprite_Count();
    EXPECT_EQ(ReportOf([&] { undefinedResult = Call("sprite_duplicate", {Ref(vector)}); }),
              "sprite_duplicate: not supported for vector sprites");
    EXPECT_EQ(Sprite_Count(), slots);
}

TEST_F(SpriteAssetTest, SurfacesMakeAndExtendSprites)
{
    // A surface that cannot be read still gives a new, empty sprite.
    const int32_t count = Sprite_Count();
    SV empty = Call("sprite_create_from_surface", {SV(77), SV(0), SV(0), SV(4), SV(4), SV(0), SV(0), SV(0), SV(0)});
    EXPECT_EQ(empty.Kind(), VALUE_NUMBER);
    EXPECT_EQ(empty.Num(), count);
    EXPECT_EQ(Call("sprite_exists", {empty}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_number", {empty}).Num(), 0);

    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(RGBA(0, 255, 0), 1.0f, 3);
    Surface_ResetTarget();
    SV made = Call("sprite_create_from_surface", {SV(surface), SV(2), SV(2), SV(4), SV(3), SV(0), SV(0), SV(1), SV(1)});
    const CSprite* s = Sprite_Data(static_cast<int32_t>(made.Num()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 4);
    EXPECT_EQ(s->m_height, 3);
    EXPECT_EQ(s->m_xOrigin, 1);
    ASSERT_EQ(s->m_bitmaps.size(), 1u);
    EXPECT_EQ(s->m_bitmaps[0].At(3, 2), RGBA(0, 255, 0));

    // Another frame, resized to the sprite's size.
    Call("sprite_add_from_surface", {made, SV(surface), SV(0), SV(0), SV(8), SV(8), SV(0), SV(0)});
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_EQ(s->m_bitmaps[1].width, 4);
    EXPECT_EQ(
        ReportOf([&] {
            Call("sprite_add_from_surface", {Ref(dataSprite), SV(surface), SV(0), SV(0), SV(8), SV(8), SV(0), SV(0)});
        }),
        "sprite_add_from_surface() requires the destination sprite to have been duplicated");

    // A rectangle partly off the surface is reported and read where it lies
    // on it: the part off the surface is transparent black.
    {
        ConsoleCapture consoles;
        SV part = Call("sprite_create_from_surface", {SV(surface), SV(-5), SV(-5), SV(10), SV(10), SV(0), SV(0), SV(0), SV(0)});
        const CSprite* p = Sprite_Data(static_cast<int32_t>(part.Num()));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_bitmaps.size(), 1u);
        EXPECT_EQ(p->m_bitmaps[0].At(4, 4), 0u);
        EXPECT_EQ(p->m_bitmaps[0].At(9, 2), 0u);
        EXPECT_EQ(p->m_bitmaps[0].At(5, 5), RGBA(0, 255, 0));
        EXPECT_EQ(p->m_bitmaps[0].At(9, 9), RGBA(0, 255, 0));
        EXPECT_EQ(std::string(consoles.release.Text()),
                  "Trying to grab data from outside surface bounds: x = -5, y = -5, w = 10, h = 10\n");
    }
    // Only "surface_rgba8unorm" surfaces make sprites.
    {
        const int32_t rg = Surface_Create(8, 8, -1, 13);
        ASSERT_GE(rg, 0);
        ConsoleCapture consoles;
        SV none = Call("sprite_create_from_surface", {SV(rg), SV(0), SV(0), SV(4), SV(4), SV(0), SV(0), SV(0), SV(0)});
        EXPECT_EQ(Call("sprite_get_number", {none}).Num(), 0);
        EXPECT_EQ(std::string(consoles.release.Text()),
                  "GR_Surface_Screenshot_Part - can't add surface with format surface_rg8unorm, must be "
                  "surface_rgba8unorm\n");
        Surface_Free(rg, true);
    }
    Surface_Free(surface, true);
}

TEST_F(SpriteAssetTest, PrefetchAndFlush)
{
    const int32_t runtime = Make(4, 4, 2);
    const int32_t vector = Make(4, 4, 1), skeleton = Make(4, 4, 1);
    Sprite_Data(vector)->m_kind = SPRITE_KIND_VECTOR;
    Sprite_Data(skeleton)->m_kind = SPRITE_KIND_SKELETON;
    const int32_t page = Sprite_Data(dataSprite)->GetPageEntry(0)->texturePage;

    EXPECT_EQ(Call("sprite_prefetch", {Ref(dataSprite)}).Num(), 0);
    ASSERT_NE(GR_Texture_GetLoaded(page), nullptr);
    EXPECT_EQ(Call("sprite_flush", {Ref(runtime)}).Num(), 0);
    EXPECT_EQ(Call("sprite_flush", {Ref(vector)}).Num(), -1);
    EXPECT_NE(
        Errors().find("sprite_flush: not supported for vector sprites (sprite id " + std::to_string(vector) + ")\n"),
        std::string::npos);
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("sprite_flush", {SV(99)}).Num(), 0);
    g_ErrorSuppress = false;
    EXPECT_NE(Errors().find("sprite_flush: Sprite id 99 not found\n"), std::string::npos);

    // The walk stops after a skeleton sprite; an empty array is done at once.
    SV list = ArrayOf({SV(runtime), SV(dataSprite), SV(skeleton), SV(vector)});
    EXPECT_EQ(Call("sprite_prefetch_multi", {list}).Num(), -1);
    EXPECT_NE(Errors().find("sprite_prefetch_multi: spine sprite does not have skeleton (sprite id " +
                            std::to_string(skeleton) + ")\n"),
              std::string::npos);
    EXPECT_EQ(Errors().find("sprite_prefetch_multi: not supported for vector sprites"), std::string::npos);
    EXPECT_EQ(Call("sprite_flush_multi", {ArrayOf({})}).Num(), 0);
    EXPECT_EQ(Call("sprite_flush_multi", {ArrayOf({SV(runtime), SV(dataSprite)})}).Num(), 0);
    EXPECT_EQ(Call("sprite_flush_multi", {SV(3)}).Num(), -1);
    EXPECT_NE(Errors().find("sprite_flush_multi: parameter should be array of sprite indices\n"), std::string::npos);
    // The data file's sprites draw again after a flush: the page comes back when asked for.
    EXPECT_NE(GR_Texture_Get(page), nullptr);
}

// A skeletal sprite's atlas pages are made resident and freed like frames; a
// page without a texture is reported and skipped; the result stays -1.
TEST_F(SpriteAssetTest, PrefetchAndFlushOfSkeletonAtlasPages)
{
    TPageEntry* entry = Sprite_Data(dataSprite)->GetPageEntry(0);
    const int32_t onPage = SkeletonOn(entry), noPage = SkeletonOn(nullptr);
    const int32_t page = entry->texturePage;
    const auto resident = [&] {
        const CTexture* t = GR_Texture_GetLoaded(page);
        return t != nullptr && t->texture != nullptr && (t->texture->flags & 0x80) != 0;
    };
    EXPECT_EQ(Call("sprite_flush", {Ref(dataSprite)}).Num(), 0);
    ASSERT_FALSE(resident());
    EXPECT_EQ(Call("sprite_prefetch", {Ref(onPage)}).Num(), -1);
    EXPECT_TRUE(resident());
    EXPECT_EQ(Call("sprite_flush", {Ref(onPage)}).Num(), -1);
    EXPECT_FALSE(resident());
    EXPECT_EQ(Call("sprite_prefetch_multi", {ArrayOf({SV(onPage), SV(dataSprite)})}).Num(), -1);
    EXPECT_TRUE(resident());
    EXPECT_EQ(Call("sprite_flush", {Ref(noPage)}).Num(), -1);
    EXPECT_NE(Errors().find("sprite_flush: spine sprite atlas texture not valid (sprite id " + std::to_string(noPage) +
                            ")\n"),
              std::string::npos);
    EXPECT_EQ(Errors().find("does not have skeleton"), std::string::npos);
}

// A property of a struct, read and written as compiled code does.
SV Get(const SV& object, const char* name, int32_t index = NO_ARRAY_INDEX)
{
    SV out;
    Variable_GetValue(object.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
    return out;
}
void Set(const SV& object, const char* name, SV value, int32_t index = NO_ARRAY_INDEX)
{
    Variable_SetValue(object.v.pObj, Code_Variable_Lookup(name), index, &value.v);
}

TEST_F(SpriteAssetTest, NineSliceStructsActOnTheSprite)
{
    const int32_t s = Make(16, 16, 1);
    CSprite* sprite = Sprite_Data(s);
    SV nine = Call("sprite_get_nineslice", {Ref(s)});
    ASSERT_NE(NineSlice_FromValue(&nine.v), nullptr);
    ASSERT_TRUE(sprite->m_nineSlice);
    Set(nine, "left", SV(3));
    Set(nine, "enabled", SV(true));
    EXPECT_EQ(sprite->m_nineSlice->left, 3);
    EXPECT_TRUE(sprite->m_nineSlice->enabled);
    EXPECT_EQ(Get(nine, "left").Num(), 3);
    // Only "enabled" leaves the nine-slice geometry cache valid.
    sprite->m_nineSlice->geometryDirty = false;
    Set(nine, "enabled", SV(true));
    EXPECT_FALSE(sprite->m_nineSlice->geometryDirty);
    Set(nine, "bottom", SV(2));
    EXPECT_TRUE(sprite->m_nineSlice->geometryDirty);
    sprite->m_nineSlice->geometryDirty = false;
    Set(nine, "tilemode", SV(1), 0);
    EXPECT_TRUE(sprite->m_nineSlice->geometryDirty);
    Set(nine, "tilemode", SV(0), 0);

    // Tile modes: the whole array, one element, the refusals.
    Set(nine, "tilemode", ArrayOf({SV(1), SV(2), SV(9), SV(4), SV(0)}));
    EXPECT_NE(Errors().find("Invalid mode (9) passed to tilemode property in nineslice, defaulting to stretch mode\n"),
              std::string::npos);
    EXPECT_EQ(sprite->m_nineSlice->tileModes[2], 0);
    EXPECT_EQ(Get(nine, "tilemode", 1).Num(), 2);
    Set(nine, "tilemode", SV(3), 4);
    EXPECT_EQ(sprite->m_nineSlice->tileModes[4], 3);
    SV modes = Get(nine, "tilemode");
    ASSERT_EQ(modes.Kind(), VALUE_ARRAY);
    EXPECT_EQ(modes.v.pRefArray->length, 5);
    EXPECT_EQ(ReportOf([&] { Set(nine, "tilemode", ArrayOf({SV(1)})); }),
              "Array passed to tilemode property is too small - should have 5 elements");
    EXPECT_EQ(ReportOf([&] { Set(nine, "tilemode", SV(1), 5); }),
              "trying to access index 5 from an array with 5 elements");
    EXPECT_EQ(ReportOf([&] { Get(nine, "left", 0); }), "trying to index a property which is not an array");

    // A new struct given to another sprite; -1 takes the settings away, and the next get makes fresh ones.
    const int32_t other = Make(8, 8, 1);
    SV made = Call("sprite_nineslice_create");
    Set(made, "right", SV(2));
    Call("sprite_set_nineslice", {Ref(other), made});
    EXPECT_EQ(Sprite_Data(other)->m_nineSlice->right, 2);
    Call("sprite_set_nineslice", {Ref(s), SV(-1)});
    EXPECT_FALSE(sprite->m_nineSlice);
    EXPECT_EQ(Get(Call("sprite_get_nineslice", {Ref(s)}), "left").Num(), 0);
    Call("sprite_set_nineslice", {Ref(s), SV(5)});
    EXPECT_NE(
        Errors().find("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n"),
        std::string::npos);
    EXPECT_EQ(ReportOf([&] {
                  ds_test::CallRow("sprite_get_nineslice", {Ref(s), SV(1)});
              }),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    // Fewer arguments get the built-ins' own messages too.
    EXPECT_EQ(ReportOf([&] { ds_test::CallRow("sprite_get_nineslice", {}); }),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(ReportOf([&] { ds_test::CallRow("sprite_set_nineslice", {Ref(s)}); }),
              "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
}

// ---- sprite_add_ext: asynchronous loads through the texture load manager ----------------------

struct ImageEvent {
    std::string filename;
    double id = 0, httpStatus = 0, status = 0;
};
std::vector<ImageEvent> g_imageEvents;

SV AddExtMapValue(int32_t map, const char* key)
{
    SV out;
    SV k(key);
    if (CDS_Map* m = DsMap_Get(map))
        if (DsMapEntry* e = m->Find(&k.v)) RValue_Assign(&out.v, &e->value);
    return out;
}

void AddExtRecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_IMAGE_LOADED) return;
    const int32_t m = g_AsyncLoadMap;
    SV name = AddExtMapValue(m, "filename");
    g_imageEvents.push_back({name.Kind() == VALUE_STRING ? name.Text() : "", AddExtMapValue(m, "id").Num(),
                             AddExtMapValue(m, "http_status").Num(), AddExtMapValue(m, "status").Num()});
}

class SpriteAddExtTest : public SpriteAssetTest {
protected:
    SpriteAsyncLoads async;
    std::vector<uint8_t> stripPNG;

    void SetUp() override
    {
        SpriteAssetTest::SetUp();
        async.Begin(AddExtRecordEvent);
        g_imageEvents.clear();
        if (Function_FindBuiltin("sprite_add_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        // A 40 x 8 strip: opaque columns 4-9 in frame 0 (rows 2-5), the rest clear.
        std::vector<uint32_t> strip(40 * 8, 0);
        for (int32_t y = 2; y <= 5; ++y)
            for (int32_t x = 4; x <= 9; ++x) strip[size_t(y) * 40 + x] = kStripColours[0];
        strip[size_t(7) * 40 + 25] = kStripColours[2];  // frame 1 (columns 20-39) at x 5, y 7
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/ext.png").c_str(), reinterpret_cast<const uint8_t*>(strip.data()), 40, 8));
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadFile((dir + "/save/ext.png").c_str(), &size);
        ASSERT_NE(bytes, nullptr);
        stripPNG.assign(bytes, bytes + size);
        MEM_FREE(bytes);
        FILE* f = fopen((dir + "/save/notes.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("not an image at all", f);
        fclose(f);
    }
    void TearDown() override
    {
        async.End();
        SpriteAssetTest::TearDown();
    }
    // Steps the load manager and the asynchronous queue until the file's image event (or 10 s).
    const ImageEvent* Wait(const std::string& filename)
    {
        for (int i = 0; i < 2000; ++i) {
            g_TextureLoadManager.Update();
            Http_ProcessResponses();
            for (const ImageEvent& e : g_imageEvents)
                if (e.filename == filename) return &e;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no image event for " << filename;
        return nullptr;
    }
};

TEST_F(SpriteAddExtTest, LocalFileFillsTheSpriteLaterAndPostsStatusZero)
{
    const int32_t before = Sprite_Count();
    SV ext = Call("sprite_add_ext", {SV("ext.png"), SV(2), SV(3), SV(1), SV(true)});
    ASSERT_EQ(ext.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(ext.v.v64 >> 32), REFTYPE_SPRITE);
    const int32_t index = ext.Index();
    EXPECT_EQ(index, before);
    // The slot exists at once, still empty.
    EXPECT_EQ(Call("sprite_exists", {ext}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_number", {ext}).Num(), 0);

    const ImageEvent* e = Wait("ext.png");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->id, index);
    EXPECT_EQ(e->httpStatus, 200);
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_EQ(s->m_width, 20);
    EXPECT_EQ(s->m_height, 8);
    EXPECT_EQ(s->m_xOrigin, 3);
    EXPECT_EQ(s->m_yOrigin, 1);
    // The union of the frames' opaque boxes: columns 4-9 and 5, rows 2-7.
    EXPECT_EQ(s->m_bboxLeft, 4);
    EXPECT_EQ(s->m_bboxRight, 9);
    EXPECT_EQ(s->m_bboxTop, 2);
    EXPECT_EQ(s->m_bboxBottom, 7);
    ASSERT_EQ(s->m_bitmaps.size(), 2u);
    EXPECT_EQ(s->m_bitmaps[1].At(5, 7), kStripColours[2]);
    // Each frame's page entry is cropped to its opaque pixels: columns 4 to 9 give width 6 at target x 4.
    const TPageEntry* e0 = Sprite_Data(index)->GetTPE(0).entry;
    ASSERT_NE(e0, nullptr);
    EXPECT_EQ(e0->targetX, 4);
    EXPECT_EQ(e0->targetY, 2);
    EXPECT_EQ(e0->targetWidth, 6);
    EXPECT_EQ(e0->targetHeight, 4);
    EXPECT_EQ(e0->boundingWidth, 20);
    EXPECT_EQ(e0->boundingHeight, 8);
    const TPageEntry* e1 = Sprite_Data(index)->GetTPE(1).entry;
    EXPECT_EQ(e1->targetX, 5);
    EXPECT_EQ(e1->targetWidth, 1);
    // The cropped frame draws in its place in the frame (origin 3, 1).
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    Sprite_Data(index)->Draw(0, 3, 1, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> drawn = Read(target);
    EXPECT_EQ(drawn[size_t(2) * W + 4], kStripColours[0]);
    EXPECT_EQ(drawn[size_t(5) * W + 9], kStripColours[0]);
    EXPECT_EQ(drawn[size_t(2) * W + 3], RGBA(0, 0, 0));
    EXPECT_EQ(drawn[size_t(6) * W + 4], RGBA(0, 0, 0));
    // An automatic mask crops the already cropped entries from the whole frame:
    // the frame stays in its place.
    Call("sprite_collision_mask", {ext, SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0), SV(0)});
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    Sprite_Data(index)->Draw(0, 3, 1, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> masked = Read(target);
    EXPECT_EQ(masked[size_t(2) * W + 4], kStripColours[0]);
    EXPECT_EQ(masked[size_t(5) * W + 9], kStripColours[0]);
    EXPECT_EQ(masked[size_t(2) * W + 3], RGBA(0, 0, 0));
    EXPECT_EQ(masked[size_t(5) * W + 10], RGBA(0, 0, 0));
    // Prefetch put the textures on the GPU.
    ASSERT_FALSE(s->m_textures.empty());
    for (int32_t id : s->m_textures) {
        const CTexture* t = GR_Texture_GetLoaded(id);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->texture->flags & 0x80, 0u) << id;
    }
    // A frame count of 0 loads the image as one frame.
    SV whole = Call("sprite_add_ext", {SV("ext.png"), SV(0), SV(0), SV(0), SV(false)});
    g_imageEvents.clear();
    ASSERT_NE(Wait("ext.png"), nullptr);
    EXPECT_EQ(Sprite_Data(whole.Index())->m_frameCount, 1);
    EXPECT_EQ(Sprite_Data(whole.Index())->m_width, 40);
}

// Failures reach scripts through the event's status; the sprite count and the
// slots stay sound.
TEST_F(SpriteAddExtTest, FailuresPostTheirStatus)
{
    // A file found nowhere: -1 at once, no slot, "status" -3 with "id" -1.
    const int32_t before = Sprite_Count();
    EXPECT_EQ(Call("sprite_add_ext", {SV("nowhere.png"), SV(1), SV(0), SV(0), SV(false)}).Num(), -1);
    EXPECT_EQ(Sprite_Count(), before);
    const ImageEvent* missing = Wait("nowhere.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->status, -3);
    EXPECT_EQ(missing->id, -1);
    EXPECT_EQ(missing->httpStatus, 0);

    // A file that is no image: decoding failed (-5); the slot stays empty.
    SV text = Call("sprite_add_ext", {SV("notes.png"), SV(1), SV(0), SV(0), SV(false)});
    const ImageEvent* bad = Wait("notes.png");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->status, -5);
    EXPECT_EQ(bad->id, text.Index());
    EXPECT_EQ(Sprite_Data(text.Index())->m_frameCount, 0);

    // Deleting the sprite while its load is pending: -2, and nothing fills the empty slot.
    g_imageEvents.clear();
    SV gone = Call("sprite_add_ext", {SV("ext.png"), SV(2), SV(0), SV(0), SV(false)});
    EXPECT_EQ(Call("sprite_delete", {gone}).Num(), 1);
    const ImageEvent* cancelled = Wait("ext.png");
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->status, -2);
    EXPECT_EQ(Sprite_Data(gone.Index()), nullptr);
}

// Addresses are downloaded through the HTTP layer: a 404 reports "status" -4
// with the HTTP status; a served image fills the sprite.
TEST_F(SpriteAddExtTest, DownloadsFromAnAddress)
{
    AddExtServer missing(AddExtReply(404, {'n', 'o'}));
    const std::string lost = missing.Url("/lost.png");
    SV a = Call("sprite_add_ext", {SV(lost.c_str()), SV(1), SV(0), SV(0), SV(false)});
    EXPECT_EQ(Call("sprite_exists", {a}).Num(), 1);
    const ImageEvent* e = Wait(lost);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, -4);
    EXPECT_EQ(e->httpStatus, 404);
    EXPECT_EQ(e->id, a.Index());

    AddExtServer served(AddExtReply(200, stripPNG));
    const std::string url = served.Url("/ext.png");
    SV b = Call("sprite_add_ext", {SV(url.c_str()), SV(2), SV(0), SV(0), SV(false)});
    const ImageEvent* ok = Wait(url);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->status, 0);
    EXPECT_EQ(ok->httpStatus, 200);
    EXPECT_EQ(Sprite_Data(b.Index())->m_frameCount, 2);
    EXPECT_EQ(Sprite_Data(b.Index())->m_width, 20);
}

// sprite_add and sprite_replace on an address: the slot exists at once, the
// download fills it and posts the image event whatever its answer; "status"
// is 0 only when the answer was 200 and its body became the sprite.
TEST_F(SpriteAddExtTest, SpriteAddAndReplaceDownloadFromAnAddress)
{
    AddExtServer served(AddExtReply(200, stripPNG));
    const std::string url = served.Url("/strip.png");
    SV added = Call("sprite_add", {SV(url.c_str()), SV(2), SV(0), SV(0), SV(1), SV(2)});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    EXPECT_EQ(Call("sprite_exists", {added}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_number", {added}).Num(), 0);
    const ImageEvent* e = Wait(url);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->httpStatus, 200);
    EXPECT_EQ(e->id, added.Index());
    EXPECT_EQ(Call("sprite_get_number", {added}).Num(), 2);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 20);
    EXPECT_EQ(Call("sprite_get_xoffset", {added}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_yoffset", {added}).Num(), 2);

    // A 404 answer: the event still goes out, the sprite stays as it was.
    AddExtServer missing(AddExtReply(404, {'n', 'o'}));
    const std::string lost = missing.Url("/lost.png");
    g_imageEvents.clear();
    EXPECT_EQ(Call("sprite_replace", {added, SV(lost.c_str()), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 0);
    const ImageEvent* refused = Wait(lost);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->status, -1);
    EXPECT_EQ(refused->httpStatus, 404);
    EXPECT_EQ(refused->id, added.Index());
    EXPECT_EQ(Call("sprite_get_number", {added}).Num(), 2);

    // A body that is no image: reported, the sprite unchanged.
    AddExtServer text(AddExtReply(200, {'h', 'i'}));
    const std::string notImage = text.Url("/hi.png");
    EXPECT_EQ(Call("sprite_replace", {added, SV(notImage.c_str()), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 0);
    const ImageEvent* undecoded = Wait(notImage);
    ASSERT_NE(undecoded, nullptr);
    EXPECT_EQ(undecoded->status, -1);
    EXPECT_EQ(undecoded->httpStatus, 200);
    EXPECT_NE(Errors().find("Failed to decode data in Sprite_Add " + notImage), std::string::npos);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 20);
}

}  // namespace

namespace {

// A vector file of one empty frame, 16 x 8 pixels (bounds in twentieths);
// cut short after `keep` bytes when keep is not 0.
void WriteVectorFile(const std::string& path, size_t keep = 0)
{
    std::vector<uint32_t> words = {0, 0, 0, 1};  // no tables (version 4), no items; timeline head
    const float bounds[4] = {0, 320, 0, 160};
    auto put = [&](const float* f, int n) {
        for (int k = 0; k < n; ++k) {
            uint32_t w;
            memcpy(&w, &f[k], 4);
            words.push_back(w);
        }
    };
    put(bounds, 4);
    words.insert(words.end(), {0, 0, 0, 0});  // masks, mask size; the frame's object count
    put(bounds, 4);
    size_t bytes = words.size() * 4;
    if (keep != 0) bytes = keep;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(words.data(), 1, bytes, f);
    fclose(f);
}

// ".zbs" files (any case) load as vector sprites at once: sprite_add from the
// save area or the bundle, sprite_replace over a bitmap sprite, and
// sprite_add_ext without an event; a damaged one posts -4 and gives -1.
TEST_F(SpriteAddExtTest, VectorFilesLoadAtOnce)
{
    std::filesystem::create_directories(dir + "/bundle");
    WriteVectorFile(dir + "/save/shape.zbs");
    WriteVectorFile(dir + "/bundle/Bundled.ZBS");
    WriteVectorFile(dir + "/save/broken.zbs", 30);
    LoadSave_SetBundleFolder((dir + "/bundle").c_str());
    for (const char* name : {"shape.zbs", "Bundled.ZBS"}) {
        SV added = Call("sprite_add", {SV(name), SV(1), SV(0), SV(0), SV(2), SV(3)});
        ASSERT_EQ(added.Kind(), VALUE_REF) << name;
        const CSprite* s = Sprite_Data(added.Index());
        EXPECT_EQ(s->m_kind, SPRITE_KIND_VECTOR) << name;
        EXPECT_EQ(s->m_frameCount, 1);
        EXPECT_EQ(s->m_width, 16);
        EXPECT_EQ(s->m_collisionKind, 0);
        EXPECT_EQ(s->m_bboxBottom, 8);
        EXPECT_EQ(s->m_xOrigin, 2);
    }
    LoadSave_SetBundleFolder(nullptr);

    const int32_t bitmap = Make(4, 4, 2);
    EXPECT_EQ(Call("sprite_replace", {Ref(bitmap), SV("shape.zbs"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1);
    EXPECT_EQ(Sprite_Data(bitmap)->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_TRUE(Sprite_Data(bitmap)->m_textures.empty());
    EXPECT_EQ(Call("sprite_replace", {Ref(bitmap), SV("broken.zbs"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 0);
    EXPECT_EQ(Sprite_Data(bitmap)->m_width, 16);  // a failed replace keeps the sprite
    const int32_t before = Sprite_Count();
    EXPECT_EQ(Call("sprite_add", {SV("broken.zbs"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), -1);
    EXPECT_EQ(Sprite_Count(), before);
    EXPECT_NE(Errors().find("damaged vector data (cut short)"), std::string::npos);

    g_imageEvents.clear();
    SV ext = Call("sprite_add_ext", {SV("shape.zbs"), SV(1), SV(0), SV(0), SV(false)});
    ASSERT_EQ(ext.Kind(), VALUE_REF);
    EXPECT_EQ(Sprite_Data(ext.Index())->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(Call("sprite_add_ext", {SV("broken.zbs"), SV(1), SV(0), SV(0), SV(false)}).Num(), -1);
    const ImageEvent* failed = Wait("broken.zbs");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->status, -4);
    for (const ImageEvent& e : g_imageEvents) EXPECT_NE(e.filename, "shape.zbs");
}

}  // namespace

// A ".json" name loads a skeleton through the manager: "status" 0 and the
// sprite a skeletal sprite of the setup pose's size; a broken skeleton text
// ends with the rebuilding failure (-6).
TEST_F(SpriteAddExtTest, SkeletonLoadsThroughTheManager)
{
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = fopen((dir + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    };
    std::filesystem::create_directories(dir + "/save/art.v2");
    write("art.v2/chain.atlas", kSkelFixtureAtlas);
    write("art.v2/chain.json", kSkelFixtureJson);
    write("broken.atlas", kSkelFixtureAtlas);
    write("broken.json", R"({"bones": [{"name": "r"}, {"name": "x", "parent": "q"}]})");

    SV ext = Call("sprite_add_ext", {SV("art.v2/chain.json"), SV(1), SV(3), SV(4), SV(false)});
    const int32_t index = ext.Index();
    const ImageEvent* e = Wait("art.v2/chain.json");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->id, index);
    CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->m_width, 16);
    EXPECT_EQ(s->m_height, 16);
    EXPECT_EQ(s->m_xOrigin, 3);
    ASSERT_NE(Sprite_GetSkeleton(s), nullptr);
    EXPECT_EQ(Sprite_GetSkeleton(s)->ListBones().size(), 3u);
    // Found by its index only, as every sprite sprite_add_ext makes.
    EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(index)).c_str()), -1);
    // Deleted, it takes its skeleton data with it.
    const SkelData* data = Sprite_GetSkeleton(s)->m_data;
    ASSERT_NE(data, nullptr);
    const uint64_t serial = data->serial;
    EXPECT_TRUE(SkeletonSprite_HoldsData(data, serial));
    Call("sprite_delete", {SV(index)});
    EXPECT_EQ(Sprite_Data(index), nullptr);
    EXPECT_FALSE(SkeletonSprite_HoldsData(data, serial));

    Call("sprite_add_ext", {SV("broken.json"), SV(1), SV(0), SV(0), SV(false)});
    e = Wait("broken.json");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, -6);
    EXPECT_NE(Errors().find("Error: parent of bone \"x\" is no earlier bone"), std::string::npos) << Errors();
}
