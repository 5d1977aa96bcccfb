// Texture groups whose page files are missing or damaged, driven as game
// code drives them: pages drawn frame after frame while their file stays so.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck45ImageGroups {

using testval::Num;
using testval::Str;

constexpr uint32_t kGreen = PackRGBA(0, 255, 0), kBlue = PackRGBA(0, 0, 255), kRed = PackRGBA(255, 0, 0),
                   kYellow = PackRGBA(255, 255, 0), kBlack = PackRGBA(0, 0, 0);

PackTexturePage Page(bool external, uint32_t groupIndex, uint32_t rgba)
{
    PackTexturePage p;
    p.external = external;
    p.groupIndex = groupIndex;
    p.width = p.height = 8;
    p.image = MakePNG(8, 8, std::vector<uint32_t>(64, rgba));
    return p;
}

// Pages 0 (green) and 1 (blue) beside the file in group "whole" (load type 1);
// page 2 (red) in the file; page 3 (yellow) beside the file in group "late"
// (load type 2). One 8 x 8 sprite shows each page whole.
PackGame Game()
{
    PackGame g;
    g.texturePages = {Page(true, 0, kGreen), Page(true, 1, kBlue), Page(false, 0, kRed), Page(true, 0, kYellow)};
    const char* const names[] = {"spr_green", "spr_blue", "spr_red", "spr_yellow"};
    for (uint32_t p = 0; p < 4; ++p) {
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        e.page = p;
        g.texturePageEntries.push_back(e);
        PackSprite s;
        s.name = names[p];
        s.width = s.height = 8;
        s.frames = {p};
        g.sprites.push_back(s);
    }
    g.textureGroups = {PackTextureGroup{"whole", {}, std::string(".png"), 1, {0, 1}, {0, 1}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {2}, {2}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {3}, {3}, {}, {}}};
    return g;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Ck45ImageGroups : public TextureGroupGameTest {
protected:
    double Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
    uint32_t DrawAndRead(const char* sprite)
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(kBlack, 1.0f, 3);
        CallBuiltin("draw_sprite", {Num(Sprite_Find(sprite)), Num(0), Num(10), Num(10)});
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> frame = ReadFrame();
        return frame.empty() ? 0 : frame[size_t(14) * kWidth + 14];
    }
    // The per-frame pass until nothing of the group is queued any more.
    void Settle(const char* group)
    {
        int32_t index = -1;
        TextureGroup_FindByName(group, &index);
        for (int i = 0; i < 5000; ++i) {
            g_TextureLoadManager.Update();
            if (g_TextureLoadManager.FindGroupRequest(index, 0) < 0 && Idle()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the loads of " << group << " never settled";
    }
    bool Idle()
    {
        for (int32_t id : g_Render.textures.pageMap)
            if (g_TextureLoadManager.HasPageRequest(id)) return false;
        return true;
    }
};

// A page whose file is missing is drawn frame after frame: whether its group
// loads page by page or whole, the file is named once, the fallback sprite
// stands in every frame, and the group reads unloaded. texturegroup_load
// tries the file again.
TEST_F(Ck45ImageGroups, AMissingPageDrawnEveryFrameIsNamedOnce)
{
    LoadGroupGame(Game(), 2, false, [](const std::string& bundle) {
        unlink((bundle + "/whole_0.png").c_str());
        unlink((bundle + "/late_0.png").c_str());
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    const struct {
        const char* sprite;
        const char* group;
        const char* file;
    } cases[] = {{"spr_yellow", "late", "late_0.png"}, {"spr_green", "whole", "whole_0.png"}};
    for (const auto& c : cases) {
        capture.error.m_text.clear();
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_EQ(DrawAndRead(c.sprite), kRed) << c.group << " frame " << frame;
            Settle(c.group);
        }
        const std::string line = std::string("Texture page file ") + c.file + " could not be read";
        EXPECT_EQ(Count(capture.error.m_text, line), 1u) << c.group << ":\n" << capture.error.m_text;
        EXPECT_EQ(Call("texturegroup_get_status", {Str(c.group)}), 0) << c.group;
        EXPECT_EQ(Call("texturegroup_load", {Str(c.group)}), 0) << c.group;
        Settle(c.group);
        EXPECT_EQ(Count(capture.error.m_text, line), 2u) << c.group << ":\n" << capture.error.m_text;
    }
    // The page of the load-type-1 group that is there came with the first load.
    EXPECT_EQ(DrawAndRead("spr_blue"), kBlue);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

// A page file that is there but gives no image, drawn frame after frame:
// one cut inside its pixels (decoded on a worker) and one of no image kind
// at all. The file is named once with the decoder's own line, the fallback
// sprite stands in, and the group reads unloaded.
TEST_F(Ck45ImageGroups, ADamagedPageFileIsNamedOnce)
{
    LoadGroupGame(Game(), 2, false, [](const std::string& bundle) {
        std::vector<uint8_t> cut = MakePNG(8, 8, std::vector<uint32_t>(64, kYellow));
        cut.resize(cut.size() - 30);
        WriteFile(bundle + "/late_0.png", cut);
        const std::string text = "no image in here";
        WriteFile(bundle + "/whole_0.png", std::vector<uint8_t>(text.begin(), text.end()));
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    const struct {
        const char* sprite;
        const char* group;
        const char* file;
        const char* decoderLine;
    } cases[] = {{"spr_yellow", "late", "late_0.png", "ReadPNG :: a PNG error occured"},
                 {"spr_green", "whole", "whole_0.png", "unknown image kind"}};
    for (const auto& c : cases) {
        capture.error.m_text.clear();
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_EQ(DrawAndRead(c.sprite), kRed) << c.group << " frame " << frame;
            Settle(c.group);
        }
        const std::string& errors = capture.error.m_text;
        const std::string line = std::string("Texture page file ") + c.file + " could not be decoded\n";
        EXPECT_EQ(Count(errors, line), 1u) << c.group << ":\n" << errors;
        EXPECT_EQ(Count(errors, c.decoderLine), 1u) << c.group << ":\n" << errors;
        EXPECT_EQ(Count(errors, "could not be read"), 0u) << c.group << ":\n" << errors;
        EXPECT_EQ(Call("texturegroup_get_status", {Str(c.group)}), 0) << c.group;
        EXPECT_EQ(Call("texture_is_ready", {Str(c.group)}), 0) << c.group;
    }
}

// A page of a whole-loaded group whose file was missing when it was first
// drawn, and arrives later: the draws that follow leave it alone, a request
// that needs its pixels now (merging its sprite into another) reads it, and
// the merged frame saves and the sprite draws with them.
TEST_F(Ck45ImageGroups, AFailedPageIsReadAgainWhenItsPixelsAreNeeded)
{
    std::string bundle;
    LoadGroupGame(Game(), 2, false, [&](const std::string& folder) {
        bundle = folder;
        unlink((folder + "/whole_0.png").c_str());
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    EXPECT_EQ(DrawAndRead("spr_green"), kRed);
    Settle("whole");
    WriteFile(bundle + "/whole_0.png", MakePNG(8, 8, std::vector<uint32_t>(64, kGreen)));
    capture.error.m_text.clear();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(DrawAndRead("spr_green"), kRed) << frame;
        Settle("whole");
    }
    const double merged = CallBuiltin("sprite_duplicate", {Num(Sprite_Find("spr_blue"))}).val;
    ASSERT_GE(merged, 0);
    CallBuiltin("sprite_merge", {Num(merged), Num(Sprite_Find("spr_green"))});
    EXPECT_EQ(Call("sprite_get_number", {Num(merged)}), 2);
    // The game has no name, so loading it left it no save area: the file goes to the test's.
    LoadSave_SetSaveFolder((m_folder + "/save").c_str());
    CallBuiltin("sprite_save", {Num(merged), Num(1), Str("green.png")});
    EXPECT_EQ(capture.error.m_text, "");
    FILE* f = fopen((m_folder + "/save/green.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    for (int c = fgetc(f); c != EOF; c = fgetc(f)) bytes.push_back(uint8_t(c));
    fclose(f);
    int32_t w = 0, h = 0;
    uint8_t* pixels = GR_DecodePNGUnscaled(bytes.data(), bytes.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    uint32_t first = 0;
    memcpy(&first, pixels, 4);
    MEM_FREE(pixels);
    EXPECT_EQ(first, kGreen);
    EXPECT_EQ(DrawAndRead("spr_green"), kGreen);
}

}  // namespace Ck45ImageGroups
