// Ogg Vorbis sounds: whole decoding into an AL buffer (sounds decoded at
// load), the header reader that gives a sound's length and format, and the
// Ogg player whose channel threads decode compressed and streamed sounds
// block by block while their voices play (one channel slot per voice: the
// voice on source slot i is served by thread i mod 4, in its slot i div 4).
// Streams are Ogg files played from disk. Main thread unless noted.
#pragma once

#include <atomic>
#include <cstdint>

class CSound;
class CAudioVoice;

constexpr int32_t OGG_THREAD_COUNT = 4;

// Decodes the sound's Ogg bytes whole into a new AL buffer that owns the PCM;
// 0 on failure (reported).
uint32_t DecompressOgg(CSound* sound);
// Fills the sound's length, sample rate, channels and total samples from its
// Ogg header.
void Audio_ReadOggInfo(CSound* sound);
// The text for a decoder result code.
const char* Ogg_ErrorText(int32_t code);

// The player: channel threads for the first `voices` (rounded down to a
// multiple of the thread count) voice slots; none started until first used.
void OggPlayer_Init(int32_t threads, int32_t voices);
// Every started thread is stopped and joined, its channels closed.
void OggPlayer_Shutdown();
// The tracks a sync group can hold: the voices served per channel thread.
int32_t OggPlayer_SyncTrackSlots();
// Whether a channel thread serves the voice slot (an Ogg-driven sound can
// play on it).
bool OggPlayer_CoversVoice(int32_t sourceIndex);
// Hands the sound to the voice's channel slot; the slot number, or -1 when
// no channel thread covers the voice.
int32_t OggPlayer_PlaySound(CSound* sound, CAudioVoice* voice);
void OggPlayer_Pause(CAudioVoice* voice);
void OggPlayer_Resume(CAudioVoice* voice);
void OggPlayer_Stop(CAudioVoice* voice);
void OggPlayer_Seek(CAudioVoice* voice, double seconds);
void OggPlayer_SetLoop(CAudioVoice* voice, bool loop);
void OggPlayer_SetLoopPoints(CAudioVoice* voice, double loopStart, double loopEnd);
// The listener mask the voice's channel plays its source with from now on.
void OggPlayer_SetListenerMask(CAudioVoice* voice, uint32_t mask);
// The voice's position in its sound, in seconds, from the queued blocks'
// position maps and the source's sample offset.
double OggPlayer_Position(const CAudioVoice* voice);
// Whether the voice's channel still plays its sound (false once it stopped,
// and for a voice no started channel covers).
bool OggPlayer_ChannelPlays(const CAudioVoice* voice);
// Whether a channel plays the sound or has been asked to (its decoder may
// still read the sound's data), under each started thread's lock. Compared by
// address only: a channel's last sound may be a stream already released.
bool OggPlayer_UsesSound(const CSound* sound);
// Once per tick: thread errors printed (and, in main-thread polling, a pass
// run), voices whose channel stopped freed, deleted streams released.
void OggPlayer_Update();
// After every event batch: runs the passes due in main-thread polling.
void OggPlayer_Poll();
// Main-thread polling: every channel thread's passes run from the per-frame
// update at most once per 16 ms of the audio clock instead of on threads of
// their own (the fallback when a thread cannot start; tests use it to step
// the channels on the virtual clock). Always on while the audio clock asks
// for silent output (a whole game on a virtual clock).
void OggPlayer_SetMainThreadPolling(bool on);
bool OggPlayer_MainThreadPolling();
// Called on a channel thread as it starts decoding a block of the sound,
// outside the thread's lock (unset: nothing); tests hold a pass there.
using OggBlockDecodeHook = void (*)(const CSound* sound);
extern std::atomic<OggBlockDecodeHook> g_pOggBlockDecodeHook;

// Streams: Ogg files played from disk; ids from 300,000.
int32_t Audio_CreateStream(const char* path);
// 1, or -1 for an id that names no live stream.
int32_t Audio_DestroyStream(int32_t id);
