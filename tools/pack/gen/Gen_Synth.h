// The small synthesiser shared by the sound effects and the tunes: one voice
// (an oscillator or noise, an envelope, a pitch slide, vibrato, arpeggio and
// a low-pass filter) rendered into float samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kGenSynthRate = 44100;

struct GenVoice {
    std::string wave = "square";  // square, saw, triangle, sine, noise, kick, snare, hat
    double volume = 0.5, duty = 0.5;
    double attack = 0.002, decay = 0.0, sustain = 1.0, release = 0.02;  // seconds, level
    double slide = 1.0;                                                 // end pitch / start pitch over the sound
    double vibratoDepth = 0.0, vibratoRate = 0.0;                       // semitones, Hz
    double noise = 0.0;                                                 // white noise mixed in, 0..1
    double cutoff = 0.0, cutoffEnd = 0.0;                               // low-pass Hz (0: off), swept to the end
    double detune = 0.0;                                                // a second oscillator this many cents up
    std::vector<double> arpeggio;                                       // semitone steps cycled every arpeggioStep s
    double arpeggioStep = 0.0;
    double delay = 0.0;  // seconds of silence first (sound-effect layers)
    uint32_t seed = 1;
};

// Sets one parameter of a voice by name; false with a message (no place) on
// an unknown name or a bad value.
bool GenSynth_Set(GenVoice& voice, const std::string& key, const std::vector<double>& values, std::string& error);

// Adds the voice at freq (Hz), held for gate samples then released, to out
// from sample start on (wrapping at out's size when wrap is set, else cut).
void GenSynth_Render(const GenVoice& voice, double freq, int64_t gate, std::vector<float>& out, int64_t start, bool wrap);

// Floats (about -1..1) to 16-bit samples with a soft limit, without an
// offset: the samples sum to zero (to their rounding), so a sound adds no DC
// to the mix it plays in. loop: the sound repeats end to start.
std::vector<int16_t> GenSynth_ToPcm(const std::vector<float>& mix, bool loop);

// A RIFF/WAVE image of mono 16-bit samples.
std::vector<uint8_t> GenSynth_Wav(const std::vector<int16_t>& pcm, int32_t rate);
