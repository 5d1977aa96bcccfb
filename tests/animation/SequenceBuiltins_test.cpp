// The sequence and animation-curve asset built-ins: sequences read and set by
// index, tracks and keyframes walked by track id, keyframes as ds_maps,
// the constructors' type refusals, and curves found, destroyed and searched.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "data/Header.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "core/Array.h"
#include "library/DsMap.h"

using namespace objtest;

namespace {

using ds_test::V;

// Drives the sequence and animation-curve built-ins by their script names, through ds_test::Call,
// against assets that each test builds directly in C++. The fixture empties both asset tables
// before and after a test, so indices, counts and references to index 0 depend only on what that
// test created. Version-2 data is switched on before the built-ins are looked up or entered, and
// the old setting is put back afterwards. Answers are checked as numbers, texts, arrays or
// references, and refusals by the exact report that ReportOf catches.
struct SequenceBuiltinsTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        // Most sequence built-ins are entered only with version-2 data.
        m_version2 = g_GameHeader.version2;
        // Has to come before the area is entered below, since the flag decides which sequence
        // built-ins get into the table.
        g_GameHeader.version2 = true;
        // The area is entered only while its built-ins are not in the table; if an earlier test
        // already entered them, attaching them again is enough.
        if (Function_FindBuiltin("sequence_get_tracks") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        else Run_AttachBuiltins();
        if (Function_FindBuiltin("ds_map_size") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);  // keyframe maps
    }
    // The assets go and the header flag is restored before the base fixture tears down, so the
    // next test fixture does not inherit version-2 data.
    void TearDown() override
    {
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    bool m_version2 = false;
    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    // Reads the plain number of each item without looking at its kind, so it suits arrays of track
    // ids. Arrays of references have to be taken apart from kind and bits, as the
    // sequence_get_objects test does.
    static std::vector<double> Numbers(const V& array)
    {
        std::vector<double> out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i)
            out.push_back(Array_ItemPtr(array.v.pRefArray, i)->val);
        return out;
    }
};

}  // namespace

TEST_F(SequenceBuiltinsTest, SequencePropertiesAreReadAndStored)
{
    CSequence* s = Sequence_Create();
    const double id = s->index;
    EXPECT_EQ(Call("sequence_exists", {id}).Num(), 1);
    // Only one sequence exists here, so the next index is certainly free.
    EXPECT_EQ(Call("sequence_exists", {id + 1}).Num(), 0);
    EXPECT_EQ(Call("sequence_get_name", {id}).Text(), "");
    Call("sequence_name", {id, "Walk"});
    EXPECT_EQ(Call("sequence_get_name", {id}).Text(), "Walk");
    // The argument may also be the sequence's name: the name stored just above finds the same
    // sequence.
    EXPECT_EQ(Call("sequence_get_name", {"Walk"}).Text(), "Walk");

    // Value is what is passed in, stored what is read back. Negative speeds and lengths become 0,
    // and a length loses its fraction: 12.7 gives 12, where rounding would give 13. The rows run
    // in order on the same sequence, each one overwriting the last.
    const struct {
        const char* set;
        const char* get;
        double value, stored;
    } cases[] = {
        {"sequence_fps", "sequence_get_fps", 24, 24},
        {"sequence_fps", "sequence_get_fps", -5, 0},
        {"sequence_length", "sequence_get_length", 12.7, 12},
        {"sequence_length", "sequence_get_length", -3, 0},
        {"sequence_loopmode", "sequence_get_loopmode", 2, 2},
    };
    for (const auto& c : cases) {
        Call(c.set, {id, c.value});
        EXPECT_EQ(Call(c.get, {id}).Num(), c.stored) << c.set << " " << c.value;
    }
    // A sequence that is not there leaves the starting result.
    EXPECT_EQ(Call("sequence_get_fps", {id + 5}).Num(), -1);
}

TEST_F(SequenceBuiltinsTest, DestroyRefusesDataSequencesAndMissingOnes)
{
    CSequence* data = Sequence_Create();
    data->fromGameData = true;
    CSequence* made = Sequence_Create();
    // The indices are copied out now because the later calls still need madeId after the sequence
    // behind made has been destroyed.
    const double dataId = data->index, madeId = made->index;
    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {dataId}); }),
              "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_EQ(Call("sequence_exists", {dataId}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {madeId}); }), "");
    EXPECT_EQ(Call("sequence_exists", {madeId}).Num(), 0);
    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {madeId}); }), "sequence_destroy() - specified sequence not valid");
    // Only the data sequence is left: its refused destroy took nothing away, and the second
    // destroy of madeId did not touch it either.
    EXPECT_EQ(Sequence_Count(), 1);
}

