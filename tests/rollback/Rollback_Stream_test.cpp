#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "library/Function_Type.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_StreamForm.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Tail(const Bytes& b, size_t n) { return Bytes(b.end() - static_cast<long>(n), b.end()); }

Bytes SingleValue(const RValue& v)
{
    RollbackWriter w;
    Rollback_WriteSingleValue(w, &v);
    return Bytes(w.Data(), w.Data() + w.Size());
}

struct StreamTest : RollbackGameTest {
    // A ship and a rock, each with a number, a text and one array both
    // hold; the ship holds a plain struct p, the rock another, q.
    std::pair<CInstance*, CInstance*> TwoHolders()
    {
        CInstance* a = Create(0);
        CInstance* b = Create(1);
        RValue path;
        RValue_InitArray(&path);
        RValue one;
        RValue_InitReal(&one, 1);
        Array_SetValue(&path, &one, nullptr, 0);
        for (CInstance* i : {a, b}) {
            SetNumber(i, "hp", 3);
            i->AddString("tag", "kept", PROP_DEFAULT);
            SetValue(i, "path", path);
        }
        RValue_Release(&path);
        SetNumber(NewStruct(a, "p"), "n", 1);
        SetNumber(NewStruct(b, "q"), "n", 2);
        return {a, b};
    }
};

// Where a byte pattern starts in the block (the block's size when it is not there).
size_t Find(const Bytes& b, const Bytes& pattern)
{
    return static_cast<size_t>(std::search(b.begin(), b.end(), pattern.begin(), pattern.end()) - b.begin());
}

void PutInt(Bytes& b, size_t at, int32_t v) { memcpy(b.data() + at, &v, 4); }

TEST_F(StreamTest, MemberNumberIsItsNameKindAndDouble)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    const Bytes expected = {0x01, 0, 0, 0, 'h', 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x40};
    EXPECT_EQ(Tail(Block(), expected.size()), expected);
}

TEST_F(StreamTest, MemberAndSingleTextsAreTheirKindBytesAndTerminatorAtEveryLength)
{
    // Short texts are copied in pieces whose sizes depend on the length.
    CInstance* a = Create(0);
    for (const size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 14, 15, 16, 17, 40}) {
        std::string text;
        for (size_t k = 0; k < length; ++k) text += static_cast<char>('a' + k % 26);
        RValue v;
        RValue_InitString(&v, text.c_str());
        SetValue(a, "t", v);
        Bytes expected = {0x01, 0, 0, 0};
        expected.insert(expected.end(), text.begin(), text.end());
        expected.push_back(0);
        EXPECT_EQ(Tail(Block(), expected.size()), expected) << "member text of length " << length;
        EXPECT_EQ(SingleValue(v), expected) << "single text of length " << length;
        RValue_Release(&v);
    }
    // A record whose length does not match its text: the text up to its
    // terminator is written.
    char text[] = "abc";
    RefString record;
    record.text = text;
    record.length = 1;
    RValue odd;
    odd.pRefString = &record;
    odd.flags = 0;
    odd.kind = VALUE_STRING;
    EXPECT_EQ(SingleValue(odd), (Bytes{0x01, 0, 0, 0, 'a', 'b', 'c', 0}));
    record.text = nullptr;
}

TEST_F(StreamTest, StructMemberIsWrittenNewWithRefIdZero)
{
    CInstance* a = Create(0);
    RValue s;
    RValue_SetNewStruct(&s);
    SetNumber(s.pObj, "n", 2);
    SetValue(a, "s", s);
    RValue_Release(&s);
    const Bytes expected = {0x01, 0, 0, 0, 's', 0, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0,
                            0x01, 0, 0, 0, 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(Tail(Block(), expected.size()), expected);
}

// A struct of n numbers (one of them a bool), and a text among them or not,
// held by two members: the first writes its reference as new, then its count
// and members in ascending id; the second writes it as seen. Both come back
// as one struct with the members' values. The struct's names are new to the
// stream: the holder's members after it still find theirs.
TEST_F(StreamTest, StructsOfFewOrManyMembersAreWrittenOnceAndComeBackShared)
{
    auto put = [](Bytes& b, const void* p, size_t n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        b.insert(b.end(), q, q + n);
    };
    auto putInt = [&](Bytes& b, int32_t v) { put(b, &v, 4); };
    auto byId = [](const char* x, const char* y) { return Code_Variable_Lookup(x) < Code_Variable_Lookup(y); };
    const char* names[] = {"m0", "m1", "m2", "m3", "m4", "m5"};
    for (const int32_t n : {0, 1, 4, 5, 6}) {
        for (const bool text : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (text ? " with a text" : ""));
            CInstance* a = Create(0);
            RValue s;
            RValue_SetNewStruct(&s);
            std::vector<const char*> members;
            for (int32_t k = 0; k < n; ++k) {
                if (k == 1) s.pObj->AddBool(names[k], true, PROP_DEFAULT);
                else SetNumber(s.pObj, names[k], k + 0.5);
                members.push_back(names[k]);
            }
            if (text) {
                s.pObj->AddString("t", "hi", PROP_DEFAULT);
                members.push_back("t");
            }
            SetValue(a, "p", s);
            SetValue(a, "q", s);
            RValue_Release(&s);
            std::sort(members.begin(), members.end(), byId);
            const bool pFirst = byId("p", "q");
            Bytes content;
            putInt(content, static_cast<int32_t>(members.size()));
            for (const char* m : members) {
                put(content, m, strlen(m) + 1);
                const RValue* v = Member(Member(a, "p")->pObj, m);
                put(content, &v->kind, 4);
                if (KindOf(v) == VALUE_STRING) put(content, "hi", 3);
                else put(content, &v->val, 8);
            }
            // The block's last record is a's: its two members come last.
            Bytes expected;
            for (const bool first : {true, false}) {
                put(expected, (first == pFirst) ? "p" : "q", 2);
                const int32_t head[3] = {VALUE_STRUCT, 0, OBJECT_KIND_STRUCT};
                put(expected, head, sizeof head);
                expected.push_back(first ? REF_NEW : REF_SEEN);
                const int32_t id = 0;
                put(expected, &id, 4);
                if (first) expected.insert(expected.end(), content.begin(), content.end());
            }
            std::vector<int32_t> list;
            const Bytes block = Block(&list);
            EXPECT_EQ(Tail(block, expected.size()), expected);
            SetNumber(a, "p", 0);
            ASSERT_TRUE(Load(block, list));
            ASSERT_EQ(KindOf(Member(a, "p")), VALUE_STRUCT);
            ZBObjectBase* back = Member(a, "p")->pObj;
            EXPECT_EQ(Member(a, "q")->pObj, back);
            for (int32_t k = 0; k < n; ++k) {
                ASSERT_NE(Member(back, names[k]), nullptr) << names[k];
                EXPECT_EQ(KindOf(Member(back, names[k])), k == 1 ? VALUE_BOOL : VALUE_NUMBER) << names[k];
                if (k != 1) {
                    EXPECT_EQ(Member(back, names[k])->val, k + 0.5) << names[k];
                }
            }
            EXPECT_EQ(Block(), block);
            Instance_DestroyTarget(a, a, TARGET_SELF, false, true);
            room->RemoveDestroyedInstances(false);
        }
    }
}

// Structs of four numbers, each followed by a few numbers, all with the
// longest names kept short, in records of many sizes written into blocks
// that start small: every byte lands inside the block and the state comes
// back whole.
TEST_F(StreamTest, MembersAfterSmallStructsStayInsideTheBlock)
{
    // 15 characters each.
    auto name = [](const char* head, int32_t k) {
        char text[16];
        snprintf(text, sizeof text, "%s%08d", head, k);
        return std::string(text);
    };
    for (int32_t groups = 16; groups <= 40; groups += 3) {
        for (const int32_t after : {2, 5, 7}) {
            SCOPED_TRACE(std::to_string(groups) + " groups of a struct and " + std::to_string(after));
            CInstance* a = Create(0);
            int32_t member = 0;
            for (int32_t g = 0; g < groups; ++g) {
                RValue s;
                RValue_SetNewStruct(&s);
                for (int32_t m = 0; m < 4; ++m) SetNumber(s.pObj, name("structm", m).c_str(), g);
                SetValue(a, name("holderm", member++).c_str(), s);
                RValue_Release(&s);
                for (int32_t k = 0; k < after; ++k) SetNumber(a, name("holderm", member++).c_str(), k);
            }
            std::vector<int32_t> list;
            Block();  // the names are known from here on
            const Bytes block = Block(&list);
            SetNumber(a, name("holderm", 1).c_str(), -1);
            ASSERT_TRUE(Load(block, list));
            EXPECT_EQ(Member(a, name("holderm", 1).c_str())->val, 0);
            EXPECT_EQ(Member(Member(a, name("holderm", 0).c_str())->pObj, name("structm", 2).c_str())->val, 0);
            EXPECT_EQ(Block(), block);
            Instance_DestroyTarget(a, a, TARGET_SELF, false, true);
            room->RemoveDestroyedInstances(false);
        }
    }
}

