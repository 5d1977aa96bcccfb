// The audio folder's record: the sound, audio and group readers, the sound
// built-ins, the audio tick before each step and the streams polled after
// every event batch.
#include "audio/Audio_Interface.h"
#include "audio/Audio_Load.h"
#include "audio/Function_Sound.h"
#include "core/Module_Record.h"

namespace {

constexpr ModulePhase kAudioPhases[] = {
    {FramePhase::AudioTick, [](const FrameContext&) { Audio_ProcessAsyncEvents(); }},
    {FramePhase::AfterBatch, [](const FrameContext&) { Audio_PollStreams(); }},
};

}  // namespace

extern const ModuleRecord g_AudioModule;
constinit const ModuleRecord g_AudioModule = {
    .name = "audio",
    .chunkReaders = Audio_RegisterChunkLoaders,
    .attachFunctions = Sound_RegisterBuiltins,
    .phases = kAudioPhases,
};
