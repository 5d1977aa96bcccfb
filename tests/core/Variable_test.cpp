// Variable numbering (the variable chunk of a data file), the built-in
// variable table, reads and writes by id, and the globals' saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Builtins.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Function_Internal.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "platform/CHashMap.h"
#include "platform/Hash.h"
#include "runner/Run_DataFile.h"

namespace {

// Fresh name tables and built-in table for each test; both are freed after.
struct VariableTest : ValueTest {
    void SetUp() override
    {
        // Ids depend on the order in which names are first met, so each test starts from an empty
        // name table. The base SetUp comes last: it finds the table already there and just clears
        // the error flags.
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        // Leaves an empty name table behind rather than none, and the bytecode version at 15, so
        // that tests of other fixtures do not inherit the names or the version of this one.
        Variable_BuiltIn_Free();
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
        Code_Variable_SetBytecodeVersion(15);
    }
};

// ---------------------------------------------------------------------------
// Numbering of the variable chunk

struct VariChunk : LoaderFixture {
    void SetUp() override
    {
        LoaderFixture::SetUp();
        Run_AttachBuiltins();
        // The built-in rows must be registered before a chunk is numbered, as names such as "x"
        // are to get the id of their row and not a fresh one.
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        // Undoes this fixture's part first and the base fixture's last, the reverse of SetUp. The
        // version goes back to 15 because a test may have loaded a game with another one.
        Variable_BuiltIn_Free();
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
        Code_Variable_SetBytecodeVersion(15);
        LoaderFixture::TearDown();
    }

    // Packs a small game whose variable chunk holds the given names, loads it and numbers the
    // chunk. The result has one id per chunk entry, in chunk order, repeats included. The two
    // counts are what the file declares and need not agree with the names, which lets a test
    // declare too few.
    std::vector<int32_t> Number(uint8_t version, uint32_t globals, uint32_t instances,
                                const std::vector<std::string>& names)
    {
        PackGame g;
        g.header.bytecodeVersion = version;
        g.link = {{"txs_Script_a"}};
        g.variables.globalCount = globals;
        g.variables.instanceCount = instances;
        for (const std::string& n : names) g.variables.variables.push_back({n, 0, 0, 0, std::nullopt});
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        // Code_Load is handed a pointer to these bytes, so they are kept in a member that outlives
        // this call and not in the local vector.
        m_file = file;
        EXPECT_TRUE(Code_Load(m_file.data(), static_cast<uint32_t>(m_file.size()))) << errors.Text();
        std::vector<int32_t> ids;
        // Versions from 15 on use the new layout; the tests pass 17 for it and 14 for the old one.
        Code_Variable_NumberChunk(g_Variables, g_GameHeader.bytecodeVersion >= 15, ids);
        return ids;
    }
    std::vector<uint8_t> m_file;
};

TEST_F(VariChunk, NewLayoutNumbersNamesInChunkOrderBuiltInsFirst)
{
    // One instance variable declared but four new names: the name list grows.
    std::vector<int32_t> ids = Number(17, 2, 1, {"score_total", "x", "speed_y", "score_total", "argument0", "lives_left"});
    // Names that belong to a built-in row take that row's id and use up no number, and a repeated
    // name gets its first id again. So score_total is 100000, x is 0, speed_y is 100001, the
    // second score_total is 100000 once more, argument0 is 91 + 2 = 93, and lives_left comes next
    // with 100002.
    const int32_t arg0 = BuiltinGlobalsStart + 2;
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 0, 100001, 100000, arg0, 100002}));
    EXPECT_STREQ(Code_Variable_GetName(0, 100000), "score_total");
    EXPECT_STREQ(Code_Variable_GetName(0, 100002), "lives_left");
    EXPECT_STREQ(Code_Variable_GetName(0, 0), "x");
    // This id has not been given out yet; the lookup of "made_later" below is what takes it.
    EXPECT_STREQ(Code_Variable_GetName(0, 100003), "<unknown variable>");
    EXPECT_EQ(g_InstanceVariableCount, 1u);
    EXPECT_EQ(g_VariableGlobalCount, 2);
    EXPECT_EQ(Code_Variable_Find("speed_y"), 100001);
    // Run-time lookups continue the same numbering.
    EXPECT_EQ(Code_Variable_Lookup("made_later"), 100003);
    EXPECT_EQ(Code_Variable_Lookup("speed_y"), 100001);
}

TEST_F(VariChunk, OldLayoutNumbersThroughTheNameArray)
{
    std::vector<int32_t> ids = Number(14, 0, 0, {"hp", "y", "hp", "mp"});
    // The same rules hold in the old layout: y is built-in row 1 and the second hp repeats the
    // first, so mp gets 100001, directly after hp.
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 1, 100000, 100001}));
    EXPECT_EQ(g_InstanceVariableCount, 2u);  // a declared 0 counts as 2
    EXPECT_STREQ(Code_Variable_GetName(0, 100001), "mp");
    EXPECT_STREQ(Code_Variable_GetName(0, 100002), "<unknown variable>");
}

TEST_F(VariChunk, LinkGlobalsThenCompletion)
{
    // Linking works in two passes: the globals get their numbers first, then, once the name array
    // exists, LinkComplete enters names under an id that is already known, or under a new one when
    // given -1.
    Code_Variable_Init(3, 3);
    EXPECT_EQ(Code_Variable_LinkGlobal("g_one"), 100000);
    EXPECT_EQ(Code_Variable_LinkGlobal("x"), 0);
    // "x" was answered with its built-in row in between and used up no number, so this is 100001
    // and not 100002.
    EXPECT_EQ(Code_Variable_LinkGlobal("g_two"), 100001);
    Code_Variable_CreateNameArray(3);
    EXPECT_EQ(Code_Variable_LinkComplete("g_one", 100000), 100000);
    // An id beyond the array of three is accepted and kept. Numbering goes on from the highest id
    // seen, so the next name without one gets 100006, leaving 100002 to 100004 unused. A built-in
    // name given with -1 still gets its row, here 9 for "speed".
    EXPECT_EQ(Code_Variable_LinkComplete("far_one", 100005), 100005);
    EXPECT_EQ(Code_Variable_LinkComplete("local_k", -1), 100006);
    EXPECT_EQ(Code_Variable_LinkComplete("speed", -1), 9);
    EXPECT_STREQ(Code_Variable_GetName(0, 100005), "far_one");
    EXPECT_EQ(Code_Variable_Find("far_one"), 100005);
}

// ---------------------------------------------------------------------------
// Built-in variable table

