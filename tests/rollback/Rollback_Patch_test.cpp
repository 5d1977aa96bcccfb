// A state written by patching the last one saved with notes must be the
// state a whole save writes: the same bytes, saved-instance list and notes
// for a load; when anything but values changed since, the patch writes
// nothing and the whole save is left to do it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "RollbackGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_Blocks.h"
#include "rollback/Rollback_StreamForm.h"

using namespace rollback_test;
using testval::Num;
using testval::Str;

namespace {

using Bytes = std::vector<uint8_t>;

// What a save leaves: its bytes and list, and the notes of the world map.
struct Saved {
    bool written = false;
    Bytes bytes;
    std::vector<int32_t> list;
    int32_t count = 0;
    bool usable = false, allSaved = false;
    size_t blockStart = 0, blockEnd = 0;
    std::vector<uint64_t> spans, forced;
    std::vector<CInstance*> instances;
};

Saved Notes(bool written, const RollbackWriter& w, const std::vector<int32_t>& list, int32_t count)
{
    const RollbackWorldMap& map = g_RollbackWorldMap;
    Saved s;
    s.written = written;
    s.bytes.assign(w.Data(), w.Data() + w.Size());
    s.list = list;
    s.count = count;
    s.usable = map.usable;
    s.allSaved = map.allSaved;
    s.blockStart = map.blockStart;
    s.blockEnd = map.blockEnd;
    for (const RollbackSpanEntry& e : map.spans) {
        s.spans.push_back(uint64_t{e.start} << 32 | e.end);
        s.spans.push_back(reinterpret_cast<uintptr_t>(e.target));
    }
    for (const RollbackForcedEntry& e : map.forced) {
        s.forced.push_back(uint64_t{e.kind} << 32 | e.span);
        s.forced.push_back(reinterpret_cast<uintptr_t>(e.target));
    }
    s.instances = map.instances;
    return s;
}

// A whole save, or a patched one.
Saved Save(bool patched, bool noted)
{
    RollbackWriter w;
    std::vector<int32_t> list;
    int32_t count = 0;
    const bool written = patched ? Rollback_PatchInstances(w, &list, &count, noted)
                                 : Rollback_SerialiseInstances(w, &list, &count, noted);
    return Notes(written, w, list, count);
}
Saved Whole(bool noted) { return Save(false, noted); }
Saved Patched(bool noted) { return Save(true, noted); }

// A patch noted for a load of an earlier state of its plan, and the spans in
// which the notes have that state differ from the one written (none when
// they hold no such spans).
struct PatchedOverEarlier {
    Saved saved;
    const uint8_t* diffedWith;
    std::vector<uint32_t> differences;
};
PatchedOverEarlier PatchOverEarlier(const Bytes& earlier)
{
    RollbackWriter w;
    std::vector<int32_t> list;
    int32_t count = 0;
    const bool written = Rollback_PatchInstancesOver(w, &list, &count, earlier.data(), earlier.size());
    const RollbackWorldMap& map = g_RollbackWorldMap;
    return {Notes(written, w, list, count), map.diffedWith, map.diffedWith ? map.differences : std::vector<uint32_t>{}};
}

void ExpectSame(const Saved& a, const Saved& b, const std::string& what)
{
    EXPECT_EQ(a.bytes, b.bytes) << what;
    EXPECT_EQ(a.list, b.list) << what;
    EXPECT_EQ(a.count, b.count) << what;
    EXPECT_EQ(a.usable, b.usable) << what;
    EXPECT_EQ(a.allSaved, b.allSaved) << what;
    EXPECT_EQ(a.blockEnd, b.blockEnd) << what;
    if (!a.usable) return;
    EXPECT_EQ(a.blockStart, b.blockStart) << what;
    EXPECT_EQ(a.spans, b.spans) << what;
    EXPECT_EQ(a.forced, b.forced) << what;
    EXPECT_EQ(a.instances, b.instances) << what;
}

// What may change after a save, and whether a patch follows it (only
// values changed, each keeping its form).
struct PatchTest;
struct ChangeCase {
    const char* what;
    std::function<void(PatchTest&)> change;
    bool patched;
};

struct PatchTest : RollbackGameTest {
    static const std::vector<ChangeCase>& ChangeCases();
    CInstance *a = nullptr, *b = nullptr, *c = nullptr;
    RValue shared;  // the array a and b hold

