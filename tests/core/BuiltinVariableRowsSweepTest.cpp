// Every row of the built-in variable table read and written the way game code
// can: numbers out of every range, NaN and infinities, texts, undefined,
// arrays and structs, with an instance, a plain struct and no self, and with
// indexes in and out of the arrays' ranges.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../objects/BuiltinVar_Support.h"
#include "core/Array.h"
#include "core/Error.h"
#include "ConsoleCapture.h"
#include "core/Script_Arguments.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"

using namespace objtest;

namespace {

// Loads a one-object game, so Create(0) has a type to instantiate. The value list is a static
// method because the sweep below is a free function and has no fixture to ask.
struct Check27BivarSweep : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
        // A global flag, so TearDown clears it again before the base fixture takes the game down;
        // left set, it would carry over into tests that expect reports.
        g_ErrorSuppress = true;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        BuiltinVarTest::TearDown();
    }
    // Builds the values and hands them over unreleased: the string and struct entries hold
    // references, so the caller releases every entry once, as the sweep does at its end.
    static std::vector<RValue> Values()
    {
        std::vector<RValue> out;
        // The large whole numbers sit one step outside integer ranges: 2147483648 is INT32_MAX +
        // 1, -2147483649 is INT32_MIN - 1 and 4294967296 is UINT32_MAX + 1. A row that casts
        // without a range check meets each of them.
        const double numbers[] = {std::nan(""),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  1e300,
                                  -1e300,
                                  2147483648.0,
                                  -2147483649.0,
                                  4294967296.0,
                                  -0.5,
                                  3.5,
                                  -1};
        for (double d : numbers) {
            RValue v;
            RValue_InitReal(&v, d);
            out.push_back(v);
        }
        RValue u;
        RValue_InitUndefined(&u);
        out.push_back(u);
        for (const char* text : {"12", "abc", ""}) {
            RValue s;
            RValue_InitString(&s, text);
            out.push_back(s);
        }
        RValue st;
        RValue_SetNewStruct(&st);
        out.push_back(st);
        return out;
    }
};

}  // namespace

// The sweep, run with and without a running room.
static void Check27BivarSweepRows(CInstance* inst)
{
    // Holds the reference that keeps the struct alive; the bare pointer from the next call is used
    // as a self until the release at the end.
    RValue plainValue;
    ZBObjectBase* plain = RValue_SetNewStruct(&plainValue);
    // The cast hands the rows an object that is no instance behind an instance pointer, so a row
    // has to check the kind before it touches instance fields.
    CInstance* selves[] = {inst, nullptr, reinterpret_cast<CInstance*>(plain)};
    // 7 and 8 lie on either side of the last of eight slots, and 16 is one past the last argument
    // slot. With 3 selves, 8 indexes and 16 values, each row gets 384 writes, each followed by a
    // read.
    const int32_t indexes[] = {NO_ARRAY_INDEX, -1, 0, 7, 8, 12, 16, 1 << 30};
    std::vector<RValue> values = Check27BivarSweep::Values();
    for (int32_t id = 0; id < g_BuiltinVariableCount; ++id) {
        const char* name = Variable_BuiltIn_GetName(id);
        if (std::string(name) == "room") continue;
        for (CInstance* self : selves) {
            for (int32_t index : indexes) {
                for (RValue& v : values) {
                    SCOPED_TRACE(std::string(name) + " index " + std::to_string(index));
                    RValue copy;
                    // Each write gets a copy of its own, so a setter that changes its argument
                    // can't alter the value the next index or self is tried with.
                    RValue_CopyConstruct(&copy, &v);
                    // A script exception is an accepted answer. Write and read have separate try
                    // blocks, so a setter that throws doesn't skip the getter.
                    try {
                        Variable_SetBuiltIn(self, id, index, &copy);
                    } catch (const ZBTXSException&) {
                    }
                    RValue_Release(&copy);
                    RValue r;
                    // Starts unset so that the release below has a valid value to work on even
                    // when the getter throws before it writes one.
                    RValue_InitUnset(&r);
                    try {
                        Variable_GetBuiltIn(self, id, index, &r);
                    } catch (const ZBTXSException&) {
                    }
                    RValue_Release(&r);
                }
            }
        }
    }
    for (RValue& v : values) RValue_Release(&v);
    RValue_Release(&plainValue);
}

