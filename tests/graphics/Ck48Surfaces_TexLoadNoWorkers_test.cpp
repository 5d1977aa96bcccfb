// The texture load manager cleared (the game unloaded) while a group's page
// decode waits in the main-thread queue because no worker thread could start:
// nothing else runs that queue while the clear waits for the jobs, so it must
// run them itself, or it waits its whole time for nothing and frees the data
// the queued decode still reads. Thread creation is refused under a cap of the
// address space in a child copy of this program; an alarm ends a child that hangs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "NoWorkerThreads.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "platform/JobManager.h"
#include "render/Texture_LoadManager.h"

namespace Ck48SurfacesTexLoadNoWorkers {

constexpr const char* kCk48TexLoadChild = "CK48SURFACES_TEXLOAD_NO_WORKERS_CHILD";

class Ck48SurfacesTexLoadNoWorkersChild : public TextureGroupGameTest {
protected:
    std::optional<NoWorkerThreads> jobs;
    void SetUp() override
    {
        if (getenv(kCk48TexLoadChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
        alarm(30);
        TextureGroupGameTest::SetUp();
        jobs.emplace();
    }
    void TearDown() override
    {
        if (getenv(kCk48TexLoadChild) == nullptr) return;
        TextureGroupGameTest::TearDown();
        jobs.reset();
    }
    static int32_t Queued() { return g_pJobManager->Worker(-1)->Count(); }
};

// Page 0 of group "dyn" (load type 2) in a page file of its own, one sprite showing it.
PackGame Ck48TexLoadGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(true, 0, PackRGBA(0, 255, 0))};
    TextureGroupGame_AddSprites(g, {"spr_dyn"});
    g.textureGroups = {PackTextureGroup{"dyn", {}, std::string(".png"), 2, {0}, {0}, {}, {}}};
    return g;
}

TEST_F(Ck48SurfacesTexLoadNoWorkersChild, ClearedWithADecodeQueued)
{
    LoadGroupGame(Ck48TexLoadGame(), 0, false);
    ASSERT_EQ(Call("texturegroup_load", {testval::Str("dyn")}), 0);
    // A frame's step queues the page file's read; the main-thread queue runs it;
    // the next step queues the decode of what was read.
    g_TextureLoadManager.Update();
    const int32_t reads = Queued();
    g_pJobManager->RunMainThreadJobs(1000000);
    g_TextureLoadManager.Update();
    const int32_t decodes = Queued();
    const int32_t before = g_TextureLoadJobs.load();
    g_TextureLoadManager.Clear();
    const int32_t after = g_TextureLoadJobs.load();
    const int32_t left = Queued();
    // Whatever was left queued runs as the next frame's wait would run it.
    g_pJobManager->RunMainThreadJobs(1000000);
    // The error console (the job manager's line among it) is read by the parent.
    printf("%s<<reads %d decodes %d jobs %d then %d queued %d>>\n", capture.error.m_text.c_str(), reads, decodes,
           before, after, left);
    fflush(stdout);
}

// The clear slept out its five seconds with the decode still queued (the
// game's end stalled), then freed the file the decode read when it ran.
TEST(Ck48SurfacesTexLoadNoWorkers, ClearRunsTheQueuedDecodeWhenNoWorkerThreadRuns)
{
    const ChildRun run = RunChildProcess(
        TestSelfPath(), "--gtest_filter=Ck48SurfacesTexLoadNoWorkersChild.ClearedWithADecodeQueued",
        std::string(kCk48TexLoadChild) + "=1 ");
    NoWorkerThreads_ExpectRan(run, "clear", "<<reads 1 decodes 1 jobs 1 then 0 queued 0>>");
}

}  // namespace Ck48SurfacesTexLoadNoWorkers