    // An array of the numbers 0 .. n - 1.
    static RValue Numbers(int32_t n)
    {
        RValue a;
        RValue_InitArray(&a);
        for (int32_t k = 0; k < n; ++k) {
            const RValue v = Num(k);
            Array_SetValue(&a, &v, nullptr, k);
        }
        return a;
    }
    static void RemoveMember(ZBObjectBase* o, const char* name)
    {
        const int32_t id = Code_Variable_Find(name);
        RValue* record = o->m_slotMap->Find(id);
        ASSERT_NE(record, nullptr) << name;
        o->m_slotMap->Remove(id);
        RValue_Release(record);
        ValueSlot_Free(record);
    }

    // Two ships and a rock holding a value of each form a patch follows: a
    // number, a bool, short and long texts, undefined, a member not set yet
    // (left out), an array of numbers
    // both ships share, a struct of numbers one holds twice, a struct with a
    // text, and a path.
    void Build()
    {
        a = Create(0, 10, 20);
        b = Create(0, 30, 40);
        c = Create(1);
        SetNumber(a, "hp", 3);
        SetValue(a, "alive", testval::Bool(1));
        Put(a, "name", Str("unit"));
        Put(a, "motto", Str("a text of more than sixteen bytes"));
        RValue none;
        RValue_InitUndefined(&none);
        SetValue(a, "none", none);
        RValue_InitUnset(&none);
        SetValue(a, "later", none);
        shared = Numbers(3);
        SetValue(a, "path", shared);
        SetValue(b, "path", shared);
        SetNumber(NewStruct(a, "s"), "n", 2);
        SetValue(a, "again", *Member(a, "s"));
        ZBObjectBase* big = NewStruct(b, "big");
        Put(big, "t", Str("x"));
        SetNumber(big, "m", 4);
        SetNumber(b, "hp", 5);
        SetNumber(c, "hp", 1);
        c->SetPathIndex(0);
        c->m_pathTimeline->pathPosition = 0.25f;
    }
    void Clear()
    {
        RValue_Release(&shared);
        for (CInstance* i : Rollback_SavedInstances()) Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        room->RemoveDestroyedInstances(false);
    }
    void SetArrayItem(int32_t k, RValue v)
    {
        Array_SetValue(Member(a, "path"), &v, nullptr, k);
        RValue_Release(&v);
    }
};

const std::vector<ChangeCase>& PatchTest::ChangeCases()
{
    static const std::vector<ChangeCase> cases = {
        {"nothing", [](PatchTest&) {}, true},
        {"numbers, places and the path's position",
         [](PatchTest& t) {
             SetNumber(t.a, "hp", 9);
             t.a->m_x = 5;
             t.b->m_imageAngle = 90;
             SetNumber(Member(t.a, "s")->pObj, "n", 7);
             SetNumber(Member(t.b, "big")->pObj, "m", 8);
             t.c->m_pathTimeline->pathPosition = 0.5f;
         },
         true},
        // Written out whole instead of compared field by field.
        {"a move with the box to make current",
         [](PatchTest& t) {
             t.a->m_x = 12;
             t.a->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
         },
         true},
        {"a bool for a number", [](PatchTest& t) { SetValue(t.a, "hp", testval::Bool(0)); }, true},
        {"equal texts in other records",
         [](PatchTest& t) {
             t.Put(t.a, "name", Str("unit"));
             t.Put(Member(t.b, "big")->pObj, "t", Str("x"));
         },
         true},
        {"an array's number", [](PatchTest& t) { t.SetArrayItem(2, Num(42)); }, true},
        {"an array's number made a text", [](PatchTest& t) { t.SetArrayItem(1, Str("1")); }, false},
        {"member flags",
         [](PatchTest& t) {
             Member(t.a, "hp")->flags = PROP_ENUMERABLE;
             Member(t.a, "name")->flags = PROP_WRITABLE;
             Member(Member(t.b, "big")->pObj, "m")->flags = PROP_WRITABLE;
         },
         true},
        {"a struct given the loader's class name",
         [](PatchTest& t) { Member(t.a, "s")->pObj->m_className = kLoadedStructClass; }, true},
        {"a member added", [](PatchTest& t) { SetNumber(t.a, "mp", 1); }, false},
        {"a member removed", [](PatchTest& t) { RemoveMember(t.b, "hp"); }, false},
        {"a struct's member added", [](PatchTest& t) { SetNumber(Member(t.a, "s")->pObj, "k", 1); }, false},
        {"a text of another length", [](PatchTest& t) { t.Put(t.a, "name", Str("units")); }, false},
        {"another text of the same length",
         [](PatchTest& t) { t.Put(t.a, "motto", Str("a text of more than sixteen bytez")); }, false},
        {"a number made a text", [](PatchTest& t) { t.Put(t.a, "hp", Str("3")); }, false},
        {"a text let go, then another of its length made where it may have been",
         [](PatchTest& t) {
             SetNumber(t.a, "name", 0);
             t.Put(t.a, "name", Str("unix"));
         },
         false},
        {"undefined made a number", [](PatchTest& t) { SetNumber(t.a, "none", 0); }, false},
        {"a member set at last", [](PatchTest& t) { SetNumber(t.a, "later", 0); }, false},
        // A number unset in a run of numbers that held no unset member.
        {"a number unset",
         [](PatchTest& t) {
             RValue unset;
             RValue_InitUnset(&unset);
             SetValue(t.b, "hp", unset);
         },
         false},
        {"a struct's number unset",
         [](PatchTest& t) {
             RValue unset;
             RValue_InitUnset(&unset);
             SetValue(Member(t.b, "big")->pObj, "m", unset);
         },
         false},
        {"another struct of the same members", [](PatchTest& t) { SetNumber(t.NewStruct(t.a, "again"), "n", 2); },
         false},
        {"another array of the same numbers", [](PatchTest& t) { t.Put(t.b, "path", Numbers(3)); }, false},
        {"the array grown", [](PatchTest& t) { t.SetArrayItem(3, Num(3)); }, false},
        {"an instance destroyed",
         [](PatchTest& t) {
             Instance_DestroyTarget(t.b, t.b, TARGET_SELF, false, true);
             t.room->RemoveDestroyedInstances(false);
         },
         false},
        {"an instance created", [](PatchTest& t) { t.Create(1); }, false},
        {"a path begun", [](PatchTest& t) { t.a->SetPathIndex(0); }, false},
    };
    return cases;
}

TEST_F(PatchTest, PatchedStatesAreTheWholeSavesOrNotWrittenAtAll)
{
    // The plan is made by a whole save noted for a load or not.
    for (const ChangeCase& c : ChangeCases())
        for (const bool planNoted : {true, false})
            for (const bool noted : {true, false}) {
                const std::string what =
                    std::string(c.what) + (noted ? ", noted" : ", compared") + (planNoted ? "" : ", planned unnoted");
                Build();
                ASSERT_TRUE(Whole(planNoted).written) << what;
                c.change(*this);
                const Saved before = Notes(true, RollbackWriter{}, {}, 0);
                const Saved patch = Patched(noted);
                EXPECT_EQ(patch.written, c.patched) << what;
                if (patch.written) {
                    ExpectSame(patch, Whole(noted), what);
                } else {
                    // Nothing written and the notes left as they were.
                    EXPECT_TRUE(patch.bytes.empty()) << what;
                    ExpectSame(Notes(true, RollbackWriter{}, {}, 0), before, what);
                }
                Clear();
            }
}

// A state written from a plan matches the room exactly when a whole save now
// would write it again (the same bytes and saved-instance list), what changed
// since being only what the stream does not hold; once another plan is made,
// the block is not of it and matches nothing.
TEST_F(PatchTest, AStateMatchesTheRoomExactlyWhenAWholeSaveWouldWriteItAgain)
{
    std::vector<ChangeCase> cases = ChangeCases();
    cases.push_back({"a number changed and back",
                     [](PatchTest& t) {
                         SetNumber(t.a, "hp", 4);
                         SetNumber(t.a, "hp", 3);
                     },
                     true});
    for (const ChangeCase& c : cases)
        for (const bool planNoted : {true, false}) {
            const std::string what = std::string(c.what) + (planNoted ? "" : ", planned unnoted");
            Build();
            const Saved first = Whole(planNoted);
            const uint32_t plan = Rollback_LastBlockPlan();
            ASSERT_NE(plan, 0u) << what;
            auto match = [&] {
                return Rollback_InstancesMatch(plan, first.bytes.data(), first.bytes.size(), 0, first.list.data(),
                                               static_cast<int32_t>(first.list.size() * 4));
            };
            c.change(*this);
            const size_t end = match();
            const Saved now = Whole(false);
            EXPECT_EQ(end != 0, now.bytes == first.bytes && now.list == first.list) << what;
            EXPECT_TRUE(end == 0 || end == first.bytes.size()) << what;
            EXPECT_EQ(match(), 0u) << what << ": a block of the plan before";
            Clear();
        }
}

// A patch follows its own notes: a state patched from a patched one is still
// the whole save's, and a whole save that cannot be patched (a value of a form
// the steps do not follow) leaves nothing to patch from.
TEST_F(PatchTest, PatchesFollowOneAnotherUntilAWholeSaveCannotBePatched)
{
    Build();
    ASSERT_TRUE(Whole(true).written);
    for (int32_t k = 0; k < 3; ++k) {
        SetNumber(a, "hp", k);
        const Saved patch = Patched(true);
        ASSERT_TRUE(patch.written) << k;
        ExpectSame(patch, Whole(true), std::to_string(k));
    }
    // An instance reference is written as an ordinal of the saved list.
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, b->m_id);
    SetValue(a, "other", ref);
    ASSERT_TRUE(Whole(true).written);
    EXPECT_FALSE(Patched(true).written);
    Clear();
}

