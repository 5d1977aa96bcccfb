// Texture-group page files beside the game that are not the images they
// should be (cut short, of another kind, empty, missing): the group load ends
// as failed with a line on the error console, the page's sprite draws the
// fallback sprite, and nothing crashes, loaded at once or on the workers.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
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

constexpr uint32_t kCk34TexgRed = PackRGBA(255, 0, 0), kCk34TexgYellow = PackRGBA(255, 255, 0);

// Page 0 (red) in the file, group "default"; page 1 (yellow) beside the file
// in group "late" (load type 2), as late_0.png.
PackGame Ck34TexgGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kCk34TexgRed), TextureGroupGame_Page(true, 0, kCk34TexgYellow)};
    TextureGroupGame_AddSprites(g, {"spr_red", "spr_yellow"});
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
    const std::vector<uint8_t> png = TextureGroupGame_PNG(kCk34TexgYellow);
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
    double Status() { return Call("texturegroup_get_status", {Str("late")}); }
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
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgRed) << capture.error.m_text;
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
