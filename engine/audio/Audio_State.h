// What the whole audio folder shares, at its bottom: the off switch, the pool
// of sources and the voice limit, the message printer, the bus manager and the
// mixer's lock. Audio_Core starts and stops them.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CAudioBusManager;

// Set by "-noaudio": the core is never started and does nothing.
extern bool g_AudioOff;
// The number of AL sources, one per voice slot; the voice limit equals it once
// the sources exist.
extern int32_t g_AudioSourceCount;
extern int32_t g_AudioVoiceLimit;
// The AL source of each pool slot.
extern std::vector<uint32_t> g_AudioSources;
// The most sources audio_channel_num may ask for.
constexpr int32_t AUDIO_MAX_SOURCES = 1024;

// Prints a line on the release console; on a thread that collects its
// messages for the main thread (a group's loader), appends it to them.
void Audio_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The calling thread's message sink (null: print at once).
void Audio_SetThreadMessageSink(std::string* sink);

// True when audio is off ("-noaudio").
bool Audio_IsOff();

// The one bus manager, made by the audio start-up and deleted at shut-down.
extern CAudioBusManager* g_pAudioBusManager;
// The mixer's lock. Lock order: MixerMutex, then the context's lock; never the
// other way round.
extern std::mutex MixerMutex;