// A patch into a recycled block that holds an earlier patch of the plan
// writes only the steps' bytes: it is the patch written over a copy of the
// plan (into the same block once another holder wrote over it), and still
// the whole save's after values change from round to round.
TEST_F(PatchTest, PatchesIntoRecycledBlocksAreThoseOverTheWholePlan)
{
    // The last block given back, taken as any other holder takes one, and
    // written over.
    auto overwritten = [] {
        void* block = RollbackBlock_Take(1);
        memset(block, 0xA5, RollbackBlock_Capacity(block));
        RollbackBlock_Give(block);
    };
    Build();
    ASSERT_TRUE(Whole(true).written);
    ASSERT_TRUE(Patched(true).written);
    for (int32_t k = 0; k < 3; ++k) {
        const std::string what = std::to_string(k);
        SetNumber(a, "hp", 10 + k);
        SetNumber(b, "hp", -k);
        SetNumber(c, "hp", k);
        SetNumber(Member(a, "s")->pObj, "n", 20 + k);
        a->m_x += 1;
        for (const bool noted : {true, false}) {
            const Saved held = Patched(noted);
            overwritten();
            const Saved copied = Patched(noted);
            ASSERT_TRUE(held.written) << what;
            ExpectSame(held, copied, what + (noted ? ", noted" : ", compared"));
        }
    }
    const Saved last = Patched(true);
    ExpectSame(last, Whole(true), "the last round");
    Clear();
}