TEST_F(VariableTest, BuiltInIdsFollowTheRegistrationOrder)
{
    // Rows below this start belong to instances and rows from it on are global, so the last
    // instance row is 90. The ids are positions in the table: a row put in or taken out anywhere
    // moves those behind it, and this test is what notices. The arguments run on from 93, so
    // argument15 is 93 + 15 = 108.
    EXPECT_EQ(BuiltinGlobalsStart, 91);
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"x", 0}, {"y", 1}, {"speed", 9}, {"id", 15}, {"alarm", 16}, {"drawn_by_sequence", 90},
        {"argument_relative", 91}, {"argument", 92}, {"argument0", 93}, {"argument15", 108},
        {"argument_count", 109}, {"room_persistent", 137}, {"background_color", 138},
        {"background_showcolor", 139}, {"background_colour", 140}, {"background_showcolour", 141}, {"nonexistent_name", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Variable_BuiltIn_Find(c.name), c.id) << c.name;
    // The rows from here on are checked by their distance from audio_bus_main. It and the thirteen
    // rows after it end the table, so the last row is audio + 13 and the count audio + 14.
    const int32_t audio = Variable_BuiltIn_Find("audio_bus_main");
    EXPECT_EQ(Variable_BuiltIn_Find("os_type"), audio + 1);
    EXPECT_EQ(Variable_BuiltIn_Find("rollback_current_frame"), audio + 7);
    EXPECT_EQ(Variable_BuiltIn_Find("wallpaper_config"), g_BuiltinVariableCount - 1);
    EXPECT_EQ(g_BuiltinVariableCount, audio + 14);
    EXPECT_STREQ(Variable_BuiltIn_GetName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(g_BuiltinVariableCount), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(93), "argument0");

    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("os_type"), NO_ARRAY_INDEX, &v));
    EXPECT_EQ(v.kind, VALUE_NUMBER);
    EXPECT_EQ(v.val, 0.0);
    // An id outside the table makes the read fail, and out is set to unset rather than left with
    // the 0 of the read before.
    EXPECT_FALSE(Variable_GetBuiltIn(nullptr, 10000, NO_ARRAY_INDEX, &v));
    EXPECT_EQ(v.kind, VALUE_UNSET);
    EXPECT_FALSE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("id"), NO_ARRAY_INDEX, &v));  // no setter
}

TEST_F(VariableTest, TableFullShowsTheMessageAndKeepsFiveHundredRows)
{
    ConsoleCapture capture;
    const int32_t before = g_BuiltinVariableCount;
    std::vector<std::string> names;
    // The bound is included, so this makes one name more than there is room for. All names are
    // made before the first is added, so that their text does not move while rows are being
    // entered.
    for (int32_t i = before; i <= BUILTIN_VARIABLE_MAX; ++i) names.push_back("extra_row_" + std::to_string(i));
    for (const std::string& n : names) Variable_BuiltIn_Add(n.c_str(), BuiltIn_GetUndefined, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_NE(std::string(capture.error.Text()).find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
    // The surplus name is refused, the one before it takes the last row, and the first row is
    // still found: a full table must neither overwrite a row nor lose its lookup.
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(names[names.size() - 2].c_str()), BUILTIN_VARIABLE_MAX - 1);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
}

// Two different names with the same 31-bit hash (found by a birthday search).
std::pair<std::string, std::string> HashTwins()
{
    // Maps each hash met so far to its name. emplace does not replace an entry, so when it reports
    // the hash as taken, the entry still holds the earlier name, and that one and n are the pair.
    // The counter makes each name different, and with 31 bits a match can be expected after some
    // tens of thousands of names.
    std::unordered_map<uint32_t, std::string> seen;
    for (uint32_t i = 0;; ++i) {
        std::string n = "v" + std::to_string(i);
        uint32_t h = Hash_String(n.c_str()) & 0x7FFFFFFFu;
        auto [it, fresh] = seen.emplace(h, n);
        if (!fresh) return {it->second, n};
    }
}

TEST_F(VariableTest, NameSharingABuiltInsHashIsNotTakenForIt)
{
    // One twin becomes a built-in row and the other stays a script name. A lookup that compared
    // hashes alone would give the script's variable the id of the built-in, and writes to it would
    // end up there; both ways of looking a name up must give it an id of its own.
    auto [builtin, script] = HashTwins();
    ASSERT_NE(builtin, script);
    Variable_BuiltIn_Add(builtin.c_str(), BuiltIn_GetUndefined, nullptr);
    const int32_t row = g_BuiltinVariableCount - 1;
    EXPECT_EQ(Variable_BuiltIn_Find(builtin.c_str()), row);
    EXPECT_EQ(Variable_BuiltIn_Find(script.c_str()), -1);
    EXPECT_GE(Code_Variable_Lookup(script.c_str()), VARIABLE_ID_BASE);
    EXPECT_GE(Code_Variable_LookupAtLoad((script + "").c_str()), VARIABLE_ID_BASE);
    EXPECT_EQ(Code_Variable_Lookup(builtin.c_str()), row);
}

// ---------------------------------------------------------------------------
// Reads and writes on objects

ZBObjectBase* NewStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v.pObj;
}

// Reads a whole member and converts it, so the result says nothing about the stored kind; tests
// that care about the kind read it themselves. A member that is missing fails the test here.
double ReadNumber(ZBObjectBase* o, int32_t id)
{
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(Variable_GetValue(o, id, NO_ARRAY_INDEX, &out, false, false));
    double d = RValue_AsReal(&out);
    RValue_Release(&out);
    return d;
}

void WriteNumber(ZBObjectBase* o, int32_t id, double d)
{
    // The number holds no reference, so v needs no release after the write.
    RValue v;
    RValue_InitReal(&v, d);
    EXPECT_TRUE(Variable_SetValue(o, id, NO_ARRAY_INDEX, &v));
}

// The member index answers every lookup as the ordered map does, and the map's
// order (the order names are reported in) is the order a map without the
// index has after the same changes: dense named ids, far ones and small ones,
// through growth, removal (backward shifts) and clearing. What the variable
// read takes from a named id's home entry alone holds throughout: the id
// there is entered there, and an id entered elsewhere has its home entry
// tell so.
TEST(MemberIndex, AgreesWithTheMapAndKeepsItsOrder)
{
    // Three maps get the same changes: the indexed one under test, a plain one without the index,
    // and a standard map that says what should be found. The records serve as addresses to tell
    // apart and are not read.
    std::vector<RValue> records(64);
    ZBSlotIndex index;
    ZBSlotMap map(&index);
    CHashMap<int32_t, RValue*> plain(8);
    std::unordered_map<int32_t, RValue*> expected;
    // A fixed seed makes a failure repeat at the same step. The shift drops the low bits, which
    // repeat after short periods in this kind of generator and would otherwise steer the choices
    // made with small remainders.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // Half the draws fall on up to 97 neighbouring named ids, a quarter on seven ids 4,096 apart,
    // which agree in their low twelve bits and so press for the same places, and a quarter on the
    // small ids -1 to 3.
    auto pickId = [&](uint32_t r) {
        switch (r % 4) {
        case 0:
        case 1:
            return VARIABLE_ID_BASE + static_cast<int32_t>(r % 97);  // a dense run of names
        case 2:
            return VARIABLE_ID_BASE + static_cast<int32_t>(r % 7) * 4096;  // ids that share low bits
        default:
            return static_cast<int32_t>(r % 5) - 1;  // small ids, -1 among them
        }
    };
    int32_t pastHome = 0;
    for (int32_t step = 0; step < 4000; ++step) {
        const uint32_t r = next();
        const int32_t id = pickId(next());
        if (step % 1000 == 999) {
            map.Clear();
            plain.ClearWithCallback();
            expected.clear();
        } else if (r % 3 == 0) {
            // The id may well be absent, so removing nothing is covered as well. Likewise an
            // insert below may meet an id that is already there, and then has to replace its
            // record without raising the count.
            map.Remove(id);
            plain.Delete(id);
            expected.erase(id);
        } else {
            RValue* record = &records[r % records.size()];
            map.Insert(id, record);
            plain.Insert(id, record);
            expected[id] = record;
        }
        ASSERT_EQ(index.Count(), static_cast<int32_t>(expected.size()));
        for (int32_t probe = 0; probe < 8; ++probe) {
            const int32_t q = pickId(next());
            auto it = expected.find(q);
            ASSERT_EQ(map.Find(q), it == expected.end() ? nullptr : it->second) << "step " << step << " id " << q;
            // The shortcut through the home entry is for named ids, so small ids are checked
            // through Find alone.
            if (q < VARIABLE_ID_BASE) continue;
            const ZBSlotIndex::Entry* home = index.HomeEntry(q);
            if (home->id == q) {
                ASSERT_TRUE(it != expected.end() && home->record == it->second) << "step " << step << " id " << q;
            } else if (it != expected.end()) {
                // If the id is present but another sits in its home entry, that entry has to say
                // that the search must go on. A wrong no here would make a variable read treat the
                // object's own member as missing and go on to its prototype.
                ASSERT_TRUE(ZBSlotIndex::MayLieFurther(home)) << "step " << step << " id " << q;
                ++pastHome;
            }
        }
    }
    // Makes sure that the case above really came up during the run; without it the check could
    // pass without having tested an entry past its home.
    EXPECT_GT(pastHome, 0);
    std::vector<std::pair<int32_t, RValue*>> order, plainOrder;
    map.ForEach([&](int32_t id, RValue* r) { order.emplace_back(id, r); });
    for (const auto& e : plain) plainOrder.emplace_back(e.key, e.value);
    EXPECT_EQ(order, plainOrder);
    EXPECT_EQ(order.size(), expected.size());
}

