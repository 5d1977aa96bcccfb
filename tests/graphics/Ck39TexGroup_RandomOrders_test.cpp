// Texture groups driven in seeded random orders through the built-in table,
// with the page reads and decodes run one at a time on workers whose threads
// never start: loads with and without the GPU, unloads, flushes and
// prefetches of groups, pages and sprites, draws, explicit mode with and
// without a fallback sprite, loads at once and on the per-frame pass. Once
// everything has landed, each group's status agrees with its pages and no
// group request is left; a load of every group then brings every page back
// and each sprite draws its own colour.
#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "platform/JobManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck39TexGroup {

using testval::Num;
using testval::Str;

// The test drives the texture built-ins one random step at a time and compares the outcome with
// the page table itself. Its fixture puts a job manager of its own into g_pJobManager, so queued
// reads and decodes advance when a step or RunAllJobs calls RunNextJob, and the load manager
// advances when Update is called. A xorshift stream picks each step and a log records it for the
// failure messages. After sixty steps Settle drains both sides and the checks follow. All seeds
// share one fixture, so each starts from what the one before left.
constexpr uint32_t kCk39Green = PackRGBA(0, 255, 0), kCk39Blue = PackRGBA(0, 0, 255), kCk39Red = PackRGBA(255, 0, 0),
                   kCk39Yellow = PackRGBA(255, 255, 0);

// The groups of TextureGroupGame_ThreeGroups, and its sprites and colours by page.
const char* const kCk39Groups[] = {"whole", "default", "late"};
// The index is the page number, shared by SpriteOf, Draw and kCk39Colours: page 2 draws spr_red
// and must read back red. Reordering one list alone breaks the colour check.
const char* const kCk39Sprites[] = {"spr_green", "spr_blue", "spr_red", "spr_yellow"};
const uint32_t kCk39Colours[] = {kCk39Green, kCk39Blue, kCk39Red, kCk39Yellow};

class Ck39TexGroupRandomOrders : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        LoadGroupGame(TextureGroupGame_ThreeGroups(), 0, false);
        // Init is given two more than the workers wanted: 4 gives the 2 that the next line
        // asserts, and the random steps index workers below kWorkers.
        m_jobs.Init(kWorkers + 2);
        ASSERT_EQ(m_jobs.WorkerCount(), kWorkers);
        m_previous = g_pJobManager;
        g_pJobManager = &m_jobs;
    }
    void TearDown() override
    {
        // Waiting jobs run while the game they belong to is still loaded. The old manager goes
        // back last, because m_jobs dies with the fixture and the global must not outlive it.
        RunAllJobs();
        TextureGroupGameTest::TearDown();
        g_pJobManager = m_previous;
    }
    static double SpriteOf(size_t page) { return Sprite_Find(kCk39Sprites[page]); }
    static void Draw(size_t page, double x)
    {
        CallBuiltin("draw_sprite", {Num(SpriteOf(page)), Num(0), Num(x), Num(10)});
    }
    void RunAllJobs()
    {
        // Count is read again after each job, so jobs that a job adds to its own worker run too.
        // One added to an earlier worker waits for the next call.
        for (int32_t w = 0; w < m_jobs.WorkerCount(); ++w)
            while (m_jobs.Worker(w)->Count() > 0) m_jobs.Worker(w)->RunNextJob();
    }
    // Every read and decode lands and the per-frame pass runs until nothing moves.
    void Settle()
    {
        // Jobs run before the pass so that it sees their results; whatever it queues runs in the
        // next round. Forty is a fixed bound, and nothing here checks for idleness.
        for (int i = 0; i < 40; ++i) {
            RunAllJobs();
            g_TextureLoadManager.Update();
        }
    }

    static constexpr int32_t kWorkers = 2;
    JobManager m_jobs;
    JobManager* m_previous = nullptr;
};

