// A texture group whose queued load game code cancels (texturegroup_unload,
// texture_flush of the group) and then asks for again: the cancelled request
// neither shows the group as loading nor blocks the new load, and the group's
// sprite draws from its page once that load has run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "data/Form.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Main.h"

namespace check18shd_group_reload_test {

using testval::Num;
using testval::Str;

constexpr uint32_t kReloadGreen = PackRGBA(0, 255, 0);

// One green 8 x 8 page beside the data file in group "ext", shown whole by
// the sprite "spr_ext".
PackGame ReloadGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(true, 0, kReloadGreen)};
    TextureGroupGame_AddSprites(g, {"spr_ext"});
    g.textureGroups = {PackTextureGroup{"ext", {}, std::string(".png"), 2, {0}, {0}, {}, {}}};
    return g;
}

class Check18ShdGroupReload : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        g_TextureLoadManager.m_asynchronous = true;
        LoadGroupGame(ReloadGame(), 2, true);
        sprite_ = Sprite_Find("spr_ext");
        ASSERT_GE(sprite_, 0);
    }
    double Status() { return Call("texturegroup_get_status", {Str("ext")}); }

    int32_t sprite_ = -1;
};

TEST_F(Check18ShdGroupReload, CancelledLoadNeitherLoadsNorBlocksTheNextLoad)
{
    for (const char* cancel : {"texturegroup_unload", "texture_flush"}) {
        SCOPED_TRACE(cancel);
        ASSERT_EQ(Call("texturegroup_load", {Str("ext")}), 0);
        EXPECT_EQ(Status(), 1);
        Call(cancel, {Str("ext")});
        // Nothing will load now: the group is unloaded, not loading.
        EXPECT_EQ(Status(), 0);
        EXPECT_EQ(Call("texturegroup_load", {Str("ext")}), 0);
        EXPECT_EQ(Status(), 1);
        // The page is read on a worker; the per-frame pass finishes the load.
        for (int i = 0; i < 500000 && Status() != 3; ++i) {
            g_TextureLoadManager.Update();
            std::this_thread::yield();
        }
        ASSERT_EQ(Status(), 3) << capture.error.m_text;

        ASSERT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_sprite", {Num(sprite_), Num(0), Num(10), Num(10)});
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> frame = ReadFrame();
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame[size_t(14) * kWidth + 14], kReloadGreen);
        ASSERT_EQ(Call("texturegroup_unload", {Str("ext")}), 0);
        g_TextureLoadManager.Update();
    }
}

}  // namespace check18shd_group_reload_test
