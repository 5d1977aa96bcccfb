// Built-ins that write a whole file over one already there (buffer saves, a
// GIF, a zip archive, surface, screen and sprite pictures): a write that fails
// part-way (a full disk, here a file-size limit) leaves the old file as it
// was, with the built-in's usual result and report; without the limit the
// file is replaced.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GifServicesTest.h"
#include "../graphics/Device_Support.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "data/Header.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Surface.h"
#include "services/Function_Gif.h"
#include "sprites/Sprite_Main.h"

using testval::Num;
using testval::Str;

namespace {

// Files may not grow past this many bytes while a save is written: less
// than any of the files below.
constexpr rlim_t kSaveCheck15Limit = 32;

// Status of the last Save-Load event. -100 means none has come yet; it differs from the -1, 0 and
// 1 that the asynchronous cases expect.
double g_saveCheck15Status = -100;

// Takes the place of the object event dispatcher, so the test sees the event without any room or
// instance. The status is read during the call, from the map the event carries. With no map or no
// status key the old value stays, and the case then fails on it.
void SaveCheck15Record(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_SAVE_LOAD) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    RValue key = Str("status");
    DsMapEntry* e = m ? m->Find(&key) : nullptr;
    if (e) g_saveCheck15Status = e->value.val;
    RValue_Release(&key);
}

// A file that can't be opened reads as an empty string, so a lost file shows up as 0 bytes in the
// checks.
std::string SaveCheck15Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a built-in and fails the test if it raises a script error. A result that is not a number is
// turned into -100, which is why the picture saves and buffer_save_ext list -100 both with and
// without the limit.
double SaveCheck15Real(const char* name, std::vector<RValue> args)
{
    RValue r;
    const std::string report = ReportedScriptError([&] { r = CallBuiltin(name, std::move(args)); });
    EXPECT_EQ(report, "") << name;
    const double value = r.kind == VALUE_NUMBER ? r.val : -100;
    RValue_Release(&r);
    return value;
}

// Fixture with a display, for the surface and screen cases, and a temporary save area where
// relative names land. It keeps the previous event dispatcher so that it can be put back.
struct SaveCheck15WholeFiles : DisplayTest {
    svc_test::TempDir save;
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    int32_t sprite = -1;