TEST_F(StreamTest, SingleValueForms)
{
    RValue noRecord;
    noRecord.pRefArray = nullptr;
    noRecord.flags = 0;
    noRecord.kind = VALUE_ARRAY;
    EXPECT_EQ(SingleValue(noRecord), (Bytes{0x02, 0, 0, 0, 0x03, 0, 0, 0, 0}));
    // Without saved instances a reference keeps its raw id.
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, 100042);
    EXPECT_EQ(SingleValue(ref), (Bytes{0x0F, 0, 0, 0, 0xCA, 0x86, 0x01, 0}));
}

TEST_F(StreamTest, NoManagedInstanceGivesAnEmptyBlock)
{
    Create(2);  // not managed
    std::vector<int32_t> list;
    EXPECT_EQ(Block(&list), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(list, std::vector<int32_t>{0});
}

TEST_F(StreamTest, ReferenceToAnInstanceNotSavedIsUndefined)
{
    CInstance* a = Create(0);
    CInstance* gone = Create(0);
    CInstance* pending = Create(1);
    CInstance* loose = Create(2);
    Instance_DestroyTarget(gone, gone, TARGET_SELF, false, true);
    pending->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
    struct Case {
        CInstance* target;
        const char* name;
    } cases[] = {{gone, "g"}, {pending, "p"}, {loose, "u"}};
    for (const Case& c : cases) {
        for (const Case& d : cases) a->SlotById(Code_Variable_Lookup(d.name))->kind = VALUE_UNSET;
        RValue r;
        RValue_InitRef(&r, REFTYPE_INSTANCE, c.target->m_id);
        SetValue(a, c.name, r);
        const Bytes expected = {0x01, 0, 0, 0, static_cast<uint8_t>(c.name[0]), 0, 0x05, 0, 0, 0};
        EXPECT_EQ(Tail(Block(), expected.size()), expected) << c.name;
    }
}

TEST_F(StreamTest, BoundingBoxStandsLeftRightTopBottom)
{
    CInstance* a = Create(0);
    a->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    a->m_bboxLeft = 1;
    a->m_bboxTop = 2;
    a->m_bboxRight = 3;
    a->m_bboxBottom = 4;
    const Bytes b = Block();
    float box[4];
    memcpy(box, b.data() + 4 + 112, sizeof box);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 3);
    EXPECT_EQ(box[2], 2);
    EXPECT_EQ(box[3], 4);
}

TEST_F(StreamTest, SharedArraysAndSelfHoldingStructsComeBackShared)
{
    CInstance* a = Create(0);
    RValue arr;
    RValue_InitArray(&arr);
    RValue one;
    RValue_InitReal(&one, 1);
    Array_SetValue(&arr, &one, nullptr, 0);
    SetValue(a, "first", arr);
    SetValue(a, "second", arr);
    RValue_Release(&arr);
    RValue s;
    RValue_SetNewStruct(&s);
    SetValue(s.pObj, "me", s);
    SetValue(a, "s", s);
    RValue_Release(&s);

    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    // Change everything after the save.
    RValue other;
    RValue_InitArray(&other);
    SetValue(a, "second", other);
    RValue_Release(&other);
    SetNumber(a, "s", 0);
    a->m_x = 55;

    ASSERT_TRUE(Load(block, list));
    EXPECT_EQ(Instance_FindById(list[1]), a) << "the live instance is reused";
    EXPECT_EQ(a->m_x, 0);
    RValue* x = Member(a, "first");
    RValue* y = Member(a, "second");
    ASSERT_EQ(KindOf(x), VALUE_ARRAY);
    ASSERT_EQ(KindOf(y), VALUE_ARRAY);
    EXPECT_EQ(x->pRefArray, y->pRefArray);
    ASSERT_EQ(x->pRefArray->length, 1);
    EXPECT_EQ(x->pRefArray->items[0].val, 1);
    RValue* back = Member(a, "s");
    ASSERT_EQ(KindOf(back), VALUE_STRUCT);
    EXPECT_STREQ(back->pObj->m_className, "___struct___");
    RValue* me = Member(back->pObj, "me");
    ASSERT_EQ(KindOf(me), VALUE_STRUCT);
    EXPECT_EQ(me->pObj, back->pObj);
}

TEST_F(StreamTest, LoadReusesDestroysAndRecreatesWithTheSavedId)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    const int32_t bId = b->m_id;
    SetNumber(b, "hp", 7);
    RValue r;
    RValue_InitRef(&r, REFTYPE_INSTANCE, bId);
    SetValue(a, "target", r);
    CInstance* loose = Create(2);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);

    // b goes for good; c did not exist at the saved frame.
    Instance_DestroyTarget(b, b, TARGET_SELF, false, true);
    room->RemoveDestroyedInstances(false);
    CInstance* c = Create(0);

    // a gains a member after the saved frame; the load takes it away again.
    SetNumber(a, "later", 1);

    ASSERT_TRUE(Load(block, list));
    EXPECT_TRUE(Member(a, "later") == nullptr || Member(a, "later")->kind == VALUE_UNSET)
        << "a member gained after the saved frame";
    EXPECT_EQ(Block(), block) << "the room is the saved one again";
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_DESTROYED) << "created after the saved frame";
    EXPECT_FALSE(loose->m_instanceFlags & INSTANCE_DESTROYED) << "unmanaged instances are left alone";
    CInstance* again = Instance_FindById(bId);
    ASSERT_NE(again, nullptr) << "the record's instance takes back its id";
    EXPECT_EQ(again->m_objectIndex, 1);
    EXPECT_EQ(Member(again, "hp")->val, 7);
    RValue* target = Member(a, "target");
    ASSERT_EQ(KindOf(target), VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(target->v64 & 0xFFFFFFFF), bId);
}

// Records whose member sections have the same length but other names (and
// loads that follow one another) each take back their own members; a text
// equal to the one held stays the same text, a changed one is read anew.
TEST_F(StreamTest, SameLengthSectionsWithOtherNamesAndTextsLoadBack)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    SetNumber(a, "hp", 1);
    SetNumber(a, "power", 2);
    SetNumber(b, "ammo", 3);
    SetNumber(b, "fuel", 4);
    a->AddString("tag", "kept", PROP_DEFAULT);
    b->AddString("tag", "old", PROP_DEFAULT);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    RefString* kept = Member(a, "tag")->pRefString;

    for (int round = 0; round < 2; ++round) {
        SetNumber(a, "hp", 10);
        SetNumber(b, "fuel", 40);
        b->AddString("tag", "new", PROP_DEFAULT);
        ASSERT_TRUE(Load(block, list));
        EXPECT_EQ(Member(a, "hp")->val, 1);
        EXPECT_EQ(Member(a, "power")->val, 2);
        EXPECT_EQ(Member(b, "ammo")->val, 3);
        EXPECT_EQ(Member(b, "fuel")->val, 4);
        EXPECT_TRUE(Member(a, "ammo") == nullptr || Member(a, "ammo")->kind == VALUE_UNSET);
        EXPECT_TRUE(Member(b, "hp") == nullptr || Member(b, "hp")->kind == VALUE_UNSET);
        EXPECT_STREQ(RValue_GetText(Member(b, "tag")), "old");
        EXPECT_EQ(Member(a, "tag")->pRefString, kept) << "an equal text is kept";
        EXPECT_EQ(Block(), block);
    }
}

