// Images loaded by sprite_add_ext read back from outside: every cut of a
// PNG, GIF, JPEG and "fioq"/"2zoq" image gives the image whole or a decoding
// failure, and a file that changes between the call and the read loads what
// the read finds.
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ImageFixtures.h"
#include "ImageLoadEvents.h"
#include "SpriteAsyncLoads.h"
#include "RuntimeImageTest.h"
#include "SpriteFileTest.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Ck33SprV = ds_test::V;
using ds_test::Call;

class Ck33SprImages : public RuntimeImageTest {
protected:
    Ck33SprImages() : RuntimeImageTest("/tmp/ostrel_ck33spr_XXXXXX") {}
};

}  // namespace

// sprite_add_ext of an image cut at every length (JPEG at every fourth), with
// and without prefetch: the event says 0 with the whole image in 2 frames, or
// -5 and the sprite stays without frames; nothing else (no crash, no other
// status, no partial image).
TEST_F(Ck33SprImages, EveryCutOfAnImageLoadsWholeOrFailsToDecode)
{
    std::vector<uint32_t> px(6 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = RGBA(uint32_t(i * 13), uint32_t(i * 5), 3, uint32_t(255 - i));
    const uint8_t grey[6 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> indices(6 * 3);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 4);
    const std::vector<uint8_t> fioq = Pack_EncodeFioq(reinterpret_cast<const uint8_t*>(px.data()), 6, 3);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t stride;
    } kinds[] = {
        {"cut.png", MakePNG(6, 3, px), 1},       {"cut.gif", imageload::Gif(6, 3, -1, indices), 1},
        {"cut.jpg", MakeJPEG(6, 3, 1, grey), 4}, {"cut.fioq", fioq, 1},
        {"cut.2zoq", Compress2zoq(fioq), 1},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        int32_t loaded = 0;
        std::vector<size_t> lengths;
        for (size_t n = 0; n < k.bytes.size(); n += k.stride) lengths.push_back(n);
        lengths.push_back(k.bytes.size());
        for (const size_t n : lengths) {
            Write(k.name, k.bytes.data(), n);
            imageload::g_events.clear();
            const Ck33SprV ext = Call("sprite_add_ext", {Ck33SprV(k.name), 2, 0, 0, n % 2 == 0});
            ASSERT_EQ(ext.Kind(), VALUE_REF) << n << " bytes";
            ASSERT_TRUE(WaitForEvents(1)) << n << " bytes";
            const double status = imageload::g_events[0].status;
            const CSprite* s = Sprite_Data(ext.Index());
            ASSERT_NE(s, nullptr);
            if (status == 0) {
                ++loaded;
                EXPECT_EQ(s->m_frameCount, 2) << n << " bytes";
                EXPECT_EQ(s->m_width, 3) << n << " bytes";
                EXPECT_EQ(s->m_height, 3) << n << " bytes";
            } else {
                EXPECT_EQ(status, -5) << n << " bytes";
                EXPECT_EQ(s->m_frameCount, 0) << n << " bytes";
            }
            Call("sprite_delete", {ext});
        }
        // The whole file loads.
        EXPECT_GE(loaded, 1);
    }
}

// The manager reads the file on its step, after the call: a file removed by
// then fails to load (-4, "id" the sprite's), one replaced by another image
// loads that image, one overwritten with other bytes fails to decode (-5).
TEST_F(Ck33SprImages, AFileChangedBeforeItIsReadLoadsWhatTheReadFinds)
{
    std::vector<uint32_t> first(8 * 2, RGBA(255, 0, 0)), second(6 * 4, RGBA(0, 0, 255));
    struct Case {
        const char* what;
        std::function<void()> change;
        double status;
        int32_t width, height;  // of each of the 2 frames when loaded
    };
    const Case cases[] = {
        {"removed", [&] { std::filesystem::remove(dir + "/save/x.png"); }, -4, 0, 0},
        {"another image", [&] { WritePNG("x.png", 6, 4, second); }, 0, 3, 4},
        {"other bytes", [&] { Write("x.png", std::string("not an image")); }, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePNG("x.png", 8, 2, first);
        imageload::g_events.clear();
        const Ck33SprV ext = Call("sprite_add_ext", {Ck33SprV("x.png"), 2, 0, 0, false});
        ASSERT_EQ(ext.Kind(), VALUE_REF);
        c.change();
        ASSERT_TRUE(WaitForEvents(1));
        const imageload::Event& e = imageload::g_events[0];
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.id, ext.Index());
        EXPECT_EQ(e.filename, "x.png");
        if (c.status != 0) {
            EXPECT_EQ(Call("sprite_get_number", {ext}).Num(), 0);
            continue;
        }
        EXPECT_EQ(Call("sprite_get_number", {ext}).Num(), 2);
        EXPECT_EQ(Call("sprite_get_width", {ext}).Num(), c.width);
        EXPECT_EQ(Call("sprite_get_height", {ext}).Num(), c.height);
        const std::vector<uint32_t> drawn = DrawFrame(ext.Index(), 1);
        EXPECT_EQ(drawn[0], RGBA(0, 0, 255));
        EXPECT_EQ(drawn[size_t(c.width)], 0u);
    }
}

