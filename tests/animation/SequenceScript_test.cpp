// Sequences, instances, tracks, keyframes, key data, evaluation nodes and
// curves as script structs: their properties with checks and messages, the
// built-ins that hand them out, and a sequence built from script calls that
// plays.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"

using namespace objtest;

namespace {

using ds_test::V;

// Stands in for the sprite table: indices 0 to 3 exist, all others do not. A test that shows a
// sprite has to stay in that range, as the played sequence does with sprite 2.
bool ScriptSpriteExists(int32_t sprite) { return sprite >= 0 && sprite < 4; }

// Empties the sequence, instance and curve tables around each test, so the first object a test
// creates gets index 0. Several tests rely on that when they call Sequence_Get(0),
// AnimCurve_Get(0) or pass a literal 0 to a built-in.
struct SequenceScriptTest : GameTest {
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the tables are emptied while the
        // game it provides is in place.
        GameTest::SetUp();
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        // The header is global, so its flag is saved here and put back in TearDown; otherwise the
        // forced value would leak into other tests.
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        // The name lookup tells whether the resource built-ins are known yet. The area is entered
        // while they are not; on later tests in the same process they are only attached again.
        if (Function_FindBuiltin("sequence_get_tracks") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        else Run_AttachBuiltins();
        // The previous hook is kept so that TearDown can restore it; g_pSpriteExists is shared by
        // the whole program.
        savedExists = g_pSpriteExists;
        g_pSpriteExists = ScriptSpriteExists;
    }
    void TearDown() override
    {
        // Undoes SetUp: the hook goes back, the tables are emptied in the same order as before,
        // and the base fixture is torn down at the end.
        g_pSpriteExists = savedExists;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    // Header flag as it was before SetUp forced it to true.
    bool m_version2 = false;
    // Sprite hook found by SetUp, which may be null.
    bool (*savedExists)(int32_t) = nullptr;

    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    // Reads a property by its script name. With the default index the whole property is read;
    // passing an index, even on a scalar property, lets a test provoke the indexing errors. The V
    // must hold a struct, because its object pointer is used without a check.
    static V Get(const V& o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        V out;
        Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
        return out;
    }
    // The counterpart of Get, with the same index rule and the same need for a struct. The value
    // is taken by value, so plain numbers and strings can be written at the call and live until
    // the setter returns.
    static void Set(const V& o, const char* name, V value, int32_t index = NO_ARRAY_INDEX)
    {
        Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), index, &value.v);
    }
    // Builds a script array from C++ values. The array is resized first, then each slot is
    // copy-constructed in order; an empty list gives an array of length 0, which the keyframes
    // refusal uses.
    static V Array(std::vector<V> items)
    {
        V a;
        RefArray* r = RValue_InitArray(&a.v);
        Array_Resize(r, static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
        return a;
    }
    // Unpacks a script array. Any other kind records a failure and yields an empty list, so the
    // test goes on without reading the value as an array it is not.
    static std::vector<V> Items(const V& array)
    {
        std::vector<V> out;
        EXPECT_EQ(array.Kind(), uint32_t(VALUE_ARRAY));
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i) {
            V item;
            RValue_Assign(&item.v, Array_ItemPtr(array.v.pRefArray, i));
            out.push_back(item);
        }
        return out;
    }
    // Order is kept, so the result can be compared with a literal list.
    static std::vector<double> Numbers(const V& array)
    {
        std::vector<double> out;
        for (const V& v : Items(array)) out.push_back(v.Num());
        return out;
    }
    // Turns entries into object pointers, so comparisons test identity and not equal content. An
    // entry that is not a struct becomes null and still takes its place, which keeps sizes and
    // positions meaningful.
    static std::vector<ZBObjectBase*> Objects(const V& array)
    {
        std::vector<ZBObjectBase*> out;
        for (const V& v : Items(array)) out.push_back(v.Kind() == VALUE_STRUCT ? v.v.pObj : nullptr);
        return out;
    }
    // A new key of that type with its channel number.
    static V Key(int32_t type, int32_t channel)
    {
        V k = Call("sequence_keyframedata_new", {type});
        Set(k, "channel", channel);
        return k;
    }
    // Builds a keyframe through the script calls. The type must match that of the keys in
    // channels, since the channels setter refuses keys of another type; frame and length are set
    // before the keyframe is put in any list.
    static V Keyframe(int32_t type, float frame, float length, std::vector<V> channels)
    {
        V k = Call("sequence_keyframe_new", {type});
        Set(k, "frame", frame);
        Set(k, "length", length);
        Set(k, "channels", Array(std::move(channels)));
        return k;
    }
};

}  // namespace