TEST_F(StreamTest, DamagedBlocksAreRefusedAndTheRoomStaysAsItWas)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    RValue s;
    RValue_SetNewStruct(&s);
    SetValue(s.pObj, "me", s);
    SetValue(a, "s", s);
    RValue_Release(&s);
    Create(1);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    a->m_x = 9;
    const Bytes before = Block();

    ConsoleCapture quiet;
    const int32_t truncatedBefore = g_RollbackStreamErrors[ROLLBACK_STREAM_TRUNCATED] +
                                    g_RollbackStreamErrors[ROLLBACK_STREAM_COUNT_OVER_DATA];
    for (size_t cut = 0; cut < block.size(); ++cut) {
        const Bytes part(block.begin(), block.begin() + static_cast<long>(cut));
        int32_t pos = 0;
        EXPECT_FALSE(Rollback_DeserialiseInstances(part.data(), static_cast<int32_t>(part.size()), &pos,
                                                   list.data(), static_cast<int32_t>(list.size() * 4)))
            << cut;
    }
    EXPECT_EQ(g_RollbackStreamErrors[ROLLBACK_STREAM_TRUNCATED] + g_RollbackStreamErrors[ROLLBACK_STREAM_COUNT_OVER_DATA],
              truncatedBefore + static_cast<int32_t>(block.size()));

    struct Case {
        Bytes bytes;
        RollbackStreamError why;
    } cases[] = {
        {{0, 0, 0, 0x80}, ROLLBACK_STREAM_COUNT_OVER_DATA},            // a count of 2^31
        {{0xFF, 0xFF, 0xFF, 0x7F}, ROLLBACK_STREAM_COUNT_OVER_DATA},   // more records than bytes
    };
    for (const Case& c : cases) {
        const int32_t n = g_RollbackStreamErrors[c.why];
        int32_t pos = 0;
        EXPECT_FALSE(Rollback_DeserialiseInstances(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &pos,
                                                   list.data(), static_cast<int32_t>(list.size() * 4)));
        EXPECT_EQ(g_RollbackStreamErrors[c.why], n + 1);
    }
    // A saved-instance list whose count runs past its size.
    const std::vector<int32_t> badList = {1000, 1};
    int32_t pos = 0;
    EXPECT_FALSE(Rollback_DeserialiseInstances(block.data(), static_cast<int32_t>(block.size()), &pos,
                                               badList.data(), 8));
    EXPECT_EQ(Block(), before) << "nothing changed by a refused load";
}

// A state saves the managed instances that are live: a record whose flags
// say otherwise (not managed, destroyed, pending destroy), for an instance
// of the room or one the load would make, is damage and is refused whole. Taken as it was, it made an instance that no
// later load took back, one more with every such load.
TEST_F(StreamTest, ARecordWithFlagsNoSavedInstanceHasIsRefused)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    Create(1);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    // The first record's flags follow the record count.
    uint32_t flags = 0;
    memcpy(&flags, block.data() + 4, 4);
    ASSERT_TRUE(flags & INSTANCE_MANAGED);
    const int32_t instances = Instance_IdMapCount();
    struct Case {
        const char* what;
        uint32_t flags;
    } cases[] = {
        {"not managed", flags & ~INSTANCE_MANAGED},
        {"destroyed", flags | INSTANCE_DESTROYED},
        {"pending destroy", flags | INSTANCE_DESTROY_PENDING},
    };
    for (const Case& c : cases) {
        Bytes damaged = block;
        PutInt(damaged, 4, static_cast<int32_t>(c.flags));
        for (const bool made : {false, true}) {
            // made: the list names an id no instance has, so the record's instance is new.
            std::vector<int32_t> ids = list;
            if (made) ids[1] = 400321;
            ConsoleCapture out;
            const int32_t counted = g_RollbackStreamErrors[ROLLBACK_STREAM_UNSAVED_INSTANCE];
            EXPECT_FALSE(Load(damaged, ids)) << c.what << made;
            EXPECT_EQ(g_RollbackStreamErrors[ROLLBACK_STREAM_UNSAVED_INSTANCE], counted + 1) << c.what << made;
            EXPECT_NE(std::string(out.error.Text())
                          .find("Rollback: the saved state is damaged (flags of an instance no state saves at byte 4); "
                                "nothing loaded.\n"),
                      std::string::npos)
                << out.error.Text();
            EXPECT_EQ(Block(), block) << c.what << made;
            EXPECT_EQ(Instance_IdMapCount(), instances) << c.what << made;
        }
    }
}

// A record whose flags say its destroy is under way loads a live instance:
// marked as being destroyed it could be neither destroyed by the game nor
// taken away by the next load of a state without it.
TEST_F(StreamTest, ARecordMarkedAsBeingDestroyedLoadsALiveInstance)
{
    Create(0);
    Create(1);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    uint32_t flags = 0;
    memcpy(&flags, block.data() + 4, 4);
    Bytes marked = block;
    PutInt(marked, 4, static_cast<int32_t>(flags | INSTANCE_DESTROY_STARTED));
    const int32_t instances = Instance_IdMapCount();
    for (const bool made : {false, true}) {
        // made: the list (its count, then the ids) names an id no instance
        // has, so the record's instance is new.
        std::vector<int32_t> ids = list;
        if (made) ids[1] = 400321;
        // Each load is followed by the frame's end, which takes the
        // destroyed instances away.
        ASSERT_TRUE(Load(marked, ids)) << made;
        g_RunRoom->RemoveDestroyedInstances(false);
        CInstance* loaded = Instance_FindById(ids[1]);
        ASSERT_NE(loaded, nullptr) << made;
        EXPECT_FALSE(loaded->m_instanceFlags & INSTANCE_DESTROY_STARTED) << made;
        ASSERT_TRUE(Load(block, list)) << made;
        g_RunRoom->RemoveDestroyedInstances(false);
        EXPECT_EQ(Instance_IdMapCount(), instances) << made;
        EXPECT_EQ(Instance_FindById(400321), nullptr) << made;
    }
}

// A record's fixed part cut short is reported at the byte where its fields
// run out: past the part up to the path flag, each whole 4-byte path field
// and the 2-byte mouse-over state that fit.
TEST_F(StreamTest, AFixedPartCutShortIsReportedWhereItsFieldsRunOut)
{
    CInstance* a = Create(0);
    a->SetPathIndex(0);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    // The count, the part up to the path flag, 13 path fields, the
    // mouse-over state and the image count.
    constexpr size_t kPath = 4 + 184, kMouse = kPath + 13 * 4, kImages = kMouse + 2, kEnd = kImages + 4;
    ASSERT_GT(block.size(), kEnd);
    // Shorter blocks fail on the record count.
    for (size_t cut = 4 + 194; cut < kEnd; ++cut) {
        const size_t at = cut < kMouse ? kPath + (cut - kPath) / 4 * 4 : cut < kImages ? kMouse : kImages;
        const Bytes part(block.begin(), block.begin() + static_cast<long>(cut));
        ConsoleCapture out;
        int32_t pos = 0;
        EXPECT_FALSE(Rollback_DeserialiseInstances(part.data(), static_cast<int32_t>(part.size()), &pos, list.data(),
                                                   static_cast<int32_t>(list.size() * 4)));
        const std::string text = out.error.Text();
        EXPECT_NE(text.find("(truncated at byte " + std::to_string(at) + ")"), std::string::npos)
            << cut << ": " << text;
    }
}

