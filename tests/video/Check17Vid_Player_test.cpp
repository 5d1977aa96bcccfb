// The video player as a game leaves it: a game restarted (or ended) while
// video_draw's surface exists, through the reset the game's end runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "VideoClip.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Surface.h"
#include "runner/Run_Video.h"

namespace {

uint8_t Check17Vid_Grey(int, int, int, int) { return 128; }

class Check17VidPlayer : public RenderTest {
protected:
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_check17vid_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
};

}  // namespace

// The surface video_draw made goes with the player, playing or not; the next
// game's video_draw makes its own.
TEST_F(Check17VidPlayer, TheDrawnSurfaceGoesWhenTheGameEnds)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 50, AV_CODEC_ID_RAWVIDEO, Check17Vid_Grey));
    ds_test::Call("video_open", {ds_test::V("clip.nut")});
    const ds_test::V drawn = ds_test::Call("video_draw");
    const int32_t surface = int32_t(drawn.v.pRefArray->items[1].val);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_Exists(surface));
    Video_Reset();
    EXPECT_FALSE(Surface_Exists(surface));
    ds_test::Call("video_open", {ds_test::V("clip.nut")});
    const ds_test::V again = ds_test::Call("video_draw");
    const int32_t next = int32_t(again.v.pRefArray->items[1].val);
    EXPECT_GE(next, 0);
    EXPECT_TRUE(Surface_Exists(next));
}