// Every kind read by a named id: the value comes out as stored (a counted
// string with its own reference, an owned pointer without the ownership), and
// an out value that held a string gives it up first.
TEST_F(VariableTest, NamedReadsOfEveryKind)
{
    ZBObjectBase* s = NewStruct();
    RValue inner;
    JS_NewObject(&inner);
    static int32_t pointee = 0;
    struct Case {
        const char* name;
        void (*make)(RValue* v, const RValue* inner);
    };
    const Case cases[] = {
        {"member_number", [](RValue* v, const RValue*) { RValue_InitReal(v, 2.5); }},
        {"member_string", [](RValue* v, const RValue*) { RValue_InitString(v, "text"); }},
        {"member_int64", [](RValue* v, const RValue*) { RValue_InitInt64(v, -7); }},
        {"member_bool", [](RValue* v, const RValue*) { RValue_InitBool(v, 1); }},
        {"member_undefined", [](RValue* v, const RValue*) { RValue_InitUndefined(v); }},
        {"member_owned_ptr",
         [](RValue* v, const RValue*) {
             RValue_InitPtr(v, &pointee);
             v->flags |= RVALUE_FLAG_OWNED;
         }},
        {"member_struct", [](RValue* v, const RValue* in) { *v = *in; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = Code_Variable_Lookup(c.name);
        ASSERT_GE(id, VARIABLE_ID_BASE);
        RValue* slot = s->SlotById(id);
        c.make(slot, &inner);
        // Reads once into an empty value and once into one holding a string, since the read must
        // release what out held before it writes over it.
        for (bool outHeldAString : {false, true}) {
            RValue out;
            if (outHeldAString) RValue_InitString(&out, "held");
            else RValue_InitUndefined(&out);
            ASSERT_TRUE(Variable_GetValue(s, id, NO_ARRAY_INDEX, &out, false, false));
            EXPECT_EQ(out.kind, slot->kind);
            EXPECT_EQ(out.bits, slot->bits);
            // The copy must not carry the ownership flag, or both the member and the copy would
            // claim the same pointer. All other flags come along.
            EXPECT_EQ(out.flags, slot->flags & ~RVALUE_FLAG_OWNED);
            if (KindOf(slot) == VALUE_STRING) {
                // One reference for the member and one for out. Releasing out brings it back to 1,
                // so the read neither borrowed the member's reference nor took one too many.
                EXPECT_EQ(slot->pRefString->count.load(), 2);
            }
            RValue_Release(&out);
            if (KindOf(slot) == VALUE_STRING) {
                EXPECT_EQ(slot->pRefString->count.load(), 1);
            }
        }
        if (KindOf(slot) == VALUE_PTR) slot->flags &= ~RVALUE_FLAG_OWNED;  // the test's own pointee
    }
    // A member that exists but was never set reads as unset; an array member
    // reads through its element path.
    const int32_t unset = Code_Variable_Lookup("never_set");
    // SlotById enters the member without giving it a value. The read must then succeed and report
    // unset, unlike the read of a missing member, which returns false.
    s->SlotById(unset);
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(Variable_GetValue(s, unset, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(KindOf(&out), VALUE_UNSET);
    const int32_t list = Code_Variable_Lookup("list");
    RValue three;
    RValue_InitReal(&three, 3);
    // Writing element 1 of a member that does not exist makes it an array. It can then be read by
    // element, or as a whole when no index is given.
    EXPECT_TRUE(Variable_SetValue(s, list, 1, &three));
    EXPECT_TRUE(Variable_GetValue(s, list, 1, &out, false, false));
    EXPECT_EQ(RValue_AsReal(&out), 3.0);
    EXPECT_TRUE(Variable_GetValue(s, list, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(KindOf(&out), VALUE_ARRAY);
    RValue_Release(&out);
}

// A write by a named id over every kind of record the object holds: the new
// value's bits and kind, its flags without ownership, a reference taken for a
// string written and the old string let go of; a record written with itself
// keeps its flags.
TEST_F(VariableTest, NamedWritesOfEveryKindOverEveryKind)
{
    ZBObjectBase* s = NewStruct();
    using Make = void (*)(RValue* v);
    struct Kind {
        const char* name;
        Make make;
    };
    const Kind kinds[] = {
        {"number", [](RValue* v) { RValue_InitReal(v, 2.5); }},
        {"string", [](RValue* v) { RValue_InitString(v, "text"); }},
        {"int64", [](RValue* v) { RValue_InitInt64(v, -7); }},
        {"bool", [](RValue* v) { RValue_InitBool(v, 1); }},
        {"undefined", [](RValue* v) { RValue_InitUndefined(v); }},
        {"unset", [](RValue* v) { RValue_InitUnset(v); }},
        {"owned flag", [](RValue* v) {
             RValue_InitReal(v, 4);
             v->flags |= RVALUE_FLAG_OWNED;
         }},
    };
    const int32_t id = Code_Variable_Lookup("written");
    ASSERT_GE(id, VARIABLE_ID_BASE);
    for (const Kind& before : kinds) {
        for (const Kind& after : kinds) {
            SCOPED_TRACE(std::string(before.name) + " then " + after.name);
            RValue* slot = s->SlotById(id);
            // make writes over the record without looking at it, so whatever the last round left
            // there has to be released first.
            RValue_Release(slot);
            before.make(slot);
            RValue old = *slot;
            // The extra reference keeps the old string alive past the write. Its count goes from 1
            // to 2 here and must be 1 again afterwards, which proves that the member let go of it
            // exactly once.
            if (KindOf(&old) == VALUE_STRING) old.pRefString->count.fetch_add(1);
            RValue v;
            after.make(&v);
            ASSERT_TRUE(Variable_SetValue(s, id, NO_ARRAY_INDEX, &v));
            // The write must reuse the record in place; code that holds a pointer to the slot
            // would be left behind if it were replaced.
            EXPECT_EQ(slot, s->SlotById(id));
            EXPECT_EQ(slot->kind, v.kind);
            EXPECT_EQ(slot->bits, v.bits);
            EXPECT_EQ(slot->flags, v.flags & ~RVALUE_FLAG_OWNED);
            if (KindOf(&v) == VALUE_STRING) {
                // One reference for v and one for the record; had the write moved the string
                // instead of counting it, releasing v below would free the member's text.
                EXPECT_EQ(v.pRefString->count.load(), 2);
            }
            if (KindOf(&old) == VALUE_STRING) {
                EXPECT_EQ(old.pRefString->count.load(), 1);
            }
            RValue_Release(&old);
            v.flags &= ~RVALUE_FLAG_OWNED;
            RValue_Release(&v);
        }
    }
    // Written with itself, a record is left as it is.
    RValue* slot = s->SlotById(id);
    RValue_Release(slot);
    RValue_InitReal(slot, 4);
    slot->flags |= RVALUE_FLAG_OWNED;
    // Source and target are the same record here. Going through release and copy would drop the
    // value before it was read and strip the ownership flag, so the unchanged flag shows that the
    // write left it alone.
    ASSERT_TRUE(Variable_SetValue(s, id, NO_ARRAY_INDEX, slot));
    EXPECT_EQ(slot->flags, RVALUE_FLAG_OWNED);
    EXPECT_EQ(RValue_AsReal(slot), 4.0);
    slot->flags = 0;
    // An array member written with a number becomes that number.
    const int32_t list = Code_Variable_Lookup("written_list");
    RValue three;
    RValue_InitReal(&three, 3);
    // Writing element 0 first makes the member an array; the write without an index must then let
    // that array go and store the plain number, not put 3 into an element.
    ASSERT_TRUE(Variable_SetValue(s, list, 0, &three));
    ASSERT_EQ(KindOf(s->SlotById(list)), VALUE_ARRAY);
    ASSERT_TRUE(Variable_SetValue(s, list, NO_ARRAY_INDEX, &three));
    EXPECT_EQ(KindOf(s->SlotById(list)), VALUE_NUMBER);
    EXPECT_EQ(RValue_AsReal(s->SlotById(list)), 3.0);
}

// Does nothing when called; it just serves as the body of the function objects whose prototypes
// are compared below.
void F_VariableTestNothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// The shared prototypes keep "toString" by id: a new name table (a second game
// in the process, or a test after a loaded game) gives that id to another name.
TEST_F(VariableTest, SharedPrototypesFollowANewNameTable)
{
    // Making a struct and a function here has the shared prototypes set up under the old name
    // table, which is the state that must not survive into the new one.
    RValue before;
    JS_NewObject(&before);
    CScriptRef* function = JS_NewBuiltinFunction(F_VariableTestNothing, 0, false);
    const int32_t oldToString = Code_Variable_Find("toString");
    ASSERT_GE(oldToString, VARIABLE_ID_BASE);
    ASSERT_NE(function->m_prototype, nullptr);

    Code_Variable_Free();
    Code_Variable_Init(0, 0);
    // The new table's names take the ids the old one had, "toString"'s among them.
    int32_t score = -1;
    // New names get ids that rise by one, so asking for fresh names in turn reaches the id
    // "toString" had before and stops exactly on it.
    for (int32_t i = 0; score < oldToString; ++i) score = Code_Variable_Lookup(("hull_" + std::to_string(i)).c_str());
    EXPECT_EQ(score, oldToString);

    RValue after;
    JS_NewObject(&after);
    RValue out;
    RValue_InitUndefined(&out);
    // A prototype still keyed by the old id would answer this read of an ordinary name with the
    // toString function.
    EXPECT_FALSE(Variable_GetValue(after.pObj, score, NO_ARRAY_INDEX, &out, false, false));
    const int32_t toString = Code_Variable_Lookup("toString");
    EXPECT_NE(toString, score);
    ASSERT_TRUE(Variable_GetValue(after.pObj, toString, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_TRUE(JS_IsCallable(&out));
    RValue_Release(&out);
    // Objects made after the change get a new shared prototype, while the older struct keeps the
    // one it was made with. The same is checked for functions just below.
    EXPECT_NE(after.pObj->m_prototype, before.pObj->m_prototype);

    CScriptRef* later = JS_NewBuiltinFunction(F_VariableTestNothing, 0, false);
    EXPECT_NE(later->m_prototype, function->m_prototype);
    ASSERT_TRUE(Variable_GetValue(later, toString, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_TRUE(JS_IsCallable(&out));
    RValue_Release(&out);

    // The struct's text calls the member it finds by the current name.
    RValue text;
    RValue_InitUndefined(&text);
    after.pObj->AddReal("speed", 2, PROP_DEFAULT);
    // Both ways of making a struct's text are checked, this one and TextBuffer. "speed" is also
    // the name of a built-in row, but on a struct it is a plain member and prints as one.
    Struct_ToString(&text, after.pObj);
    EXPECT_EQ(TextOf(text), "{ speed : 2 }");
    RValue_Release(&text);
    TextBuffer t;
    t.AppendValue(&after);
    EXPECT_STREQ(t.text, "{ speed : 2 }");
    t.Free();
}

TEST_F(VariableTest, PrototypeReadAndShadowingWrite)
{
    ZBObjectBase* proto = NewStruct();
    ZBObjectBase* child = NewStruct();
    child->m_prototype = proto;
    const int32_t hp = Code_Variable_Lookup("hp");
    WriteNumber(proto, hp, 10);
    EXPECT_EQ(ReadNumber(child, hp), 10.0);
    // Reading through the prototype must not enter the member in the child, or later changes to
    // the prototype's value would no longer be seen.
    EXPECT_EQ(child->FindValueById(hp), nullptr);

    WriteNumber(child, hp, 3);
    EXPECT_EQ(ReadNumber(child, hp), 3.0);
    EXPECT_EQ(ReadNumber(proto, hp), 10.0);  // shadowed, not changed
}

// Takes a member out of an object's map, as struct removal does.
void RemoveMember(ZBObjectBase* o, int32_t id)
{
    // The id must be present, as the record is used without a check. It is fetched before Remove,
    // since the map no longer leads to it afterwards, and it is emptied before its slot is handed
    // back, so that no reference goes with it.
    RValue* record = o->m_slotMap->Find(id);
    o->m_slotMap->Remove(id);
    RValue_Release(record);
    RValue_InitUndefined(record);
    ValueSlot_Free(record);
}

// A named id, neither id nor avoid, whose home entry in o's index (which has
// storage) is id's: entered first, it sends id past its home.
int32_t SharingHome(const ZBObjectBase* o, int32_t id, int32_t avoid)
{
    // Compares the addresses of the entries, so the answer holds while the index keeps its size;
    // growth gives ids new homes. The search starts 1,048,576 above id to stay clear of the ids
    // that the tests give to names. With the same arguments and an index of the same size it finds
    // the same id again.
    for (int32_t b = id + (1 << 20);; ++b)
        if (b != avoid && o->m_slotIndex.HomeEntry(b) == o->m_slotIndex.HomeEntry(id)) return b;
}

// Enters id in o past its home entry (another id there) and gives its record.
RValue* SlotPastHome(ZBObjectBase* o, int32_t id)
{
    for (int32_t b = id + (1 << 20);; ++b) {
        // In the usual run the first turn finds id at its home, takes it out and puts another id
        // with the same home there; the second turn enters id again, finds the home taken and
        // returns the record further on. It is a loop because entering the other id can make the
        // index grow and move the homes. The record comes back without a value for the caller to
        // fill.
        RValue* record = o->SlotById(id);
        if (o->m_slotIndex.HomeEntry(id)->id != id) return record;
        // At its home entry: out again, and in again after another id there.
        RemoveMember(o, id);
        while (o->m_slotIndex.HomeEntry(b) != o->m_slotIndex.HomeEntry(id) || o->FindValueById(b) != nullptr) ++b;
        WriteNumber(o, b, 0);
    }
}

// A struct's read of a member its prototype holds goes from the struct's home
// entry of it to the prototype's: after a first read, each change that gives
// a fresh lookup another answer gives the reads after it that answer too,
// for a struct with a member of its own besides and for one without members,
// and the reads enter nothing in the struct nor change the order its members
// are reported in.
TEST_F(VariableTest, InheritedReadsFollowEveryChange)
{
    using Change = void (*)(ZBObjectBase* child, ZBObjectBase* proto, ZBObjectBase* other, int32_t id);
    struct Case {
        const char* what;
        Change change;
        bool found;
        double expected;
        bool own;  // the struct holds the id after the change
    };
    // The struct's own id, entered past its home entry (another id there).
    static const Change ownPastHome = [](ZBObjectBase* child, ZBObjectBase*, ZBObjectBase*, int32_t id) {
        WriteNumber(child, id + 2, 2);  // storage, room for two more without growing
        // This id takes the home entry first, so the one written next has to settle further on.
        // The read must then give the struct's own 3, neither the 4 at the home entry nor the
        // prototype's 10.
        WriteNumber(child, SharingHome(child, id, id + 1), 4);
        WriteNumber(child, id, 3);
    };
    static const Case cases[] = {
        {"nothing changed", [](ZBObjectBase*, ZBObjectBase*, ZBObjectBase*, int32_t) {}, true, 10, false},
        {"the prototype's value written",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) { WriteNumber(proto, id, 11); }, true, 11,
         false},
        {"a member of the struct's own",
         [](ZBObjectBase* child, ZBObjectBase*, ZBObjectBase*, int32_t id) { WriteNumber(child, id, 3); }, true, 3,
         true},
        {"a member of the struct's own past its home entry", ownPastHome, true, 3, true},
        {"a member of the struct's own past its home entry, the one at the home removed",
         [](ZBObjectBase* child, ZBObjectBase* proto, ZBObjectBase* other, int32_t id) {
             ownPastHome(child, proto, other, id);
             // Nothing has made the index grow since, so the search gives the same id that
             // ownPastHome entered. Removing it may shift the struct's own member back towards its
             // home, and the read must still find 3.
             RemoveMember(child, SharingHome(child, id, id + 1));
         },
         true, 3, true},
        {"a member of the struct's own past its home entry, then a read of another of the prototype's there",
         [](ZBObjectBase* child, ZBObjectBase* proto, ZBObjectBase* other, int32_t id) {
             ownPastHome(child, proto, other, id);
             // Passing the first id with this home as the one to avoid gives a second. It is not
             // in the struct, so its read finds the home taken, searches on and ends at the
             // prototype's 7; the reads of id after it must still give 3.
             const int32_t another = SharingHome(child, id, SharingHome(child, id, id + 1));
             WriteNumber(proto, another, 7);
             EXPECT_EQ(ReadNumber(child, another), 7.0);
         },
         true, 3, true},
        {"a member of the struct's own past its home entry, then removed",
         [](ZBObjectBase* child, ZBObjectBase* proto, ZBObjectBase* other, int32_t id) {
             ownPastHome(child, proto, other, id);
             // With its own member gone the struct must fall back to the prototype's 10, although
             // another id still sits in the home entry.
             RemoveMember(child, id);
         },
         true, 10, false},
        {"another of the prototype's members that shares the struct's home entry, the two read in turns",
         [](ZBObjectBase* child, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             const int32_t another = SharingHome(child, id, id + 1);
             WriteNumber(proto, another, 7);
             // The reads take turns, so an answer remembered for the home entry without checking
             // whose it was would give 7 where 10 is due.
             for (int32_t turn = 0; turn < 3; ++turn) {
                 EXPECT_EQ(ReadNumber(child, another), 7.0);
                 EXPECT_EQ(ReadNumber(child, id), 10.0);
             }
             EXPECT_EQ(ReadNumber(child, another), 7.0);
         },
         true, 10, false},
        {"the prototype's member removed",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) { RemoveMember(proto, id); }, false, 0,
         false},
        {"the prototype's member removed, another entered in its place",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             RemoveMember(proto, id);
             // Entered in the emptied place, this member makes the prototype's home entry hold a
             // different id. The read must notice that and fail, not return 5.
             WriteNumber(proto, SharingHome(proto, id, id), 5);
         },
         false, 0, false},
        {"the prototype's member removed and entered again",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             RemoveMember(proto, id);
             WriteNumber(proto, id, 12);
         },
         true, 12, false},
        {"the prototype's member entered again past its home entry",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             RemoveMember(proto, id);
             // The other id is written first and takes the home entry, so id lands further on in
             // the prototype this time, and the read has to search there to find 13.
             WriteNumber(proto, SharingHome(proto, id, id), 5);
             WriteNumber(proto, id, 13);
         },
         true, 13, false},
        {"another prototype",
         [](ZBObjectBase* child, ZBObjectBase*, ZBObjectBase* other, int32_t) { child->m_prototype = other; }, true,
         20, false},
        {"no prototype",
         [](ZBObjectBase* child, ZBObjectBase*, ZBObjectBase*, int32_t) { child->m_prototype = nullptr; }, false, 0,
         false},
        {"the prototype's index grown",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             // Forty more members make the index take larger storage, so an entry remembered by
             // address or place from the first read would no longer be the right one.
             for (int32_t k = 1; k <= 40; ++k) WriteNumber(proto, id + k, k);
         },
         true, 10, false},
        {"the struct's index grown",
         [](ZBObjectBase* child, ZBObjectBase*, ZBObjectBase*, int32_t id) {
             // The count starts at 1, so the struct gets 40 neighbours of id but not id itself,
             // and its read must still go to the prototype.
             for (int32_t k = 1; k <= 40; ++k) WriteNumber(child, id + k, k);
         },
         true, 10, false},
        {"the prototype's value a string",
         [](ZBObjectBase*, ZBObjectBase* proto, ZBObjectBase*, int32_t id) {
             RValue text;
             RValue_InitString(&text, "12");
             Variable_SetValue(proto, id, NO_ARRAY_INDEX, &text);
             RValue_Release(&text);
         },
         true, 12, false},
    };
    const int32_t id = Code_Variable_Lookup("inherited_hp");
    // These names are asked for directly after the first, so they take the ids from id + 1 to id +
    // 40 that the cases above write to.
    for (int32_t k = 1; k <= 40; ++k) Code_Variable_Lookup(("inherited_hp_" + std::to_string(k)).c_str());
    // Each case runs twice: once with a member of the struct's own, so that its index has storage
    // from the start, and once with an empty struct.
    for (const bool ownMember : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (ownMember ? "" : ", the struct without members at first"));
            ZBObjectBase* proto = NewStruct();
            ZBObjectBase* other = NewStruct();
            ZBObjectBase* child = NewStruct();
            child->m_prototype = proto;
            if (ownMember) WriteNumber(child, id + 1, 1);
            WriteNumber(proto, id, 10);
            WriteNumber(other, id, 20);
            // This first read comes before the change on purpose: it gives the read a chance to
            // remember its path, which the change then makes out of date.
            EXPECT_EQ(ReadNumber(child, id), 10.0);
            c.change(child, proto, other, id);
            // The members in the order they are reported in.
            auto members = [child] {
                std::vector<std::pair<int32_t, RValue*>> m;
                if (child->m_slotMap) child->m_slotMap->ForEach([&m](int32_t i, RValue* r) { m.emplace_back(i, r); });
                return m;
            };
            const auto before = members();
            // Two reads after the change, because the first may refresh something remembered that
            // the second then uses.
            for (int32_t read = 0; read < 2; ++read) {
                RValue out;
                RValue_InitUndefined(&out);
                EXPECT_EQ(Variable_GetValue(child, id, NO_ARRAY_INDEX, &out, false, false), c.found);
                if (c.found && KindOf(&out) == VALUE_STRING) {
                    EXPECT_EQ(TextOf(out), "12");
                } else if (c.found) {
                    EXPECT_EQ(KindOf(&out), VALUE_NUMBER);
                    EXPECT_EQ(out.val, c.expected);
                }
                RValue_Release(&out);
            }
            EXPECT_EQ(child->FindValueById(id) != nullptr, c.own);
            // Compares ids, records and their order with the list taken before the two reads, so a
            // read that entered, moved or replaced a member would show.
            EXPECT_EQ(members(), before);
        }
    }
}

// Many structs reading the same members of prototypes of their own, in turns:
// each read gives its own prototype's value.
TEST_F(VariableTest, InheritedReadsOfManyStructsKeepTheirOwnPrototypes)
{
    constexpr int32_t kStructs = 600, kMembers = 4;
    int32_t ids[kMembers];
    for (int32_t m = 0; m < kMembers; ++m) ids[m] = Code_Variable_Lookup(("shared_member_" + std::to_string(m)).c_str());
    std::vector<ZBObjectBase*> children;
    for (int32_t i = 0; i < kStructs; ++i) {
        ZBObjectBase* proto = NewStruct();
        ZBObjectBase* child = NewStruct();
        child->m_prototype = proto;
        // Each value is unique: struct 5 holds 5 * 4 + 2 = 22 in member 2. A read that took the
        // value of another struct's prototype, or of a neighbouring member, would give a different
        // number.
        for (int32_t m = 0; m < kMembers; ++m) WriteNumber(proto, ids[m], i * kMembers + m);
        children.push_back(child);
    }
    // From the second round on, each read comes after reads of all the other structs, so whatever
    // was remembered for it may have been pushed out or replaced.
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < kStructs; ++i) {
            for (int32_t m = 0; m < kMembers; ++m) {
                ASSERT_EQ(ReadNumber(children[static_cast<size_t>(i)], ids[m]), i * kMembers + m)
                    << "struct " << i << " member " << m << " round " << round;
            }
        }
    }
}