TEST_F(StreamTest, DamagedSingleValuesAreRefusedByReason)
{
    struct Case {
        Bytes bytes;
        RollbackStreamError why;
    } cases[] = {
        // A struct seen under a RefID nothing was entered with.
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 5, 0, 0, 0}, ROLLBACK_STREAM_BAD_REFID},
        // New with a RefID out of turn.
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 3, 0, 0, 0, 0, 0, 0, 0}, ROLLBACK_STREAM_BAD_REFID},
        {{0x10, 0, 0, 0}, ROLLBACK_STREAM_BAD_KIND},                                   // no such kind
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07}, ROLLBACK_STREAM_BAD_KIND},     // no such reference kind
        {{0x02, 0, 0, 0, 0x03, 0xFF, 0xFF, 0xFF, 0x7F}, ROLLBACK_STREAM_COUNT_OVER_DATA},  // array length
        {{0x01, 0, 0, 0, 'a', 'b'}, ROLLBACK_STREAM_TRUNCATED},                         // unterminated text
        {{0x00, 0, 0, 0, 0, 0}, ROLLBACK_STREAM_TRUNCATED},
    };
    ConsoleCapture quiet;
    for (const Case& c : cases) {
        const int32_t n = g_RollbackStreamErrors[c.why];
        RValue out;
        EXPECT_FALSE(Rollback_ReadSingleValue(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &out));
        EXPECT_EQ(g_RollbackStreamErrors[c.why], n + 1) << static_cast<int>(c.why);
        RValue_Release(&out);
    }
    // A whole value reads back.
    RValue arr;
    RValue_InitArray(&arr);
    RValue text;
    RValue_InitString(&text, "abc");
    Array_SetValue(&arr, &text, nullptr, 2);
    RValue_Release(&text);
    const Bytes bytes = SingleValue(arr);
    RValue back;
    ASSERT_TRUE(Rollback_ReadSingleValue(bytes.data(), static_cast<int32_t>(bytes.size()), &back));
    ASSERT_EQ(KindOf(&back), VALUE_ARRAY);
    ASSERT_EQ(back.pRefArray->length, 3);
    EXPECT_STREQ(RValue_GetText(&back.pRefArray->items[2]), "abc");
    RValue_Release(&back);
    RValue_Release(&arr);
}

// A load refills the plain struct a live member holds instead of making a
// new one (the saved members exactly); a struct of another class, or one the
// load has already taken for another saved struct, is replaced by a new one.
TEST_F(StreamTest, LoadRefillsThePlainStructsMembersHold)
{
    CInstance* a = Create(0);
    RValue plain, other;
    RValue_SetNewStruct(&plain);
    SetNumber(plain.pObj, "n", 1);
    RValue_SetNewStruct(&other);
    SetNumber(other.pObj, "n", 2);
    SetValue(a, "p", plain);
    SetValue(a, "q", other);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);

    SetNumber(plain.pObj, "n", 5);
    SetNumber(plain.pObj, "extra", 1);
    other.pObj->m_className = "Enemy";  // as a constructor names its structs
    ASSERT_TRUE(Load(block, list));
    RValue* p = Member(a, "p");
    RValue* q = Member(a, "q");
    ASSERT_EQ(KindOf(p), VALUE_STRUCT);
    ASSERT_EQ(KindOf(q), VALUE_STRUCT);
    EXPECT_EQ(p->pObj, plain.pObj) << "refilled";
    EXPECT_EQ(Member(p->pObj, "n")->val, 1);
    EXPECT_TRUE(Member(p->pObj, "extra") == nullptr || Member(p->pObj, "extra")->kind == VALUE_UNSET);
    EXPECT_NE(q->pObj, other.pObj) << "not a plain struct";
    EXPECT_STREQ(q->pObj->m_className, "___struct___");
    EXPECT_EQ(Member(q->pObj, "n")->val, 2);
    EXPECT_EQ(Block(), block);

    // Both members hold one struct now: it refills one of the two saved
    // structs, the other is made anew.
    SetValue(a, "p", plain);
    SetValue(a, "q", plain);
    ASSERT_TRUE(Load(block, list));
    p = Member(a, "p");
    q = Member(a, "q");
    EXPECT_NE(p->pObj, q->pObj);
    EXPECT_TRUE(p->pObj == plain.pObj || q->pObj == plain.pObj);
    EXPECT_EQ(Member(p->pObj, "n")->val, 1);
    EXPECT_EQ(Member(q->pObj, "n")->val, 2);
    EXPECT_EQ(Block(), block);
    RValue_Release(&plain);
    RValue_Release(&other);
}

// Loads the block over the world block the room was just saved as; mapped:
// the writer's notes on the world's stream are tied to the world block, as
// the session listener ties them to the block it hands over.
bool LoadOverWorld(const Bytes& block, const std::vector<int32_t>& list, const Bytes& world,
                   const std::vector<int32_t>& worldList, int32_t* pos, bool mapped = false)
{
    if (mapped) Rollback_MapBlock(world.data(), static_cast<int32_t>(world.size()));
    RollbackWorldState w;
    w.bytes = world.data();
    w.length = static_cast<int32_t>(world.size());
    w.list = worldList.data();
    w.listBytes = static_cast<int32_t>(worldList.size() * 4);
    return Rollback_DeserialiseInstances(block.data(), static_cast<int32_t>(block.size()), pos, list.data(),
                                         static_cast<int32_t>(list.size() * 4), true, &w);
}

// A load told the state the room is in sets only what the block differs in
// from it; a record it cannot settle so (other members, a changed struct or
// array, a struct the whole read would replace) and other instances take the
// whole read. With the writer's notes on the world's stream, a number of a
// plain struct a member holds is settled too. Either way the room saves as
// the block again.
TEST_F(StreamTest, LoadOverTheRoomsStateSetsWhatDiffersOrReadsTheWholeBlock)
{
    const std::pair<CInstance*, CInstance*> holders = TwoHolders();
    CInstance* const a = holders.first;
    CInstance* const b = holders.second;
    RValue one;
    RValue_InitReal(&one, 1);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool over;        // settled by what differs: the members keep their objects
        bool overMapped;  // the same with the writer's notes
    };
    const Case cases[] = {
        {"numbers and place", [&] { SetNumber(a, "hp", 5); b->m_x = 7; }, true, true},
        {"a longer text and a kind", [&] { b->AddString("tag", "a longer text", PROP_DEFAULT); a->AddString("hp", "x", PROP_DEFAULT); }, true, true},
        {"a struct's member", [&] { SetNumber(a, "hp", 5); SetNumber(Member(b, "q")->pObj, "n", 9); }, false, true},
        {"an array element", [&] { Array_SetValue(Member(a, "path"), &one, nullptr, 3); }, false, false},
        {"a member gained", [&] { SetNumber(b, "later", 1); }, false, false},
        {"a constructed struct", [&] { Member(a, "p")->pObj->m_className = "Enemy"; }, false, false},
        {"an instance made", [&] { Create(0); }, false, false},
    };
    // The instance made last stays in the room: both loads of that case
    // come last.
    for (const Case& c : cases) {
        for (const bool mapped : {false, true}) {
            const std::string what = std::string(c.what) + (mapped ? " (mapped)" : "");
            ASSERT_TRUE(Load(block, list)) << what;
            c.change();
            std::vector<int32_t> nowList;
            const Bytes now = Block(&nowList);
            RefArray* heldPath = Member(a, "path")->pRefArray;
            ZBObjectBase* heldP = Member(a, "p")->pObj;
            int32_t pos = 0;
            ASSERT_TRUE(LoadOverWorld(block, list, now, nowList, &pos, mapped)) << what;
            EXPECT_EQ(pos, static_cast<int32_t>(block.size())) << what;
            EXPECT_EQ(Block(), block) << what;
            const bool over = mapped ? c.overMapped : c.over;
            EXPECT_EQ(Member(a, "path")->pRefArray == heldPath, over) << what;
            EXPECT_EQ(Member(b, "path")->pRefArray, Member(a, "path")->pRefArray) << what;
            EXPECT_EQ(Member(a, "p")->pObj == heldP, over || strcmp(c.what, "a constructed struct") != 0) << what;
            EXPECT_STREQ(Member(a, "p")->pObj->m_className, "___struct___") << what;
            EXPECT_STREQ(Member(b, "q")->pObj->m_className, "___struct___") << what;
        }
    }
    RValue_Release(&one);
}