TEST_F(SequenceBuiltinsTest, TracksAndKeyframesAreWalkedByTrackId)
{
    CSequence* s = Sequence_Create();
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_AUDIO));
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GROUP));
    // These references stay good if more tracks are added, because the vector holds pointers to
    // the tracks and not the tracks themselves.
    CSequenceTrack& audio = *s->tracks[0];
    CSequenceTrack& group = *s->tracks[1];
    audio.name = "Music";
    // The name counts together with this flag; the group track below gets neither and answers with
    // an empty text.
    audio.hasName = true;
    group.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
    for (int i = 0; i < 3; ++i) audio.ownedCurves.push_back(AnimCurve_Create());
    SequenceChannelMap channels;
    channels[0] = std::make_unique<CTrackKey>(SEQKEY_AUDIO);
    channels[0]->channel = 0;
    channels[0]->soundIndex = 4;
    channels[0]->emitterIndex = -1;
    channels[0]->playbackMode = 1;
    // Frame 5, length 10, stretched, not disabled: these four arguments come back as the map's
    // key, length, stretch and disabled entries, and the channel's fields as the other three.
    ASSERT_TRUE(audio.store->AddKeyframe(5, 10, true, false, channels));

    EXPECT_EQ(Numbers(Call("sequence_get_tracks", {double(s->index)})),
              (std::vector<double>{double(audio.trackIndex), double(group.trackIndex)}));
    // Nested tracks are listed by their parent only: the sequence's own list above has two ids and
    // leaves out the group's child.
    EXPECT_EQ(Numbers(Call("sequence_track_get_tracks", {double(group.trackIndex)})),
              std::vector<double>{double(group.tracks[0]->trackIndex)});
    EXPECT_EQ(Call("sequence_track_get_name", {double(audio.trackIndex)}).Text(), "Music");
    EXPECT_EQ(Call("sequence_track_get_name", {double(group.trackIndex)}).Text(), "");
    EXPECT_EQ(Call("sequence_track_get_type", {double(group.tracks[0]->trackIndex)}).Num(), 3);
    EXPECT_EQ(Call("sequence_track_get_numkeyframes", {double(group.tracks[0]->trackIndex)}).Num(), 0);
    EXPECT_EQ(Call("sequence_track_get_numkeyframes", {double(audio.trackIndex)}).Num(), 1);
    V curves = Call("sequence_track_get_animcurves", {double(audio.trackIndex)});
    ASSERT_EQ(Array_Length(curves.v.pRefArray), 3);
    // The mask strips the flag bits from the kind before comparing. Curves come back as
    // references, whereas tracks come back as plain ids.
    EXPECT_EQ(Array_ItemPtr(curves.v.pRefArray, 0)->kind & KIND_MASK, uint32_t(VALUE_REF));

    const double map = Call("sequence_track_get_keyframe", {double(audio.trackIndex), 0}).Num();
    ASSERT_GE(map, 0);
    const struct {
        const char* key;
        double value;
    } entries[] = {{"key", 5},         {"length", 10},        {"stretch", 1}, {"disabled", 0},
                   {"sound_index", 4}, {"emitter_index", -1}, {"mode", 1}};
    // The size is checked as well as the values, so an extra entry fails the test too; it must
    // match the seven rows above.
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 7);
    for (const auto& e : entries) EXPECT_EQ(Call("ds_map_find_value", {map, e.key}).Num(), e.value) << e.key;
    // The built-in makes a new ds_map for the caller, who has to destroy it.
    Call("ds_map_destroy", {map});
    // A group track has no keys; an index past the keys finds none.
    EXPECT_EQ(Call("sequence_track_get_keyframe", {double(group.trackIndex), 0}).Num(), -1);
    // The track has one keyframe, at index 0, so 1 is the first index past the end.
    EXPECT_EQ(Call("sequence_track_get_keyframe", {double(audio.trackIndex), 1}).Num(), -1);
}

