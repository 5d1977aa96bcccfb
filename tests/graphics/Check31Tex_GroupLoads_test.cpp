// Texture groups whose pages live in files beside the game, loaded on the
// job workers as game code sees them through the built-in table: a group of
// load type 1 loaded whole when one of its pages is first drawn (the fallback
// sprite standing in meanwhile), unloaded while it is drawn, and a group
// load tried again once its missing file has arrived.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "library/Async_Queue.h"
#include "platform/JobManager.h"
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

constexpr uint32_t kCheck31TexGreen = PackRGBA(0, 255, 0), kCheck31TexBlue = PackRGBA(0, 0, 255),
                   kCheck31TexRed = PackRGBA(255, 0, 0), kCheck31TexYellow = PackRGBA(255, 255, 0);

class Check31TexGroupLoads : public TextureGroupGameTest {};

// The first draw of one page of a load-type-1 group asks for the whole group:
// that frame shows the fallback sprite where the page goes, the group reads
// 1 until both pages are on the GPU, then 3, and the page never drawn comes
// with it. A group load posts no asynchronous event. Unloading the group
// while it is drawn keeps what was drawn before; the draw after it shows the
// fallback until the group is back, and the textures' memory goes back to
// what it was before the first load.
TEST_F(Check31TexGroupLoads, WholeGroupLoadsWhenOnePageIsFirstDrawn)
{
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 2, false);
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    const int32_t events = Async_PendingCount();
    const GR_TextureAccount before = GR_Texture_Account();
    EXPECT_EQ(Status("whole"), 0);

    std::vector<uint32_t> frame = Frame([&] { Draw("spr_green", 10); });
    EXPECT_EQ(At(frame, 14), kCheck31TexRed);
    EXPECT_EQ(Status("whole"), 1);
    ASSERT_TRUE(Pump([&] { return Status("whole") != 1; })) << capture.error.m_text;
    EXPECT_EQ(Status("whole"), 3) << capture.error.m_text;
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(1))}), 1);
    EXPECT_EQ(Async_PendingCount(), events);
    frame = Frame([&] {
        Draw("spr_green", 10);
        Draw("spr_blue", 40);
    });
    EXPECT_EQ(At(frame, 14), kCheck31TexGreen);
    EXPECT_EQ(At(frame, 44), kCheck31TexBlue);

    frame = Frame([&] {
        Draw("spr_green", 10);
        EXPECT_EQ(Call("texturegroup_unload", {Str("whole")}), 0);
        EXPECT_EQ(Status("whole"), 0);
        Draw("spr_green", 40);
        EXPECT_EQ(Status("whole"), 1);  // the draw asked for the group again
    });
    EXPECT_EQ(At(frame, 14), kCheck31TexGreen);
    EXPECT_EQ(At(frame, 44), kCheck31TexRed);
    ASSERT_TRUE(Pump([&] { return Status("whole") == 3; })) << capture.error.m_text;
    frame = Frame([&] { Draw("spr_green", 40); });
    EXPECT_EQ(At(frame, 44), kCheck31TexGreen);

    EXPECT_EQ(Call("texturegroup_unload", {Str("whole")}), 0);
    const GR_TextureAccount after = GR_Texture_Account();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.ownedBlobBytes, before.ownedBlobBytes);
    EXPECT_EQ(Async_PendingCount(), events);
}

// Without asynchronous loading the group is read inside the first draw, which
// shows the page itself.
TEST_F(Check31TexGroupLoads, WholeGroupLoadedAtOnceShowsInTheFirstFrame)
{
    g_TextureLoadManager.m_asynchronous = false;
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 0, false);
    const std::vector<uint32_t> frame = Frame([&] { Draw("spr_blue", 10); });
    EXPECT_EQ(At(frame, 14), kCheck31TexBlue) << capture.error.m_text;
    EXPECT_EQ(Status("whole"), 3);
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(0))}), 1);
}

