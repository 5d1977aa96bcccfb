// The bus built-ins, audio_emitter_bus and audio_effect_create given a value
// of the wrong kind where a bus or a parameter struct belongs: the call does
// what it does for no bus (or no parameters) and the console says why, since
// an empty emitter list or a default effect reads like a right answer.
#include <functional>
#include <string>

#include "StructTest.h"
#include "audio/Audio_BusStruct.h"
#include "core/Array.h"
#include "core/GC.h"

namespace ck36afxbusarguments {

struct Ck36AfxBusArguments : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    // What the release console said during the call.
    std::string SaidBy(const std::function<void()>& call)
    {
        const size_t before = Release().size();
        call();
        return Release().substr(before);
    }
    int32_t EmitterCount(RValue bus)
    {
        RValue list = Call("audio_bus_get_emitters", {bus});
        const int32_t n = (list.kind & KIND_MASK) == VALUE_ARRAY ? Array_Length(list.pRefArray) : -1;
        RValue_Release(&list);
        return n;
    }
};

TEST_F(Ck36AfxBusArguments, ABusBuiltInGivenNoBusSaysSoAndChangesNothing)
{
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ASSERT_NE(bus, nullptr);
    GC_AddRoot(bus);
    ZBObjectBase* effect = Effect(AUDIO_EFFECT_GAIN);
    GC_AddRoot(effect);
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_bus", {N(emitter), Struct(bus)});
    ASSERT_EQ(EmitterCount(Struct(bus)), 1);

    const struct {
        const char* what;
        RValue value;
    } wrong[] = {{"a number", N(AudioBus_IdOf(bus))}, {"undefined", Undefined()}, {"an effect", Struct(effect)}};
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.what);
        std::string said = SaidBy([&] { EXPECT_EQ(EmitterCount(w.value), 0); });
        EXPECT_NE(said.find("audio_bus_get_emitters: argument is not an audio bus\n"), std::string::npos) << said;
        said = SaidBy([&] { Call("audio_bus_clear_emitters", {w.value}); });
        EXPECT_NE(said.find("audio_bus_clear_emitters: argument is not an audio bus\n"), std::string::npos) << said;
        said = SaidBy([&] { Call("audio_emitter_bus", {N(emitter), w.value}); });
        EXPECT_NE(said.find("audio_emitter_bus: argument is not an audio bus\n"), std::string::npos) << said;
        EXPECT_EQ(EmitterCount(Struct(bus)), 1);
    }
    // Real buses say nothing: the main bus lists no emitter that left it, and
    // clearing the script bus sends its emitter back there.
    const std::string said = SaidBy([&] {
        EXPECT_EQ(EmitterCount(Struct(AudioBus_GetMain())), 0);
        Call("audio_bus_clear_emitters", {Struct(AudioBus_GetMain())});
        Call("audio_bus_clear_emitters", {Struct(bus)});
    });
    EXPECT_EQ(said.find("audio_bus"), std::string::npos) << said;
    EXPECT_EQ(EmitterCount(Struct(bus)), 0);
    EXPECT_EQ(EmitterCount(Struct(AudioBus_GetMain())), 1);
    GC_RemoveRoot(effect);
    GC_RemoveRoot(bus);
}

TEST_F(Ck36AfxBusArguments, ParametersThatAreNoStructAreSaidAndTheDefaultsTaken)
{
    const std::string said = SaidBy([&] {
        RValue made = Call("audio_effect_create", {N(AUDIO_EFFECT_DELAY), N(0.5)});
        ZBObjectBase* delay = ObjectOf(made);
        ASSERT_NE(delay, nullptr);
        RValue time = Member(delay, "time");
        EXPECT_EQ(RValue_ToReal(&time), static_cast<double>(0.2f));
    });
    EXPECT_NE(said.find("audio_effect_create: the parameters are not a struct\n"), std::string::npos) << said;
    // No parameters, undefined ones or a struct of them: nothing to say.
    const std::string quiet = SaidBy([&] {
        EXPECT_NE(Effect(AUDIO_EFFECT_DELAY, {}, false), nullptr);
        RValue none = Call("audio_effect_create", {N(AUDIO_EFFECT_DELAY), Undefined()});
        EXPECT_NE(ObjectOf(none), nullptr);
        EXPECT_NE(Effect(AUDIO_EFFECT_DELAY, {{"time", 0.5}}), nullptr);
    });
    EXPECT_EQ(quiet.find("audio_effect_create"), std::string::npos) << quiet;
}

}  // namespace ck36afxbusarguments
