// The video built-ins of the "Zabro.." area on a clip the test writes itself
// (YUV4MPEG, 16 x 16 grey pictures at 25 a second, which the player's
// libraries read without an encoder): a seek starts the video again from the
// time asked for and says so with "video_start", once for each seek, whether
// it was asked while playing or while paused (the resume it brings is that
// start).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

using namespace services_test;

namespace {

constexpr int32_t kCheck30OsVideoEvent = 70;
std::vector<std::string> g_check30OsVideoEvents;

void Check30Os_RecordVideoEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != kCheck30OsVideoEvent) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V key("type");
    if (DsMapEntry* e = m ? m->Find(&key.v) : nullptr) g_check30OsVideoEvents.push_back(RValue_GetText(&e->value));
}

// `frames` grey pictures of 16 x 16, 4:2:0, at 25 a second.
bool Check30Os_WriteClip(const std::string& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n";
    const std::string picture(16 * 16 + 2 * 8 * 8, '\x80');
    for (int i = 0; i < frames; ++i) out << "FRAME\n" << picture;
    return static_cast<bool>(out);
}

struct Check30OsVideoSeek : ServicesTest {
    std::string dir;
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        char pattern[] = "/tmp/ostrel_check30os_video_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Check30Os_RecordVideoEvent;
        g_check30OsVideoEvents.clear();
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ServicesTest::TearDown();
    }
    // The frame's video work and the event queue, until done holds (or `steps` frames).
    template <typename Done>
    bool Until(Done done, int steps = 2000)
    {
        for (int i = 0; i < steps; ++i) {
            Video_Update();
            Http_ProcessResponses();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A few frames more, so that a second post would be seen.
    void Settle()
    {
        Until([] { return false; }, 20);
    }
    static int Count(const char* type)
    {
        return int(std::count(g_check30OsVideoEvents.begin(), g_check30OsVideoEvents.end(), type));
    }
};

TEST_F(Check30OsVideoSeek, EachSeekPostsOneVideoStart)
{
    // Three seconds.
    ASSERT_TRUE(Check30Os_WriteClip(dir + "/clip.y4m", 75));
    Call("video_open", {V("clip.y4m")});
    ASSERT_TRUE(Until([] { return Count("video_start") == 1 && Call("video_get_position").Num() > 0; }));

    // While playing.
    Call("video_seek_to", {V(1000)});
    EXPECT_TRUE(Until([] { return Count("video_start") == 2 && Call("video_get_position").Num() >= 1000; }));
    Settle();
    EXPECT_EQ(Count("video_start"), 2);
    EXPECT_EQ(Call("video_get_status").Num(), 2);

    // While paused: the seek plays the video on, with one start.
    Call("video_pause");
    Settle();
    Call("video_seek_to", {V(200)});
    EXPECT_TRUE(Until([] {
        const double at = Call("video_get_position").Num();
        return at >= 200 && at < 1000;
    }));
    Settle();
    EXPECT_EQ(Count("video_start"), 3);
    EXPECT_EQ(Call("video_get_status").Num(), 2);

    Call("video_close");
    EXPECT_TRUE(Until([] { return Count("video_end") == 1; }));
    EXPECT_EQ(Count("video_start"), 3);
}

}  // namespace