// No result is compared here: the test fails when a row crashes or lets out an exception other
// than ZBTXSException.
TEST_F(Check27BivarSweep, EveryRowTakesAnyValueAtAnyIndex)
{
    // Made while the room still runs; the second sweep then uses the same live instance with
    // g_RunRoom null.
    CInstance* inst = Create(0, 10, 20);
    Check27BivarSweepRows(inst);
    // Code that runs while no room is (an instance's CleanUp as its room goes).
    CRoom* running = g_RunRoom;
    g_RunRoom = nullptr;
    Check27BivarSweepRows(inst);
    g_RunRoom = running;
}

// A value of a row as text ("" when it is not a string).
static std::string Check27BivarText(const RValue& r)
{
    // Both the string object and its text may be null; each is checked, since a std::string must
    // not be built from a null pointer.
    const char* t = (r.kind & KIND_MASK) == VALUE_STRING && r.pRefString && r.pRefString->text ? r.pRefString->text : "";
    return t;
}

TEST_F(Check27BivarSweep, TheTableHoldsFiveHundredRowsAndNamesTheRestUnknown)
{
    // Taken before rows are added: it is the id the first extra row gets, and the index arithmetic
    // below depends on it.
    const int32_t before = g_BuiltinVariableCount;
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), BuiltinGlobalsStart);
    EXPECT_EQ(Variable_BuiltIn_Find("no_such_built_in"), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(before), "<unknown built-in variable>");
    std::vector<std::string> names;
    // Makes three names more than the table has room for. Were 480 of 500 rows taken, the names
    // would run from 480 to 502: names[19] gets the last id, 499, and the final three are dropped,
    // so the last name isn't found.
    for (int32_t k = before; k < BUILTIN_VARIABLE_MAX + 3; ++k) names.push_back("check27_extra_" + std::to_string(k));
    for (const std::string& n : names) Variable_BuiltIn_Add(n.c_str(), BuiltIn_GetUndefined, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(Variable_BuiltIn_Find(names[BUILTIN_VARIABLE_MAX - before - 1].c_str()), BUILTIN_VARIABLE_MAX - 1);
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), -1);
    // The rows before go on working.
    CInstance* i = Create(0, 3, 4);
    EXPECT_EQ(Real("y", i), 4.0);
    // An id past the count but below the id limit reaches nothing.
    RValue v;
    RValue_InitReal(&v, 1);
    EXPECT_FALSE(Variable_SetBuiltIn(i, 9999, NO_ARRAY_INDEX, &v));
    EXPECT_FALSE(Variable_SetBuiltIn(i, -1, NO_ARRAY_INDEX, &v));
    RValue r;
    // Starts as the number 5, so the unset kind checked below shows that a refused read overwrites
    // the result instead of leaving the old value in it.
    RValue_InitReal(&r, 5);
    EXPECT_FALSE(Variable_GetBuiltIn(i, 10000, NO_ARRAY_INDEX, &r));
    EXPECT_EQ(r.kind & KIND_MASK, VALUE_UNSET);
}