// A load without a state the room is known to be in is read over the state
// the room is in now, which the writer writes through its plan: where the
// room can be so written and the block differs from it only in numbers and
// places, only those are set (the members keep their arrays and structs) and
// what a whole read sets where nothing differs is set; anything else takes
// the whole read. Either way the room saves as the block again.
TEST_F(StreamTest, ALoadOverTheRoomsOwnStateSetsWhatDiffersOrReadsTheWholeBlock)
{
    const std::pair<CInstance*, CInstance*> holders = TwoHolders();
    CInstance* const a = holders.first;
    CInstance* const b = holders.second;
    RValue one;
    RValue_InitReal(&one, 1);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool over;  // read over the room's own state: the members keep their objects
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"numbers and place",
         [&] {
             SetNumber(a, "hp", 5);
             b->m_x = 7;
         },
         true},
        {"a struct's number", [&] { SetNumber(Member(a, "p")->pObj, "n", 9); }, true},
        {"member flags", [&] { Member(a, "hp")->flags = PROP_ENUMERABLE; }, true},
        {"a number made a text", [&] { a->AddString("hp", "x", PROP_DEFAULT); }, false},
        {"a longer text", [&] { b->AddString("tag", "a longer text", PROP_DEFAULT); }, false},
        {"an array element", [&] { Array_SetValue(Member(a, "path"), &one, nullptr, 3); }, false},
        {"a member gained", [&] { SetNumber(b, "later", 1); }, false},
        {"an instance made", [&] { Create(0); }, false},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> list;
        const Bytes block = Block(&list);
        c.change();
        RefArray* heldPath = Member(a, "path")->pRefArray;
        ZBObjectBase* heldP = Member(a, "p")->pObj;
        ConsoleCapture out;
        int32_t pos = 0;
        ASSERT_TRUE(Rollback_DeserialiseInstances(block.data(), static_cast<int32_t>(block.size()), &pos, list.data(),
                                                  static_cast<int32_t>(list.size() * 4)))
            << c.what;
        EXPECT_EQ(pos, static_cast<int32_t>(block.size())) << c.what;
        EXPECT_STREQ(out.error.Text(), "") << c.what;
        EXPECT_EQ(Block(), block) << c.what;
        EXPECT_EQ(Member(a, "path")->pRefArray == heldPath, c.over) << c.what;
        EXPECT_EQ(Member(b, "path")->pRefArray, Member(a, "path")->pRefArray) << c.what;
        EXPECT_EQ(Member(a, "p")->pObj, heldP) << c.what;
        EXPECT_STREQ(Member(a, "p")->pObj->m_className, "___struct___") << c.what;
        EXPECT_EQ(Member(a, "hp")->flags, static_cast<uint32_t>(PROP_DEFAULT)) << c.what;
    }
    RValue_Release(&one);
}

// The world's last value shorter than a number where the block holds one:
// the load over it reads no further than the world's bytes.
TEST_F(StreamTest, LoadOverAWorldEndingInAShortValueStaysInItsBytes)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    SetValue(a, "hp", undefined);
    std::vector<int32_t> worldList;
    const Bytes world = Block(&worldList);
    int32_t pos = 0;
    ASSERT_TRUE(LoadOverWorld(block, list, world, worldList, &pos));
    EXPECT_EQ(pos, static_cast<int32_t>(block.size()));
    EXPECT_EQ(Member(a, "hp")->val, 3);
    EXPECT_EQ(Block(), block);
}

// A load through the writer's notes sets what a whole read sets where
// nothing differs: member flags, the loader's class name of plain structs and
// the fields of an instance on a path. Another save, or the world block
// freed, unties the notes: the load then reads record by record.
TEST_F(StreamTest, LoadThroughTheWritersNotesSetsWhatAWholeReadSets)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    RValue path, q;
    RValue_InitUndefined(&q);
    RValue_InitArray(&path);
    RValue_SetNewStruct(&q);
    SetNumber(q.pObj, "n", 2);
    SetNumber(a, "hp", 3);
    SetValue(a, "path", path);
    SetValue(b, "q", q);
    RValue_Release(&path);
    RValue_Release(&q);
    a->SetPathIndex(0);
    a->m_pathTimeline->pathPosition = 0.25f;
    std::vector<int32_t> list;
    const Bytes block = Block(&list);

    struct Case {
        const char* what;
        std::function<void(const Bytes& now)> between;  // after the world's save, before the load
        bool mapped;                                      // the load goes through the notes
    };
    const Case cases[] = {
        {"tied", [](const Bytes&) {}, true},
        {"another save", [&](const Bytes&) { Block(); }, false},
        {"the world freed", [](const Bytes& now) { Rollback_UnmapBlock(now.data()); }, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(block, list)) << c.what;
        ZBObjectBase* held = Member(b, "q")->pObj;
        SetNumber(held, "n", 9);
        held->m_className = "Object";
        Member(a, "hp")->flags = PROP_ENUMERABLE;
        Member(held, "n")->flags = PROP_WRITABLE;
        a->m_pathTimeline->pathPosition = 0.75f;
        RefArray* heldPath = Member(a, "path")->pRefArray;
        std::vector<int32_t> nowList;
        const Bytes now = Block(&nowList);
        Rollback_MapBlock(now.data(), static_cast<int32_t>(now.size()));
        c.between(now);
        int32_t pos = 0;
        ASSERT_TRUE(LoadOverWorld(block, list, now, nowList, &pos)) << c.what;
        EXPECT_EQ(pos, static_cast<int32_t>(block.size())) << c.what;
        // Only the notes settle a struct's number without reading the record.
        EXPECT_EQ(Member(a, "path")->pRefArray == heldPath, c.mapped) << c.what;
        ASSERT_EQ(KindOf(Member(b, "q")), VALUE_STRUCT) << c.what;
        ZBObjectBase* back = Member(b, "q")->pObj;
        EXPECT_EQ(Member(back, "n")->val, 2) << c.what;
        EXPECT_STREQ(back->m_className, "___struct___") << c.what;
        EXPECT_EQ(Member(back, "n")->flags, static_cast<uint32_t>(PROP_DEFAULT)) << c.what;
        EXPECT_EQ(Member(a, "hp")->flags, static_cast<uint32_t>(PROP_DEFAULT)) << c.what;
        EXPECT_FLOAT_EQ(a->m_pathTimeline->pathPosition, 0.25f) << c.what;
        EXPECT_EQ(Block(), block) << c.what;
    }
}

// The room the notes are of may hold managed instances its state does not
// (one destroyed, one whose destroy is still to come): a load through the
// notes takes the room's instances as the whole read does, and the one still
// to be destroyed goes; with none of them, the notes' list is the room's.
TEST_F(StreamTest, LoadThroughTheNotesMeetsTheManagedInstancesTheStateLeftOut)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    struct Case {
        const char* what;
        std::function<CInstance*()> extra;  // the instance left out, or null
        bool goes;
    };
    const Case cases[] = {
        {"none", [] { return nullptr; }, false},
        {"destroyed",
         [&] {
             CInstance* i = Create(1);
             Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
             return i;
         },
         true},
        {"destroy to come",
         [&] {
             CInstance* i = Create(1);
             i->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
             i->m_destroyFrame = 5;
             return i;
         },
         true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(block, list)) << c.what;
        CInstance* extra = c.extra();
        SetNumber(a, "hp", 4);
        std::vector<int32_t> nowList;
        const Bytes now = Block(&nowList);
        int32_t pos = 0;
        ASSERT_TRUE(LoadOverWorld(block, list, now, nowList, &pos, true)) << c.what;
        EXPECT_EQ(Member(a, "hp")->val, 3) << c.what;
        if (extra) {
            EXPECT_EQ((extra->m_instanceFlags & INSTANCE_DESTROYED) != 0, c.goes) << c.what;
        }
        EXPECT_EQ(Block(), block) << c.what;
        room->RemoveDestroyedInstances(false);
    }
}