// Writes to one sequence struct in a fixed order and reads back what was stored, so out-of-range,
// clamped and refused values are told apart by the stored number and the console text.
TEST_F(SequenceScriptTest, SequencePropertiesConvertClampAndRefuse)
{
    V seq = Call("sequence_create");
    // Has to stop the test on failure, because the next line follows the object pointer.
    ASSERT_EQ(seq.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_STREQ(seq.v.pObj->m_className, "Sequence");
    // The table was empty and this sequence is its newest entry, so its index is the count less
    // one.
    const double index = Sequence_Count() - 1;
    EXPECT_EQ(Call("sequence_get", {index}).v.pObj, seq.v.pObj) << "one struct per sequence";
    EXPECT_EQ(Call("sequence_exists", {seq}).Num(), 1);

    Set(seq, "name", "Walk");
    EXPECT_EQ(Call("sequence_get_name", {seq}).Text(), "Walk");
    // The rows run in order on the same sequence, so a refused row expects the value the row
    // before it left. For loopmode, 2.9 is cut to 2, then 3 and -1 are refused and 2 stays. Length
    // and volume clamp negatives to 0 without a message, while playbackSpeed keeps -12.
    const struct {
        const char* property;
        double value, stored;
        const char* line;  // debug console line of a refusal
    } cases[] = {
        {"loopmode", 2.9, 2, ""},
        {"loopmode", 3, 2, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
        {"loopmode", -1, 2, "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
        {"playbackSpeedType", 1, 1, ""},
        {"playbackSpeedType", 2, 1,
         "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
        {"playbackSpeed", -12, -12, ""},
        {"length", -5, 0, ""},
        {"length", 60, 60, ""},
        {"volume", -1, 0, ""},
        {"xorigin", 7.5, 7.5, ""},
    };
    for (const auto& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot satisfy or spoil the
        // comparison.
        ConsoleCapture console;
        Set(seq, c.property, c.value);
        EXPECT_EQ(Get(seq, c.property).Num(), c.stored) << c.property << " " << c.value;
        EXPECT_EQ(console.debug.m_text, c.line) << c.property << " " << c.value;
    }
    EXPECT_EQ(ReportOf([&] { Get(seq, "loopmode", 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ReportOf([&] { Set(seq, "length", 3, 0); }), "trying to index a property which is not an array");
    // The indexed write of 3 just above was refused, so the 60 stored by the table is still there.
    EXPECT_EQ(Get(seq, "length").Num(), 60);
    // The event stores always exist: empty arrays.
    EXPECT_TRUE(Items(Get(seq, "momentKeyframes")).empty());
    // The message says "keyframes property" although the write names messageEventKeyframes; the
    // texts are compared exactly.
    EXPECT_EQ(ReportOf([&] { Set(seq, "messageEventKeyframes", 1, 0); }),
              "Can't currently set an individual element of the keyframes property");
    // Their reads take no index either.
    for (const char* store : {"messageEventKeyframes", "momentKeyframes"})
        EXPECT_EQ(ReportOf([&] { Get(seq, store, 0); }), "trying to index a property which is not an array") << store;
}

// Follows track ownership through the tracks property: order at the top level and below, refusals
// that change nothing, and what becomes of tracks that a new list leaves out.
TEST_F(SequenceScriptTest, TrackListsReverseAtTheTopAndRefuseBadEntriesWhole)
{
    V seq = Call("sequence_create");
    V a = Call("sequence_track_new", {1}), b = Call("sequence_track_new", {1}), c = Call("sequence_track_new", {11});
    EXPECT_STREQ(a.v.pObj->m_className, "SequenceTrack");
    Set(seq, "tracks", Array({a, b, c}));
    // The top level is reversed: writing a, b, c reads back as c, b, a, and index 0 gives c.
    EXPECT_EQ(Objects(Get(seq, "tracks")), (std::vector<ZBObjectBase*>{c.v.pObj, b.v.pObj, a.v.pObj}));
    EXPECT_EQ(Get(seq, "tracks", 0).v.pObj, c.v.pObj);
    EXPECT_EQ(ReportOf([&] { Get(seq, "tracks", 3); }), "trying to access index 3 from an array with 3 elements");

    // An empty report means the write is ignored without an error. A value that is no array is
    // passed over that way, while an array with a bad entry raises an error naming the entry's
    // position.
    const struct {
        V value;
        const char* report;
    } refused[] = {
        {Array({a, 5}), "Entry 1 in array passed to tracks property is not a track"},
        {Array({Call("sequence_keyframe_new", {1})}), "Entry 0 in array passed to tracks property is not a track"},
        {5, ""},
        {"abc", ""},
    };
    // The list is compared after each refusal because the first row starts with a valid track: a
    // setter that applied entries as it checked them would leave a partly changed list.
    for (const auto& r : refused) {
        EXPECT_EQ(ReportOf([&] { Set(seq, "tracks", r.value); }), r.report);
        EXPECT_EQ(Objects(Get(seq, "tracks")), (std::vector<ZBObjectBase*>{c.v.pObj, b.v.pObj, a.v.pObj}));
    }
    EXPECT_EQ(ReportOf([&] { Set(seq, "tracks", a, 0); }),
              "Can't currently set an individual element of the tracks property");

    // Sub-tracks keep array order and get the track as parent; a track that
    // would hold itself, or one that another parent holds, is refused.
    V d = Call("sequence_track_new", {1}), e = Call("sequence_track_new", {1});
    Set(c, "tracks", Array({d, e}));
    // Unlike the sequence's own list, a track's list is not reversed: d, e reads back as d, e.
    EXPECT_EQ(Objects(Get(c, "tracks")), (std::vector<ZBObjectBase*>{d.v.pObj, e.v.pObj}));
    // Index 0 is the sequence created at the top of this test, since SetUp emptied the table.
    CSequence* s = Sequence_Get(0);
    ASSERT_NE(s, nullptr);
    // Slot 0 is c, which was last in the script array, and its slot 1 is e. The parent pointer
    // must lead back to the owning native track, not to a struct.
    EXPECT_EQ(s->tracks[0]->tracks[1]->parent, s->tracks[0].get());
    // Here c already belongs to the sequence and also holds d; the message about belonging
    // elsewhere is the one raised.
    EXPECT_EQ(ReportOf([&] { Set(d, "tracks", Array({c})); }),
              "Entry 0 in array passed to tracks property belongs to another sequence or track");
    // This track has no parent, so the refusal for belonging elsewhere does not apply and the
    // check for a track holding itself is reached.
    V f = Call("sequence_track_new", {11});
    Set(f, "tracks", Array({Call("sequence_track_new", {1})}));
    V inner = Get(f, "tracks", 0);
    EXPECT_EQ(ReportOf([&] { Set(inner, "tracks", Array({f})); }),
              "Entry 0 in array passed to tracks property contains the track it is given to");

    // Dropped tracks that a script holds stay usable; the rest go.
    Set(seq, "tracks", Array({a}));
    EXPECT_EQ(Objects(Get(seq, "tracks")), std::vector<ZBObjectBase*>{a.v.pObj});
    Set(b, "name", "kept");
    EXPECT_EQ(Get(b, "name").Text(), "kept");
    // The new list dropped c from the sequence, but c still has d and e below it.
    EXPECT_EQ(Objects(Get(c, "tracks")).size(), 2u);
    // Being dropped ended b's tie to the sequence, so it can be attached again without the
    // belongs-to-another refusal. The list a, b again reads reversed.
    Set(seq, "tracks", Array({a, b}));
    EXPECT_EQ(Objects(Get(seq, "tracks")), (std::vector<ZBObjectBase*>{b.v.pObj, a.v.pObj}));
}

// Creates the sequence and instance natively and wraps the instance in a struct, so a script write
// can be checked on the native fields and a native change on the script read.
TEST_F(SequenceScriptTest, InstancePropertiesClampTheHeadAndCheckTheSequence)
{
    CSequence* s = Sequence_Create();
    s->length = 60;
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    V i;
    SequenceScript_SetValue(&i.v, inst);
    EXPECT_STREQ(i.v.pObj->m_className, "SequenceInstance");

    // The head is held between 0 and the sequence length: 1000 becomes 60 and -3 becomes 0. The
    // write also moves the previous head position to the same place.
    Set(i, "headPosition", 1000);
    EXPECT_EQ(inst->headPosition, 60);
    EXPECT_EQ(inst->previousHeadPosition, 60);
    Set(i, "headPosition", -3);
    EXPECT_EQ(Get(i, "headPosition").Num(), 0);
    // The direction is reduced to its sign, with zero counting as forward: 0 gives 1 and -0.2
    // gives -1.
    Set(i, "headDirection", 0);
    EXPECT_EQ(inst->headDirection, 1);
    Set(i, "headDirection", -0.2);
    EXPECT_EQ(Get(i, "headDirection").Num(), -1);
    // Set natively because scripts can read paused but not write it, as the refusal below shows.
    inst->paused = true;
    EXPECT_EQ(Get(i, "paused").Num(), 1);
    EXPECT_EQ(Get(i, "finished").Num(), 0);
    EXPECT_EQ(ReportOf([&] { Set(i, "paused", 0); }), "Unable to set property");
    EXPECT_EQ(Get(i, "elementID").Num(), -1);
    EXPECT_EQ(Get(i, "event_data").Num(), -1);
    EXPECT_EQ(ReportOf([&] { Call("sequence_instance_override_object", {i, 0, 1}); }), "");
    // A plain number in place of the instance struct raises the built-in's error, while the same
    // call with the struct reports nothing.
    EXPECT_EQ(ReportOf([&] {
                  Call("sequence_instance_override_object", {0, 0, 1});
              }),
              "sequence_instance_override_object() - specified sequence instance is not valid");

    EXPECT_EQ(Get(i, "sequence").v.pObj, Call("sequence_get", {double(s->index)}).v.pObj);
    CSequence* other = Sequence_Create();
    // A struct, a missing index, another kind of struct, an index.
    for (const auto& c : {0, 1, 2, 3}) {
        ConsoleCapture console;
        const V value = c == 0   ? Call("sequence_get", {double(other->index)})
                        : c == 1 ? V(99)
                        : c == 2 ? Call("sequence_track_new", {1})
                                 : V(double(s->index));
        Set(i, "sequence", value);
        const int32_t stored = c == 3 ? s->index : other->index;
        // An accepted write logs the new index and a refused one logs the reason; both go to the
        // debug console and neither is an error report.
        const std::string line = c == 1   ? "sequence property - specified sequence does not exist\n"
                                 : c == 2 ? "sequence property - specified object is not a sequence\n"
                                          : "setting sequence ID " + std::to_string(stored) + "!!!\n";
        EXPECT_EQ(inst->sequenceIndex, stored) << c;
        EXPECT_EQ(console.debug.m_text, line) << c;
    }
}

// Covers the properties that depend on the track's type or are kept as tags, comparing the struct
// with the native track where the storage matters.
TEST_F(SequenceScriptTest, TrackTagsLinksStoresAndInterpolation)
{
    V t = Call("sequence_track_new", {1});
    EXPECT_EQ(Get(t, "linked").Num(), 0);
    // With no linked track the read gives -1 rather than undefined.
    EXPECT_EQ(Get(t, "linkedTrack").Num(), -1);
    // Written twice on purpose: the second write must reuse the tag of the first, so the native
    // list holds one tag and not two.
    Set(t, "visible", false);
    Set(t, "visible", false);
    auto* native = static_cast<CSequenceTrack*>(SequenceScript_FromValue(&t.v, SEQKIND_TRACK));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->tags.size(), 1u);
    EXPECT_EQ(Get(t, "visible").Num(), 0);
    // Visible is the default, so it is stored by removing the tag: the list is empty again and the
    // read still gives 1.
    Set(t, "visible", true);
    EXPECT_TRUE(native->tags.empty());
    EXPECT_EQ(Get(t, "visible").Num(), 1);
    Set(t, "enabled", 0);
    EXPECT_FALSE(native->IsEnabled());
    EXPECT_EQ(ReportOf([&] { Set(t, "type", 3); }), "Unable to set property");

    // Writing the name also sets the sub-type, here to 14 for "position".
    Set(t, "name", "position");
    EXPECT_EQ(Get(t, "subType").Num(), 14);
    Set(t, "traits", 5);
    EXPECT_EQ(Get(t, "traits").Kind(), uint32_t(VALUE_INT32));

    V group = Call("sequence_track_new", {11});
    // A track of type 11 has no keyframe list: reading gives -1, and writing even an empty array
    // is an error.
    EXPECT_EQ(Get(group, "keyframes").Num(), -1);
    EXPECT_EQ(ReportOf([&] { Set(group, "keyframes", Array({})); }), "Track data is corrupted");

    V real = Call("sequence_track_new", {3});
    EXPECT_STREQ(real.v.pObj->m_className, "SequenceRealTrack");
    {
        ConsoleCapture console;
        // The value 2 is refused with a line on the error console, not an error report, and 0
        // stays; 1 is then accepted.
        Set(real, "interpolation", 2);
        EXPECT_EQ(Get(real, "interpolation").Num(), 0);
        EXPECT_EQ(console.error.m_text,
                  "Trying to set interpolation property of track to out-of-bounds value 2.000000\n");
        Set(real, "interpolation", 1);
        EXPECT_EQ(Get(real, "interpolation").Num(), 1);
    }

    // Clip masks: the mask and subject parts are typed sub-tracks.
    V clip = Call("sequence_track_new", {8});
    EXPECT_EQ(Get(clip, "mask").Num(), -1);
    // Type 9 is taken as the mask part. The same track is refused as the subject, and a number is
    // refused as the mask.
    V mask = Call("sequence_track_new", {9});
    Set(clip, "mask", mask);
    EXPECT_EQ(Get(clip, "mask").v.pObj, mask.v.pObj);
    EXPECT_EQ(ReportOf([&] { Set(clip, "subject", mask); }), "Attempting to set subject track to an invalid value");
    EXPECT_EQ(ReportOf([&] { Set(clip, "mask", 3); }), "Attempting to set mask track to an invalid value");
}

// Sets the ordering rules of the two lists side by side: a track's keyframes stay as the script
// gave them, while a keyframe's channels read back by channel number.
TEST_F(SequenceScriptTest, KeyframesAndChannelsKeepScriptOrderAndCheckTheirClass)
{
    V track = Call("sequence_track_new", {1});
    V k20 = Keyframe(1, 20, 5, {Key(1, 0)});
    V k10 = Keyframe(1, 10, 5, {Key(1, 0)});
    // The keyframe at frame 20 is put before the one at 10 to show that the list is not sorted by
    // frame.
    Set(track, "keyframes", Array({k20, k10}));
    EXPECT_EQ(Objects(Get(track, "keyframes")), (std::vector<ZBObjectBase*>{k20.v.pObj, k10.v.pObj}));
    Set(k10, "frame", 30);
    EXPECT_EQ(Get(track, "keyframes", 1).v.pObj, k10.v.pObj) << "a frame write does not reorder";
    EXPECT_EQ(Call("sequence_track_get_numkeyframes", {track}).Num(), 2);

    // A keyframe of another key class is refused and nothing changes.
    V realFrame = Keyframe(3, 0, 5, {Key(3, 0)});
    EXPECT_EQ(ReportOf([&] {
                  Set(track, "keyframes", Array({k20, realFrame}));
              }),
              "Invalid value found in keyframe array passed to keyframes property");
    // The first entry, k20, was valid, so an unchanged size shows that the array is refused as a
    // whole.
    EXPECT_EQ(Objects(Get(track, "keyframes")).size(), 2u);

    V ch3 = Key(1, 3), ch0 = Key(1, 0), ch1 = Key(1, 1);
    // The channels are given as 3, 0, 1 and read back as 0, 1, 3.
    V kf = Keyframe(1, 0, 1, {ch3, ch0, ch1});
    std::vector<double> numbers;
    for (const V& c : Items(Get(kf, "channels"))) numbers.push_back(Get(c, "channel").Num());
    EXPECT_EQ(numbers, (std::vector<double>{0, 1, 3}));
    // Both keys claim channel 2. A channel holds one key, so the later entry replaces the earlier
    // one and the list has one element.
    V twoA = Key(1, 2), twoB = Key(1, 2);
    Set(kf, "channels", Array({twoA, twoB}));
    EXPECT_EQ(Objects(Get(kf, "channels")), std::vector<ZBObjectBase*>{twoB.v.pObj});
    // Two separate checks follow: a key of the wrong type, then a struct that is no key at all.
    // Each has its own message.
    EXPECT_EQ(ReportOf([&] { Set(kf, "channels", Array({Key(3, 0)})); }),
              "Entry 0 in array passed to channels property is not of the keyframe's key type");
    EXPECT_EQ(ReportOf([&] { Set(kf, "channels", Array({kf})); }),
              "Entry 0 in array passed to channels property is not an keyframe channel");
    // The dropped keys a script still holds keep working.
    Set(ch3, "spriteIndex", 2);
    EXPECT_EQ(Get(ch3, "spriteIndex").Num(), 2);
}

// Reaches the store's struct through the native object, then writes on one side and reads on the
// other in both directions, so a store that kept its own copy of the list would be noticed.
TEST_F(SequenceScriptTest, AStoreIsAPlainStructWhoseKeyframesMemberEditsTheSameList)
{
    V track = Call("sequence_track_new", {1});
    auto* native = static_cast<CSequenceTrack*>(SequenceScript_FromValue(&track.v, SEQKIND_TRACK));
    ASSERT_NE(native, nullptr);
    // Must stop here on null, because the store is dereferenced to make its struct.
    ASSERT_NE(native->store, nullptr);
    V store;
    SequenceScript_SetValue(&store.v, native->store.get());
    ASSERT_EQ(store.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_STREQ(store.v.pObj->m_className, "SequenceKeyframeStore");
    EXPECT_EQ(store.v.pObj->m_prototype, Struct_GetObjectPrototype());

    V k20 = Keyframe(1, 20, 5, {Key(1, 0)});
    V k10 = Keyframe(1, 10, 5, {Key(1, 0)});
    Set(store, "keyframes", Array({k20, k10}));
    EXPECT_EQ(Objects(Get(track, "keyframes")), (std::vector<ZBObjectBase*>{k20.v.pObj, k10.v.pObj}));
    EXPECT_EQ(Get(store, "keyframes", 1).v.pObj, k10.v.pObj);
    Set(track, "keyframes", Array({k10}));
    EXPECT_EQ(Objects(Get(store, "keyframes")), std::vector<ZBObjectBase*>{k10.v.pObj});

    // Refusals leave the list as it was.
    EXPECT_EQ(ReportOf([&] { Set(store, "keyframes", Array({k20}), 0); }),
              "Can't currently set an individual element of the keyframes property");
    EXPECT_EQ(ReportOf([&] { Get(store, "keyframes", 1); }), "trying to access index 1 from an array with 1 elements");
    // The second entry is a track, and the valid k20 before it must not get in either.
    EXPECT_EQ(ReportOf([&] { Set(store, "keyframes", Array({k20, track})); }),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(Objects(Get(store, "keyframes")), std::vector<ZBObjectBase*>{k10.v.pObj});

    // A sequence's moment store is the list behind its momentKeyframes.
    V seq = Call("sequence_create");
    auto* sequence = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
    ASSERT_NE(sequence, nullptr);
    V moments;
    SequenceScript_SetValue(&moments.v, &sequence->momentStore);
    V moment = Keyframe(16, 4, 1, {Key(16, 0)});
    Set(moments, "keyframes", Array({moment}));
    EXPECT_EQ(Objects(Get(seq, "momentKeyframes")), std::vector<ZBObjectBase*>{moment.v.pObj});
    // Of these objects, the store's struct is the one given a root. The keyframe gets none of its
    // own and is read through the store after the collection.
    GC_AddRoot(moments.v.pObj);
    GC_Collect();
    EXPECT_EQ(Get(Get(moments, "keyframes", 0), "frame").Num(), 4) << "the member survives a collection";
    GC_RemoveRoot(moments.v.pObj);
}

namespace {
// Held at file level because the callback is a plain function that can capture nothing. The test
// clears it before each run so that earlier calls are not counted.
std::vector<ZBObjectBase*> s_momentSelves;
// Notes who the moment was called on; the self argument is converted to the object type so it can
// be compared with the instance's struct.
void RecordMomentSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    s_momentSelves.push_back(reinterpret_cast<ZBObjectBase*>(self));
}
}  // namespace

// A moment key's own "event" member: -1, the function the data bound, or what
// a script assigned, which the moment then calls with the instance as self.
TEST_F(SequenceScriptTest, AMomentKeyCallsWhatAScriptGaveItsEventMember)
{
    V moment = Key(16, 0);
    EXPECT_EQ(Get(moment, "event").Num(), -1);
    EXPECT_EQ(ReportOf([&] { Get(moment, "event", 0); }), "trying to index a property which is not an array");
    auto* native = static_cast<CTrackKey*>(SequenceScript_FromValue(&moment.v, SEQKIND_KEYDATA));
    ASSERT_NE(native, nullptr);
    // Binds a built-in natively, the way loaded data would, to show that the read then gives
    // something callable instead of -1.
    native->eventFunction = Function_FindBuiltin("sequence_create");
    const V bound = Get(moment, "event");
    EXPECT_TRUE(JS_IsCallable(&bound.v)) << "a bound function reads as a method";
    EXPECT_FALSE(Key(15, 0).v.pObj->HasValue("event")) << "only moment keys have the member";

    V seq = Call("sequence_create");
    Set(seq, "length", 10);
    Set(seq, "loopmode", 1);
    Set(seq, "playbackSpeed", 1);
    Set(seq, "playbackSpeedType", 1);
    // The moment sits at frame 2 with length 0 in a sequence of length 10, so it has to fire when
    // the head passes it and not by staying active.
    Set(seq, "momentKeyframes", Array({Keyframe(16, 2, 0, {moment})}));
    auto* sequence = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
    ASSERT_NE(sequence, nullptr);
    V method;
    // A function is an object, so the value is filled in by hand as a struct; both the pointer and
    // the kind are needed before it can be assigned.
    method.v.pObj = JS_NewBuiltinFunction(RecordMomentSelf, 0, false);
    method.v.kind = VALUE_STRUCT;
    Set(moment, "event", method);
    EXPECT_EQ(Get(moment, "event").v.pObj, method.v.pObj);
    GC_Collect();  // the assigned method lives with the key

    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = sequence->index;
    V instStruct;
    SequenceScript_SetValue(&instStruct.v, inst);
    // The instance's struct is the expected self, so it is rooted while the steps run and released
    // at the end of the test.
    GC_AddRoot(instStruct.v.pObj);
    s_momentSelves.clear();
    SequenceElementView view;
    // Each turn clears the key lists, steps the instance, then delivers what the step gathered.
    // Twelve turns must produce exactly one call, so a key delivered again on a later turn would
    // show as a second entry.
    for (int i = 0; i < 12; ++i) {
        Sequence_ClearKeyLists();
        Sequence_StepInstance(inst, view, false, 60);
        Sequence_DeliverKeys();
    }
    EXPECT_EQ(s_momentSelves, std::vector<ZBObjectBase*>{instStruct.v.pObj}) << "called once, with the instance";

    // Any other value is kept and calls nothing.
    CTrackKey* key = sequence->momentStore.keys[0]->FirstChannelKey();
    V keyStruct;
    SequenceScript_SetValue(&keyStruct.v, key);
    Set(keyStruct, "event", "not a function");
    EXPECT_EQ(Get(keyStruct, "event").Text(), "not a function");
    s_momentSelves.clear();
    for (int i = 0; i < 12; ++i) {
        Sequence_ClearKeyLists();
        Sequence_StepInstance(inst, view, false, 60);
        Sequence_DeliverKeys();
    }
    EXPECT_TRUE(s_momentSelves.empty());
    GC_RemoveRoot(instStruct.v.pObj);
    // A key that only its struct held goes with it, and lets its value go.
    Set(Key(16, 0), "event", method);
    // The temporary key and its struct were given no root, so they can be reclaimed here together
    // with the reference to the method.
    GC_Collect();
    GC_Collect();
}

// Goes through the key types whose properties are packed, checked or exclusive of one another:
// colour words, alignment bytes, curve against value, event names and references to sequences.
TEST_F(SequenceScriptTest, KeyDataColourAlignmentCurveAndEvents)
{
    V colour = Key(4, 0);
    EXPECT_STREQ(colour.v.pObj->m_className, "SequenceColourKeyframeData");
    // The constant is larger than a signed 32-bit integer can hold, so it is cast to keep its bit
    // pattern.
    Set(colour, "colour", int32_t(0x80FF0000u));
    // The word reads as [a, r, g, b] in fractions: the top byte 0x80 gives 128/255, red and green
    // come from the two lowest bytes and are 0, and blue comes from the 0xFF above them. Both
    // spellings name the same property.
    const std::vector<double> read = Numbers(Get(colour, "color"));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_DOUBLE_EQ(read[0], 128 / 255.0);
    EXPECT_EQ(read[1], 0);
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(read[3], 1);
    EXPECT_DOUBLE_EQ(Get(colour, "colour", 0).Num(), 128 / 255.0);
    EXPECT_EQ(ReportOf([&] { Get(colour, "colour", 4); }), "trying to access index 4 from an array with 4 elements");

    // Channels are cut to whole bytes and wrap instead of clamping. Red 1.5 gives 382.5, cut to
    // 382, whose low byte is 126. In the last row 0.5 becomes 0x7F and 0.25 becomes 0x3F, giving
    // 0x7F3FFF00.
    const struct {
        std::vector<double> argb;
        uint32_t word;
    } writes[] = {{{1, 1, 0, 0}, 0xFF0000FFu}, {{0, 1.5, 0, 0}, 126u}, {{0.5, 0, 1, 0.25}, 0x7F3FFF00u}};
    for (const auto& w : writes) {
        Set(colour, "color", Array({w.argb[0], w.argb[1], w.argb[2], w.argb[3]}));
        const std::vector<double> back = Numbers(Get(colour, "color"));
        uint32_t word = 0;
        // Bit positions for a, r, g, b in that order: red is the lowest byte and blue sits just
        // under alpha. Rounding undoes the division by 255 without losing a step.
        const int shift[4] = {24, 0, 8, 16};
        for (int i = 0; i < 4; ++i) word |= uint32_t(std::lround(back[i] * 255)) << shift[i];
        EXPECT_EQ(word, w.word) << w.argb[1];
    }
    EXPECT_EQ(ReportOf([&] { Set(colour, "color", Array({1, 1, 1})); }), "Invalid array passed to color property");

    V text = Key(17, 0);
    auto* textKey = static_cast<CTrackKey*>(SequenceScript_FromValue(&text.v, SEQKIND_KEYDATA));
    textKey->alignment = 0x00030201;  // bytes 1, 2, 3, 0
    // The horizontal part is the low byte and the vertical part is everything above it, not a
    // single byte: 0x00030201 reads as 0x302.
    EXPECT_EQ(Get(text, "alignmentV").v.v32, 0x302);
    // A vertical write replaces all the upper bits and keeps the low byte, giving 0x0201; the
    // horizontal write then changes the low byte alone, giving 0x0205.
    Set(text, "alignmentV", 2);
    EXPECT_EQ(textKey->alignment, 0x0201);
    Set(text, "alignmentH", 5);
    EXPECT_EQ(textKey->alignment, 0x0205);
    EXPECT_EQ(Get(text, "alignmentH").v.v32, 5);

    // Curves: a free-standing one is embedded, a table one named by index;
    // a value write clears either.
    V real = Key(3, 0);
    V loose = Call("animcurve_create");
    // The table was empty, so index 0 is the curve just made. Its struct stays usable, and the key
    // can still take it.
    AnimCurve_Destroy(AnimCurve_Get(0));  // out of the table: free-standing
    Set(real, "curve", loose);
    EXPECT_EQ(Get(real, "curve").v.pObj, loose.v.pObj);
    // The table is empty again, so this curve gets index 0, which the next write uses in place of
    // the struct.
    V inTable = Call("animcurve_create");
    Set(real, "curve", 0);
    EXPECT_EQ(Get(real, "curve").v.pObj, inTable.v.pObj);
    // Value and curve exclude each other: writing a value makes the curve read as -1.
    Set(real, "value", 3);
    EXPECT_EQ(Get(real, "curve").Num(), -1);
    EXPECT_EQ(ReportOf([&] { Set(real, "curve", 7); }), "Invalid curve passed to curve property of keyframe channel");

    V message = Key(15, 0);
    Set(message, "events", Array({"a", "b"}));
    EXPECT_EQ(Get(message, "events", 1).Text(), "b");
    EXPECT_EQ(ReportOf([&] { Get(message, "events", 2); }), "Trying to access entry 2 in an array with 2 elements");
    EXPECT_EQ(ReportOf([&] {
                  Set(message, "events", Array({"a", 1}));
              }),
              "Entry 1 in array passed to events property is not a string");
    // The refused array began with a valid string, yet both old entries remain.
    EXPECT_EQ(Items(Get(message, "events")).size(), 2u);

    V seqKey = Key(7, 0);
    // An unset sequence reads as -1, and index 4 is refused because no such sequence exists in the
    // emptied table.
    EXPECT_EQ(Get(seqKey, "sequence").Num(), -1);
    EXPECT_EQ(ReportOf([&] { Set(seqKey, "sequence", 4); }),
              "Invalid sequence passed to sequence property of keyframe channel");
    V inst = Key(14, 0), particle = Key(18, 0);
    Set(inst, "objectIndex", 3);
    Set(particle, "particleSystemIndex", 4);
    EXPECT_EQ(Get(inst, "objectIndex").Num(), 3);
    EXPECT_EQ(Get(particle, "particleSystemIndex").Num(), 4);
}

// A sequence made wholly from script calls, played: a graphic track showing
// sprite 2 with a position track below it, attached through the list
// properties; its instance's node then reads what evaluation produced and
// takes script overrides.
TEST_F(SequenceScriptTest, AScriptBuiltSequencePlaysAndItsNodesTakeOverrides)
{
    V seq = Call("sequence_create");
    Set(seq, "length", 30);
    Set(seq, "loopmode", 1);
    Set(seq, "playbackSpeedType", 1);
    Set(seq, "playbackSpeed", 1);

    V graphic = Call("sequence_track_new", {1});
    V sprite = Key(1, 0);
    Set(sprite, "spriteIndex", 2);
    Set(graphic, "keyframes", Array({Keyframe(1, 0, 30, {sprite})}));
    V position = Call("sequence_track_new", {3});
    Set(position, "name", "position");
    // Channel 0 carries x and channel 1 carries y, which is why the node later reads 40 and 20.
    V px = Key(3, 0), py = Key(3, 1);
    Set(px, "value", 40);
    Set(py, "value", 20);
    Set(position, "keyframes", Array({Keyframe(3, 0, 30, {px, py})}));
    // The position track goes below the graphic one, so it moves the graphic and does not show as
    // an active track of its own.
    Set(graphic, "tracks", Array({position}));
    Set(seq, "tracks", Array({graphic}));

    CSequenceInstance* inst = SequenceInstance_Create();
    V iv;
    SequenceScript_SetValue(&iv.v, inst);
    // Assigning the struct sets the instance's sequence index, so this has to come before the
    // first update.
    Set(iv, "sequence", seq);
    SequenceElementView view;
    view.changeBits = 0x4000000;
    SequenceInstance_Update(inst, view, false, 60);
    // Frame 5 lies inside both keyframes, which run from 0 for 30 frames, so the second update
    // evaluates sprite and position together.
    Set(iv, "headPosition", 5);
    SequenceInstance_Update(inst, view, true, 60);

    V nodes = Get(iv, "activeTracks");
    // One node is expected for the two tracks: the position track's result is folded into the
    // graphic's node.
    ASSERT_EQ(Items(nodes).size(), 1u);
    V node = Get(iv, "activeTracks", 0);
    EXPECT_STREQ(node.v.pObj->m_className, "SequenceEvalNode");
    EXPECT_EQ(Get(node, "posx").Num(), 40);
    EXPECT_EQ(Get(node, "posy").Num(), 20);
    EXPECT_EQ(Get(node, "spriteIndex").Num(), 2);
    EXPECT_EQ(Get(node, "instanceID").Num(), -4);
    EXPECT_EQ(Get(node, "sequenceID").Num(), -1);
    EXPECT_EQ(Get(node, "track").v.pObj, graphic.v.pObj);
    EXPECT_EQ(Get(node, "parent").Num(), -1);
    // Element 12 of the matrix holds the x translation and element 13 the y one.
    EXPECT_EQ(Get(node, "matrix", 12).Num(), 40);

    // Overrides: the transform rebuilds the matrix, colours keep [a, r, g, b].
    SequenceEvalNode& n = *inst->tree[0];
    // The native fields are reset directly, which leaves the matrix as evaluated. The posx write
    // that follows has to rebuild it from all of them, giving 10 and 0 for the translation.
    n.posx = n.posy = n.rotation = n.xorigin = n.yorigin = 0;
    n.scalex = n.scaley = 1;
    Set(node, "posx", 10);
    EXPECT_FLOAT_EQ(n.matrix[12], 10);
    EXPECT_FLOAT_EQ(n.matrix[13], 0);
    // The origin and image speed writes are recorded in valueFlags, as bits 1 and 4, and must
    // leave setMask alone.
    const int32_t mask = n.setMask;
    Set(node, "xorigin", 2);
    Set(node, "imagespeed", 2);
    EXPECT_EQ(n.valueFlags & 5, 5);
    EXPECT_EQ(n.setMask, mask);

    // Native storage is r, g, b, a while scripts see [a, r, g, b], so 1, 0.5, 0, 0.25 reads back
    // as 0.25, 1, 0.5, 0.
    n.colourMultiply[0] = 1;
    n.colourMultiply[1] = 0.5f;
    n.colourMultiply[2] = 0;
    n.colourMultiply[3] = 0.25f;
    EXPECT_EQ(Numbers(Get(node, "colormultiply")), (std::vector<double>{0.25, 1, 0.5, 0}));
    // For a node the byte below alpha goes to native slot 0: 0xFF gives 1 there and 0x80 gives
    // 128/255 in slot 3. On key data that same byte is read as the last element of the array.
    Set(node, "colourmultiply", int32_t(0x80FF0000u));
    EXPECT_FLOAT_EQ(n.colourMultiply[3], 128 / 255.0f);
    EXPECT_FLOAT_EQ(n.colourMultiply[0], 1);
    EXPECT_FLOAT_EQ(n.colourMultiply[1], 0);
    EXPECT_NE(n.setMask & 0x400, 0);
    // Writing the whole colour raised a setMask bit, while writing one element does not. Script
    // index 2 is green, so 0.5 lands in native slot 1 and the other slots stay.
    const int32_t before = n.setMask;
    Set(node, "coloradd", 0.5, 2);
    EXPECT_FLOAT_EQ(n.colourAdd[1], 0.5f);
    EXPECT_FLOAT_EQ(n.colourAdd[0], 0);
    EXPECT_EQ(n.setMask, before);

    float matrix[16];
    // A copy of the matrix, to show that the refused array of fifteen numbers changed none of the
    // sixteen elements.
    std::copy(n.matrix, n.matrix + 16, matrix);
    std::vector<V> fifteen(15, V(1.0));
    EXPECT_EQ(ReportOf([&] { Set(node, "matrix", Array(fifteen)); }), "Invalid array passed to matrix property");
    EXPECT_TRUE(std::equal(matrix, matrix + 16, n.matrix));
    EXPECT_EQ(ReportOf([&] { Set(node, "matrix", 1, 16); }),
              "Trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(ReportOf([&] { Get(node, "posx", 0); }), "trying to index a property which is not an array");
    // Text-only properties: another kind of node ignores the write.
    Set(node, "frameSizeX", 64);
    // This node belongs to a graphic track, so the write is dropped without an error and the
    // property reads -1.
    EXPECT_EQ(Get(node, "frameSizeX").Num(), -1);

    // Structs outliving their objects read nothing and take no writes.
    SequenceInstance_Destroy(inst);
    // Destroying the instance takes its nodes with it. Their structs remain, read as undefined,
    // and the write below must do nothing instead of touching freed memory.
    EXPECT_TRUE(Get(node, "posx").IsUndefined());
    Set(node, "posx", 3);
    EXPECT_TRUE(Get(iv, "headPosition").IsUndefined());

    // The sequence leaves the table through its struct; the struct stays, empty.
    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {seq}); }), "");
    EXPECT_EQ(Call("sequence_exists", {seq}).Num(), 0);
    EXPECT_TRUE(Get(seq, "length").IsUndefined());
}

// Builds a curve from its points upwards, then checks lookup, evaluation, refusals and what is
// left once the curve leaves the table.
TEST_F(SequenceScriptTest, CurvesChannelsAndPointsBuiltByScript)
{
    V curve = Call("animcurve_create");
    EXPECT_STREQ(curve.v.pObj->m_className, "AnimationCurve");
    V channel = Call("animcurve_channel_new");
    // The first point keeps its defaults and acts as the start at position 0 with value 0.
    V p0 = Call("animcurve_point_new"), p1 = Call("animcurve_point_new");
    Set(p1, "posx", 1);
    Set(p1, "value", 10);
    Set(channel, "points", Array({p0, p1}));
    Set(channel, "name", "x");
    Set(curve, "channels", Array({channel}));
    // A quarter of the way from 0 to 10 is 2.5. After the end point is raised to 20 the same
    // position gives 5, though nothing on the channel itself was written.
    EXPECT_EQ(Call("animcurve_channel_evaluate", {channel, 0.25}).Num(), 2.5);
    Set(p1, "value", 20);
    EXPECT_EQ(Call("animcurve_channel_evaluate", {channel, 0.25}).Num(), 5) << "a point write rebuilds the channel";
    // The curve may be given as a struct or a table index, and the channel by name or number; all
    // lead to the same struct objects.
    EXPECT_EQ(Call("animcurve_get_channel", {curve, "x"}).v.pObj, channel.v.pObj);
    EXPECT_EQ(Call("animcurve_get_channel", {0, 0}).v.pObj, channel.v.pObj);
    EXPECT_EQ(Call("animcurve_get", {0}).v.pObj, curve.v.pObj);
    EXPECT_EQ(Call("animcurve_get_channel_index", {curve, "x"}).Num(), 0);
    EXPECT_EQ(ReportOf([&] {
                  Call("animcurve_get_channel", {p0, 0});
              }),
              "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    // The expected text spells the name as animcurvechannel_evaluate, unlike the built-in that is
    // called, and the comparison is exact.
    EXPECT_EQ(ReportOf([&] {
                  Call("animcurve_channel_evaluate", {curve, 0.5});
              }),
              "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    EXPECT_EQ(ReportOf([&] {
                  Set(channel, "points", Array({p0, channel}));
              }),
              "Entry 1 in array passed to points property is not a point");
    // The refused array left the two points in place, which the evaluation at the end of the test
    // depends on.
    EXPECT_EQ(Items(Get(channel, "points")).size(), 2u);
    EXPECT_EQ(ReportOf([&] { Get(curve, "channels", 1); }), "Trying to access entry 1 in an array with 1 elements");

    EXPECT_EQ(Call("animcurve_exists", {curve}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {curve}); }), "");
    EXPECT_EQ(Call("animcurve_exists", {curve}).Num(), 0);
    // The struct keeps its curve after the table let it go.
    EXPECT_EQ(Call("animcurve_channel_evaluate", {channel, 0.5}).Num(), 10);
}

// A property write that the setter refuses raises its error and lets the
// written value go: the text a script wrote is held only by the caller again.
TEST_F(SequenceScriptTest, ARefusedCurvePropertyWriteKeepsNoCopyOfTheValue)
{
    // The struct setter lives in another built-in area, which is added only if the name is not
    // known yet.
    if (Function_FindBuiltin("variable_struct_set") < 0) Function_AddArea(BUILTIN_AREA_MISC);
    V channel = Call("animcurve_channel_new");
    V point = Call("animcurve_point_new");
    // The targets are references, so the table makes no further copies of the channel and point
    // values.
    const struct {
        const V& target;
        const char* property;
    } writes[] = {{channel, "iterations"}, {channel, "type"}, {point, "posx"}, {point, "value"}};
    for (const auto& w : writes) {
        // A new string for each row, so its count starts with this one holder and a leftover from
        // one row cannot hide in the next.
        V text("many");
        ASSERT_EQ(KindOf(&text.v), VALUE_STRING);
        // Goes through the built-in, not the fixture's Set, so the argument passing and the error
        // path of a real script call are covered. The call's own argument list is gone when the
        // count is read.
        const std::string report = ReportOf([&] { Call("variable_struct_set", {w.target, w.property, text}); });
        EXPECT_NE(report, "") << w.property << ": the write is refused";
        // A count of 1 means the local value is the last holder; a copy left behind by the refused
        // write would make it 2.
        EXPECT_EQ(text.v.pRefString->count.load(), 1) << w.property << ": " << report;
    }
}

// Objects that only a collected struct owned go with it; objects under them
// that another struct still holds are handed to that struct.
TEST_F(SequenceScriptTest, CollectingAnOwningStructKeepsHeldChildren)
{
    V kf = Keyframe(1, 7, 1, {Key(1, 0)});
    // The keyframe is rooted before the track exists, so it must outlive the track that takes it
    // into its list.
    GC_AddRoot(kf.v.pObj);
    {
        // The inner scope ends the C++ handles of both tracks before the collection. The type 11
        // track owns a sub-track no script holds, so that one goes with its parent.
        V track = Call("sequence_track_new", {1});
        Set(track, "keyframes", Array({kf}));
        V extra = Call("sequence_track_new", {11});
        Set(extra, "tracks", Array({Call("sequence_track_new", {1})}));
    }
    GC_Collect();
    GC_Collect();
    // Frame and channel are both read, because the key below the keyframe has to survive along
    // with it.
    EXPECT_EQ(Get(kf, "frame").Num(), 7);
    EXPECT_EQ(Items(Get(kf, "channels")).size(), 1u);
    GC_RemoveRoot(kf.v.pObj);
}

// The plain struct every struct-building built-in hands out: a fresh object
// (here one the allocator recycles) becomes extensible, of class "Object",
// over the shared Object prototype whose "toString" gives its text.
TEST_F(SequenceScriptTest, StructInitObjectMakesAFreshObjectAPlainStruct)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Flags and class name are spoiled first to imitate a reused object, so the initialiser must
    // set them and cannot rely on what the allocation left.
    o->m_flags = 0;
    o->m_className = "Stale";
    Struct_InitObject(o);
    V holder;
    holder.v.pObj = o;
    holder.v.flags = 0;
    // Wrapping the object by hand gives it a holder for the rest of the test.
    holder.v.kind = VALUE_STRUCT;
    EXPECT_STREQ(o->m_className, "Object");
    EXPECT_TRUE(o->m_flags & OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(o->m_prototype, Struct_GetObjectPrototype());
    // A real number owns nothing, so this value needs no release, unlike the text below.
    RValue seven;
    RValue_InitReal(&seven, 7);
    JS_PutProperty(o, "seven", &seven, false);
    RValue text;
    // The result is made undefined before the call, so the conversion starts from a valid value;
    // the string it then holds is released after the comparison.
    RValue_InitUndefined(&text);
    Struct_ToString(&text, o);
    EXPECT_EQ(std::string(RValue_GetText(&text)), "{ seven : 7 }");
    RValue_Release(&text);
    // JS_NewObject makes its structs the same way.
    V plain;
    JS_NewObject(&plain.v);
    EXPECT_STREQ(plain.v.pObj->m_className, "Object");
    EXPECT_EQ(plain.v.pObj->m_prototype, o->m_prototype);
}
