// Texture groups whose pages are loaded, flushed and unloaded while game code
// draws them, and whose page files hold images of other kinds or sizes than
// the data file states, driven through the built-in table.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck47TexGroupLife {

using testval::Num;
using testval::Str;

constexpr uint32_t kCk47Green = PackRGBA(0, 255, 0), kCk47Red = PackRGBA(255, 0, 0),
                   kCk47Yellow = PackRGBA(255, 255, 0), kCk47Black = PackRGBA(0, 0, 0);

// Page 0 (green) beside the file in group "dyn" (load type 2); page 1 (red)
// in the file. One 8 x 8 sprite shows each page whole.
PackGame Ck47Game()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(true, 0, kCk47Green), TextureGroupGame_Page(false, 0, kCk47Red)};
    TextureGroupGame_AddSprites(g, {"spr_dyn", "spr_red"});
    g.textureGroups = {PackTextureGroup{"dyn", {}, std::string(".img"), 2, {0}, {0}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {1}, {1}, {}, {}}};
    return g;
}

class Ck47TexGroupLife : public TextureGroupGameTest {
protected:
    double Status() { return Call("texturegroup_get_status", {Str("dyn")}); }
    void LoadWithPageFile(const std::vector<uint8_t>& bytes)
    {
        LoadGroupGame(Ck47Game(), 2, false, [&](const std::string& bundle) {
            FILE* f = fopen((bundle + "/dyn_0.img").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        });
    }
};

// The page file in each kind the decoders read; each loads, fetches and draws
// its colour, and reads back after a flush.
TEST_F(Ck47TexGroupLife, PageFilesOfEveryKindLoadAndDrawAfterAFlush)
{
    std::vector<uint32_t> yellow(64, kCk47Yellow);
    const std::vector<uint8_t> fioq = Pack_EncodeFioq(reinterpret_cast<const uint8_t*>(yellow.data()), 8, 8);
    const uint8_t rgb[3] = {255, 255, 0};
    const struct {
        const char* kind;
        std::vector<uint8_t> bytes;
    } cases[] = {{"png", MakePNG(8, 8, yellow)}, {"fioq", fioq}, {"2zoq", Pack_Compress2zoq(fioq)},
                 {"jpeg", MakeJPEG(8, 8, 3, rgb)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LoadWithPageFile(c.bytes);
        EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
        Settle("dyn");
        EXPECT_EQ(Status(), 3);
        const uint32_t first = At(Frame([&] { Draw("spr_dyn", 10); }), 14);
        EXPECT_EQ(first & 0xFFFFFF, kCk47Yellow & 0xFFFFFF) << std::hex << first;
        Call("texture_flush", {Str("dyn")});
        EXPECT_EQ(Status(), 2);
        const uint32_t again = At(Frame([&] { Draw("spr_dyn", 10); }), 14);
        EXPECT_EQ(again & 0xFFFFFF, kCk47Yellow & 0xFFFFFF) << std::hex << again;
        TearDown();
        SetUp();
    }
}

// A page file holding a larger image than the data file states: the sprite
// shows the part of the page its frame names.
TEST_F(Ck47TexGroupLife, APageFileOfAnotherSizeDrawsTheFramesPart)
{
    std::vector<uint32_t> pixels(16 * 16, kCk47Red);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels[size_t(y) * 16 + size_t(x)] = kCk47Green;
    LoadWithPageFile(MakePNG(16, 16, pixels));
    EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
    Settle("dyn");
    const std::vector<uint32_t> frame = Frame([&] { Draw("spr_dyn", 10); });
    EXPECT_EQ(At(frame, 11), kCk47Green);
    EXPECT_EQ(At(frame, 17), kCk47Green);
    EXPECT_EQ(At(frame, 19), kCk47Black);
}

// A page file that is empty, cut short or of no known kind: the load fails
// with a line, the status reads loading then unloaded, nothing is drawn from it.
TEST_F(Ck47TexGroupLife, ABadPageFileFailsTheLoad)
{
    const std::vector<uint8_t> png = MakePNG(8, 8, std::vector<uint32_t>(64, kCk47Yellow));
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}},
                 {"cut", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
                 {"unknown", std::vector<uint8_t>(64, 0x41)},
                 {"three bytes", {0xFF, 0xD8, 0xFF}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWithPageFile(c.bytes);
        capture.error.m_text.clear();
        EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
        EXPECT_EQ(Status(), 1);
        Settle("dyn");
        EXPECT_EQ(Status(), 0);
        EXPECT_EQ(Call("texture_is_ready", {Str("dyn")}), 0);
        EXPECT_NE(capture.error.m_text.find("dyn_0.img"), std::string::npos) << capture.error.m_text;
        EXPECT_EQ(At(Frame([&] { Draw("spr_dyn", 10); }), 14), kCk47Black);
        TearDown();
        SetUp();
    }
}

// Unloading inside the frame that draws the page: what was drawn before stays
// on screen; the group loads again afterwards, also when unloaded while its
// load was in flight.
TEST_F(Ck47TexGroupLife, UnloadWhileDrawnAndWhileLoading)
{
    LoadWithPageFile(MakePNG(8, 8, std::vector<uint32_t>(64, kCk47Yellow)));
    EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
    Settle("dyn");
    const std::vector<uint32_t> frame = Frame([&] {
        Draw("spr_dyn", 10);
        EXPECT_EQ(Call("texturegroup_unload", {Str("dyn")}), 0);
        Draw("spr_dyn", 40);
    });
    EXPECT_EQ(At(frame, 14), kCk47Yellow);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
    EXPECT_EQ(Call("texturegroup_unload", {Str("dyn")}), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("dyn")}), 0);
    Settle("dyn");
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(At(Frame([&] { Draw("spr_dyn", 10); }), 14), kCk47Yellow);
    EXPECT_EQ(Call("texturegroup_unload", {Str("dyn")}), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("dyn"), Num(0)}), 0);
    Settle("dyn");
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(Call("texture_prefetch", {Str("dyn")}), -1);
    EXPECT_EQ(Status(), 3);
}