// A write with no room reports success but stores nothing: after writing 7 the row still reads its
// fallback, -1 or 0 depending on the row.
TEST_F(Check27BivarSweep, RoomRowsWithoutARoom)
{
    CRoom* running = g_RunRoom;
    g_RunRoom = nullptr;
    struct Case {
        const char* name;
        double reads;
    } cases[] = {{"room_width", -1}, {"room_height", -1}, {"room_persistent", -1}, {"background_color", -1},
                 {"background_x", -1}, {"background_width", 0}, {"view_xview", -1}, {"view_wport", -1},
                 {"view_camera", 0}, {"view_enabled", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read-only rows skip the write and only have their fallback checked.
        if (g_BuiltinVariables[Id(c.name)].canSet) {
            EXPECT_TRUE(Set(c.name, nullptr, 7));
        }
        EXPECT_EQ(Real(c.name, nullptr), c.reads);
    }
    EXPECT_EQ(Real("instance_id", nullptr, 0), -4.0);
    RValue caption = Value("room_caption", nullptr);
    EXPECT_EQ(Check27BivarText(caption), "");
    RValue_Release(&caption);
    // Put back before TearDown, which runs after the body and should find the room that SetUp
    // left.
    g_RunRoom = running;
}

// Writes with an index outside 0 to 7 and reads slot 0 back: 9 and -1 both land there, and so does
// a write that gives no index.
TEST_F(Check27BivarSweep, SlotsAboveSevenAreSlotZero)
{
    EXPECT_TRUE(Set("background_x", nullptr, 12.5, 9));
    EXPECT_EQ(Real("background_x", nullptr, 0), 12.5);
    EXPECT_TRUE(Set("view_xview", nullptr, 40));
    EXPECT_EQ(Real("view_xview", nullptr, 0), 40.0);
    EXPECT_TRUE(Set("view_yview", nullptr, 8, -1));
    EXPECT_EQ(Real("view_yview", nullptr, 0), 8.0);
    // Written under one spelling and read under the other, which shows that both names reach the
    // same state.
    EXPECT_TRUE(Set("background_colour", nullptr, 255));
    EXPECT_EQ(Real("background_color", nullptr), 255.0);
    // A flag row rounds what it is given, so 0.4 is stored as 0 and not as "not zero, hence true".
    EXPECT_TRUE(Set("background_showcolor", nullptr, 0.4));
    EXPECT_EQ(Real("background_showcolour", nullptr), 0.0);
}

TEST_F(Check27BivarSweep, ArgumentRows)
{
    RValue a0, a1;
    RValue_InitReal(&a0, 10);
    RValue_InitReal(&a1, 11);
    RValue* args[] = {&a0, &a1};
    // The globals will point at locals of this test, so the old pointer and count are kept and put
    // back before those locals go.
    RValue** savedArgs = g_ScriptArguments;
    const int32_t savedCount = g_ScriptArgumentCount;
    g_ScriptArguments = args;
    g_ScriptArgumentCount = 2;
    EXPECT_EQ(Real("argument_count", nullptr), 2.0);
    EXPECT_EQ(Real("argument", nullptr, 1), 11.0);
    EXPECT_EQ(Real("argument1", nullptr), 11.0);
    // Only two arguments are passed, so the third reads undefined instead of the memory behind
    // args[1].
    RValue third = Value("argument2", nullptr);
    EXPECT_EQ(third.kind & KIND_MASK, VALUE_UNDEFINED);
    EXPECT_TRUE(Set("argument", nullptr, 5, 17));  // above 15: the first slot
    EXPECT_EQ(a0.val, 5.0);
    EXPECT_TRUE(Set("argument3", nullptr, 9));  // not passed: nothing
    // The pointer still leads to two values; the count alone decides. With none passed, the
    // indexed row fails and raises the error flag, while argument0 quietly reads undefined. The
    // flag is cleared first so that the check sees this read's doing.
    g_ScriptArgumentCount = 0;
    g_ErrorFlag = false;
    RValue r;
    RValue_InitUnset(&r);
    EXPECT_FALSE(Variable_GetBuiltIn(nullptr, Id("argument"), 0, &r));
    EXPECT_TRUE(g_ErrorFlag);
    RValue none = Value("argument0", nullptr);
    EXPECT_EQ(none.kind & KIND_MASK, VALUE_UNDEFINED);
    g_ScriptArguments = savedArgs;
    g_ScriptArgumentCount = savedCount;
}

TEST_F(Check27BivarSweep, ScoreRowsAndTheirMessages)
{
    // Brings the score rows to their defaults whatever ran before; the call at the end does the
    // same for later tests.
    Variable_GlobalReset();
    EXPECT_EQ(Real("lives", nullptr), -1.0);
    EXPECT_EQ(Real("health", nullptr), 100.0);
    RValue caption = Value("caption_health", nullptr);
    EXPECT_EQ(Check27BivarText(caption), "Health: ");
    RValue_Release(&caption);
    caption = Value("caption_score", nullptr);
    EXPECT_EQ(Check27BivarText(caption), "");
    RValue_Release(&caption);
    ConsoleCapture console;
    EXPECT_TRUE(Set("transition_kind", nullptr, 3));
    EXPECT_TRUE(Set("transition_kind", nullptr, 4));
    EXPECT_EQ(Real("transition_kind", nullptr), 0.0);
    std::string errors = console.error.Text();
    // The second search starts past the first hit, so it finds a message only if both writes gave
    // one, not just the first.
    size_t first = errors.find("BUG: Room transitions");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(errors.find("BUG: Room transitions", first + 1), std::string::npos);
    // Cleared so that the check below sees the setter raise it, which it does even though the
    // value written rounds to 0.
    g_GlobalGame.showScoreSet = false;
    EXPECT_TRUE(Set("show_score", nullptr, 0.4));
    EXPECT_EQ(Real("show_score", nullptr), 0.0);
    EXPECT_TRUE(g_GlobalGame.showScoreSet);
    Variable_GlobalReset();
}

namespace {

// Two instances of a type that logs its No More Lives and No More Health
// events; one of them sets the count again from its event.
struct Check27BivarCounts : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"counter",
                                        -1,
                                        {{EVENT_OTHER, OTHER_NO_MORE_LIVES, LogEvent},
                                         {EVENT_OTHER, OTHER_NO_MORE_HEALTH, LogEvent}}}}));
        // Two instances of the one type, so a single event performed on every instance adds two
        // lines to the log.
        Create(0);
        Create(0);
        // Comes last, so the test starts from lives -1 and health 100, with neither creation nor
        // loading having a say.
        Variable_GlobalReset();
    }
    void TearDown() override
    {
        Variable_GlobalReset();
        BuiltinVarTest::TearDown();
    }
};

}  // namespace

