// Seeded runs of run-time sprite loads, copies and captures through the
// built-in table, with loads in flight while their sprites are deleted,
// replaced, copied and drawn: local files (a strip, a vector file, a damaged
// image, a missing one) and addresses answered 200 or 404 by a loopback
// server, frame counts from negative to past the image's width, captures of
// rectangles on and off a surface, nine-slice settings of any borders and
// modes. Each load ends in exactly one image event naming its sprite, and
// every sprite made of bitmaps keeps one bitmap and one page entry of its
// own size per frame.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "HttpReplyServer.h"
#include "ImageFixtures.h"
#include "RuntimeImageTest.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace Ck38Sprt {

using V = ds_test::V;
using ds_test::Call;

class Ck38SprtSeededLoads : public RuntimeImageTest {
protected:
    Ck38SprtSeededLoads() : RuntimeImageTest("/tmp/ostrel_ck38sprt_XXXXXX") {}

    // A built-in call of the run; a script error it raises ends only that call.
    static V Try(const char* name, std::vector<V> args)
    {
        try {
            return Call(name, std::move(args));
        } catch (...) {
            return V();
        }
    }
    static void Step()
    {
        g_TextureLoadManager.Update();
        Http_ProcessResponses();
    }
};

bool Ck38Sprt_IsAddress(const char* name) { return strncmp(name, "http", 4) == 0; }