RValue* s_setterSelf = nullptr;
double s_setterValue = 0;
RValue* RecordingSetter(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    // self is stored as a bare address, just to be compared later with the object the write was
    // made on.
    s_setterSelf = reinterpret_cast<RValue*>(self);
    s_setterValue = RValue_AsReal(args[0]);
    return result;
}
RValue* FixedGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    // The result value may still hold something from before, so it is released before the number
    // goes in.
    RValue_Release(result);
    RValue_InitReal(result, 77);
    return result;
}

TEST_F(VariableTest, AccessorOnTheImmediatePrototypeTakesTheWrite)
{
    ZBObjectBase* proto = NewStruct();
    ZBObjectBase* child = NewStruct();
    child->m_prototype = proto;
    const int32_t id = Code_Variable_Lookup("width");
    RValue* slot = proto->SlotById(id);
    // An accessor is stored as a struct value whose object is the property, so the slot on the
    // prototype is filled in by hand with one.
    slot->pObj = Property_Create(nullptr, FixedGetter, RecordingSetter);
    slot->flags = 0;
    slot->kind = VALUE_STRUCT;

    EXPECT_EQ(ReadNumber(child, id), 77.0);
    WriteNumber(child, id, 5);
    // The setter lies on the prototype, but it must be run for the object written to, so self is
    // the child.
    EXPECT_EQ(reinterpret_cast<ZBObjectBase*>(s_setterSelf), child);
    EXPECT_EQ(s_setterValue, 5.0);
    EXPECT_EQ(child->FindValueById(id), nullptr);  // nothing shadowed
}

