// The mixer's cost: 128 looping voices (44.1 kHz mono 16-bit, so every one is
// resampled and panned) through the main bus into 48 kHz float stereo blocks;
// the same mix with a reverb and a compressor on the main bus and half of the
// voices through a second bus with a low-pass filter (effects run per bus,
// not per voice); the plain mix turned up until its sum goes over full scale,
// so that the output limiter works on every block; and a plain sum of 128
// decoded streams into the same blocks. The "realtime" counter is the
// fraction of one core's time that a second of output costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Voice.h"
#include "audio/Mixer.h"

namespace {

constexpr int32_t kVoices = 128;
constexpr int32_t kRate = 48000;
constexpr int32_t kSourceRate = 44100;
constexpr int32_t kSourceFrames = kSourceRate * 2;

std::vector<int16_t> Tone(int32_t voice)
{
    std::vector<int16_t> pcm(kSourceFrames);
    for (int32_t i = 0; i < kSourceFrames; ++i)
        pcm[static_cast<size_t>(i)] =
            static_cast<int16_t>(8000 * std::sin(0.01 * (voice + 1) * i));
    return pcm;
}

void SetRealtime(benchmark::State& state, int32_t frames)
{
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / kRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixVoices(benchmark::State& state, bool withEffects, float voiceGain = 1.0f / kVoices)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = kRate;
    AL_SetupPanning(&device);
    ALCcontext* context = alcCreateContext(&device);
    alcMakeContextCurrent(context);
    g_pAudioBusManager = new CAudioBusManager();
    CAudioBus* second = nullptr;
    CAudioEmitter emitter;
    if (withEffects) {
        const double reverb[] = {0, 0.7, 0.1, 0.35};
        const double compressor[] = {0, 1, 0.125, 4, 0.05, 0.25, 1};
        const double filter[] = {0, 500, 1.5};
        CAudioBus* main = g_pAudioBusManager->MainBus();
        main->SetEffect(0, AudioEffect_Create(AUDIO_EFFECT_REVERB1, reverb, 4));
        main->SetEffect(1, AudioEffect_Create(AUDIO_EFFECT_COMPRESSOR, compressor, 7));
        second = g_pAudioBusManager->FindBus(g_pAudioBusManager->CreateBus());
        second->SetEffect(0, AudioEffect_Create(AUDIO_EFFECT_LPF2, filter, 3));
        g_pAudioBusManager->AttachEmitter(&emitter, second);
    }

    std::vector<std::vector<int16_t>> tones;
    for (int32_t v = 0; v < kVoices; ++v) tones.push_back(Tone(v));
    for (int32_t v = 0; v < kVoices; ++v) {
        uint32_t source = 0, buffer = 0;
        alGenSources(1, &source);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tones[static_cast<size_t>(v)].data(), kSourceFrames * 2, kSourceRate);
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, static_cast<float>(v % 16) - 8.0f, 0.0f, -2.0f);
        alSourcef(source, AL_GAIN, voiceGain);
        alSourcePlay(source);
        if (second && v % 2 == 1) alSourceBus(source, second);
    }
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (auto _ : state) {
        Mixer_MixBlock(&device, out.data(), frames, true);
        Mixer_AdvanceSources(&device, frames);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealtime(state, frames);

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    delete g_pAudioBusManager;
    g_pAudioBusManager = nullptr;
}

void BM_MixVoices(benchmark::State& state) { MixVoices(state, false); }
void BM_MixVoicesWithBusEffects(benchmark::State& state) { MixVoices(state, true); }
// About four times full scale at the peaks.
void BM_MixVoicesOverFullScale(benchmark::State& state) { MixVoices(state, false, 16.0f / kVoices); }

void BM_SumDecodedStreams(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    std::vector<std::vector<int16_t>> tones;
    for (int32_t v = 0; v < kVoices; ++v) tones.push_back(Tone(v));
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    int32_t position = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (const std::vector<int16_t>& tone : tones) {
            const int16_t* s = tone.data() + position;
            for (int32_t i = 0; i < frames; ++i) {
                const float x = s[i] * (1.0f / 32768.0f / kVoices);
                out[2 * static_cast<size_t>(i)] += x;
                out[2 * static_cast<size_t>(i) + 1] += x;
            }
        }
        position = (position + frames) % (kSourceFrames - frames);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealtime(state, frames);
}

BENCHMARK(BM_MixVoices)->Arg(480)->Arg(1600);
BENCHMARK(BM_MixVoicesWithBusEffects)->Arg(480)->Arg(1600);
BENCHMARK(BM_MixVoicesOverFullScale)->Arg(480)->Arg(1600);
BENCHMARK(BM_SumDecodedStreams)->Arg(480)->Arg(1600);

}  // namespace