// Page 0 (green) beside the file in group "whole", which loads whole when one
// of its pages is first needed (load type 1); page 1 (red) in the file.
PackGame Ck47WholeGame()
{
    PackGame g = Ck47Game();
    g.textureGroups[0] = PackTextureGroup{"whole", {}, std::string(".png"), 1, {0}, {0}, {}, {}};
    return g;
}

class Ck47TexHeldLoads : public Ck47TexGroupLife {
protected:
    // The game's page reads queue on workers whose threads never start: a
    // load stays in flight until the test runs its jobs.
    void LoadHeld()
    {
        LoadGroupGame(Ck47WholeGame(), 0, false);
        m_jobs.Init(4);
        m_previous = g_pJobManager;
        g_pJobManager = &m_jobs;
    }
    void TearDown() override
    {
        for (int32_t w = 0; w < m_jobs.WorkerCount(); ++w)
            while (m_jobs.Worker(w)->Count() > 0) m_jobs.Worker(w)->RunNextJob();
        Ck47TexGroupLife::TearDown();
        g_pJobManager = m_previous;
    }
    JobManager m_jobs;
    JobManager* m_previous = nullptr;
};

// A frame drawn while its whole group is still loading, then merged into
// another sprite: the merge needs the page's pixels now and reads the page
// itself, and the merged frame saves with the sprite's own image.
TEST_F(Ck47TexHeldLoads, AFrameSavedWhileItsGroupLoadsWritesItsOwnPixels)
{
    LoadHeld();
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    EXPECT_EQ(At(Frame([&] { Draw("spr_dyn", 10); }), 14), kCk47Red);
    EXPECT_EQ(Call("texturegroup_get_status", {Str("whole")}), 1);
    LoadSave_SetSaveFolder((m_folder + "/save").c_str());
    capture.error.m_text.clear();
    const double merged = CallBuiltin("sprite_duplicate", {Num(Sprite_Find("spr_red"))}).val;
    ASSERT_GE(merged, 0);
    CallBuiltin("sprite_merge", {Num(merged), Num(Sprite_Find("spr_dyn"))});
    EXPECT_EQ(Call("sprite_get_number", {Num(merged)}), 2);
    CallBuiltin("sprite_save", {Num(merged), Num(1), Str("frame.png")});
    EXPECT_EQ(capture.error.m_text, "");
    uint32_t first = 0;
    int32_t w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(ReadSavedPNG("frame.png", &first, &w, &h));
    EXPECT_EQ(first, kCk47Green);
    // The load in flight ends loaded, and the sprite draws its own page.
    for (int i = 0; i < 20; ++i) {
        for (int32_t k = 0; k < m_jobs.WorkerCount(); ++k)
            while (m_jobs.Worker(k)->Count() > 0) m_jobs.Worker(k)->RunNextJob();
        g_TextureLoadManager.Update();
    }
    EXPECT_EQ(Call("texturegroup_get_status", {Str("whole")}), 3);
    EXPECT_EQ(At(Frame([&] { Draw("spr_dyn", 10); }), 14), kCk47Green);
}

}  // namespace Ck47TexGroupLife