TEST_F(SequenceBuiltinsTest, ConstructorsRefuseTypesTheirColumnLacks)
{
    const struct {
        const char* name;
        double type;
        const char* report;
    } cases[] = {
        {"sequence_track_new", 12, "Unsupported track type"},
        {"sequence_track_new", 15, "Unsupported track type"},
        {"sequence_track_new", 0, "Unsupported track type"},
        {"sequence_keyframedata_new", 8, "Unsupported keyframe type"},
        {"sequence_keyframe_new", 11, "Unsupported keyframe type"},
    };
    for (const auto& c : cases) {
        double result = 0;
        // The assignment to result happens inside the reported call. A refusal leaves the call
        // before it answers, so result keeps the 0 it was given just above.
        EXPECT_EQ(ReportOf([&] { result = Call(c.name, {c.type}).Num(); }), c.report) << c.name << " " << c.type;
        EXPECT_EQ(result, 0) << "the refusal raised before answering";
    }
    EXPECT_EQ(ReportOf([&] { Call("sequence_track_new", {}); }), "sequencetrack_new() - requires a type parameter");
}

TEST_F(SequenceBuiltinsTest, CurvesAreFoundDestroyedAndSearchedByChannelName)
{
    std::shared_ptr<CAnimCurve> made = AnimCurve_Create();
    std::shared_ptr<CAnimCurve> data = AnimCurve_Create();
    data->fromGameData = true;
    // The order of the names fixes the channel indices: x is 0 and y is 1, which the search below
    // relies on.
    for (const char* name : {"x", "y"}) {
        auto c = std::make_shared<CAnimCurveChannel>();
        c->name = name;
        c->hasName = true;
        made->channels.push_back(c);
    }
    const double madeId = made->index, dataId = data->index;
    EXPECT_EQ(Call("animcurve_get_channel_index", {madeId, "y"}).Num(), 1);
    EXPECT_EQ(Call("animcurve_get_channel_index", {madeId, "z"}).Num(), -1);
    // An unknown channel name is an ordinary miss and answers -1 without a report, while a numeric
    // index out of range, as in the next check, is reported.
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Call("animcurve_get_channel", {madeId, "z"}).Num(), -1); }), "");
    EXPECT_EQ(ReportOf([&] { Call("animcurve_get_channel", {madeId, -1}); }),
              "animcurve_get_channel() - specified channel index out of range");
    // A curve index that does not exist also answers -1 quietly; the channel index is not
    // complained about.
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Call("animcurve_get_channel", {99, 0}).Num(), -1); }), "");
    // The first argument must be a channel itself; a curve's index is refused even though that
    // curve has channels.
    EXPECT_EQ(ReportOf([&] { Call("animcurve_channel_evaluate", {madeId, 0.5}); }),
              "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");

    EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {dataId}); }),
              "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {madeId}); }), "");
    EXPECT_EQ(Call("animcurve_exists", {madeId}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {dataId}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {madeId}); }), "animcurve_destroy() - specified curve not valid");
}