TEST_F(Ck39TexGroupRandomOrders, EveryOrderSettlesWithTheStatusOfItsPages)
{
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        // Seeds start at 1 because xorshift never leaves a zero state. Multiplying by an odd
        // constant modulo 2^64 keeps every non-zero seed non-zero.
        uint64_t state = seed * 0x9E3779B97F4A7C15ull;
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::string log;
        for (int step = 0; step < 60; ++step) {
            const char* group = kCk39Groups[next() % 3];
            const size_t page = next() % 4;
            char line[96];
            // Cases 7 and 8, and 9 and 10, share a body, so the per-frame pass and the single job
            // each come up twice as often as another operation. The default case is 14 alone.
            switch (next() % 15) {
            case 0: {
                const bool fetch = next() % 2;
                const double r = Call("texturegroup_load", {Str(group), Num(fetch)});
                snprintf(line, sizeof line, "texturegroup_load %s %d -> %g\n", group, fetch, r);
                break;
            }
            case 1:
                // The unload happens while the arguments of snprintf are evaluated, so this line
                // is the operation as well as its log entry.
                snprintf(line, sizeof line, "texturegroup_unload %s -> %g\n", group,
                         Call("texturegroup_unload", {Str(group)}));
                break;
            case 2:
                Call("texture_flush", {Str(group)});
                snprintf(line, sizeof line, "texture_flush %s\n", group);
                break;
            case 3:
                Call("texture_flush", {Num(PageId(page))});
                snprintf(line, sizeof line, "texture_flush page %zu\n", page);
                break;
            case 4:
                Call("texture_prefetch", {Str(group)});
                snprintf(line, sizeof line, "texture_prefetch %s\n", group);
                break;
            case 5:
                Call("texture_prefetch", {Num(PageId(page))});
                snprintf(line, sizeof line, "texture_prefetch page %zu\n", page);
                break;
            case 6:
                Frame([&] { Draw(page, 10); });
                snprintf(line, sizeof line, "draw page %zu\n", page);
                break;
            case 7:
            case 8:
                g_TextureLoadManager.Update();
                snprintf(line, sizeof line, "per-frame pass\n");
                break;
            case 9:
            case 10: {
                const int32_t w = int32_t(next() % kWorkers);
                // Just one job runs, which leaves reads and decodes half done between other steps.
                // An idle worker makes the step do nothing, though it is still logged.
                if (m_jobs.Worker(w)->Count() > 0) m_jobs.Worker(w)->RunNextJob();
                snprintf(line, sizeof line, "job on worker %d\n", w);
                break;
            }
            case 11:
                Call("draw_texture_flush", {});
                snprintf(line, sizeof line, "draw_texture_flush\n");
                break;
            case 12: {
                const bool explicitMode = next() % 2;
                const double fallback = next() % 2 ? SpriteOf(2) : -1;
                Call("texturegroup_set_mode", {Num(explicitMode), Num(0), Num(fallback)});
                snprintf(line, sizeof line, "texturegroup_set_mode %d, fallback %g\n", explicitMode, fallback);
                break;
            }
            case 13:
                Call("sprite_prefetch", {Num(SpriteOf(page))});
                snprintf(line, sizeof line, "sprite_prefetch %zu\n", page);
                break;
            default:
                Call("sprite_flush", {Num(SpriteOf(page))});
                snprintf(line, sizeof line, "sprite_flush %zu\n", page);
                break;
            }
            log += line;
            // About one step in seven flips the loading mode while earlier requests may still be
            // under way, so both kinds of load mix within a seed.
            if (next() % 7 == 0) {
                g_TextureLoadManager.m_asynchronous = !g_TextureLoadManager.m_asynchronous;
                log += g_TextureLoadManager.m_asynchronous ? "asynchronous\n" : "at once\n";
            }
        }
        Call("texturegroup_set_mode", {Num(0), Num(0), Num(-1)});
        Settle();
        for (size_t g = 0; g < 3; ++g) {
            // Both flags start true and pages can only lower them. A page with no texture, or a
            // borrowed one, clears both and gives 0; a page whose texture is not resident clears
            // fetched alone and gives 2.
            bool loaded = true, fetched = true;
            for (int32_t id : g_Render.textures.groups[g].textures) {
                const CTexture* t = g_Render.textures.table[id];
                if (!t->texture || t->borrowed) loaded = fetched = false;
                else if (!(t->texture->flags & kGR_TextureResident)) fetched = false;
            }
            EXPECT_EQ(Status(kCk39Groups[g]), fetched  ? 3
                                              : loaded ? 2
                                                       : 0)
                << "seed " << seed << ", " << kCk39Groups[g] << "\n"
                << log;
            EXPECT_EQ(g_TextureLoadManager.FindGroupRequest(int32_t(g), 0), -1) << "seed " << seed << "\n" << log;
        }
        for (const char* group : kCk39Groups) Call("texturegroup_load", {Str(group)});
        Settle();
        for (const char* group : kCk39Groups)
            EXPECT_EQ(Status(group), 3) << "seed " << seed << ", " << group << "\n" << log << capture.error.m_text;
        // The sprites go at x 10, 30, 50 and 70, and the pixels read are at 14, 34, 54 and 74,
        // four inside each left edge.
        const std::vector<uint32_t> frame = Frame([&] {
            for (size_t p = 0; p < 4; ++p) Draw(p, 10 + 20 * double(p));
        });
        for (size_t p = 0; p < 4; ++p)
            EXPECT_EQ(At(frame, 14 + 20 * int32_t(p)), kCk39Colours[p]) << "seed " << seed << ", page " << p << "\n"
                                                                        << log;
        // A failing seed ends the test, since later seeds would inherit its state and their logs
        // would not show the cause.
        if (HasFailure()) return;
        // The next seed starts with the groups beside the file unloaded.
        Call("texturegroup_unload", {Str("whole")});
        Call("texturegroup_unload", {Str("late")});
        Settle();
        // Seeds 3, 6, 9 and so on make the following seed start with loads at once; after the
        // others it starts asynchronous.
        g_TextureLoadManager.m_asynchronous = seed % 3 != 0;
    }
}

}  // namespace Ck39TexGroup
