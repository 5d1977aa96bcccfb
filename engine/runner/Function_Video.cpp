// The video built-ins: readers of their arguments over the player
// (runner/Run_Video.h) that shape its answers.
#include "runner/Function_Video.h"

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "platform/Console.h"
#include "runner/Run_Video.h"

namespace {

// video_draw's answer: status, surface, -1.
void VideoFn_SetResult(RValue& result, double a, double b, double c)
{
    // The old value of the result is let go before the array takes its place, since the slot may
    // already hold something that owns memory.
    RValue_Release(&result);
    RValue_InitArray(&result);
    const double values[3] = {a, b, c};
    for (int32_t i = 0; i < 3; ++i) {
        RValue v;
        RValue_InitReal(&v, values[i]);
        Array_SetValue(&result, &v, nullptr, i);
    }
}

// The shared signature that the rows of kVideoRows need. Bodies read args without checking argc,
// so they rely on the argument count in their row.
#define VIDEO_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

VIDEO_BUILTIN(F_VideoOpen)
{
    // The answer is set before the player is called and stays 0 whatever comes of the open;
    // video_get_status tells how the player stands.
    RValue_SetReal(&result, 0);
    Video_Open(ZBGetString(args, 0));
}

VIDEO_BUILTIN(F_VideoClose)
{
    RValue_SetReal(&result, 0);
    Video_Close();
}

VIDEO_BUILTIN(F_VideoDraw)
{
    const int32_t surface = Video_DrawSurface();
    // A negative surface means there is no frame to draw and gives -1, -1, -1; surface 5 gives 0,
    // 5, -1.
    if (surface < 0) VideoFn_SetResult(result, -1, -1, -1);
    else VideoFn_SetResult(result, 0, surface, -1);
}

VIDEO_BUILTIN(F_VideoSetVolume)
{
    RValue_SetReal(&result, 0);
    // The volume goes to the player as given, with no range check here.
    Video_SetVolume(ZBGetReal(args, 0));
}

VIDEO_BUILTIN(F_VideoPause)
{
    RValue_SetReal(&result, 0);
    Video_Pause();
}

VIDEO_BUILTIN(F_VideoResume)
{
    RValue_SetReal(&result, 0);
    Video_Resume();
}

VIDEO_BUILTIN(F_VideoEnableLoop)
{
    RValue_SetReal(&result, 0);
    // Without a video the argument is not read.
    if (!Video_Exists()) return;
    // Only a number above 0.5 turns looping on: 1 does, while 0.5 and NaN turn it off.
    Video_SetLooping(ZBGetReal(args, 0) > 0.5);
}

VIDEO_BUILTIN(F_VideoSeekTo)
{
    RValue_SetReal(&result, 0);
    // Without a decoder the call ends silently, before the capability check could print its error.
    if (!Video_HasDecoder()) return;
    if (!Video_CanSeek()) ErrorConsole_Output("Error seeking video (No capability)\n");
    else Video_SeekTo(ZBGetReal(args, 0));
}

VIDEO_BUILTIN(F_VideoGetDuration) { RValue_SetReal(&result, static_cast<double>(Video_DurationMs())); }

VIDEO_BUILTIN(F_VideoGetPosition) { RValue_SetReal(&result, static_cast<double>(Video_PositionMs())); }

VIDEO_BUILTIN(F_VideoGetStatus)
{
    // Stays 0 for any state the switch does not list. Game code sees these numbers, so they must
    // hold even if the player's enum is reordered.
    int32_t status = 0;
    switch (Video_State()) {
    case VIDEO_STARTING: status = 1; break;
    case VIDEO_PLAYING: status = 2; break;
    case VIDEO_PAUSED: status = 3; break;
    default: break;
    }
    RValue_SetReal(&result, status);
}

VIDEO_BUILTIN(F_VideoGetFormat) { RValue_SetReal(&result, 0); }

VIDEO_BUILTIN(F_VideoIsLooping) { RValue_SetReal(&result, Video_IsLooping() ? 1 : 0); }

VIDEO_BUILTIN(F_VideoGetVolume) { RValue_SetReal(&result, Video_Volume()); }

// Each row gives the script name, its body and its argument count; a body that reads args[0] needs
// at least 1.
constexpr BuiltinFunctionRow kVideoRows[] = {
    {"video_open", F_VideoOpen, 1},
    {"video_close", F_VideoClose, 0},
    {"video_draw", F_VideoDraw, 0},
    {"video_set_volume", F_VideoSetVolume, 1},
    {"video_pause", F_VideoPause, 0},
    {"video_resume", F_VideoResume, 0},
    {"video_enable_loop", F_VideoEnableLoop, 1},
    {"video_seek_to", F_VideoSeekTo, 1},
    {"video_get_duration", F_VideoGetDuration, 0},
    {"video_get_position", F_VideoGetPosition, 0},
    {"video_get_status", F_VideoGetStatus, 0},
    {"video_get_format", F_VideoGetFormat, 0},
    {"video_is_looping", F_VideoIsLooping, 0},
    {"video_get_volume", F_VideoGetVolume, 0},
};

}  // namespace

void Video_RegisterBuiltins() { Function_Attach(kVideoRows); }
