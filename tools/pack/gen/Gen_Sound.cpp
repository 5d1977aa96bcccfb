// Sound sources under assets/audio/: effects as synthesiser parameters and
// tunes as note text, made into the bytes the packer stores.
//
//   sound snd_shot              tune snd_music_level_1
//   length 0.09                 tempo 140  (gain: the whole mix, either kind)
//   wave square                 meter 4
//   freq 1300                   bars 8
//   slide 0.35                  voice lead square volume=0.2 release=0.05
//   layer                       notes C5/8 E5/8 G5/4 r/2
//   wave noise ...              voice drums kick
//                               notes x/4 r/4 x/4 r/4
//
// Notes are NAME/LENGTH with LENGTH 1, 2, 4, 8, 16 or 32 (a trailing '.'
// dots it); "r" rests and "x" strikes an unpitched drum. A voice's notes
// repeat to fill the tune, so they must divide its bars evenly. A looping
// tune wraps the tails of its last notes onto its start, so it repeats
// without a seam.
#include <cmath>
#include <cstdio>
#include <map>

#include "Gen_Assets.h"
#include "Gen_Synth.h"
#include "Gen_Text.h"
#include "Gen_Vorbis.h"

namespace {

// The kinds Gen_MakeSound accepts. Its error text spells out both numbers, so a change here has to
// be made there too.
constexpr int32_t kGenSoundKindWav = 101;
constexpr int32_t kGenSoundKindOgg = 102;
// In seconds. GenSound_Effect uses it to bound the buffer and Gen_MakeSound to reject the result,
// so both have to read the same constant.
constexpr double kGenSoundMaxEffect = 10.0;
constexpr double kGenSoundMaxTune = 180.0;

// Lengths the game waits on: the ship's death lasts as long as its sound, a
// start cue is cut 22 steps after it starts, and so on.
struct GenSoundLimit {
    // Compared with the whole sound name; a sound that is not in the table has no limit of its
    // own.
    const char* name;
    double minSeconds, maxSeconds;
};
const GenSoundLimit kGenSoundLimits[] = {
    {"snd_arm_clunk", 0.0, 0.4},   {"snd_explosion", 0.0, 0.6},     {"snd_ship_arrive", 0.0, 2.0},
    {"snd_shot", 0.0, 0.13},       {"snd_hit", 0.0, 0.1},           {"snd_start", 0.0, 0.35},
    {"snd_ship_explode", 1.5, 2.5}, {"snd_game_over", 0.0, 6.5},    {"snd_shot_2", 0.0, 0.1},
};

// One parsed note. A negative freq marks an "x" strike, which GenSound_Tune renders at 55 Hz.
// Whole units let the check that a voice fills the tune be exact.
struct GenSoundNote {
    double freq = 0;  // 0: rest
    int32_t units = 0;  // 32nd notes
};

struct GenSoundVoice {
    // Index of the "voice" line, kept so that a voice of the wrong length can be reported where it
    // was declared.
    size_t line = 0;
    GenVoice voice;
    // Share of the note's length that is held: 0.9 of a quarter at tempo 120 is 0.45 s.
    double gate = 0.9;
    std::vector<GenSoundNote> notes;
};

// One "sound" or "tune" block: the lines from its header to the next header.
struct GenSoundBlock {
    bool tune = false;
    // Indices into the line list: first is the header itself, end is one past the last line, so
    // the parsers start at first + 1.
    size_t first = 0, end = 0;
};

// Reads the words after the key as numbers and stops at the first bad one. An empty list is not an
// error here; callers check how many values they got.
bool GenSound_Values(const GenLine& l, std::vector<double>& values, std::string& error)
{
    values.clear();
    for (size_t i = 1; i < l.words.size(); ++i) {
        double v = 0;
        if (!GenText_Number(l.words[i], v)) {
            error = GenText_Where(l) + "\"" + l.words[i] + "\" is not a number";
            return false;
        }
        values.push_back(v);
    }
    return true;
}

// "gain G": the level of the whole mix.
bool GenSound_Gain(const GenLine& l, const std::vector<double>& values, double& gain, std::string& error)
{
    if (values.size() != 1 || values[0] < 0 || values[0] > 4) {
        error = GenText_Where(l) + "\"gain\" takes one number from 0 to 4";
        return false;
    }
    gain = values[0];
    return true;
}

// The error text for "wave" in GenSound_Effect repeats this list, so a new wave has to be added in
// both places.
bool GenSound_Wave(const std::string& w)
{
    return w == "square" || w == "saw" || w == "triangle" || w == "sine" || w == "noise" || w == "kick" ||
           w == "snare" || w == "hat";
}

// Reads the whole block first, then renders every layer into one buffer. Rendering has to wait
// because "length" may come after the layers, and the gate of each layer depends on it.
bool GenSound_Effect(const std::vector<GenLine>& lines, const GenSoundBlock& b, std::vector<float>& mix, std::string& error)
{
    // -1 means no "length" was seen. A length of 0 passes here and gives an empty mix, which
    // Gen_MakeSound refuses.
    double length = -1, gain = 1;
    // The first layer exists without a "layer" line. The voices and freqs lists run in parallel,
    // so each "layer" has to extend both.
    std::vector<GenVoice> voices(1);
    std::vector<double> freqs(1, 440.0);
    std::vector<double> values;
    for (size_t i = b.first + 1; i < b.end; ++i) {
        const GenLine& l = lines[i];
        if (l.words.empty()) continue;
        const std::string& key = l.words[0];
        if (key == "layer") {
            voices.emplace_back();
            // The second layer gets seed 2, the third 3, so added layers differ in seed.
            voices.back().seed = static_cast<uint32_t>(voices.size());
            freqs.push_back(440.0);
            continue;
        }
        if (key == "wave") {
            if (l.words.size() != 2 || !GenSound_Wave(l.words[1])) {
                error = GenText_Where(l) + "\"wave\" is one of square, saw, triangle, sine, noise, kick, snare, hat";
                return false;
            }
            voices.back().wave = l.words[1];
            continue;
        }
        // From here on every key takes numbers only; words such as wave names have to be handled
        // above.
        if (!GenSound_Values(l, values, error)) return false;
        if (key == "length") {
            if (values.size() != 1 || values[0] < 0) {
                error = GenText_Where(l) + "\"length\" takes seconds";
                return false;
            }
            length = values[0];
        } else if (key == "gain") {
            if (!GenSound_Gain(l, values, gain, error)) return false;
        } else if (key == "freq") {
            if (values.size() != 1 || values[0] <= 0 || values[0] > 20000) {
                error = GenText_Where(l) + "\"freq\" takes one frequency in Hz";
                return false;
            }
            freqs.back() = values[0];
        } else if (!GenSynth_Set(voices.back(), key, values, error)) {
            error = GenText_Where(l) + error;
            return false;
        }
    }
    if (length < 0) {
        error = GenText_Where(lines[b.first]) + "sound without a \"length\"";
        return false;
    }
    const int64_t samples = std::llround(length * kGenSynthRate);
    // A longer sound is cut to one sample over the limit: a length of 60 allocates just over 10 s,
    // yet still exceeds the maximum, so Gen_MakeSound reports it without the full buffer being
    // built.
    mix.assign(static_cast<size_t>(std::min<int64_t>(samples, static_cast<int64_t>(kGenSoundMaxEffect * kGenSynthRate) + 1)), 0.0f);
    for (size_t v = 0; v < voices.size(); ++v) {
        // Held until its release ends exactly at the sound's end (a layer's
        // delay shortens it), so nothing is cut mid-wave.
        const int64_t release = std::llround(voices[v].release * kGenSynthRate);
        const int64_t delay = std::llround(voices[v].delay * kGenSynthRate);
        // With a length of 0.5 s, a release of 0.1 and a delay of 0.05, the gate is 0.35 s. It
        // stops at 0 when release and delay alone outlast the sound.
        const int64_t gate = std::max<int64_t>(0, static_cast<int64_t>(mix.size()) - release - delay);
        GenSynth_Render(voices[v], freqs[v], gate, mix, 0, false);
    }
    for (float& f : mix) f *= static_cast<float>(gain);
    return true;
}

// Appends to the voice, so several "notes" lines in a row form one sequence.
bool GenSound_ParseNotes(const GenLine& l, GenSoundVoice& v, std::string& error)
{
    static const int32_t semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    for (size_t i = 1; i < l.words.size(); ++i) {
        const std::string& w = l.words[i];
        const size_t slash = w.find('/');
        auto bad = [&]() {
            error = GenText_Where(l) + "bad note \"" + w + "\" (expected like C#4/8, r/4 or x/16)";
            return false;
        };
        // A slash at position 0 means there is no name; refusing it here makes the later name[0]
        // valid.
        if (slash == std::string::npos || slash == 0) return bad();
        std::string len = w.substr(slash + 1);
        bool dotted = false;
        if (!len.empty() && len.back() == '.') {
            dotted = true;
            len.pop_back();
        }
        int32_t units = 0;
        if (len == "1") units = 32;
        else if (len == "2") units = 16;
        else if (len == "4") units = 8;
        else if (len == "8") units = 4;
        else if (len == "16") units = 2;
        else if (len == "32") units = 1;
        else return bad();
        // A dot adds half the length: "4." is 8 + 4 = 12 units. "32." is refused because half a
        // unit cannot be stored.
        if (dotted) {
            if (units < 2) return bad();
            units += units / 2;
        }
        GenSoundNote n;
        n.units = units;
        const std::string name = w.substr(0, slash);
        if (name == "r") n.freq = 0;
        else if (name == "x") n.freq = -1;
        else {
            const char c = name[0];
            if (c < 'A' || c > 'G') return bad();
            int32_t semi = semis[c - 'A'];
            size_t p = 1;
            // A flat or sharp may cross the octave: Cb4 gives 60 - 1 = 59, the same pitch as B3.
            if (p < name.size() && (name[p] == '#' || name[p] == 'b')) semi += name[p++] == '#' ? 1 : -1;
            // Exactly one octave digit from 0 to 8 must remain, so "C", "C10" and "C#" are all
            // refused.
            if (p + 1 != name.size() || name[p] < '0' || name[p] > '8') return bad();
            // A4 gives 12 * 5 + 9 = 69 and so 440 Hz; C5 gives 72, about 523.25 Hz.
            const int32_t midi = 12 * (name[p] - '0' + 1) + semi;
            n.freq = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        }
        v.notes.push_back(n);
    }
    return true;
}

// Collects settings and voices first and renders afterwards, so "tempo", "meter" and "bars" apply
// to the whole tune wherever they stand in the block. A "notes" line belongs to the latest voice
// above it.
bool GenSound_Tune(const std::vector<GenLine>& lines, const GenSoundBlock& b, std::vector<float>& mix, bool& loop,
                   std::string& error)
{
    double tempo = 120, meter = 4, bars = 4, gain = 1;
    loop = true;
    std::vector<GenSoundVoice> voices;
    std::vector<double> values;
    for (size_t i = b.first + 1; i < b.end; ++i) {
        const GenLine& l = lines[i];
        if (l.words.empty()) continue;
        const std::string& key = l.words[0];
        if (key == "voice") {
            if (l.words.size() < 3 || !GenSound_Wave(l.words[2])) {
                error = GenText_Where(l) + "expected \"voice NAME WAVE key=value ...\"";
                return false;
            }
            GenSoundVoice v;
            v.line = i;
            v.voice.wave = l.words[2];
            v.voice.seed = static_cast<uint32_t>(voices.size() + 1);
            std::map<std::string, std::string> opts;
            if (!GenText_Options(l, 3, opts, error)) return false;
            for (const auto& [k, text] : opts) {
                // Several numbers are separated by commas: vibrato=0.2,5.
                std::vector<double> xs;
                // Each pass either adds a number or fails, so xs holds at least one value when
                // xs[0] is read below.
                for (size_t from = 0;;) {
                    const size_t comma = text.find(',', from);
                    double x = 0;
                    if (!GenText_Number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), x)) {
                        error = GenText_Where(l) + "\"" + k + "\" needs numbers, found \"" + text + "\"";
                        return false;
                    }
                    xs.push_back(x);
                    if (comma == std::string::npos) break;
                    from = comma + 1;
                }
                const double x = xs[0];
                // The gate is handled here because it belongs to GenSoundVoice; the other options
                // go to GenSynth_Set.
                if (k == "gate") {
                    if (xs.size() != 1 || x <= 0 || x > 1) {
                        error = GenText_Where(l) + "\"gate\" is a share of the note, above 0 up to 1";
                        return false;
                    }
                    v.gate = x;
                } else if (!GenSynth_Set(v.voice, k, xs, error)) {
                    error = GenText_Where(l) + error;
                    return false;
                }
            }
            voices.push_back(std::move(v));
            continue;
        }
        if (key == "notes") {
            if (voices.empty()) {
                error = GenText_Where(l) + "notes before any voice";
                return false;
            }
            if (!GenSound_ParseNotes(l, voices.back(), error)) return false;
            continue;
        }
        if (key == "loop") {
            if (l.words.size() != 2 || (l.words[1] != "yes" && l.words[1] != "no")) {
                error = GenText_Where(l) + "\"loop\" is yes or no";
                return false;
            }
            loop = l.words[1] == "yes";
            continue;
        }
        if (!GenSound_Values(l, values, error)) return false;
        if (key == "gain") {
            if (!GenSound_Gain(l, values, gain, error)) return false;
            continue;
        }
        // The three settings share one range check, and a null pointer marks an unknown word.
        // Whole numbers keep the unit count below exact.
        double* field = key == "tempo" ? &tempo : key == "meter" ? &meter : key == "bars" ? &bars : nullptr;
        if (!field || values.size() != 1 || values[0] < 1 || values[0] > 400 || values[0] != std::floor(values[0])) {
            error = GenText_Where(l) + (field ? "\"" + key + "\" takes a whole number from 1 to 400"
                                              : "unknown word \"" + key + "\" in a tune");
            return false;
        }
        *field = values[0];
    }
    if (voices.empty()) {
        error = GenText_Where(lines[b.first]) + "tune without voices";
        return false;
    }
    // The meter counts quarter notes of 8 units. 8 bars of 4 make 256 units; at tempo 140 a unit
    // lasts about 0.0536 s, so the tune lasts about 13.7 s.
    const int64_t totalUnits = static_cast<int64_t>(bars * meter * 8);
    const double secondsPerUnit = 60.0 / tempo / 8.0;
    // Checked before the buffer is sized, since the largest settings allowed at tempo 1 would ask
    // for millions of seconds.
    if (totalUnits * secondsPerUnit > kGenSoundMaxTune) {
        error = GenText_Where(lines[b.first]) + "tune longer than " + std::to_string(static_cast<int32_t>(kGenSoundMaxTune)) + " s";
        return false;
    }
    const int64_t samples = std::llround(static_cast<double>(totalUnits) * secondsPerUnit * kGenSynthRate);
    mix.assign(static_cast<size_t>(samples), 0.0f);
    for (const GenSoundVoice& v : voices) {
        int64_t units = 0;
        for (const GenSoundNote& n : v.notes) units += n.units;
        // The lead in the example above has 4 + 4 + 8 + 16 = 32 units and repeats 8 times in 256.
        // Refusing 0 also matters for the loop below, which would never advance without notes.
        if (units == 0 || totalUnits % units != 0) {
            error = GenText_Where(lines[v.line]) + "the voice's notes last " + std::to_string(units) +
                    " 32nds, which do not fill the tune's " + std::to_string(totalUnits) + " evenly";
            return false;
        }
        for (int64_t at = 0; at < totalUnits;) {
            for (const GenSoundNote& n : v.notes) {
                if (n.freq != 0) {
                    // Worked out from the position in the tune and not by adding up rounded
                    // lengths, so rounding errors do not build up and voices stay aligned.
                    const int64_t start = std::llround(static_cast<double>(at) * secondsPerUnit * kGenSynthRate);
                    const int64_t gate = std::llround(n.units * secondsPerUnit * v.gate * kGenSynthRate);
                    GenSynth_Render(v.voice, n.freq < 0 ? 55.0 : n.freq, gate, mix, start, loop);
                }
                at += n.units;
            }
        }
    }
    for (float& f : mix) f *= static_cast<float>(gain);
    if (!loop && !mix.empty()) {
        // A jingle that plays once ends in silence: a short fade over its last 20 ms.
        const size_t fade = std::min<size_t>(mix.size(), kGenSynthRate / 50);
        // Here i counts back from the end: the last sample is multiplied by 0 and earlier ones by
        // steadily more. A mix shorter than the fade is faded over its whole length.
        for (size_t i = 0; i < fade; ++i) mix[mix.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return true;
}

}  // namespace