TEST_F(Ck38SprtSeededLoads, EveryLoadEndsInOneEventAndEverySpriteStaysWhole)
{
    std::vector<uint32_t> px(12 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = RGBA(uint32_t(i * 5), 100, uint32_t(i * 3), i % 5 ? 255 : 0);
    WritePNG("a.png", 12, 4, px);
    Write("v.zbs", spritetest::SquareVectorBlock());
    Write("bad.zbs", std::string("not a vector block"));
    Write("bad.png", std::string("\x89PNG\r\n\x1a\nxx"));
    AddExtServer served(AddExtReply(200, MakePNG(12, 4, px)));
    AddExtServer missing(AddExtReply(404, {'n', 'o'}));
    const std::string servedUrl = served.Url("/a.png"), missingUrl = missing.Url("/b.png");
    const char* const files[] = {"a.png",       "v.zbs",           "bad.zbs",         "bad.png",
                                 "missing.png", servedUrl.c_str(), missingUrl.c_str()};
    constexpr int kFiles = 7;
    const int32_t frameCounts[] = {-1, 0, 1, 2, 3, 13};
    const V surface = Call("surface_create", {V(16), V(16)});

    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
        auto anySprite = [&] { return V::Ref(REFTYPE_SPRITE, pick(Sprite_Count() + 1)); };
        auto file = [&] { return files[pick(kFiles)]; };
        // The sprite of every load that went on its way (one event each) and
        // the loads refused at once with an event (id -1).
        std::vector<int32_t> loads;
        size_t refused = 0;
        imageload::g_events.clear();
        for (int step = 0; step < 120; ++step) {
            switch (pick(18)) {
            case 0: {
                const char* name = file();
                const V added = Try("sprite_add", {V(name), V(frameCounts[pick(6)]), V(pick(2)), V(pick(2)),
                                                   V(pick(9) - 4), V(pick(9) - 4)});
                if (added.Kind() == VALUE_REF && Ck38Sprt_IsAddress(name)) loads.push_back(added.Index());
                break;
            }
            case 1: {
                const char* name = file();
                const V added = Try("sprite_add_ext", {V(name), V(frameCounts[pick(6)]), V(pick(9) - 4), V(pick(9) - 4),
                                                       V(pick(2) == 1)});
                // A vector file loads at once without an event.
                if (added.Kind() != VALUE_REF) ++refused;
                else if (strcmp(name, "v.zbs") != 0) loads.push_back(added.Index());
                break;
            }
            case 2: {
                const char* name = file();
                const V target = anySprite();
                const bool there = Sprite_Exists(target.Index());
                Try("sprite_replace", {target, V(name), V(frameCounts[pick(6)]), V(pick(2)), V(pick(2)), V(1), V(1)});
                if (there && Ck38Sprt_IsAddress(name)) loads.push_back(target.Index());
                break;
            }
            case 3:
                // Half of the deletions meet the latest load, often still on its way.
                Try("sprite_delete", {pick(2) && !loads.empty() ? V::Ref(REFTYPE_SPRITE, loads.back()) : anySprite()});
                break;
            case 4: Try("sprite_duplicate", {anySprite()}); break;
            case 5: Try("sprite_assign", {anySprite(), anySprite()}); break;
            case 6: Try("sprite_merge", {anySprite(), anySprite()}); break;
            case 7:
                Try("sprite_create_from_surface", {surface, V(pick(40) - 20), V(pick(40) - 20), V(pick(20) - 2),
                                                   V(pick(20) - 2), V(pick(2)), V(pick(2)), V(pick(5)), V(pick(5))});
                break;
            case 8:
                Try("sprite_add_from_surface", {anySprite(), surface, V(pick(40) - 20), V(pick(40) - 20),
                                                V(pick(20) - 2), V(pick(20) - 2), V(pick(2)), V(pick(2))});
                break;
            case 9: {
                const V nine = Try("sprite_get_nineslice", {anySprite()});
                if (CNineSliceObject* o = NineSlice_FromValue(&nine.v)) {
                    CNineSliceData& d = *o->m_data;
                    d.left = pick(30) - 10;
                    d.right = pick(30) - 10;
                    d.top = pick(30) - 10;
                    d.bottom = pick(30) - 10;
                    d.enabled = pick(2) == 1;
                    for (int32_t& mode : d.tileModes) mode = pick(6);
                    d.geometryDirty = true;
                }
                break;
            }
            case 10:
                Try("draw_sprite_ext", {anySprite(), V(pick(5) - 1), V(8), V(8), V((pick(9) - 4) * 0.7),
                                        V((pick(9) - 4) * 0.6), V(pick(360)), V(0xFFFFFF), V(1)});
                break;
            case 11:
                Try("draw_sprite_stretched", {anySprite(), V(pick(5)), V(2), V(2), V(pick(30) - 5), V(pick(30) - 5)});
                break;
            case 12: Try("draw_sprite_tiled", {anySprite(), V(pick(3)), V(pick(20)), V(pick(20))}); break;
            case 13:
            case 14: Step(); break;
            case 15:
                Try("sprite_collision_mask", {anySprite(), V(pick(2)), V(pick(3)), V(0), V(0), V(pick(8)), V(pick(8)),
                                              V(pick(4)), V(pick(255))});
                break;
            case 16: Try("sprite_set_offset", {anySprite(), V(pick(20) - 10), V(pick(20) - 10)}); break;
            case 17: Try("sprite_save", {anySprite(), V(pick(4) - 1), V("out.png")}); break;
            }
        }
        ASSERT_TRUE(WaitForEvents(loads.size() + refused));
        for (int i = 0; i < 20; ++i) Step();

        std::map<int32_t, int> wanted, seen;
        for (const int32_t sprite : loads) ++wanted[sprite];
        for (const imageload::Event& e : imageload::g_events) {
            ++seen[int32_t(e.id)];
            EXPECT_TRUE(e.status <= 0 && e.status >= -6) << "status " << e.status << " for " << e.filename;
        }
        EXPECT_EQ(imageload::g_events.size(), loads.size() + refused);
        EXPECT_EQ(seen[-1], int(refused));
        for (const auto& [sprite, n] : wanted) EXPECT_EQ(seen[sprite], n) << "sprite " << sprite;

        for (int32_t i = 0; i < Sprite_Count(); ++i) {
            const CSprite* s = Sprite_Data(i);
            if (s == nullptr || s->m_kind != SPRITE_KIND_BITMAP || s->m_bitmaps.empty()) continue;
            SCOPED_TRACE(testing::Message() << "sprite " << i);
            EXPECT_EQ(int32_t(s->m_bitmaps.size()), s->m_frameCount);
            EXPECT_TRUE(s->m_ownsPageEntries);
            EXPECT_EQ(s->m_ownedEntries.size(), s->m_bitmaps.size());
            for (const SpriteBitmap& b : s->m_bitmaps) {
                EXPECT_EQ(b.width, s->m_width);
                EXPECT_EQ(b.height, s->m_height);
            }
        }
    }
    // Every frame drawn had its texture.
    EXPECT_EQ(std::string(capture.error.Text()).find("Error attempting to draw sprite"), std::string::npos);
}

}  // namespace Ck38Sprt
