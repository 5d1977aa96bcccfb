/*
 * Holds the audio folder's shared state and formats messages for the calling thread's sink or the
 * console.
 */
#include "audio/Audio_State.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Console.h"

bool g_AudioOff = false;
int32_t g_AudioSourceCount = 128;
int32_t g_AudioVoiceLimit = 0;
std::vector<uint32_t> g_AudioSources;
CAudioBusManager* g_pAudioBusManager = nullptr;
std::mutex MixerMutex;

namespace {

// Not owned: the string must outlive its use here, or the thread must set null first.
thread_local std::string* t_audioMessageSink = nullptr;

}  // namespace

void Audio_Print(const char* format, ...)
{
    // Longer messages are cut to 1023 characters plus the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (t_audioMessageSink) t_audioMessageSink->append(text);
    else ReleaseConsole_Output("%s", text);
}

void Audio_SetThreadMessageSink(std::string* sink) { t_audioMessageSink = sink; }

bool Audio_IsOff() { return g_AudioOff; }