// Many loads of one file, some of their sprites deleted while the loads run
// (at once, or a few calls and manager steps later): each load posts one
// event, -2 for a deleted sprite and 0 for the others, which hold the image.
TEST_F(Ck33SprImages, LoadsWhoseSpritesAreDeletedMeanwhileReportCancelled)
{
    WritePNG("x.png", 8, 2, std::vector<uint32_t>(8 * 2, RGBA(255, 0, 0)));
    std::vector<int32_t> sprites;
    for (int32_t i = 0; i < 24; ++i) {
        sprites.push_back(Call("sprite_add_ext", {Ck33SprV("x.png"), 2, 0, 0, i % 2 == 0}).Index());
        if (i % 3 == 0) Call("sprite_delete", {Ref(sprites.back())});
        if (i % 5 == 0) g_TextureLoadManager.Update();
        const int32_t earlier = sprites[size_t(i / 2)];
        if (i % 7 == 0 && Sprite_Exists(earlier)) Call("sprite_delete", {Ref(earlier)});
    }
    ASSERT_TRUE(WaitForEvents(sprites.size()));
    for (int32_t k = 0; k < 20; ++k) g_TextureLoadManager.Update();
    ASSERT_EQ(imageload::g_events.size(), sprites.size());
    for (const int32_t sprite : sprites) {
        SCOPED_TRACE(sprite);
        const auto e = std::find_if(imageload::g_events.begin(), imageload::g_events.end(),
                                    [sprite](const imageload::Event& ev) { return ev.id == sprite; });
        ASSERT_NE(e, imageload::g_events.end());
        if (!Sprite_Exists(sprite)) {
            EXPECT_EQ(e->status, -2);
            continue;
        }
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(Call("sprite_get_number", {Ref(sprite)}).Num(), 2);
        EXPECT_EQ(Call("sprite_get_width", {Ref(sprite)}).Num(), 4);
    }
}

// A sprite deleted at any point before its load's event, while a file that
// decodes to nothing is read or decoded, reports the load cancelled (-2), as
// every deleted sprite's load does, not the decoding failure (-5) a game would
// answer by deleting the sprite again.
TEST_F(Ck33SprImages, ASpriteDeletedWhileItsBadImageIsReadOrDecodedReportsCancelled)
{
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(LoadSave_WriteFile((dir + "/save/junk.png").c_str(), junk, sizeof junk));
    for (int32_t steps = 0; steps < 8; ++steps) {
        SCOPED_TRACE(steps);
        imageload::g_events.clear();
        const int32_t sprite = Call("sprite_add_ext", {Ck33SprV("junk.png"), 1, 0, 0, false}).Index();
        for (int32_t k = 0; k < steps && imageload::g_events.empty(); ++k) {
            g_TextureLoadManager.Update();
            Http_ProcessResponses();
        }
        const bool deleted = imageload::g_events.empty();
        if (deleted) Call("sprite_delete", {Ref(sprite)});
        ASSERT_TRUE(WaitForEvents(1));
        EXPECT_EQ(imageload::g_events[0].status, deleted ? -2 : -5);
    }
}

// The same with the workers given time to finish before each step, so that a
// load reaches its outcome (decoded, or failed to decode) a step before the
// step that posts it: a sprite deleted in between reports the load cancelled
// too, not the outcome, whichever the outcome was.
TEST_F(Ck33SprImages, ASpriteDeletedAfterItsLoadEndedButBeforeItsEventReportsCancelled)
{
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(LoadSave_WriteFile((dir + "/save/junk.png").c_str(), junk, sizeof junk));
    WritePNG("x.png", 8, 2, std::vector<uint32_t>(8 * 2, RGBA(255, 0, 0)));
    for (const char* file : {"junk.png", "x.png"}) {
        const double outcome = file[0] == 'j' ? -5 : 0;
        for (int32_t steps = 0; steps < 8; ++steps) {
            SCOPED_TRACE(std::string(file) + " after " + std::to_string(steps) + " steps");
            imageload::g_events.clear();
            const int32_t sprite = Call("sprite_add_ext", {Ck33SprV(file), 2, 0, 0, false}).Index();
            for (int32_t k = 0; k < steps && imageload::g_events.empty(); ++k) {
                for (int32_t w = 0; w < 200 && g_TextureLoadJobs.load() > 0; ++w)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                g_TextureLoadManager.Update();
                Http_ProcessResponses();
            }
            const bool deleted = imageload::g_events.empty();
            if (deleted) Call("sprite_delete", {Ref(sprite)});
            ASSERT_TRUE(WaitForEvents(1));
            EXPECT_EQ(imageload::g_events[0].status, deleted ? -2 : outcome);
            if (!deleted) Call("sprite_delete", {Ref(sprite)});
        }
    }
}
