// The video built-ins called from inside an asynchronous event, while the
// decoding thread says the video started: the event runs under the queue's
// locks, which the thread's "video_start" post waits for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::V;

uint8_t Check22Video_Grey(int, int, int, int) { return 128; }

// Long enough for the thread to reach its start and wait there for the queue.
constexpr auto kThreadReachesStart = std::chrono::milliseconds(400);

// The event's code: opens the clip, lets the decoding thread come to its
// "video_start", then uses the player as a game's handler would.
int32_t Check22Video_EventOpensAndUses(HTTP_REQ_CONTEXT*, void* user, int32_t* asyncLoad)
{
    *asyncLoad = -1;
    const char* builtin = static_cast<const char*>(user);
    ds_test::Call("video_open", {V("clip.nut")});
    std::this_thread::sleep_for(kThreadReachesStart);
    if (strcmp(builtin, "video_seek_to") == 0) ds_test::Call(builtin, {V(0)});
    else ds_test::Call(builtin);
    return 0;  // no event of its own
}

// In a fresh process: a hang ends it through the alarm.
[[noreturn]] void Check22Video_CallInsideEvent(const char* builtin)
{
    alarm(10);
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    char pattern[] = "/tmp/ostrel_check22video_XXXXXX";
    if (!mkdtemp(pattern)) std::_Exit(2);
    const std::string dir = pattern;
    LoadSave_SetBundleFolder(dir.c_str());
    if (!VideoClip_Encode(dir + "/clip.nut", 16, 16, 50, AV_CODEC_ID_RAWVIDEO, Check22Video_Grey)) std::_Exit(3);
    auto* record = new HTTP_REQ_CONTEXT;
    record->Construct(nullptr, 0, Check22Video_EventOpensAndUses, nullptr, const_cast<char*>(builtin), true);
    record->m_state = ASYNC_STATE_READY;
    Http_ProcessResponses();
    // The start the thread said meanwhile reaches the game in the next step.
    Http_ProcessResponses();
    const int32_t state = Video_State();
    Video_Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::exit(state >= VIDEO_STARTING && state <= VIDEO_CLOSED ? 0 : 4);
}

class Check22Video_AsyncEventLocks : public testing::TestWithParam<const char*> {};

// Each built-in that takes the player's lock, called while the thread holds
// that lock and waits for the queue: none may hang.
TEST_P(Check22Video_AsyncEventLocks, ABuiltinInAnAsyncEventDoesNotHangTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Check22Video_CallInsideEvent(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Builtins, Check22Video_AsyncEventLocks,
                         testing::Values("video_pause", "video_close", "video_seek_to"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(0, 6);
                             return name;
                         });

}  // namespace