    void SetUp() override
    {
        DisplayTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        // One name stands for its whole area: if it is known, the area was entered earlier in this
        // process and is not entered again.
        if (Function_FindBuiltin("surface_save") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("sprite_save") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("buffer_save") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        if (Function_FindBuiltin("ds_map_secure_save") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        services_test::GifServices_EnterBuiltins();
        LoadSave_SetSaveFolder(save.path.c_str());
        savedDispatch = g_pSequenceDispatchObjectEvent;
        // Requests left by earlier tests are cleared after the recorder is in place, before any
        // case starts its own.
        g_pSequenceDispatchObjectEvent = SaveCheck15Record;
        Async_ClearRequests();
        Gif_Reset();
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        // Waiting requests are dropped while the recorder is still installed, so none is left for
        // the restored dispatcher.
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        Gif_Reset();
        Buffer_FreeAll();
        if (sprite >= 0) Sprite_Delete(sprite);
        Surface_FreeAll();
        LoadSave_SetSaveFolder(nullptr);
        DisplayTest::TearDown();
    }
};

}  // namespace

// Each case runs twice over an old file: first under the size limit, where the old bytes must
// survive, then without it, where they must be replaced. The sources made here are shared by the
// cases, and each is big enough for its saved file to pass 32 bytes.
TEST_F(SaveCheck15WholeFiles, AWriteThatFailsPartWayKeepsTheOldFile)
{
    ASSERT_TRUE(Start_Frame());
    const double surface = SaveCheck15Real("surface_create", {Num(32), Num(16)});
    ASSERT_GE(surface, 0);
    ASSERT_EQ(SaveCheck15Real("surface_set_target", {Num(surface)}), 1);
    SaveCheck15Real("draw_clear_alpha", {Num(0x3060C0), Num(1)});
    SaveCheck15Real("surface_reset_target", {});
    sprite = static_cast<int32_t>(SaveCheck15Real(
        "sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0), Num(0), Num(0)}));
    ASSERT_GE(sprite, 0);
    const double buffer = SaveCheck15Real("buffer_create", {Num(256), Num(buffer_fixed), Num(1)});
    ASSERT_GE(buffer, 0);
    // All 256 bytes are filled, so the full save is 256 bytes and the partial one below still
    // writes 100.
    SaveCheck15Real("buffer_fill", {Num(buffer), Num(0), Num(buffer_u8), Num(0x5A), Num(256)});

    // The zip source sits in a folder of its own, because the count of files beside each saved
    // file would otherwise include it.
    std::filesystem::create_directories(save.path + "/zipped");
    std::ofstream(save.path + "/zipped/a.txt", std::ios::binary) << std::string(512, 'z');
    // Runs until the Save-Load event comes; its status.
    auto statusOfEvent = [] {
        // Bounded at 100 rounds, so an event that never comes returns -100 and fails the case
        // instead of hanging the test.
        for (int i = 0; i < 100 && g_saveCheck15Status == -100; ++i) Http_ProcessResponses();
        return g_saveCheck15Status;
    };

    struct Case {
        const char* builtin;
        const char* file;              // in the save area
        // Called twice per case, so it has to build anew whatever belongs to one save, such as the
        // gif, the zip or the map.
        std::function<double()> save;  // the call; its result
        double result, failedResult;   // without and with the limit
        const char* report;            // on the error console when the write fails
    };
    const Case cases[] = {
        {"buffer_save", "data.bin",
         [&] {
             return SaveCheck15Real("buffer_save", {Num(buffer), Str("data.bin")});
         },
         0, 0, nullptr},
        {"buffer_save_ext", "part.bin",
         [&] {
             return SaveCheck15Real("buffer_save_ext", {Num(buffer), Str("part.bin"), Num(16), Num(100)});
         },
         -100, -100, nullptr},
        {"buffer_save_async", "default/async.bin",
         [&] {
             // The status of the previous run must be cleared first, or statusOfEvent would return
             // it at once without waiting.
             g_saveCheck15Status = -100;
             // A request refused at the start gives -1, which matches neither the expected 1 nor
             // the expected 0.
             if (SaveCheck15Real("buffer_save_async", {Num(buffer), Str("async.bin"), Num(0), Num(-1)}) < 0)
                 return -1.0;
             return statusOfEvent();
         },
         1, 0, nullptr},
        {"zip_save", "out.zip",
         [&] {
             g_saveCheck15Status = -100;
             // Success is status 0 here and failure -1, unlike buffer_save_async, where success is
             // 1 and failure 0.
             ds_test::V zip = ds_test::Call("zip_create", {});
             ds_test::Call("zip_add_file", {zip, ds_test::V("a.txt"), ds_test::V("zipped/a.txt")});
             if (ds_test::Call("zip_save", {zip, ds_test::V("out.zip")}).Num() < 0) return -1.0;
             return statusOfEvent();
         },
         0, -1, "Couldn't write file: "},
        {"gif_save", "anim.gif",
         [&] {
             const double gif = SaveCheck15Real("gif_open", {Num(32), Num(16)});
             SaveCheck15Real("gif_add_surface", {Num(gif), Num(surface), Num(2)});
             return SaveCheck15Real("gif_save", {Num(gif), Str("anim.gif")});
         },
         0, -1, "gif_save: couldn't write anim.gif"},
        {"surface_save", "surface.png",
         [&] {
             return SaveCheck15Real("surface_save", {Num(surface), Str("surface.png")});
         },
         -100, -100, "[write_png_file] Error during"},
        {"surface_save_part", "surface_part.png",
         [&] {
             return SaveCheck15Real("surface_save_part",
                                    {Num(surface), Str("surface_part.png"), Num(2), Num(2), Num(8), Num(4)});
         },
         -100, -100, "[write_png_file] Error during"},
        {"screen_save", "screen.png", [&] { return SaveCheck15Real("screen_save", {Str("screen.png")}); }, -100, -100,
         "[write_png_file] Error during"},
        {"screen_save_part", "screen_part.png",
         [&] {
             return SaveCheck15Real("screen_save_part", {Str("screen_part.png"), Num(0), Num(0), Num(8), Num(8)});
         },
         -100, -100, "[write_png_file] Error during"},
        {"sprite_save", "sprite.png",
         [&] {
             return SaveCheck15Real("sprite_save", {Num(sprite), Num(0), Str("sprite.png")});
         },
         -100, -100, "[write_png_file] Error during"},
        {"ds_map_secure_save", "secure.dat",
         [&] {
             ds_test::V map = ds_test::Call("ds_map_create", {});
             // The value of 200 characters makes the saved map larger than the limit.
             ds_test::Call("ds_map_add", {map, ds_test::V("key"), ds_test::V(std::string(200, 'k').c_str())});
             const double r = ds_test::Call("ds_map_secure_save", {map, ds_test::V("secure.dat")}).Num();
             ds_test::Call("ds_map_destroy", {map});
             return r;
         },
         0, 0, nullptr},
        {"sprite_save_strip", "strip.png",
         [&] {
             return SaveCheck15Real("sprite_save_strip", {Num(sprite), Str("strip.png")});
         },
         -100, -100, "[write_png_file] Error during"},
    };
    // 4096 bytes is well past the limit, so a save that truncated the file or wrote in place would
    // change its size or its first bytes.
    const std::string old(4096, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        const std::string path = save.path + "/" + c.file;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Written before the limit is set, as the limit would stop this write too.
        std::ofstream(path, std::ios::binary) << old;

        // Cleared for each case, since several share the same report text and an earlier one would
        // satisfy the search.
        capture.error.Clear();
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit capped = saved;
        // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
        // afterwards.
        capped.rlim_cur = kSaveCheck15Limit;
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error the built-in can handle.
        void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
        const double failed = c.save();
        // The limit covers the whole process, so it is lifted before the results are checked and
        // reported.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedSignal);
        const std::string kept = SaveCheck15Contents(path);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not thousands of
        // letters.
        EXPECT_TRUE(kept == old) << "the file now holds " << kept.size() << " bytes";
        EXPECT_EQ(failed, c.failedResult);
        if (c.report) {
            EXPECT_NE(capture.error.m_text.find(c.report), std::string::npos) << capture.error.m_text;
        }
        // Nothing is left beside it.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            files += entry.is_regular_file() ? 1 : 0;
        // The one regular file is the target itself; a temporary file left by the failed save
        // would make it two.
        EXPECT_EQ(files, 1);

        // Without the limit the file is replaced whole.
        EXPECT_EQ(c.save(), c.result);
        const std::string now = SaveCheck15Contents(path);
        // The size check also proves that the limit was low enough to stop the first run.
        EXPECT_TRUE(now != old && now.size() > kSaveCheck15Limit) << now.size() << " bytes";
        // Most cases share the save folder, so the file must go before the next case counts what
        // is there.
        std::filesystem::remove(path);
    }
    End_Frame(false);
}