TEST_F(VariableTest, MissingMemberAndPreparedWrite)
{
    ZBObjectBase* s = NewStruct();
    const int32_t id = Code_Variable_Lookup("list");
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_FALSE(Variable_GetValue(s, id, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);

    // With both last flags set the read prepares a write: the missing member is created as an
    // array, grown to hold index 2, and out becomes a pointer to that element instead of its
    // value.
    EXPECT_TRUE(Variable_GetValue(s, id, 2, &out, true, true));
    ASSERT_EQ(out.kind, VALUE_PTR);
    RValue* element = static_cast<RValue*>(out.ptr);
    // Writes through the pointer into the array itself, which is why the member shows 4 at index 2
    // and a length of 3 without a further call.
    RValue_InitReal(element, 4);
    RValue* member = s->FindValueById(id);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(member->kind, VALUE_ARRAY);
    EXPECT_EQ(member->pRefArray->length, 3);
    EXPECT_EQ(member->pRefArray->items[2].val, 4.0);
}

int32_t s_getterCalls = 0;
bool CountingGetter(CInstance*, int32_t, RValue* result)
{
    ++s_getterCalls;
    RValue_InitReal(result, 12.5);
    return true;
}

TEST_F(VariableTest, BuiltInRowsOnInstancesAndOrdinaryMembersOnStructs)
{
    // Row 0 is "x". Its getter and setter are swapped for the length of the test, since the real
    // ones would treat the bare object made below as a full instance, and both are put back at the
    // end.
    BuiltinVariableGetter saved = g_BuiltinVariables[0].getter;
    BuiltinVariableSetter savedSetter = g_BuiltinVariables[0].setter;
    g_BuiltinVariables[0].getter = CountingGetter;
    g_BuiltinVariables[0].setter = nullptr;  // the object below is no real instance
    s_getterCalls = 0;

    ZBObjectBase* instance = ZBObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_INSTANCE, false);
    EXPECT_EQ(ReadNumber(instance, 0), 12.5);
    EXPECT_EQ(s_getterCalls, 1);

    ZBObjectBase* s = NewStruct();
    WriteNumber(s, 0, 3);  // id 0 on a struct is a member
    EXPECT_EQ(ReadNumber(s, 0), 3.0);
    EXPECT_EQ(s_getterCalls, 1);

    // Compiled code reaches the row for any self.
    RValue out;
    RValue_InitUndefined(&out);
    // Asked for directly by row, the getter runs even with the struct as self, so the count goes
    // up to 2, whereas the read by id just before found the struct's own member and left it at 1.
    EXPECT_TRUE(Variable_GetBuiltIn(reinterpret_cast<CInstance*>(s), 0, NO_ARRAY_INDEX, &out));
    EXPECT_EQ(s_getterCalls, 2);

    // Global rows are ordinary members of an instance.
    WriteNumber(instance, BuiltinGlobalsStart + 30, 8);
    EXPECT_EQ(ReadNumber(instance, BuiltinGlobalsStart + 30), 8.0);

    RValue v;
    RValue_InitReal(&v, 1);
    // The row exists but has no setter now, so the write must report, naming the variable, and
    // must not fall back to making a member with id 0.
    EXPECT_EQ(ReportOf([&] { Variable_SetValue(instance, 0, NO_ARRAY_INDEX, &v); }),
              "unable to set built in variable x\n");
    g_BuiltinVariables[0].getter = saved;
    g_BuiltinVariables[0].setter = savedSetter;
    // No real instance: walks of the collector's table for instances (a type
    // freed in a later test) must not take it for one.
    instance->m_kind = OBJECT_KIND_STRUCT;
}