// Finds the block called name, renders it to a float mix, checks its length, then converts it to
// 16-bit samples and packs them as the kind asks. On failure bytes stays empty and error says why.
bool Gen_MakeSound(const std::string& assetsDir, const std::string& name, int32_t kind, std::vector<uint8_t>& bytes,
                   std::string& error)
{
    error.clear();
    bytes.clear();
    std::vector<GenLine> lines;
    if (!GenText_ReadFolder(assetsDir + "/audio", lines, error)) return false;
    GenSoundBlock found;
    bool have = false;
    // The scan goes on after a match so that a second definition is caught. A malformed header
    // anywhere in the folder therefore fails every sound.
    for (size_t i = 0; i < lines.size(); ++i) {
        const GenLine& l = lines[i];
        if (l.words.empty() || (l.words[0] != "sound" && l.words[0] != "tune")) continue;
        if (l.words.size() != 2) {
            error = GenText_Where(l) + "expected \"" + l.words[0] + " NAME\"";
            return false;
        }
        // An end equal to the line count means the block is still open, and the next header of
        // either type closes it. This has to come before the name test, which skips headers with
        // other names.
        if (have && found.end == lines.size()) found.end = i;
        if (l.words[1] != name) continue;
        if (have) {
            error = GenText_Where(l) + "sound \"" + name + "\" is already defined at " + GenText_Where(lines[found.first]);
            // Drops the last two characters of the location, which elsewhere separate it from the
            // message after it.
            error.resize(error.size() - 2);
            return false;
        }
        have = true;
        found.tune = l.words[0] == "tune";
        found.first = i;
        found.end = lines.size();
    }
    if (!have) {
        error = "no sound source for \"" + name + "\" under " + assetsDir + "/audio";
        return false;
    }
    // Tested after the search so the error can point at the source line, and before the costlier
    // rendering.
    if (kind != kGenSoundKindWav && kind != kGenSoundKindOgg) {
        error = GenText_Where(lines[found.first]) + "sound \"" + name + "\": kind " + std::to_string(kind) +
                " is not made here (101 WAV, 102 Ogg Vorbis)";
        return false;
    }
    std::vector<float> mix;
    // Effects leave this false; only a tune sets it.
    bool loop = false;
    if (!(found.tune ? GenSound_Tune(lines, found, mix, loop, error) : GenSound_Effect(lines, found, mix, error)))
        return false;
    const double seconds = static_cast<double>(mix.size()) / kGenSynthRate;
    const std::string where = GenText_Where(lines[found.first]) + "sound \"" + name + "\" ";
    if (mix.empty()) {
        error = where + "is empty";
        return false;
    }
    // Tunes are left out because GenSound_Tune has already applied its own, longer limit.
    if (!found.tune && seconds > kGenSoundMaxEffect) {
        error = where + "is longer than " + std::to_string(static_cast<int32_t>(kGenSoundMaxEffect)) + " s";
        return false;
    }
    for (const GenSoundLimit& lim : kGenSoundLimits) {
        if (name != lim.name) continue;
        // The small margin keeps a length that sits exactly on a limit from failing through
        // floating-point rounding.
        if (seconds > lim.maxSeconds + 1e-9 || seconds < lim.minSeconds - 1e-9) {
            char text[160];
            std::snprintf(text, sizeof text, "lasts %.3f s; the game needs %.2f-%.2f s", seconds, lim.minSeconds,
                          lim.maxSeconds);
            error = where + text;
            return false;
        }
    }
    const std::vector<int16_t> pcm = GenSynth_ToPcm(mix, loop);
    if (kind == kGenSoundKindWav) {
        bytes = GenSynth_Wav(pcm, kGenSynthRate);
        return true;
    }
    // The number taken from the hash depends only on the name, so a sound passes the same one on
    // each run; the mask keeps it from being negative.
    size_t size = 0;
    uint8_t* ogg = GenVorbis_Encode(pcm.data(), pcm.size(), 1, kGenSynthRate, 0.3f,
                                        static_cast<int32_t>(GenText_Hash(name) & 0x7FFFFFFF), &size);
    if (!ogg) {
        error = where + "could not be encoded as Ogg Vorbis";
        return false;
    }
    // Copied out before the encoder's buffer is released, which has to go through GenVorbis_Free.
    bytes.assign(ogg, ogg + size);
    GenVorbis_Free(ogg);
    return true;
}