// The objects of a sequence's instance tracks, also those of the sequences
// its sequence tracks play, each once in first-seen order; sequences that
// name each other (or themselves) are walked once.
TEST_F(SequenceBuiltinsTest, GetObjectsWalksNestedSequencesOnce)
{
    CSequence* outer = Sequence_Create();
    CSequence* inner = Sequence_Create();
    // Adds one key of length 10, so keys at frames 0 and 10 meet without overlapping. The key
    // class decides whether value is stored as an object or a sequence index. A failed ASSERT_TRUE
    // leaves only this lambda, not the whole test.
    auto keyed = [](CSequenceTrack& t, float frame, SequenceKeyClass cls, int32_t value) {
        SequenceChannelMap channels;
        channels[0] = std::make_unique<CTrackKey>(cls);
        channels[0]->channel = 0;
        if (cls == SEQKEY_INSTANCE) channels[0]->objectIndex = value;
        else channels[0]->sequenceIndex = value;
        ASSERT_TRUE(t.store->AddKeyframe(frame, 10, false, false, channels));
    };
    outer->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
    keyed(*outer->tracks[0], 0, SEQKEY_INSTANCE, 4);
    keyed(*outer->tracks[0], 10, SEQKEY_INSTANCE, 7);
    outer->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
    keyed(*outer->tracks[1], 0, SEQKEY_SEQUENCE, inner->index);
    // The outer sequence names itself here and the inner one names both below, so a walk without a
    // record of visited sequences would never end.
    keyed(*outer->tracks[1], 10, SEQKEY_SEQUENCE, outer->index);
    inner->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GROUP));
    // The instance track sits inside a group, so its objects are found only if the walk also goes
    // down into child tracks.
    inner->tracks[0]->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
    keyed(*inner->tracks[0]->tracks[0], 0, SEQKEY_INSTANCE, 9);
    keyed(*inner->tracks[0]->tracks[0], 10, SEQKEY_INSTANCE, 4);
    inner->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
    keyed(*inner->tracks[1], 0, SEQKEY_SEQUENCE, outer->index);
    keyed(*inner->tracks[1], 10, SEQKEY_SEQUENCE, inner->index);

    // From outer: 4 and 7 from its own track, then inner adds 9 and its 4 is already listed,
    // giving 4, 7, 9. From inner: 9 and 4 first, then outer adds only 7, giving 9, 4, 7.
    const struct {
        CSequence* seq;
        std::vector<int32_t> objects;
    } cases[] = {{outer, {4, 7, 9}}, {inner, {9, 4, 7}}};
    for (const auto& c : cases) {
        V objects = Call("sequence_get_objects", {double(c.seq->index)});
        ASSERT_EQ(KindOf(&objects.v), VALUE_ARRAY);
        std::vector<int32_t> got;
        for (int32_t i = 0; i < Array_Length(objects.v.pRefArray); ++i) {
            const RValue* item = Array_ItemPtr(objects.v.pRefArray, i);
            EXPECT_EQ(item->kind & KIND_MASK, uint32_t(VALUE_REF));
            // A reference packs its type in the upper 32 bits and the index in the lower 32, so
            // the two halves are checked separately.
            EXPECT_EQ(static_cast<uint32_t>(item->bits >> 32), REFTYPE_OBJECT);
            got.push_back(static_cast<int32_t>(static_cast<uint32_t>(item->bits)));
        }
        EXPECT_EQ(got, c.objects) << "sequence " << c.seq->index;
    }
}

// A reference of another asset type names no sequence or curve, even where
// the index it carries is one: the asking built-ins refuse its type, the
// exists built-ins answer 0 quietly; references of the right type work.
TEST_F(SequenceBuiltinsTest, ReferencesOfAnotherAssetTypeNameNothing)
{
    CSequence* s = Sequence_Create();
    s->name = "intro";
    s->hasName = true;
    // The table keeps the curve alive although the returned pointer is dropped. Sequence and curve
    // both get index 0 from the emptied tables, so the references below differ only in type.
    AnimCurve_Create();
    const V sprite = V::Ref(REFTYPE_ASSET + 1, 0);
    const V sequence = V::Ref(REFTYPE_ASSET + 11, 0);
    const V curve = V::Ref(REFTYPE_ASSET + 12, 0);
    EXPECT_EQ(Call("sequence_get_name", {sequence}).Text(), "intro");
    EXPECT_EQ(Call("sequence_exists", {sequence}).Num(), 1);
    EXPECT_EQ(Call("animcurve_exists", {curve}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { Call("animcurve_get", {curve}); }), "");

    // Index 0 is a real sequence and a real curve, so these zeros can come only from the type
    // carried in the reference.
    EXPECT_EQ(Call("sequence_exists", {sprite}).Num(), 0);
    EXPECT_EQ(Call("sequence_exists", {curve}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {sprite}).Num(), 0);
    EXPECT_EQ(ReportOf([&] { Call("sequence_get_name", {sprite}); }),
              "sequence_get_name argument 1 incorrect type (sprite) expecting a sequence");
    EXPECT_EQ(ReportOf([&] { Call("sequence_get_length", {sprite}); }),
              "sequence_get_length argument 1 incorrect type (sprite) expecting a sequence");
    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {curve}); }),
              "sequence_destroy argument 1 incorrect type (animcurve) expecting a sequence");
    EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {sequence}); }),
              "animcurve_destroy argument 1 incorrect type (sequence) expecting a animcurve");
    // Both refused destroys above carried an index that exists; the counts show that neither
    // removed the asset at that index.
    EXPECT_EQ(Sequence_Count(), 1);
    EXPECT_EQ(AnimCurve_Count(), 1);
}
