// Texture-group page files beside the game that are not the images they
// should be (cut short, of another kind, empty, missing): the group load ends
// as failed with a line on the error console, the page's sprite draws the
// fallback sprite, and nothing crashes, loaded at once or on the workers.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kCk34TexgRed = PackRGBA(255, 0, 0), kCk34TexgYellow = PackRGBA(255, 255, 0),
                   kCk34TexgBlack = PackRGBA(0, 0, 0);

std::vector<uint8_t> Ck34TexgPNG(uint32_t rgba) { return MakePNG(8, 8, std::vector<uint32_t>(64, rgba)); }

// Page 0 (red) in the file, group "default"; page 1 (yellow) beside the file
// in group "late" (load type 2), as late_0.png.
PackGame Ck34TexgGame()
{
    PackGame g;
    for (uint32_t p = 0; p < 2; ++p) {
        PackTexturePage page;
        page.external = p == 1;
        page.groupIndex = 0;
        page.width = page.height = 8;
        page.image = Ck34TexgPNG(p == 0 ? kCk34TexgRed : kCk34TexgYellow);
        g.texturePages.push_back(page);
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        e.page = p;
        g.texturePageEntries.push_back(e);
        PackSprite s;
        s.name = p == 0 ? "spr_red" : "spr_yellow";
        s.width = s.height = 8;
        s.frames = {p};
        g.sprites.push_back(s);
    }
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {1}, {1}, {}, {}}};
    return g;
}

struct Ck34TexgBadFile {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;  // what the error console says
    bool present = true;
};

std::vector<Ck34TexgBadFile> Ck34TexgBadFiles()
{
    const std::vector<uint8_t> png = Ck34TexgPNG(kCk34TexgYellow);
    std::vector<uint8_t> bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0};
    bmp.resize(0x46, 0x7F);
    const std::string text = "not an image at all\n";
    std::vector<uint8_t> junkIhdr(png.begin(), png.end());
    for (size_t i = 33; i < junkIhdr.size(); ++i) junkIhdr[i] = uint8_t(i * 37);
    return {
        {"png cut after its header", std::vector<uint8_t>(png.begin(), png.begin() + 40), "ReadPNG ::"},
        {"png cut to its signature", std::vector<uint8_t>(png.begin(), png.begin() + 8), "ReadPNG ::"},
        {"png with scrambled data", junkIhdr, "ReadPNG ::"},
        {"bmp", bmp, "Texture image :: unknown image kind 42 4D"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "Texture image :: unknown image kind 6E 6F"},
        {"three bytes", {0xFF, 0xD8, 0xFF}, "ReadJPEG ::"},
        {"jpeg signature only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, "ReadJPEG ::"},
        {"empty", {}, "Texture page file late_0.png: an image of 0 bytes is too short to tell its kind"},
        {"two bytes", {0x89, 'P'}, "Texture page file late_0.png: an image of 2 bytes is too short to tell its kind"},
        {"missing", {}, "Texture page file late_0.png could not be read", false},
    };
}

class Ck34TexgPageFiles : public TextureGroupGameTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    double Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
    double Status() { return Call("texturegroup_get_status", {Str("late")}); }
    std::vector<uint32_t> Frame()
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(kCk34TexgBlack, 1.0f, 3);
        CallBuiltin("draw_sprite", {Num(Sprite_Find("spr_yellow")), Num(0), Num(10), Num(10)});
        GR_D3D_FrameEnd();
        return ReadFrame();
    }
    static uint32_t At(const std::vector<uint32_t>& frame)
    {
        return frame.empty() ? 0 : frame[size_t(14) * kWidth + 14];
    }
    bool Pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000; ++i) {
            g_TextureLoadManager.Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_P(Ck34TexgPageFiles, ABadPageFileFailsTheGroupWithALine)
{
    const Ck34TexgBadFile bad = Ck34TexgBadFiles()[size_t(std::get<0>(GetParam()))];
    const bool async = std::get<1>(GetParam());
    SCOPED_TRACE(bad.what);
    g_TextureLoadManager.m_asynchronous = async;
    LoadGroupGame(Ck34TexgGame(), async ? 2 : 0, false, [&](const std::string& bundle) {
        if (!bad.present) {
            unlink((bundle + "/late_0.png").c_str());
            return;
        }
        FILE* f = fopen((bundle + "/late_0.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bad.bytes.empty()) {
            ASSERT_EQ(fwrite(bad.bytes.data(), 1, bad.bytes.size(), f), bad.bytes.size());
        }
        fclose(f);
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    capture.error.m_text.clear();
    Call("texturegroup_load", {Str("late")});
    ASSERT_TRUE(Pump([&] { return Status() != 1; }));
    EXPECT_EQ(Status(), 0);
    EXPECT_TRUE(g_Render.textures.groups[1].loadError);
    EXPECT_NE(capture.error.m_text.find(bad.line), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(Call("texture_is_ready", {Str("late")}), 0);
    const std::vector<uint32_t> frame = Frame();
    EXPECT_EQ(At(frame), kCk34TexgRed) << capture.error.m_text;
    // The draw that stands in does not say again that the file is not
    // there: the page stays failed.
    if (bad.bytes.size() < 3) {
        EXPECT_EQ(capture.error.m_text.find(bad.line), capture.error.m_text.rfind(bad.line)) << capture.error.m_text;
    }
    g_TextureLoadManager.Update();
    EXPECT_EQ(Status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, Ck34TexgPageFiles, ::testing::Combine(::testing::Range(0, 10), ::testing::Bool()));

}  // namespace