// The log sizes are running totals. An event needs a count above zero to fall to zero or below:
// lives 3 to 0 adds two lines, 0 to -1 adds none, and 2.5 to -0.4 adds two more. Health keeps its
// fraction, so 0.1 still counts as above zero and the drop to -1e300 takes the log from 6 to 8.
TEST_F(Check27BivarCounts, AFallToZeroPerformsItsEventOnceOnEveryInstance)
{
    struct Step {
        const char* name;
        double value;
        size_t events;  // log lines after the write
    } steps[] = {
        {"lives", 3, 0},    {"lives", 0, 2},  {"lives", -1, 2},  {"lives", 2.5, 2}, {"lives", -0.4, 4},
        {"health", 50, 4},  {"health", 0, 6}, {"health", -5, 6}, {"health", 0.1, 6}, {"health", -1e300, 8},
        {"health", std::nan(""), 8},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " = " + std::to_string(s.value));
        EXPECT_TRUE(Set(s.name, nullptr, s.value));
        EXPECT_EQ(Log().size(), s.events);
    }
    EXPECT_EQ(Real("lives", nullptr), 0.0);  // -0.4 rounds to 0
}

namespace {

// The test sets process-wide paths; TearDown sets them back to null so that later tests don't
// resolve files against its folders.
struct Check27BivarFolders : BuiltinVarTest {
    void TearDown() override
    {
        Variable_GlobalFree();
        Variable_GlobalReset();
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        Paths_SetGameFile(nullptr);
        BuiltinVarTest::TearDown();
    }
};

}  // namespace

// A game started with a bare file name (-game data.win) lies in the current
// folder. Its working_directory read "/", the file system's root: a save
// written to working_directory + name was refused by the sandbox (and with
// the sandbox off went to the root).
TEST_F(Check27BivarFolders, ABareDataFileNameGivesTheCurrentFolder)
{
    // Ends in a slash because the expected path is made by plain concatenation with the file name.
    const std::string saveFolder = testing::TempDir() + "check27_bivar_save/";
    std::filesystem::create_directories(saveFolder);
    // As the loader sets the folders up for the file.
    Variable_GlobalFree();
    Variable_GlobalReset();
    Paths_SetGameFile("data.win");
    Variable_SetWorkingDirectory("data.win");
    // Takes the folder from GetGameDirectory(), so the game file has to be set before this call.
    LoadSave_SetWorkingDirectory(GetGameDirectory());
    LoadSave_SetSaveFolder(saveFolder.c_str());
    RValue r = Value("working_directory", nullptr);
    const std::string folder = Check27BivarText(r);
    RValue_Release(&r);
    EXPECT_EQ(folder, "./");
    // A name built on it is a name of the save area.
    ConsoleCapture capture;
    char mapped[4096];
    // The name passed is "./hiscore.ini"; the leading "./" has to drop out, leaving the save
    // folder followed by the bare name. A result of 0 means the path was accepted.
    ASSERT_EQ(LoadSave_SavePath(mapped, sizeof mapped, (folder + "hiscore.ini").c_str()), 0);
    EXPECT_EQ(std::string(mapped), saveFolder + "hiscore.ini") << capture.error.Text();
    std::filesystem::remove_all(saveFolder);
}