TEST_F(VariableTest, ManagedInstanceRefusesWritesWhileLocked)
{
    // The hooks are global, so they are saved and put back at the end. The replacements call any
    // object managed and give the type name that the report is expected to quote.
    VariableInstanceHooks saved = g_VariableInstanceHooks;
    g_VariableInstanceHooks.isManaged = [](ZBObjectBase*) { return true; };
    g_VariableInstanceHooks.typeNameOf = [](ZBObjectBase*) -> const char* { return "obj_ship"; };
    ZBObjectBase* instance = ZBObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_INSTANCE, false);
    const int32_t id = Code_Variable_Lookup("fuel");
    g_RollbackGameRunning = 1;
    g_ManagedLockDepth = 1;
    g_ManagedLockReason = "Managed object can't be changed during the draw event";
    RValue v;
    RValue_InitReal(&v, 9);
    EXPECT_EQ(ReportOf([&] { Variable_SetValue(instance, id, NO_ARRAY_INDEX, &v); }),
              "Writing to variable 'fuel' in managed object 'obj_ship' which is read-only. Managed object can't be "
              "changed during the draw event");
    // The report has to come before the write touches the object, so not even an empty member may
    // have been made.
    EXPECT_EQ(instance->FindValueById(id), nullptr);
    // The rollback game is still marked as running here, so it is the lock depth going back to 0
    // that lets the write through.
    g_ManagedLockDepth = 0;
    WriteNumber(instance, id, 9);
    EXPECT_EQ(ReadNumber(instance, id), 9.0);
    g_RollbackGameRunning = 0;
    g_VariableInstanceHooks = saved;
    instance->m_kind = OBJECT_KIND_STRUCT;  // no real instance, as above
}

