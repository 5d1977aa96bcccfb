// Buses heard through the mixer: a voice on an emitter routed to a script
// bus takes that bus's effects and gain and then the main bus's; bypassing
// the bus, emptying its slot and collecting its struct are heard from the
// next blocks on.
#include <cmath>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "core/GC.h"

namespace fxcheckheard {


struct FxCheckHeard : audiotest::Hearing<audiotest::StructTest> {
    // The left channel over the last frames after four frames of mixing.
    double Heard()
    {
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        return tap.Level(0) / audiotest::kPlainVoiceLevel;
    }
};

TEST_F(FxCheckHeard, AnEmittersBusShapesItsVoicesOnTheWayToTheMainBus)
{
    const int32_t snd = AddWave("snd_fx_long.wav", 480000);
    StartHearing();
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ASSERT_NE(bus, nullptr);
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_bus", {N(emitter), created});
    RValue half = Struct(Effect(AUDIO_EFFECT_GAIN, {{"gain", 0.5}}));
    EXPECT_FALSE(Write(bus, "effects", half, 0));
    EXPECT_FALSE(Write(bus, "gain", N(0.5)));
    EXPECT_FALSE(Write(AudioBus_GetMain(), "gain", N(2)));
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}), 0);
    EXPECT_NEAR(Heard(), 0.5, 1e-3);  // 0.5 x 0.5 x 2
    // Bypassed: neither the bus's effect nor its gain; the main bus's still.
    EXPECT_FALSE(Write(bus, "bypass", N(1)));
    EXPECT_NEAR(Heard(), 2, 1e-3);
    EXPECT_FALSE(Write(bus, "bypass", N(0)));
    // The slot emptied: the bus gain and the main gain remain.
    EXPECT_FALSE(Write(bus, "effects", Undefined(), 0));
    EXPECT_NEAR(Heard(), 1, 1e-3);
    // The emitter sent back to the main bus: the main gain only.
    Call("audio_bus_clear_emitters", {created});
    EXPECT_NEAR(Heard(), 2, 1e-3);
    // Back on the bus, and the bus struct collected: its voice plays on
    // through the main bus.
    Call("audio_emitter_bus", {N(emitter), created});
    EXPECT_NEAR(Heard(), 1, 1e-3);
    RValue_InitUndefined(&created);
    GC_Collect();
    EXPECT_NEAR(Heard(), 2, 1e-3);
    EXPECT_FALSE(Write(AudioBus_GetMain(), "gain", N(1)));
}

}  // namespace fxcheckheard