// The spans in which a block differs from the one the notes are of, for a
// byte changed anywhere (alone, or beside a changed number): a change inside a
// span's content names the span, one outside the instance block nothing; a
// change anywhere else, or one that leaves a span of another form (a number's
// kind, a fixed part's path flag), refuses the comparison.
TEST(WorldMapTest, TheSpansThatDifferAreFoundWhereverTheChangeLies)
{
    constexpr size_t kSize = 520, kFixed = sizeof(RollbackFixedPart) + kFixedTail;
    Bytes base(kSize);
    for (size_t k = 0; k < kSize; ++k) base[k] = static_cast<uint8_t>(k * 7 + 1);
    RollbackWorldMap map;
    map.blockStart = 4;
    map.blockEnd = kSize - 6;
    // A fixed part without a path, then numbers near each other, far apart
    // and close to the block's end.
    map.spans.push_back({9, static_cast<uint32_t>(9 + kFixed), nullptr});
    PutInt(base, 9 + offsetof(RollbackFixedPart, hasPath), 0);
    for (const uint32_t at : {210u, 226u, 238u, 330u, 440u, 490u, 502u}) {
        map.spans.push_back({at, at + static_cast<uint32_t>(kNumberBytes), nullptr});
        PutInt(base, at, VALUE_NUMBER);
    }
    // What the comparison gives for a change at q: -1 refused, else the
    // span named (the number of spans for none).
    auto expected = [&](size_t q) -> int32_t {
        if (q < map.blockStart || q >= map.blockEnd) return static_cast<int32_t>(map.spans.size());
        for (size_t e = 0; e < map.spans.size(); ++e) {
            const RollbackSpanEntry& s = map.spans[e];
            if (q < s.start || q >= s.end) continue;
            const size_t in = q - s.start;
            const bool number = s.end - s.start == kNumberBytes;
            const size_t form = number ? 0 : offsetof(RollbackFixedPart, hasPath);
            // The kind's top byte is not part of the kind.
            return in >= form && in < form + (number ? 3 : 4) ? -1 : static_cast<int32_t>(e);
        }
        return -1;
    };
    // Every vector width the processor has.
    for (const int32_t width : {16, 32, 64}) {
        Rollback_LimitVectorBytes(width);
        SCOPED_TRACE(width);
        for (const bool withSpan : {false, true}) {
            for (size_t q = 0; q < kSize; ++q) {
                Bytes bytes = base;
                // Adding 1 to a kind gives no number, to a path flag a path.
                bytes[q] = static_cast<uint8_t>(bytes[q] + 1);
                std::vector<uint32_t> want;
                int32_t e = expected(q);
                if (withSpan && q != 215) {
                    bytes[215] = static_cast<uint8_t>(bytes[215] + 1);
                    want.push_back(1);
                }
                if (e >= 0 && static_cast<size_t>(e) < map.spans.size() && (want.empty() || e != 1))
                    want.push_back(static_cast<uint32_t>(e));
                std::sort(want.begin(), want.end());
                std::vector<uint32_t> changed;
                const bool same = RollbackMap_Differences(bytes.data(), base.data(), map, &changed);
                ASSERT_EQ(same, e >= 0) << q << (withSpan ? " with a span" : "");
                if (same) {
                    EXPECT_EQ(changed, want) << q << (withSpan ? " with a span" : "");
                }
            }
        }
        // Every span changed at once, in two bytes of its value or tail:
        // each is named once.
        Bytes all = base;
        std::vector<uint32_t> every, changed;
        for (uint32_t e = 0; e < map.spans.size(); ++e) {
            const RollbackSpanEntry& s = map.spans[e];
            all[s.end - 1] = static_cast<uint8_t>(all[s.end - 1] + 1);
            all[s.end - 5] = static_cast<uint8_t>(all[s.end - 5] + 1);
            every.push_back(e);
        }
        ASSERT_TRUE(RollbackMap_Differences(all.data(), base.data(), map, &changed));
        EXPECT_EQ(changed, every);
    }
    Rollback_LimitVectorBytes(64);
}

TEST_F(StreamTest, MethodsComeBackBoundToTheirStruct)
{
    if (Function_FindBuiltin("method") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    CInstance* a = Create(0);
    RValue owner;
    RValue_SetNewStruct(&owner);
    SetNumber(owner.pObj, "n", 5);
    RValue m;
    RValue_InitUndefined(&m);
    ASSERT_TRUE(Method_FromFunctionId(&m, Function_FindBuiltin("is_struct")));
    RValue_Assign(&static_cast<CScriptRef*>(m.pObj)->m_boundSelf, &owner);
    const int32_t index = Method_GetFunctionIndex(&m);
    SetValue(a, "m", m);
    SetValue(a, "owner", owner);
    RValue_Release(&m);
    RValue_Release(&owner);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    SetNumber(a, "m", 0);
    SetNumber(a, "owner", 0);

    ASSERT_TRUE(Load(block, list));
    RValue* back = Member(a, "m");
    ASSERT_EQ(KindOf(back), VALUE_STRUCT);
    ASSERT_EQ(back->pObj->m_kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(Method_GetFunctionIndex(back), index);
    const RValue& bound = static_cast<CScriptRef*>(back->pObj)->m_boundSelf;
    ASSERT_EQ(KindOf(&bound), VALUE_STRUCT);
    EXPECT_EQ(bound.pObj, Member(a, "owner")->pObj) << "the struct both held is one struct again";
    EXPECT_EQ(Member(bound.pObj, "n")->val, 5);
    EXPECT_EQ(Block(), block);
}

TEST_F(StreamTest, ReferencesAreOrdinalsOfTheSavedInstanceList)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    RValue r;
    RValue_InitRef(&r, REFTYPE_INSTANCE, b->m_id);
    SetValue(a, "target", r);
    std::vector<int32_t> list;
    Bytes block = Block(&list);
    ASSERT_EQ(list, (std::vector<int32_t>{2, a->m_id, b->m_id}));
    // The reference is written as b's place in the list.
    const size_t at = Find(block, {'t', 'a', 'r', 'g', 'e', 't', 0, 0x0F, 0, 0, 0});
    ASSERT_LT(at, block.size());
    int32_t ordinal = -1;
    memcpy(&ordinal, block.data() + at + 11, 4);
    EXPECT_EQ(ordinal, 1);

    // Loaded with a list that names another id for b's place: the record
    // makes that instance and the reference follows the list.
    const std::vector<int32_t> moved = {2, a->m_id, 400123};
    ASSERT_TRUE(Load(block, moved));
    RValue* target = Member(a, "target");
    ASSERT_EQ(KindOf(target), VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(target->v64 & 0xFFFFFFFF), 400123);
    ASSERT_NE(Instance_FindById(400123), nullptr);
    EXPECT_EQ(Instance_FindById(400123)->m_objectIndex, 1);

    // An ordinal past the list is reported and read as the raw number.
    PutInt(block, at + 11, 7);
    ConsoleCapture out;
    ASSERT_TRUE(Load(block, moved));
    EXPECT_NE(std::string(out.error.Text()).find(
                  "Instance mapping is enabled but we tried to deserialise an out of range index. 7 is not in [0, 2]."),
              std::string::npos)
        << out.error.Text();
}

// Damage inside an instance's members: each refused with its reason counted
// and the room left as it was; an object kind the reader cannot make is
// reported and its members are read past, so the rest of the record loads.
TEST_F(StreamTest, DamagedMembersAreRefusedByReasonAndUnknownObjectsAreReadPast)
{
    CInstance* a = Create(0);
    RValue s;
    RValue_SetNewStruct(&s);
    SetNumber(s.pObj, "n", 2);
    SetValue(a, "s", s);
    RValue_Release(&s);
    SetNumber(a, "zz", 7);
    Create(1);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    // The struct member: kind, null flag, object kind, reference kind, RefID,
    // member count.
    const size_t at = Find(block, {'s', 0, 0x06, 0, 0, 0}) + 2;
    ASSERT_LT(at, block.size());
    a->m_x = 9;
    const Bytes before = Block();

    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
        RollbackStreamError why;
    } cases[] = {
        {"unknown value kind", 0, 0x10, ROLLBACK_STREAM_BAD_KIND},
        {"RefID past the table", 13, 5, ROLLBACK_STREAM_BAD_REFID},
        {"member count of 2^31 - 1", 17, 0x7FFFFFFF, ROLLBACK_STREAM_COUNT_OVER_DATA},
    };
    ConsoleCapture quiet;
    for (const Case& c : cases) {
        Bytes damaged = block;
        PutInt(damaged, at + c.offset, c.value);
        const int32_t n = g_RollbackStreamErrors[c.why];
        EXPECT_FALSE(Load(damaged, list)) << c.what;
        EXPECT_EQ(g_RollbackStreamErrors[c.why], n + 1) << c.what;
        EXPECT_EQ(Block(), before) << c.what;
    }

    Bytes unknown = block;
    PutInt(unknown, at + 8, 9);
    ConsoleCapture out;
    ASSERT_TRUE(Load(unknown, list));
    EXPECT_NE(std::string(out.error.Text()).find("No idea how to create OBJECT_KIND=9.\n"), std::string::npos);
    EXPECT_EQ(KindOf(Member(a, "s")), VALUE_UNDEFINED);
    EXPECT_EQ(Member(a, "zz")->val, 7) << "reading stayed in step";
    EXPECT_EQ(a->m_x, 0);
}

