// Type and mode arguments given as a struct convert through its valueOf, game
// code that may give another number on each call. The constructors read
// their type twice (once to check it, once to make the object), so a valueOf
// giving 1 and then 0 made a track of type 0, which the same built-in
// refuses; the mode setters ran valueOf again for their refusal line.
#include <gtest/gtest.h>

#include "../support/NativeMember.h"
#include "SeqDataCheck.h"

using namespace seqdatacheck;

namespace {

int32_t s_a18ReadsCount = 0;
double s_a18ReadsFirst = 0;
double s_a18ReadsLater = 0;

void A18Reads_ValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, s_a18ReadsCount++ == 0 ? s_a18ReadsFirst : s_a18ReadsLater);
}

struct Check18SeqValueReads : SeqDataCheckTest {
    // A struct whose valueOf gives `first`, then `later` on every further call.
    static V Shifting(double first, double later)
    {
        s_a18ReadsCount = 0;
        s_a18ReadsFirst = first;
        s_a18ReadsLater = later;
        V s;
        TestStruct_PutNative(RValue_SetNewStruct(&s.v), "valueOf", A18Reads_ValueOf);
        return s;
    }
};

}  // namespace

TEST_F(Check18SeqValueReads, AConstructorReadsItsTypeOnce)
{
    const struct {
        const char* name;
        double first, later;
    } cases[] = {
        {"sequence_track_new", SEQTRACK_GRAPHIC, 0},
        {"sequence_keyframe_new", 16, 8},
        {"sequence_keyframedata_new", 15, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V made = Call(c.name, {Shifting(c.first, c.later)});
        EXPECT_EQ(s_a18ReadsCount, 1);
        ASSERT_EQ(made.Kind(), VALUE_STRUCT);
        if (std::string(c.name) == "sequence_track_new") {
            EXPECT_EQ(Get(made, "type").Num(), c.first);
            EXPECT_EQ(Call("sequence_track_get_type", {made}).Num(), c.first);
        }
    }
    // A message key made so takes its place in a message keyframe.
    V key = Call("sequence_keyframedata_new", {Shifting(15, 8)});
    V keyframe = Call("sequence_keyframe_new", {15});
    Set(keyframe, "channels", Array({key}));
    V seq = Call("sequence_create");
    Set(seq, "messageEventKeyframes", Array({keyframe}));
    EXPECT_EQ(Get(seq, "messageEventKeyframes").Kind(), VALUE_ARRAY);
    EXPECT_EQ(Array_Length(Get(seq, "messageEventKeyframes").v.pRefArray), 1);
}

// An out-of-range mode is refused with its line; valueOf runs once, and the
// value in force stays.
TEST_F(Check18SeqValueReads, AModeSetterReadsItsValueOnce)
{
    V seq = Call("sequence_create");
    V track = Call("sequence_track_new", {SEQTRACK_REAL});
    const double interpolation = Get(track, "interpolation").Num();
    const struct {
        const V* object;
        const char* property;
        double first, later, kept;
    } cases[] = {
        {&seq, "loopmode", 7, 1, 0},
        {&seq, "playbackSpeedType", 5, 0, Get(seq, "playbackSpeedType").Num()},
        {&track, "interpolation", 3, 1 - interpolation, interpolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        Set(*c.object, c.property, Shifting(c.first, c.later));
        EXPECT_EQ(s_a18ReadsCount, 1);
        EXPECT_EQ(Get(*c.object, c.property).Num(), c.kept);
    }
    // A value in range still lands.
    Set(seq, "loopmode", Shifting(2, 0));
    EXPECT_EQ(Get(seq, "loopmode").Num(), 2);
}