// A group whose page file was missing failed; once the file is there, a new
// texturegroup_load reads as loading until the page is in, and never as
// unloaded on the way: the old failure does not end the new load.
TEST_F(Check31TexGroupLoads, ALoadTriedAgainOnceItsFileArrivesIsLoadingUntilItLoads)
{
    LoadGroupGame(TextureGroupGame_ThreeGroups(), 2, false,
                  [](const std::string& bundle) { unlink((bundle + "/late_0.png").c_str()); });
    EXPECT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    ASSERT_TRUE(Pump([&] { return Status("late") != 1; }));
    EXPECT_EQ(Status("late"), 0);
    EXPECT_TRUE(g_Render.textures.groups[2].loadError);

    const std::vector<uint8_t> png = TextureGroupGame_PNG(kCheck31TexYellow);
    FILE* f = fopen((m_folder + "/bundle/late_0.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(png.data(), 1, png.size(), f), png.size());
    fclose(f);
    EXPECT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    std::vector<double> seen;
    ASSERT_TRUE(Pump([&] {
        if (seen.empty() || seen.back() != Status("late")) seen.push_back(Status("late"));
        return Status("late") != 1;
    }));
    EXPECT_EQ(seen, (std::vector<double>{1, 3})) << capture.error.m_text;
    EXPECT_FALSE(g_Render.textures.groups[2].loadError);
    const std::vector<uint32_t> frame = Frame([&] { Draw("spr_yellow", 10); });
    EXPECT_EQ(At(frame, 14), kCheck31TexYellow);
}

// The reads and decodes queue on workers whose threads never start, and the
// test runs them one at a time: the order of what finishes is its own.
class Check31TexHeldJobs : public Check31TexGroupLoads {
protected:
    void SetUp() override
    {
        Check31TexGroupLoads::SetUp();
        LoadGroupGame(TextureGroupGame_ThreeGroups(), 0, false);
    }
    void Hold(int32_t workers)
    {
        m_jobs.Init(workers + 2);
        ASSERT_EQ(m_jobs.WorkerCount(), workers);
        m_previous = g_pJobManager;
        g_pJobManager = &m_jobs;
        m_held = true;
    }
    void TearDown() override
    {
        for (int32_t w = 0; m_held && w < m_jobs.WorkerCount(); ++w)
            while (m_jobs.Worker(w)->Count() > 0) m_jobs.Worker(w)->RunNextJob();
        Check31TexGroupLoads::TearDown();
        if (m_held) g_pJobManager = m_previous;
    }
    // Runs the next read or decode queued on the worker (its completion lands at once).
    void RunJob(int32_t worker = 0)
    {
        ASSERT_GT(m_jobs.Worker(worker)->Count(), 0);
        m_jobs.Worker(worker)->RunNextJob();
    }

    JobManager m_jobs;
    JobManager* m_previous = nullptr;
    bool m_held = false;
};

// draw_texture_flush while a group loads to the GPU, after one page is in and
// before the other: the load ends with both pages on the GPU once the second
// comes, and the group reads 3, instead of waiting for ever as loaded with
// every new load of it refused.
TEST_F(Check31TexHeldJobs, TexturesFlushedWhileAGroupLoadsToTheGPU)
{
    Hold(1);
    EXPECT_EQ(Call("texturegroup_load", {Str("whole")}), 0);
    g_TextureLoadManager.Update();  // both pages queue their reads
    RunJob();                       // page 0 is read
    g_TextureLoadManager.Update();  // and queues its decode
    RunJob();                       // page 1 is read
    RunJob();                       // page 0 is decoded
    g_TextureLoadManager.Update();  // page 0 goes to the GPU; page 1 queues its decode
    g_TextureLoadManager.Update();
    ASSERT_EQ(Call("texture_is_ready", {Num(PageId(0))}), 1);
    ASSERT_EQ(g_Render.textures.table[PageId(1)]->texture, nullptr);
    EXPECT_EQ(Status("whole"), 1);

    Call("draw_texture_flush", {});
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(0))}), 0);
    RunJob();  // page 1 is decoded
    for (int i = 0; i < 4; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(Status("whole"), 3);
    EXPECT_EQ(g_TextureLoadManager.FindGroupRequest(0, 0), -1);
    EXPECT_EQ(Call("texture_is_ready", {Str("whole")}), 1);
    const std::vector<uint32_t> frame = Frame([&] {
        Draw("spr_green", 10);
        Draw("spr_blue", 40);
    });
    EXPECT_EQ(At(frame, 14), kCheck31TexGreen);
    EXPECT_EQ(At(frame, 44), kCheck31TexBlue);
}

// A load without the GPU, then one with it, of the same group: the second
// page request's read lands first and queues its decode, the first one's read
// lands next and makes the page's texture without a GPU copy. The second load
// still ends with the page on the GPU.
TEST_F(Check31TexHeldJobs, ALoadToTheGPUAfterALoadWithoutItEndsOnTheGPU)
{
    Hold(2);
    EXPECT_EQ(Call("texturegroup_load", {Str("late"), Num(0)}), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    g_TextureLoadManager.Update();  // each page request queues its read, one on each worker
    ASSERT_EQ(m_jobs.Worker(0)->Count(), 1);
    ASSERT_EQ(m_jobs.Worker(1)->Count(), 1);
    RunJob(1);                      // the second request's read
    g_TextureLoadManager.Update();  // its decode is queued
    RunJob(0);                      // the first request's read
    g_TextureLoadManager.Update();  // the page's texture, not on the GPU
    for (int i = 0; i < 4; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(Status("late"), 3);
    EXPECT_EQ(g_TextureLoadManager.FindGroupRequest(2, 0), -1);
    while (m_jobs.Worker(1)->Count() > 0) RunJob(1);
    for (int i = 0; i < 4; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(Status("late"), 3);
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(3))}), 1);
}

}  // namespace
