/*
 * Turns voice parameters into sound in four steps. GenSynth_Set checks and stores named values in
 * a GenVoice, and GenSynth_Render adds that voice to a float mix, so several calls can layer
 * voices in one buffer. GenSynth_ToPcm then bends the peaks, removes the offset and rounds to 16
 * bits. It belongs after the last Render, because the knee is not linear and has to see the
 * finished sum. GenSynth_Wav puts a header before the result. Nothing is kept between calls, so
 * the same input gives the same samples.
 */
#include "Gen_Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Gen_Text.h"

bool GenSynth_Set(GenVoice& v, const std::string& key, const std::vector<double>& x, std::string& error)
{
    // The field is written only once the count and range have passed, so a refused value leaves
    // the voice as it was.
    auto one = [&](double& field, double lo, double hi) {
        if (x.size() != 1 || x[0] < lo || x[0] > hi) {
            error = "\"" + key + "\" takes one number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        }
        field = x[0];
        return true;
    };
    if (key == "volume") return one(v.volume, 0, 2);
    if (key == "duty") return one(v.duty, 0.01, 0.99);
    if (key == "attack") return one(v.attack, 0, 10);
    if (key == "decay") return one(v.decay, 0, 10);
    if (key == "sustain") return one(v.sustain, 0, 1);
    if (key == "release") return one(v.release, 0, 10);
    // The lower bound keeps the slide above zero, since GenSynth_Render takes its logarithm.
    if (key == "slide") return one(v.slide, 0.01, 100);
    if (key == "noise") return one(v.noise, 0, 1);
    if (key == "detune") return one(v.detune, -100, 100);
    if (key == "delay") return one(v.delay, 0, 10);
    if (key == "seed") {
        // A double holds every 32-bit integer exactly, so the seed survives the detour; a fraction
        // is dropped, 7.9 giving 7.
        double s = 0;
        if (!one(s, 0, 4294967295.0)) return false;
        v.seed = static_cast<uint32_t>(s);
        return true;
    }
    if (key == "vibrato") {
        if (x.size() != 2 || x[0] < 0 || x[0] > 12 || x[1] < 0 || x[1] > 50) {
            error = "\"vibrato\" takes a depth in semitones (0-12) and a rate in Hz (0-50)";
            return false;
        }
        v.vibratoDepth = x[0];
        v.vibratoRate = x[1];
        return true;
    }
    if (key == "lowpass") {
        if (x.empty() || x.size() > 2 || x[0] < 20 || x[0] > 20000 || (x.size() == 2 && (x[1] < 20 || x[1] > 20000))) {
            error = "\"lowpass\" takes a cut-off in Hz (20-20000) and an optional end cut-off";
            return false;
        }
        v.cutoff = x[0];
        // With one value both ends are equal, and the sweep in GenSynth_Render stands still.
        v.cutoffEnd = x.size() == 2 ? x[1] : x[0];
        return true;
    }
    if (key == "arpeggio") {
        // The step must be above zero because GenSynth_Render divides the time by it.
        if (x.size() < 2 || x[0] <= 0 || x[0] > 1) {
            error = "\"arpeggio\" takes a step in seconds (up to 1) then semitone offsets";
            return false;
        }
        v.arpeggioStep = x[0];
        v.arpeggio.assign(x.begin() + 1, x.end());
        return true;
    }
    error = "unknown synthesiser parameter \"" + key + "\"";
    return false;
}

namespace {

// shape: 0 square, 1 saw, 2 triangle, 3 sine.
double GenSynth_Osc(int32_t shape, double phase, double duty)
{
    // Only the fraction of the phase counts, so callers may let it grow: 2.25 reads as 0.25.
    const double p = phase - std::floor(phase);
    // A pulse narrower or wider than half its period spends longer on one
    // side: its mean (2 duty - 1) is taken out, so that it swings about zero.
    if (shape == 0) return (p < duty ? 1.0 : -1.0) - (2.0 * duty - 1.0);
    if (shape == 1) return 2.0 * p - 1.0;
    if (shape == 2) return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    return std::sin(2.0 * M_PI * p);
}

// How fast the loudness that shapes the offset correction follows the sound.
constexpr double kGenSynthLoudnessHz = 20.0;

// The knee of the conversion: linear up to 0.8, then gently towards full scale.
double GenSynth_Knee(double x)
{
    double a = std::fabs(x);
    // tanh has slope 1 at zero, so the curve leaves the straight part without a corner and never
    // passes 1: an input of 1.0 gives about 0.952.
    if (a > 0.8) a = 0.8 + 0.2 * std::tanh((a - 0.8) / 0.2);
    return x < 0 ? -a : a;
}

// The sound's loudness: its size smoothed forwards and backwards (no lag),
// from silence before its start and after its end.
std::vector<double> GenSynth_Loudness(const std::vector<double>& x)
{
    const double k = 1.0 - std::exp(-2.0 * M_PI * kGenSynthLoudnessHz / kGenSynthRate);
    std::vector<double> a(x.size());
    double low = 0;
    for (size_t i = 0; i < x.size(); ++i) a[i] = low += (std::fabs(x[i]) - low) * k;
    low = 0;
    // The second pass runs over the first one's result from the end, which cancels its delay; low
    // restarts at zero for the silence after the sound.
    for (size_t i = x.size(); i-- > 0;) a[i] = low += (a[i] - low) * k;
    return a;
}

}  // namespace

// Works sample by sample through envelope, pitch, source, noise mix and filter, then adds to out
// without limiting. The sound lasts gate plus the release, and the delay only shifts where it
// lands.
void GenSynth_Render(const GenVoice& v, double freq, int64_t gate, std::vector<float>& out, int64_t start, bool wrap)
{
    const int64_t size = static_cast<int64_t>(out.size());
    if (size == 0) return;
    const double rate = kGenSynthRate;
    const int64_t delay = static_cast<int64_t>(std::llround(v.delay * rate));
    const int64_t releaseLen = static_cast<int64_t>(std::llround(v.release * rate));
    const int64_t total = gate + releaseLen;
    GenRandom rnd(v.seed);
    double phase = 0, phase2 = 0, low = 0, high = 0, noiseHold = 0;
    enum { kOsc, kNoise, kKick, kSnare, kHat } kind = kOsc;
    if (v.wave == "noise") kind = kNoise;
    else if (v.wave == "kick") kind = kKick;
    else if (v.wave == "snare") kind = kSnare;
    else if (v.wave == "hat") kind = kHat;
    // A name not listed here plays as a sine.
    const int32_t shape = v.wave == "square" ? 0 : v.wave == "saw" ? 1 : v.wave == "triangle" ? 2 : 3;
    const bool drum = kind == kKick || kind == kSnare || kind == kHat;
    const double logSlide = std::log(v.slide), detuneRatio = std::pow(2.0, v.detune / 1200.0);
    // No step has this index, so the first sample always works out its ratio.
    size_t arpStep = SIZE_MAX;
    double arpRatio = 1.0;
    for (int64_t i = 0; i < total; ++i) {
        // k goes from 0 at the first sample to 1 at the last and drives the slide and the filter
        // sweep; a single sample would divide by zero.
        const double t = static_cast<double>(i) / rate, k = total > 1 ? static_cast<double>(i) / static_cast<double>(total - 1) : 0;
        // Envelope: attack, decay to sustain while held, then release to zero.
        double env;
        // Time stops at the gate, so the release fades from the level reached by then: an attack
        // of 0.1 s with a gate of 0.05 s is released from 0.5.
        const double held = static_cast<double>(std::min(i, gate)) / rate;
        // A zero attack or decay fails its comparison, so neither division meets a zero.
        if (held < v.attack) env = held / v.attack;
        else if (held < v.attack + v.decay) env = 1.0 - (1.0 - v.sustain) * (held - v.attack) / v.decay;
        else env = v.sustain;
        if (i >= gate) env *= releaseLen > 0 ? 1.0 - static_cast<double>(i - gate) / static_cast<double>(releaseLen) : 0.0;
        // Pitch: exponential slide, vibrato, arpeggio.
        double f = logSlide != 0 ? freq * std::exp(logSlide * k) : freq;
        if (v.vibratoDepth > 0) f *= std::exp2(v.vibratoDepth * std::sin(2 * M_PI * v.vibratoRate * t) / 12.0);
        if (!v.arpeggio.empty()) {
            // With a step of 0.05 s and three offsets, 0.12 s falls in step 2 and 0.16 s is back
            // in step 0.
            const size_t step = static_cast<size_t>(t / v.arpeggioStep) % v.arpeggio.size();
            if (step != arpStep) {
                arpStep = step;
                arpRatio = std::exp2(v.arpeggio[step] / 12.0);
            }
            f *= arpRatio;
        }
        double s;
        // Drawn for every sample whatever the wave, so the noise at sample i depends on the seed
        // alone.
        const double white = rnd.Unit() * 2.0 - 1.0;
        if (kind == kNoise) {
            // Sample-and-hold noise: the pitch sets how often it changes.
            phase += f / rate;
            if (phase >= 1.0) {
                // floor copes with a pitch above the sample rate, where one step can pass several
                // periods. The held value starts at zero, so the voice is silent until the first
                // wrap.
                phase -= std::floor(phase);
                noiseHold = white;
            }
            s = noiseHold;
        } else if (kind == kKick) {
            // Uses freq and not f, so slide, vibrato and arpeggio don't reach the kick. The pitch
            // starts at four times freq and has fallen to about 2.1 times after 25 ms.
            phase += (freq * (1.0 + 3.0 * std::exp(-t * 40.0))) / rate;
            s = std::sin(2 * M_PI * phase);
        } else if (kind == kSnare) {
            phase += 180.0 / rate;
            s = 0.65 * white + 0.35 * std::sin(2 * M_PI * phase);
        } else if (kind == kHat) {
            s = white - high;  // a crude high-pass: white minus its own low part
            high += (white - high) * 0.3;
        } else {
            phase += f / rate;
            s = GenSynth_Osc(shape, phase, v.duty);
            if (v.detune != 0) {
                // The second oscillator keeps its own phase so that the two drift apart; halving
                // the sum holds the level.
                phase2 += f * detuneRatio / rate;
                s = 0.5 * (s + GenSynth_Osc(shape, phase2, v.duty));
            }
        }
        if (v.noise > 0 && !drum) s = s * (1.0 - v.noise) + white * v.noise;
        if (v.cutoff > 0) {
            // The cut-off moves in a straight line, and low carries the filter's state from one
            // sample to the next.
            const double c = v.cutoff + (v.cutoffEnd - v.cutoff) * k;
            const double a = 1.0 - std::exp(-2.0 * M_PI * c / rate);
            low += (s - low) * a;
            s = low;
        }
        int64_t at = start + delay + i;
        // In C++ the remainder of a negative number is negative: with size 10, position -3 gives
        // -3, then 7 after adding the size.
        if (wrap) at = ((at % size) + size) % size;
        else if (at >= size) break;
        if (at >= 0) out[static_cast<size_t>(at)] += static_cast<float>(s * env * v.volume);
    }
}

std::vector<int16_t> GenSynth_ToPcm(const std::vector<float>& mix, bool loop)
{
    std::vector<double> x(mix.size());
    double sum = 0;
    // The sum is taken after the knee, which can itself add an offset by bending one side more
    // than the other.
    for (size_t i = 0; i < mix.size(); ++i) sum += x[i] = GenSynth_Knee(mix[i]);
    // The offset goes: a loop, which has no ends, loses its mean; a sound
    // that plays once loses it in the shape of its loudness, which is near
    // zero where the sound is silent, so it still starts and ends at rest.
    if (!x.empty() && sum != 0) {
        if (loop) {
            const double mean = sum / static_cast<double>(x.size());
            for (double& v : x) v -= mean;
        } else {
            const std::vector<double> a = GenSynth_Loudness(x);
            double weight = 0;
            for (double v : a) weight += v;
            // Scaled so that the amount removed adds up to the sum: a sum of 6 over a weight of
            // 120 takes off 0.05 of the loudness at each sample.
            const double c = weight > 0 ? sum / weight : 0;
            for (size_t i = 0; i < x.size(); ++i) x[i] -= c * a[i];
        }
    }
    std::vector<int16_t> pcm;
    pcm.reserve(x.size());
    // Removing the offset can push a peak past 1 again, hence the clamp; the range is -32767 to
    // 32767.
    for (double v : x) pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
    return pcm;
}

std::vector<uint8_t> GenSynth_Wav(const std::vector<int16_t>& pcm, int32_t rate)
{
    std::vector<uint8_t> b;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    // Shifting bytes out lowest first gives the little-endian order of RIFF on any host.
    auto put32 = [&](uint32_t v) {
        for (int32_t i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, a size of
    // 236 and an image of 244.
    put32(36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (int16_t s : pcm) put16(static_cast<uint16_t>(s));
    return b;
}
