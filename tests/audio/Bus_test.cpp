// Script-visible buses and effect settings: the main bus struct, buses made
// by scripts with the emitters routed to them, effect structs with their
// parameter rules, and effects stored into a bus's slots reaching the mixer.
#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Emitter.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"

namespace {

using audiotest::SoundTest;

// Each bus or effect exists twice: as a struct that scripts read and write, and as an engine
// object in g_pAudioBusManager that the mixer uses. The tests act through script calls or member
// writes and then look at the engine side, with AudioBus_IdOf as the link between the two.
// Emitters and their voices point at engine buses, so a bus that goes away has to hand them back
// to the main bus.
struct Buses : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    // Reads through Member and releases the value after converting it, so callers get a plain
    // number and own nothing.
    static double MemberNumber(ZBObjectBase* o, const char* name)
    {
        RValue v = Member(o, name);
        const double d = RValue_ToReal(&v);
        RValue_Release(&v);
        return d;
    }
};

TEST_F(Buses, TheMainBusStructStandsForTheOutputsBus)
{
    // This is a bus made by the script call, separate from the main bus struct that
    // AudioBus_GetMain returns and that has id 0.
    RValue main = Call("audio_bus_create", {});
    ZBObjectBase* made = ObjectOf(main);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(AudioBus_GetMain(), nullptr);
    EXPECT_EQ(AudioBus_IdOf(AudioBus_GetMain()), 0);
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    // An emitter on the main bus answers the main bus struct.
    RValue bus = Call("audio_emitter_get_bus", {N(emitter)});
    EXPECT_EQ(ObjectOf(bus), AudioBus_GetMain());
    EXPECT_EQ(MemberNumber(AudioBus_GetMain(), "gain"), 1.0);
    // Write answers true when the write is refused, so EXPECT_FALSE means it was accepted.
    EXPECT_FALSE(Write(AudioBus_GetMain(), "gain", N(0.5)));
    EXPECT_EQ(g_pAudioBusManager->MainBus()->GetGain(), 0.5f);
    EXPECT_FALSE(Write(AudioBus_GetMain(), "bypass", N(1)));
    EXPECT_TRUE(g_pAudioBusManager->MainBus()->GetBypass());
    // A missing emitter: the script error, then (where errors are suppressed)
    // undefined.
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    // Only one emitter was created, so id 9 names none.
    RValue none = Call("audio_emitter_get_bus", {N(9)});
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(ObjectOf(none), nullptr);
}

TEST_F(Buses, EmittersMoveToABusAndBackWithTheirVoices)
{
    // 480000 frames at 48000 Hz last 10 seconds, which keeps the voice alive through the whole
    // test.
    const int32_t snd = AddWave("snd_bus.wav", 480000);
    // The fixture has already started the audio, so a sound added after that is prepared here
    // before it is played.
    Audio_PrepareSounds();
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ASSERT_NE(bus, nullptr);
    const int32_t a = static_cast<int32_t>(Number("audio_emitter_create", {}));
    const int32_t b = static_cast<int32_t>(Number("audio_emitter_create", {}));
    // The voice starts while its emitter is still on the main bus, so the source check below
    // proves that rerouting moves a voice already playing.
    const int32_t voice =
        static_cast<int32_t>(Number("audio_play_sound_on", {N(a), N(snd), N(1), N(1)}));
    ASSERT_GT(voice, 0);
    Call("audio_emitter_bus", {N(a), Struct(bus)});
    Call("audio_emitter_bus", {N(b), Struct(bus)});
    CAudioBus* engine = g_pAudioBusManager->FindBus(AudioBus_IdOf(bus));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Emitters().size(), 2u);
    EXPECT_EQ(SlotSource(Audio_GetVoice(voice)->sourceIndex)->bus, engine);
    RValue back = Call("audio_emitter_get_bus", {N(a)});
    EXPECT_EQ(ObjectOf(back), bus);

    RValue list = Call("audio_bus_get_emitters", {Struct(bus)});
    ASSERT_EQ((list.kind & KIND_MASK), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(list.pRefArray->length, 2);
    // Emitters are listed in the order they joined, so b, routed second, is item 1.
    EXPECT_EQ(RValue_ToReal(&list.pRefArray->items[1]), b);
    RValue_Release(&list);
    // A freed emitter leaves the bus; clearing sends the rest to the main bus.
    Call("audio_emitter_free", {N(b)});
    EXPECT_EQ(engine->Emitters().size(), 1u);
    Call("audio_bus_clear_emitters", {Struct(bus)});
    EXPECT_TRUE(engine->Emitters().empty());
    // g_AudioEmitters is indexed by emitter id. The emitter and its voice's source each keep a bus
    // pointer, and both have to change.
    EXPECT_EQ(g_AudioEmitters[static_cast<size_t>(a)]->bus, g_pAudioBusManager->MainBus());
    EXPECT_EQ(SlotSource(Audio_GetVoice(voice)->sourceIndex)->bus, g_pAudioBusManager->MainBus());
}