// A block of the plan compared with the room through the plan finds the
// spans in which it differs from what a save would write now, exactly those
// a comparison of the two blocks finds, and takes the notes that save would
// take; when they differ outside every span (an array's number) or the plan
// no longer holds, it finds nothing.
TEST_F(PatchTest, ABlockComparedWithTheRoomFindsTheSpansThatDiffer)
{
    for (const ChangeCase& c : ChangeCases()) {
        Build();
        const Saved before = Whole(true);
        ASSERT_TRUE(before.written) << c.what;
        c.change(*this);
        const Saved now = Whole(true);
        RollbackWorldMap notes;
        std::vector<int32_t> list;
        int32_t count = 0;
        const bool found =
            Rollback_DiffInstances(before.bytes.data(), before.bytes.size(), 0, &list, &count, &notes);
        std::vector<uint32_t> compared;
        const bool inSpans = c.patched && before.bytes.size() == now.bytes.size() &&
                             RollbackMap_Differences(before.bytes.data(), now.bytes.data(), g_RollbackWorldMap,
                                                     &compared);
        EXPECT_EQ(found, inSpans) << c.what;
        if (found) {
            EXPECT_EQ(notes.differences, compared) << c.what;
            EXPECT_EQ(notes.diffedWith, before.bytes.data()) << c.what;
            EXPECT_EQ(list, now.list) << c.what;
            EXPECT_EQ(count, now.count) << c.what;
            EXPECT_EQ(notes.instances, now.instances) << c.what;
            EXPECT_EQ(notes.forced.size() * 2, now.forced.size()) << c.what;
        }
        Clear();
    }
}

// A patch over an earlier state of its plan finds, as it writes, the spans in
// which that state differs from the one written: exactly those a comparison
// of the two blocks finds; when they differ outside every span (an array's
// number) it leaves the blocks to be compared.
TEST_F(PatchTest, APatchOverAnEarlierStateFindsTheSpansThatDiffer)
{
    for (const ChangeCase& c : ChangeCases()) {
        if (!c.patched) continue;
        Build();
        const Saved before = Whole(true);
        ASSERT_TRUE(before.written) << c.what;
        c.change(*this);
        const PatchedOverEarlier patch = PatchOverEarlier(before.bytes);
        ASSERT_TRUE(patch.saved.written) << c.what;
        ExpectSame(patch.saved, Patched(true), c.what);
        std::vector<uint32_t> compared;
        const bool inSpans =
            RollbackMap_Differences(before.bytes.data(), patch.saved.bytes.data(), g_RollbackWorldMap, &compared);
        EXPECT_EQ(patch.diffedWith != nullptr, inSpans) << c.what;
        if (patch.diffedWith) {
            EXPECT_EQ(patch.diffedWith, before.bytes.data()) << c.what;
            EXPECT_EQ(patch.differences, compared) << c.what;
        }
        Clear();
    }
}