// A state the listener wrote, loaded back from the ring right after its
// checksum was verified, is read without the separate check of its form;
// one holding a value kind the reader refuses is still checked first and so
// refused whole, and a listener-written state handed in from elsewhere is
// checked too.
TEST_F(StreamTest, RingStatesAreCheckedUnlessWrittenReadableAndVerified)
{
    CInstance* a = Create(0);
    SetNumber(a, "hp", 3);
    Sync sync;
    Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    Sync_SaveCurrentFrame(&sync);
    SetNumber(a, "hp", 5);
    a->m_x = 4;
    ASSERT_TRUE(Sync_LoadFrame(&sync, 0));
    EXPECT_EQ(Member(a, "hp")->val, 3);
    EXPECT_EQ(a->m_x, 0);

    // A kind word no reader knows: written (and reported), so the state
    // cannot be read back; the check refuses it before hp changes.
    RValue* odd = a->FindOrAllocValue("odd");
    odd->bits = 0;
    odd->flags = 0;
    odd->kind = 0x10;
    ConsoleCapture quiet;
    Sync_IncrementFrame(&sync);
    SetNumber(a, "hp", 7);
    const int32_t badKinds = g_RollbackStreamErrors[ROLLBACK_STREAM_BAD_KIND];
    Sync_LoadFrame(&sync, 1);
    EXPECT_EQ(g_RollbackStreamErrors[ROLLBACK_STREAM_BAD_KIND], badKinds + 1);
    EXPECT_EQ(Member(a, "hp")->val, 7) << "refused whole";
    odd->kind = VALUE_UNSET;

    // The listener's own block, handed to it directly with its instance
    // count damaged, is checked and refused before any record is applied.
    Sync_IncrementFrame(&sync);
    const SavedFrame& slot = Sync_GetLastSavedFrame(&sync);
    const std::vector<uint8_t> copy(slot.state, slot.state + slot.stateSize);
    const int32_t overData = g_RollbackStreamErrors[ROLLBACK_STREAM_COUNT_OVER_DATA];
    memcpy(slot.state + 12, "\xFF\xFF\xFF\x7F", 4);
    SetNumber(a, "hp", 9);
    EXPECT_FALSE(Rollback_Listener()->LoadGameState(slot.state, slot.stateSize, slot.list, slot.listSize));
    EXPECT_EQ(g_RollbackStreamErrors[ROLLBACK_STREAM_COUNT_OVER_DATA], overData + 1);
    EXPECT_EQ(Member(a, "hp")->val, 9);
    memcpy(slot.state, copy.data(), copy.size());
    Sync_Free(&sync);
}

// The diff report of two states (a 12-byte header, then the instance block).
struct DiffTest : RollbackGameTest {
    Bytes State()
    {
        Bytes state(12, 0);
        const Bytes block = Block();
        state.insert(state.end(), block.begin(), block.end());
        return state;
    }
    static std::string Diff(const Bytes& a, const Bytes& b)
    {
        ConsoleCapture out;
        Rollback_DiffStates(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), false);
        return out.error.Text();
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(DiffTest, InstanceCountAlarmsSlotOrderAndFloatPrecision)
{
    CInstance* a = Create(0);
    SetNumber(a, "x1", 1.0);
    SetNumber(a, "x2", 2.0);
    const Bytes base = State();

    // Another instance: only the count line.
    CInstance* extra = Create(0);
    std::string text = Diff(base, State());
    EXPECT_NE(text.find("Diff in number of instances: 1 != 2\n"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "Instance 0"), 0u) << text;
    Instance_DestroyTarget(extra, extra, TARGET_SELF, false, true);
    room->RemoveDestroyedInstances(false);

    // Two alarms: one line each, under the one label.
    a->m_alarms[0] = 5;
    a->m_alarms[3] = 9;
    text = Diff(base, State());
    EXPECT_EQ(Count(text, "Instance 0 (ship) diff in timer[]: "), 2u) << text;
    EXPECT_NE(text.find("Instance 0 (ship) diff in timer[]: -1 9\n"), std::string::npos) << text;
    a->m_alarms[0] = a->m_alarms[3] = -1;

    // The members pair by place, not by name: x2 against x3. One member a
    // side, so that the place does not hang on where the ids fall in the map.
    a->SlotById(Code_Variable_Lookup("x1"))->kind = VALUE_UNSET;
    const Bytes onlyX2 = State();
    a->SlotById(Code_Variable_Lookup("x2"))->kind = VALUE_UNSET;
    SetNumber(a, "x3", 2.0);
    text = Diff(onlyX2, State());
    EXPECT_NE(text.find("Instance 0 (ship) diff in variable ids varMap.x2: " +
                        std::to_string(Code_Variable_Lookup("x2")) + " " + std::to_string(Code_Variable_Lookup("x3"))),
              std::string::npos)
        << text;
    a->SlotById(Code_Variable_Lookup("x3"))->kind = VALUE_UNSET;

    // Beyond float precision nothing is reported; a float-sized change is.
    SetNumber(a, "x1", 1.0 + 1e-12);
    SetNumber(a, "x2", 2.0);
    text = Diff(base, State());
    EXPECT_EQ(Count(text, "Instance 0"), 0u) << text;
    SetNumber(a, "x1", 1.5);
    text = Diff(base, State());
    EXPECT_NE(text.find("Instance 0 (ship) diff in varMap.x1: 1.000000 1.500000\n"), std::string::npos) << text;
}

// Animation curves, channels and points held by members: written with their
// bodies, read back as live objects, compared field by field.
struct CurveStreamTest : DiffTest {
    void TearDown() override
    {
        AnimCurve_FreeAll();
        DiffTest::TearDown();
    }
    static std::shared_ptr<CCurvePoint> NewPoint(float x, float v, float handle = 0)
    {
        auto p = std::make_shared<CCurvePoint>();
        p->posx = x;
        p->value = v;
        if (handle != 0) {
            p->inX = p->inY = -handle;
            p->outX = p->outY = handle;
        }
        return p;
    }
    static std::shared_ptr<CAnimCurveChannel> NewChannel(const char* name, int32_t type, int32_t iterations,
                                                         std::vector<std::shared_ptr<CCurvePoint>> points)
    {
        auto c = std::make_shared<CAnimCurveChannel>();
        c->name = name;
        c->hasName = true;
        c->type = type;
        c->iterations = iterations;
        c->points = std::move(points);
        return c;
    }
    // A curve of the curve table, as animcurve_create makes them.
    static std::shared_ptr<CAnimCurve> NewCurve(const char* name,
                                                std::vector<std::shared_ptr<CAnimCurveChannel>> channels)
    {
        auto c = AnimCurve_Create();
        c->name = name;
        c->hasName = true;
        c->channels = std::move(channels);
        return c;
    }
    // Sets the member to a struct showing the object.
    static void SetShown(ZBObjectBase* o, const char* name, const std::shared_ptr<CSequenceBaseClass>& object)
    {
        RValue v;
        RValue_InitUndefined(&v);
        SequenceScript_SetSharedValue(&v, object);
        SetValue(o, name, v);
        RValue_Release(&v);
    }
    template <typename T>
    static T* Shown(RValue* v, int32_t kind)
    {
        return static_cast<T*>(SequenceScript_FromValue(v, kind));
    }
};

TEST_F(CurveStreamTest, CurveIsWrittenWithItsChannelsAndPointsAfterOneHeader)
{
    CInstance* a = Create(0);
    SetShown(a, "c", NewCurve("k", {NewChannel("x", ANIMCURVE_LINEAR, 16, {NewPoint(0.5f, 1)})}));
    const Bytes expected = {
        0x01, 0, 0, 0, 'c', 0, 0x06, 0, 0, 0,  // one member c, a struct
        0, 0, 0, 0, 0x0B, 0, 0, 0,             // an object of kind 11
        0x00, 0, 0, 0, 0,                      // New, RefID 0
        'k', 0, 0x01, 0, 0, 0, 0, 0, 0, 0,     // name, one channel, made at run time
        'x', 0, 0, 0, 0, 0, 0x10, 0, 0, 0,     // channel name, linear, 16 iterations
        0x01, 0, 0, 0,                         // one point
        0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F,       // posx 0.5, value 1
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0,                            // the curve struct's own members: none
    };
    EXPECT_EQ(Tail(Block(), expected.size()), expected);
}

// Members overwritten after the save get back new objects outside the
// curve table, one struct where the saved state shared one; a curve a
// member still holds is refilled in place, keeping its slot in the table
// and the channels that did not change.
TEST_F(CurveStreamTest, CurvesChannelsAndPointsComeBackAndSaveEqual)
{
    CInstance* a = Create(0);
    auto curve = NewCurve("fade", {NewChannel("x", ANIMCURVE_BEZIER, 8, {NewPoint(0, 0, 0.1f), NewPoint(1, 2, 0.2f)}),
                                   NewChannel("", ANIMCURVE_SMOOTH, 4, {})});
    curve->fromGameData = true;
    SetShown(a, "c", curve);
    SetValue(a, "again", *Member(a, "c"));
    SetShown(a, "ch", NewChannel("alone", ANIMCURVE_LINEAR, 16, {NewPoint(0.25f, 3)}));
    SetShown(a, "pt", NewPoint(0.75f, -1, 0.5f));
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    const int32_t curves = AnimCurve_Count();

    for (const char* m : {"c", "again", "ch", "pt"}) SetNumber(a, m, 0);
    ASSERT_TRUE(Load(block, list));
    auto* c = Shown<CAnimCurve>(Member(a, "c"), SEQKIND_CURVE);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, curve.get()) << "a new curve";
    EXPECT_EQ(c->index, -1) << "outside the table";
    EXPECT_EQ(AnimCurve_Count(), curves);
    EXPECT_EQ(Member(a, "again")->pObj, Member(a, "c")->pObj) << "one struct, as saved";
    EXPECT_EQ(c->name, "fade");
    EXPECT_TRUE(c->fromGameData);
    ASSERT_EQ(c->channels.size(), 2u);
    const CAnimCurveChannel& x = *c->channels[0];
    EXPECT_EQ(x.name, "x");
    EXPECT_EQ(x.type, ANIMCURVE_BEZIER);
    EXPECT_EQ(x.iterations, 8);
    ASSERT_EQ(x.points.size(), 2u);
    EXPECT_EQ(x.points[1]->value, 2);
    EXPECT_EQ(x.points[1]->outY, 0.2f);
    EXPECT_EQ(x.points[1]->inX, -0.2f);
    EXPECT_FALSE(c->channels[1]->hasName);
    EXPECT_EQ(c->channels[1]->type, ANIMCURVE_SMOOTH);
    auto* ch = Shown<CAnimCurveChannel>(Member(a, "ch"), SEQKIND_CHANNEL);
    ASSERT_NE(ch, nullptr);
    ASSERT_EQ(ch->points.size(), 1u);
    EXPECT_EQ(ch->points[0]->posx, 0.25f);
    EXPECT_EQ(ch->Evaluate(0.9f), 3) << "the loaded channel evaluates";
    auto* pt = Shown<CCurvePoint>(Member(a, "pt"), SEQKIND_POINT);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->value, -1);
    EXPECT_EQ(pt->outX, 0.5f);
    EXPECT_EQ(Block(), block);

    // The curve a member holds now takes the saved one in place.
    SetShown(a, "c", curve);
    SetShown(a, "again", curve);
    const std::shared_ptr<CAnimCurveChannel> kept = curve->channels[1];
    curve->channels[0]->points[1]->value = 7;
    curve->name = "other";
    curve->channels.push_back(NewChannel("late", ANIMCURVE_LINEAR, 16, {}));
    ASSERT_TRUE(Load(block, list));
    EXPECT_EQ(Shown<CAnimCurve>(Member(a, "c"), SEQKIND_CURVE), curve.get()) << "refilled";
    EXPECT_EQ(AnimCurve_Get(curve->index), curve.get()) << "still in its slot";
    EXPECT_EQ(AnimCurve_FindByName("fade"), curve->index);
    ASSERT_EQ(curve->channels.size(), 2u);
    EXPECT_EQ(curve->channels[0]->points[1]->value, 2);
    EXPECT_EQ(curve->channels[1], kept) << "an unchanged channel stays";
    EXPECT_EQ(AnimCurve_Count(), curves);
    EXPECT_EQ(Block(), block);
}

