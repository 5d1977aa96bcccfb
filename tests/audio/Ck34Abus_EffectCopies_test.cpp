// An effect made with another effect struct as its parameter struct: every
// parameter is the other's as a script reads it (the members are accessors
// on the struct's prototype), an equaliser's bands too, and the copy sounds
// as the original does.
#include <cmath>
#include <utility>
#include <vector>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Effect.h"

namespace ck34abuscopies {

// Makes an effect struct, then a second of the same kind with the first as its parameter argument,
// and compares the two by reading members as a script does. The first test runs through a table of
// effect kinds, the second goes down into an equaliser's band structs, and the third puts the
// original and then the copy on the main bus and measures the mix. Each test calls StartHearing
// before it makes an effect; the last adds its wave before that.
struct Ck34AbusCopyCase {
    int32_t kind;
    std::vector<std::pair<const char*, double>> members;  // in range, stored as written
};

struct Ck34AbusEffectCopies : audiotest::Hearing<audiotest::StructTest> {
    // A member that is undefined reads as NaN, which equals nothing, not even another NaN.
    // Comparing two missing members with EXPECT_EQ therefore fails instead of passing quietly.
    static double Read(ZBObjectBase* o, const char* name)
    {
        RValue v = Member(o, name);
        const double d = (v.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_ToReal(&v);
        RValue_Release(&v);
        return d;
    }
    // The object pointer is taken out before the value is released, so the caller gets a bare
    // pointer and has no RValue to release.
    static ZBObjectBase* Band(ZBObjectBase* eq, const char* name)
    {
        RValue v = Member(eq, name);
        ZBObjectBase* o = ObjectOf(v);
        RValue_Release(&v);
        return o;
    }
    ZBObjectBase* CopyOf(int32_t kind, ZBObjectBase* from)
    {
        RValue made = Call("audio_effect_create", {N(kind), Struct(from)});
        ZBObjectBase* o = ObjectOf(made);
        RValue_Release(&made);
        return o;
    }
};

TEST_F(Ck34AbusEffectCopies, EveryKindTakesTheParametersOfAnotherEffect)
{
    StartHearing();
    const std::vector<Ck34AbusCopyCase> cases = {
        {AUDIO_EFFECT_BITCRUSHER, {{"bypass", 1}, {"gain", 2}, {"factor", 7}, {"resolution", 4}, {"mix", 0.25}}},
        {AUDIO_EFFECT_DELAY, {{"bypass", 1}, {"time", 1}, {"feedback", 0.75}, {"mix", 0.5}}},
        {AUDIO_EFFECT_GAIN, {{"bypass", 1}, {"gain", 3}}},
        {AUDIO_EFFECT_HPF2, {{"bypass", 1}, {"cutoff", 250}, {"q", 4}}},
        {AUDIO_EFFECT_LPF2, {{"bypass", 1}, {"cutoff", 4000}, {"q", 2}}},
        {AUDIO_EFFECT_REVERB1, {{"bypass", 1}, {"size", 0.25}, {"damp", 0.5}, {"mix", 0.75}}},
        {AUDIO_EFFECT_TREMOLO, {{"bypass", 1}, {"rate", 12}, {"intensity", 0.5}, {"offset", 0.25}, {"shape", 3}}},
        {AUDIO_EFFECT_PEAK_EQ, {{"bypass", 1}, {"freq", 800}, {"q", 3}, {"gain", 2}}},
        {AUDIO_EFFECT_HI_SHELF, {{"bypass", 1}, {"freq", 6000}, {"q", 2}, {"gain", 0.5}}},
        {AUDIO_EFFECT_LO_SHELF, {{"bypass", 1}, {"freq", 300}, {"q", 5}, {"gain", 4}}},
        {AUDIO_EFFECT_COMPRESSOR,
         {{"bypass", 1},
          {"ingain", 2},
          {"threshold", 0.5},
          {"ratio", 8},
          {"attack", 0.01},
          {"release", 0.5},
          {"outgain", 0.5}}},
    };
    for (const Ck34AbusCopyCase& c : cases) {
        ZBObjectBase* original = Effect(c.kind, c.members);
        ASSERT_NE(original, nullptr) << c.kind;
        ZBObjectBase* copy = CopyOf(c.kind, original);
        ASSERT_NE(copy, nullptr) << c.kind;
        EXPECT_EQ(Read(copy, "type"), c.kind);
        // Equality with the original would also hold if both structs had the same wrong value, so
        // the copy is checked against the table's number too. That check allows 1e-6, as a number
        // like 0.01 has no exact binary form.
        for (const auto& member : c.members) {
            EXPECT_EQ(Read(copy, member.first), Read(original, member.first)) << c.kind << " " << member.first;
            EXPECT_NEAR(Read(copy, member.first), member.second, 1e-6) << c.kind << " " << member.first;
        }
    }
}

// An equaliser made from another takes each band from the other's band
// struct: the default bands' shelves and cuts, and a band changed since.
TEST_F(Ck34AbusEffectCopies, AnEqualiserTakesTheBandsOfAnother)
{
    StartHearing();
    ZBObjectBase* original = Effect(AUDIO_EFFECT_EQ, {}, false);
    ASSERT_NE(original, nullptr);
    // Both writes come before the copy is made, so the copy has to read the bands as they stand
    // now.
    EXPECT_FALSE(Write(Band(original, "eq2"), "gain", N(2)));
    EXPECT_FALSE(Write(Band(original, "eq3"), "freq", N(2500)));
    ZBObjectBase* copy = CopyOf(AUDIO_EFFECT_EQ, original);
    ASSERT_NE(copy, nullptr);
    const struct {
        const char* band;
        const char* member;
    } rows[] = {
        {"locut", "cutoff"}, {"locut", "q"},      {"loshelf", "freq"}, {"loshelf", "gain"}, {"eq1", "freq"},
        {"eq1", "gain"},     {"eq2", "gain"},     {"eq3", "freq"},     {"eq4", "freq"},     {"hishelf", "gain"},
        {"hishelf", "freq"}, {"hicut", "cutoff"}, {"hicut", "q"},
    };
    for (const auto& r : rows) {
        ZBObjectBase* from = Band(original, r.band);
        ZBObjectBase* to = Band(copy, r.band);
        ASSERT_NE(to, nullptr) << r.band;
        // The copy needs band structs of its own. With a shared band the comparison below would
        // compare a value with itself, and a later write to one equaliser would change the other.
        EXPECT_NE(to, from) << r.band;
        EXPECT_EQ(Read(to, r.member), Read(from, r.member)) << r.band << " " << r.member;
    }
    // No write touched this band, so it still has the gain the equaliser was made with: 12 dB as a
    // linear factor, 10^(12/20), about 3.981.
    EXPECT_NEAR(Read(Band(copy, "loshelf"), "gain"), std::pow(10.0, 12.0 / 20), 1e-5);
    EXPECT_EQ(Read(Band(copy, "eq2"), "gain"), 2);
    EXPECT_EQ(Read(Band(copy, "eq3"), "freq"), 2500);
}

// On the main bus the copy of a gain of 2 doubles the voice as the original
// does (a parameter read as 0 would have silenced it).
TEST_F(Ck34AbusEffectCopies, ACopySoundsAsItsOriginal)
{
    const int32_t snd = AddWave("snd_ck34_copy.wav", 48000 * 30);
    StartHearing();
    ASSERT_GT(PlaySound(snd), 0);
    for (int32_t i = 0; i < 10; ++i) Frame();
    // The level without an effect is measured here and doubled below, so the gain is judged
    // against this same voice.
    const double dry = tap.Level(0, 2000);
    EXPECT_NEAR(dry, audiotest::kPlainVoiceLevel, 1e-3);
    ZBObjectBase* original = Effect(AUDIO_EFFECT_GAIN, {{"gain", 2}});
    ASSERT_NE(original, nullptr);
    // The list is built before the first pass, so the copy is made while the original is not yet
    // on the bus.
    for (ZBObjectBase* effect : {original, CopyOf(AUDIO_EFFECT_GAIN, original)}) {
        ASSERT_NE(effect, nullptr);
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(effect), 0));
        for (int32_t i = 0; i < 10; ++i) Frame();
        EXPECT_NEAR(tap.Level(0, 2000), 2 * dry, 1e-3);
        // Slot 0 is emptied after each pass, so the copy is measured without the original in the
        // chain.
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 0));
    }
}

}  // namespace ck34abuscopies