TEST_F(VariableTest, TargetReads)
{
    Variable_Global_CreateObject();
    const int32_t id = Code_Variable_Lookup("level");
    WriteNumber(g_pGlobalObject, id, 6);
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(Variable_GetValueOnIdChecked(TARGET_GLOBAL, id, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.val, 6.0);
    // Three outcomes are told apart: a found target gives the value, no one gives undefined, and
    // an id without an instance gives unset. All three return true, so a caller has to look at the
    // kind.
    EXPECT_TRUE(Variable_GetValueOnIdChecked(TARGET_NOONE, id, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    // No instance with that id: the checked read succeeds with unset.
    EXPECT_TRUE(Variable_GetValueOnIdChecked(100123, id, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    g_ArrayErrorState.set = false;
    EXPECT_EQ(ReportOf([&] { Variable_GetValueOnIdOrReport(-7, id, NO_ARRAY_INDEX, &out); }),
              "Unable to find any instance for object index '-7' name '(null)'");
    ZBObjectBase* s = NewStruct();
    // The struct itself is the target, held in a value made by hand that takes no reference, so it
    // is not released.
    RValue target;
    target.pObj = s;
    target.flags = 0;
    target.kind = VALUE_STRUCT;
    WriteNumber(s, id, 2);
    EXPECT_TRUE(Variable_GetValueFromTarget(&target, id, NO_ARRAY_INDEX, &out, nullptr, nullptr));
    EXPECT_EQ(out.val, 2.0);
    RValue v;
    RValue_InitReal(&v, 11);
    EXPECT_TRUE(Variable_SetValueOnTarget(&target, id, NO_ARRAY_INDEX, &v));
    EXPECT_EQ(ReadNumber(s, id), 11.0);
    RValue text;
    RValue_InitString(&text, "nope");
    // A text is no target to write to; the call says so by returning false and does not raise the
    // script exception.
    EXPECT_FALSE(Variable_SetValueOnTarget(&text, id, NO_ARRAY_INDEX, &v));
    RValue_Release(&text);
    EXPECT_STREQ(Variable_GetTargetName(reinterpret_cast<CInstance*>(s), nullptr, TARGET_SELF), "Object");
}

// ---------------------------------------------------------------------------
// Globals

struct GlobalsTest : VariableTest {
    void SetUp() override
    {
        VariableTest::SetUp();
        // The count is kept so TearDown can restore it; with 3 globals set here, positions 0 to 2
        // are the ones that get saved and loaded.
        savedCount = g_VariableGlobalCount;
        g_VariableGlobalCount = 3;
        // Earlier tests' globals are forgotten: ids are numbered afresh.
        Variable_Global_CreateObject()->ReleaseValues(true, nullptr);
        Variable_Global_Init();
    }
    void TearDown() override
    {
        g_VariableGlobalCount = savedCount;
        Variable_Global_FreeFlags();
        VariableTest::TearDown();
    }
    // Takes the position of a global and adds the base to get its id, so 0 to 2 stand for the
    // three declared ones. The cast just meets the parameter type of the call.
    void SetGlobal(int32_t p, const RValue& v) { Variable_Global_SetElement(VARIABLE_ID_BASE + p, NO_ARRAY_INDEX, const_cast<RValue*>(&v)); }
    std::string Text(int32_t p)
    {
        RValue out;
        RValue_InitUndefined(&out);
        Variable_Global_GetValue(VARIABLE_ID_BASE + p, NO_ARRAY_INDEX, &out, false, false);
        TextBuffer t;
        t.AppendValue(&out);
        std::string s = t.text ? t.text : "";
        t.Free();
        RValue_Release(&out);
        return s;
    }
    // One line for all three globals, so that a single comparison shows whether any of them
    // changed.
    std::string All() { return Text(0) + "|" + Text(1) + "|" + Text(2); }
    int32_t savedCount = 0;
};

TEST_F(GlobalsTest, SavedAndLoadedBackEqual)
{
    RValue a, b, c;
    RValue_InitReal(&a, 1.5);
    RValue_InitString(&b, "pilot");
    RValue_InitArray(&c);
    RValue two;
    RValue_InitReal(&two, 2);
    // Only element 1 is written, so element 0 is filled in as 0 and the array prints as "[ 0,2 ]".
    Array_SetValue(&c, &two, nullptr, 1);
    SetGlobal(0, a);
    SetGlobal(1, b);
    SetGlobal(2, c);
    // The globals hold references of their own by now, so the local string and array can go before
    // the save.
    RValue_Release(&b);
    RValue_Release(&c);
    const std::string saved = All();

    Buffer_Standard buffer(16, buffer_grow, 1);
    Variable_Global_Serialise(&buffer);
    RValue other;
    RValue_InitReal(&other, -1);
    // All three are overwritten so that an equal text after loading can come only from the buffer;
    // the assertion below makes sure that they did change.
    for (int32_t p = 0; p < 3; ++p) SetGlobal(p, other);
    ASSERT_NE(All(), saved);

    buffer.Seek(0, 0);
    ASSERT_TRUE(Variable_Global_Deserialise(&buffer));
    EXPECT_EQ(All(), saved);
    EXPECT_EQ(Variable_Global_FlagCount(), GLOBAL_FLAG_COUNT);
    // The text is also checked against a fixed one, since the comparison above would pass as well
    // if the globals had been stored wrongly from the start.
    EXPECT_EQ(saved, "1.50|pilot|[ 0,2 ]");
}

TEST_F(GlobalsTest, DamagedBlocksAreRejectedAndChangeNothing)
{
    RValue a;
    RValue_InitReal(&a, 7);
    for (int32_t p = 0; p < 3; ++p) SetGlobal(p, a);
    Buffer_Standard good(16, buffer_grow, 1);
    Variable_Global_Serialise(&good);
    const int32_t size = good.UsedSize();
    const std::string before = "7|7|7";
    ASSERT_EQ(All(), before);
    RValue other;
    RValue_InitReal(&other, 1);

    struct Damage {
        const char* what;
        int32_t keep;          // bytes kept of the good block
        int32_t patchAt;       // -1: none
        int32_t patchValue;
    };
    // The flag count sits right after the three values.
    const int32_t flagCountAt = size - 4 - 4 * GLOBAL_FLAG_COUNT;
    const Damage cases[] = {
        {"cut inside the values", 9, -1, 0},
        {"cut inside the flags", size - 10, -1, 0},
        {"flag count larger than the bytes left", size, flagCountAt, 0x7FFFFFFF},
        {"negative flag count", size, flagCountAt, -5},
        {"another number of globals", size, 0, 4},
    };
    for (const Damage& d : cases) {
        // The globals differ from the block so any partial load would show.
        for (int32_t p = 0; p < 3; ++p) SetGlobal(p, other);
        // The buffer is fixed at exactly the bytes kept, so a read past the cut fails instead of
        // growing the buffer.
        Buffer_Standard bad(d.keep, buffer_fixed, 1);
        memcpy(bad.Data(), good.Data(), static_cast<size_t>(d.keep));
        if (d.patchAt >= 0) memcpy(bad.Data() + d.patchAt, &d.patchValue, 4);
        bool result = true;
        EXPECT_EQ(ReportOf([&] { result = Variable_Global_Deserialise(&bad); }), "Save game format has changed")
            << d.what;
        // None of the three may have changed, even where the damage lies behind the values. So the
        // loader has to check the whole block, flags included, before it stores the first global.
        EXPECT_EQ(All(), "1|1|1") << d.what;
        EXPECT_EQ(Variable_Global_FlagCount(), GLOBAL_FLAG_COUNT) << d.what;
    }
}

// The reads by a named id that copy a plain value out themselves (of the
// object's own, of a prototype one or two steps up, of a global) give what
// the element path gives for the same record: for every kind, at its home
// entry or past it, into an out value that held nothing or a string. They
// create no member, leave the current variable owner as the element path
// does, and count references alike.
TEST_F(GlobalsTest, PlainReadsAgreeWithTheElementPath)
{
    RValue inner;
    JS_NewObject(&inner);
    static int32_t pointee = 0;
    struct Kind {
        const char* name;
        void (*make)(RValue* v, const RValue* inner);
    };
    const Kind kinds[] = {
        {"number", [](RValue* v, const RValue*) { RValue_InitReal(v, -2.5); }},
        {"int32", [](RValue* v, const RValue*) { RValue_InitInt32(v, 41); }},
        {"int64", [](RValue* v, const RValue*) { RValue_InitInt64(v, -7); }},
        {"bool", [](RValue* v, const RValue*) { RValue_InitBool(v, 1); }},
        {"undefined", [](RValue* v, const RValue*) { RValue_InitUndefined(v); }},
        {"owned_ptr",
         [](RValue* v, const RValue*) {
             RValue_InitPtr(v, &pointee);
             v->flags |= RVALUE_FLAG_OWNED;
         }},
        {"string", [](RValue* v, const RValue*) { RValue_InitString(v, "text"); }},
        {"struct", [](RValue* v, const RValue* in) { RValue_CopyConstruct(v, in); }},
        {"array",
         [](RValue* v, const RValue*) {
             RValue_InitArray(v);
             RValue two;
             RValue_InitReal(&two, 2);
             Array_SetValue(v, &two, nullptr, 1);
         }},
        {"property",
         [](RValue* v, const RValue*) {
             v->pObj = Property_Create(nullptr, FixedGetter, nullptr);
             v->flags = 0;
             v->kind = VALUE_STRUCT;
         }},
        {"unset", [](RValue* v, const RValue*) { RValue_InitUnset(v); }},
    };
    enum Place { kOwn, kPrototype, kGrandPrototype, kGlobal };
    const char* const placeNames[] = {"own", "prototype", "grandprototype", "global"};
    int32_t n = 0;
    for (const Kind& k : kinds) {
        for (int32_t place = kOwn; place <= kGlobal; ++place) {
            for (int32_t variant = 0; variant < 4; ++variant) {
                // The two low bits of variant give the four combinations: 0 is neither, 1 has a
                // string in out, 2 places the id past its home entry, and 3 does both.
                const bool outHeldAString = (variant & 1) != 0, pastHome = (variant & 2) != 0;
                SCOPED_TRACE(std::string(k.name) + " " + placeNames[place] + (pastHome ? " past its home entry" : "") +
                             (outHeldAString ? " over a string" : ""));
                ZBObjectBase* grand = NewStruct();
                ZBObjectBase* proto = NewStruct();
                ZBObjectBase* child = NewStruct();
                proto->m_prototype = grand;
                child->m_prototype = proto;
                // A new name for each of the 11 * 4 * 4 = 176 combinations, so that no object, the
                // global one included, already holds a record for the id.
                const int32_t id = Code_Variable_Lookup(("plain_read_" + std::to_string(n++)).c_str());
                ZBObjectBase* owners[] = {child, proto, grand, g_pGlobalObject};
                RValue* record = pastHome ? SlotPastHome(owners[place], id) : owners[place]->SlotById(id);
                k.make(record, &inner);
                // Sets a property flag on the record besides the value's own, so that a difference
                // in how the two ways of reading pass flags on would show in the comparison.
                record->flags |= PROP_WRITABLE;
                // Counted after the record was made, because for the struct's own case that record
                // is one of its members; from here on the number must not change.
                const int32_t childMembers = child->m_slotMap ? child->m_slotMap->Count() : 0;

                ZBObjectBase* self = place == kGlobal ? g_pGlobalObject : child;
                RValue expected;
                RValue_InitUndefined(&expected);
                // Reads the same record through the element path to get the value, flags and
                // references that the short way must match.
                ASSERT_TRUE(Array_GetElement(&expected, record, reinterpret_cast<CInstance*>(self), NO_ARRAY_INDEX, false,
                                             false));

                RValue held, out;
                RValue_InitString(&held, "held");
                // out shares the string with held, which makes its count 2; back at 1 after the
                // read, it shows that the old content was released once.
                if (outHeldAString) RValue_CopyConstruct(&out, &held);
                else RValue_InitUndefined(&out);
                // The global read leaves the owner null, as its element path does;
                // the others leave it as they found it.
                g_pCurrentVariableOwner = place == kGlobal ? proto : nullptr;
                const bool ok = place == kGlobal ? Variable_Global_GetValue(id, NO_ARRAY_INDEX, &out, false, false)
                                                 : Variable_GetValue(child, id, NO_ARRAY_INDEX, &out, false, false);
                EXPECT_TRUE(ok);
                EXPECT_EQ(g_pCurrentVariableOwner, nullptr);
                g_pCurrentVariableOwner = nullptr;
                EXPECT_EQ(out.kind, expected.kind);
                EXPECT_EQ(out.bits, expected.bits);
                EXPECT_EQ(out.flags, expected.flags);
                EXPECT_EQ(held.pRefString->count.load(), 1);
                if (KindOf(record) == VALUE_STRING) {
                    // The record, expected and out hold one reference each, so both ways of
                    // reading must have counted theirs.
                    EXPECT_EQ(record->pRefString->count.load(), 3);
                }
                EXPECT_EQ(child->m_slotMap ? child->m_slotMap->Count() : 0, childMembers);
                RValue_Release(&out);
                RValue_Release(&expected);
                RValue_Release(&held);
                if (KindOf(record) == VALUE_PTR) record->flags &= ~RVALUE_FLAG_OWNED;  // the test's own pointee
            }
        }
    }
    RValue_Release(&inner);
}

TEST_F(GlobalsTest, UnsetGlobalNamedLikeABuiltInFunctionReadsAsIt)
{
    RValue out;
    RValue_InitUndefined(&out);
    const int32_t id = Code_Variable_Lookup("@@typeof@@");
    // The function is looked up first because an earlier test in the process may have entered it
    // already; the area is entered only when it is missing.
    if (Function_FindBuiltin("@@typeof@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    // No value has been written to this global, so the read falls back to the built-in function of
    // the same name and gives something that can be called.
    EXPECT_TRUE(Variable_Global_GetValue(id, NO_ARRAY_INDEX, &out, false, false));
    ASSERT_EQ(out.kind, VALUE_STRUCT);
    EXPECT_TRUE(JS_IsCallable(&out));
}

}  // namespace