TEST_F(Buses, EffectParametersAreClampedRoundedAndCapped)
{
    // The stored column is what the member reads back: 7.9 drops its fraction to 7, 40 is capped
    // at 16, -1 is raised to 0 and a cutoff of 5 is raised to 10, while 20000 passes unchanged.
    struct {
        int32_t kind;
        const char* member;
        double written, stored;
    } rows[] = {
        {0, "factor", 7.9, 7},       {0, "resolution", 40, 16}, {5, "mix", -1, 0},
        {4, "cutoff", 20000, 20000}, {3, "cutoff", 5, 10},       {6, "shape", 3.7, 3},
    };
    for (const auto& r : rows) {
        // A new effect for each row, so no earlier write can influence the result.
        ZBObjectBase* e = Effect(r.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(Write(e, r.member, N(r.written)));
        EXPECT_EQ(MemberNumber(e, r.member), r.stored) << r.kind << " " << r.member;
        EXPECT_EQ(MemberNumber(e, "type"), r.kind);
    }
    // Defaults are float32 values; a parameter struct's members replace them.
    EXPECT_EQ(MemberNumber(Effect(0), "mix"), static_cast<double>(0.8f));
    EXPECT_EQ(MemberNumber(Effect(2, {{"gain", 3}}), "gain"), 3.0);
    EXPECT_EQ(MemberNumber(Effect(1, {}, false), "time"), static_cast<double>(0.2f));
    // Kinds run from 0 to 11, so 12 is the first number past the end and gives no struct.
    EXPECT_EQ(Effect(12), nullptr);
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    // Called without a kind, which is a script error and yields no object.
    RValue none = Call("audio_effect_create", {});
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    EXPECT_EQ(ObjectOf(none), nullptr);
}

TEST_F(Buses, EffectsInASlotReachTheMixerAndFollowTheirStruct)
{
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    CAudioBus* engine = g_pAudioBusManager->FindBus(AudioBus_IdOf(bus));
    ZBObjectBase* gain = Effect(2, {{"gain", 0.25}});
    EXPECT_FALSE(Write(bus, "effects", Struct(gain), 0));
    EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(gain), 3));
    // The cast gives null both for an empty slot and for an effect of another class, so the
    // assertion below covers both.
    auto slot = std::dynamic_pointer_cast<GainEffect>(engine->GetEffect(0));
    auto mainSlot = std::dynamic_pointer_cast<GainEffect>(g_pAudioBusManager->MainBus()->GetEffect(3));
    ASSERT_TRUE(slot && mainSlot);
    // One struct placed in two slots has a separate engine instance for each placement.
    EXPECT_NE(slot, mainSlot);
    EXPECT_EQ(slot->Gain(), 0.25f);
    // One write reaches every placement.
    EXPECT_FALSE(Write(gain, "gain", N(2)));
    // The pointers were taken before the write, so this also shows that the running instances are
    // updated in place, not replaced.
    EXPECT_EQ(slot->Gain(), 2.0f);
    EXPECT_EQ(mainSlot->Gain(), 2.0f);
    RValue element = Member(bus, "effects");
    ASSERT_EQ((element.kind & KIND_MASK), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(ObjectOf(element.pRefArray->items[0]), gain);
    EXPECT_EQ((element.pRefArray->items[1].kind & KIND_MASK), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue_Release(&element);

    // Refused writes change nothing.
    EXPECT_TRUE(Write(bus, "effects", N(0)));
    EXPECT_TRUE(Write(bus, "effects", N(5), 1));
    EXPECT_TRUE(Write(bus, "effects", Struct(gain), 8));
    EXPECT_EQ(engine->GetEffect(1), nullptr);
    // Undefined empties the slot; storing again works as for an empty slot.
    EXPECT_FALSE(Write(bus, "effects", Undefined(), 0));
    EXPECT_EQ(engine->GetEffect(0), nullptr);
    EXPECT_FALSE(Write(bus, "effects", Struct(gain), 0));
    EXPECT_NE(engine->GetEffect(0), nullptr);
}

TEST_F(Buses, ACollectedBusStructTakesItsBusAndEffectsWithIt)
{
    RValue created = Call("audio_bus_create", {});
    // The id is taken now because the struct must not be touched after the collection.
    const int32_t id = AudioBus_IdOf(ObjectOf(created));
    ZBObjectBase* gain = Effect(2);
    EXPECT_FALSE(Write(ObjectOf(created), "effects", Struct(gain), 0));
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_bus", {N(emitter), created});
    ASSERT_NE(g_pAudioBusManager->FindBus(id), nullptr);
    // Neither the local value nor the emitter routed to the bus counts as a root, so the struct is
    // collected here although both still refer to it.
    GC_Collect();
    EXPECT_EQ(g_pAudioBusManager->FindBus(id), nullptr);
    EXPECT_EQ(AudioBus_Find(id), nullptr);
    // The emitter outlives its bus and must not keep a pointer to the destroyed one.
    EXPECT_EQ(g_AudioEmitters[static_cast<size_t>(emitter)]->bus, g_pAudioBusManager->MainBus());
    // The main bus struct is a root and stays.
    EXPECT_EQ(AudioBus_IdOf(AudioBus_GetMain()), 0);
    EXPECT_EQ(MemberNumber(AudioBus_GetMain(), "gain"), 1.0);
}

}  // namespace
