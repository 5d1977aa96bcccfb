// Texture groups whose page files are missing or damaged, driven as game
// code drives them: pages drawn frame after frame while their file stays so.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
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
                   kYellow = PackRGBA(255, 255, 0);

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Ck45ImageGroups : public TextureGroupGameTest {};

// A page whose file is missing is drawn frame after frame: whether its group
// loads page by page or whole, the file is named once, the fallback sprite
// stands in every frame, and the group reads unloaded. texturegroup_load
// tries the file again.
TEST_F(Ck45ImageGroups, AMissingPageDrawnEveryFrameIsNamedOnce)
{
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 2, false, [](const std::string& bundle) {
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
            EXPECT_EQ(DrawnAt(c.sprite), kRed) << c.group << " frame " << frame;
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
    EXPECT_EQ(DrawnAt("spr_blue"), kBlue);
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
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 2, false, [](const std::string& bundle) {
        std::vector<uint8_t> cut = TextureGroupGame_PNG(kYellow);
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
            EXPECT_EQ(DrawnAt(c.sprite), kRed) << c.group << " frame " << frame;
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
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 2, false, [&](const std::string& folder) {
        bundle = folder;
        unlink((folder + "/whole_0.png").c_str());
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    EXPECT_EQ(DrawnAt("spr_green"), kRed);
    Settle("whole");
    WriteFile(bundle + "/whole_0.png", TextureGroupGame_PNG(kGreen));
    capture.error.m_text.clear();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(DrawnAt("spr_green"), kRed) << frame;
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
    uint32_t first = 0;
    int32_t w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(ReadSavedPNG("green.png", &first, &w, &h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(first, kGreen);
    EXPECT_EQ(DrawnAt("spr_green"), kGreen);
}

}  // namespace Ck45ImageGroups