// Each field of a fixed part that changes alone is found by the comparison
// of a block with the room and by a patch over the block, as a comparison of
// the two blocks finds it.
TEST_F(PatchTest, EachFieldOfAFixedPartThatChangesIsFound)
{
    struct FieldCase {
        std::string what;
        std::function<void(CInstance*)> change;
    };
    std::vector<FieldCase> cases = {
        {"persistent", [](CInstance* i) { i->m_instanceFlags ^= INSTANCE_PERSISTENT; }},
        {"object", [](CInstance* i) { i->m_objectIndex += 1; }},
        {"sprite", [](CInstance* i) { i->m_spriteIndex = 7; }},
        {"blend", [](CInstance* i) { i->m_imageBlend = 0xFF; }},
        {"mask", [](CInstance* i) { i->m_maskIndex = 3; }},
        {"first alarm", [](CInstance* i) { i->m_alarms[0] = 5; }},
        {"last alarm", [](CInstance* i) { i->m_alarms[INSTANCE_ALARM_COUNT - 1] = 5; }},
        {"mouse over", [](CInstance* i) { i->m_mouseOverState = 1; }},
    };
    // The float fields, each moved by a quarter.
    const std::pair<const char*, float CInstance::*> floats[] = {
        {"sequence time", &CInstance::m_sequenceFrameTime},
        {"sequence time before", &CInstance::m_sequenceFrameTimePrevious},
        {"sequence speed", &CInstance::m_sequenceSpeedFactor},
        {"image index", &CInstance::m_imageIndex},
        {"image speed", &CInstance::m_imageSpeed},
        {"x scale", &CInstance::m_imageXScale},
        {"y scale", &CInstance::m_imageYScale},
        {"angle", &CInstance::m_imageAngle},
        {"alpha", &CInstance::m_imageAlpha},
        {"depth", &CInstance::m_depth},
        {"x", &CInstance::m_x},
        {"y", &CInstance::m_y},
        {"x start", &CInstance::m_xStart},
        {"y start", &CInstance::m_yStart},
        {"x before", &CInstance::m_xPrevious},
        {"y before", &CInstance::m_yPrevious},
        {"direction", &CInstance::m_direction},
        {"speed", &CInstance::m_speed},
        {"friction", &CInstance::m_friction},
        {"gravity direction", &CInstance::m_gravityDirection},
        {"gravity", &CInstance::m_gravity},
        {"horizontal speed", &CInstance::m_hspeed},
        {"vertical speed", &CInstance::m_vspeed},
        {"box left", &CInstance::m_bboxLeft},
        {"box right", &CInstance::m_bboxRight},
        {"box top", &CInstance::m_bboxTop},
        {"box bottom", &CInstance::m_bboxBottom},
        {"frame count", &CInstance::m_cachedFrameCount},
    };
    for (const auto& [what, field] : floats)
        cases.push_back({what, [field = field](CInstance* i) { i->*field += 0.25f; }});
    for (const FieldCase& c : cases) {
        Build();
        const Saved before = Whole(true);
        c.change(a);
        const Saved now = Whole(true);
        ASSERT_NE(now.bytes, before.bytes) << c.what;
        std::vector<uint32_t> compared;
        ASSERT_TRUE(RollbackMap_Differences(before.bytes.data(), now.bytes.data(), g_RollbackWorldMap, &compared))
            << c.what;
        RollbackWorldMap notes;
        std::vector<int32_t> list;
        int32_t count = 0;
        ASSERT_TRUE(Rollback_DiffInstances(before.bytes.data(), before.bytes.size(), 0, &list, &count, &notes))
            << c.what;
        EXPECT_EQ(notes.differences, compared) << c.what;
        EXPECT_EQ(notes.differences.size(), 1u) << c.what;
        const PatchedOverEarlier patch = PatchOverEarlier(before.bytes);
        ASSERT_TRUE(patch.saved.written) << c.what;
        EXPECT_EQ(patch.diffedWith, before.bytes.data()) << c.what;
        EXPECT_EQ(patch.differences, compared) << c.what;
        Clear();
    }
}

}  // namespace