// Counts inside a curve body are checked against the bytes left: a damaged
// one refuses the whole state; the room stays as it was.
TEST_F(CurveStreamTest, DamagedCountsInCurveBodiesAreRefused)
{
    CInstance* a = Create(0);
    SetShown(a, "c", NewCurve("kurve", {NewChannel("chan", ANIMCURVE_LINEAR, 16, {NewPoint(0, 1), NewPoint(1, 0)})}));
    SetNumber(a, "hp", 3);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    const size_t channelCount = Find(block, {'k', 'u', 'r', 'v', 'e', 0}) + 6;
    const size_t pointCount = Find(block, {'c', 'h', 'a', 'n', 0}) + 13;
    ASSERT_LT(pointCount, block.size());
    SetNumber(a, "hp", 9);
    const Bytes before = Block();

    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"channel count of 2^31 - 1", channelCount, 0x7FFFFFFF},
        {"negative channel count", channelCount, -1},
        {"two channels, one written", channelCount, 2},
        {"point count of 2^31 - 1", pointCount, 0x7FFFFFFF},
        {"negative point count", pointCount, -3},
    };
    const auto refusals = [] {
        int32_t n = 0;
        for (int32_t why : g_RollbackStreamErrors) n += why;
        return n;
    };
    ConsoleCapture quiet;
    for (const Case& c : cases) {
        Bytes damaged = block;
        PutInt(damaged, c.at, c.value);
        const int32_t refused = refusals();
        EXPECT_FALSE(Load(damaged, list)) << c.what;
        EXPECT_EQ(refusals(), refused + 1) << c.what;
        EXPECT_EQ(Block(), before) << c.what;
    }
    // A point alone, cut short.
    RValue point;
    RValue_InitUndefined(&point);
    SequenceScript_SetSharedValue(&point, NewPoint(1, 2));
    const Bytes whole = SingleValue(point);
    RValue_Release(&point);
    RValue back;
    ASSERT_TRUE(Rollback_ReadSingleValue(whole.data(), static_cast<int32_t>(whole.size()), &back));
    ASSERT_NE(Shown<CCurvePoint>(&back, SEQKIND_POINT), nullptr);
    EXPECT_EQ(Shown<CCurvePoint>(&back, SEQKIND_POINT)->value, 2);
    RValue_Release(&back);
    const Bytes cut(whole.begin(), whole.end() - 8);
    EXPECT_FALSE(Rollback_ReadSingleValue(cut.data(), static_cast<int32_t>(cut.size()), &back));
    RValue_Release(&back);
}

TEST_F(CurveStreamTest, DiffFollowsChannelsAndPoints)
{
    CInstance* a = Create(0);
    auto curve = NewCurve("k", {NewChannel("x", ANIMCURVE_LINEAR, 16, {NewPoint(0, 1), NewPoint(1, 0)})});
    SetShown(a, "c", curve);
    const Bytes base = State();
    EXPECT_EQ(Count(Diff(base, State()), "Instance 0"), 0u);

    curve->channels[0]->points[1]->value = 2;
    curve->channels[0]->iterations = 4;
    std::string text = Diff(base, State());
    EXPECT_NE(text.find("Instance 0 (ship) diff in varMap.c.channels[0]: 16 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Instance 0 (ship) diff in varMap.c.channels[0].points[1]: 0.000000 2.000000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "Instance 0"), 2u) << text;

    // Another channel count: that line only, no channel compared.
    curve->channels.push_back(NewChannel("y", ANIMCURVE_LINEAR, 16, {}));
    text = Diff(base, State());
    EXPECT_NE(text.find("Instance 0 (ship) diff in varMap.c: 1 2\n"), std::string::npos) << text;
    EXPECT_EQ(Count(text, ".channels["), 0u) << text;
}

}  // namespace
