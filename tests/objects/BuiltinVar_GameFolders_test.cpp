// The working directory a game reads, across the passes of one process, and
// the instance rows written from a self that is no instance.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "BuiltinVar_Support.h"
#include "ConsoleCapture.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "objects/Instance.h"

using namespace objtest;

namespace {

struct Check20Vars_Folders : BuiltinVarTest {
    void TearDown() override
    {
        Variable_GlobalFree();
        Variable_GlobalReset();
        BuiltinVarTest::TearDown();
    }
    static std::string Text(const char* name)
    {
        RValue r = Value(name, nullptr);
        std::string text = (r.kind & KIND_MASK) == VALUE_STRING && r.pRefString && r.pRefString->text
                               ? r.pRefString->text
                               : "<not a string>";
        RValue_Release(&r);
        return text;
    }
};

}  // namespace

// A game that ends by naming another game's file runs that game in the same
// process: shut-down, pre-initialisation and the load of the second file.
// The second game's files lie beside its own data file, not the first one's.
TEST_F(Check20Vars_Folders, AFollowOnGameReadsTheFolderOfItsOwnDataFile)
{
    ConsoleCapture capture;
    Variable_GlobalFree();
    Variable_GlobalReset();
    Variable_SetWorkingDirectory("/games/first/data.win");
    EXPECT_EQ(Text("working_directory"), "/games/first/");

    Variable_GlobalFree();  // the first game's shut-down
    Variable_GlobalReset();  // the follow-on pass's pre-initialisation
    Variable_SetWorkingDirectory("/games/second/game.win");
    EXPECT_EQ(Text("working_directory"), "/games/second/");
    EXPECT_NE(std::strstr(capture.debug.Text(), "pwd - /games/second/"), nullptr) << capture.debug.Text();

    // Within one pass the folder is set once: a later call changes nothing.
    Variable_SetWorkingDirectory("/elsewhere/data.win");
    EXPECT_EQ(Text("working_directory"), "/games/second/");
    // Pre-initialisation alone keeps it (the captions are what it resets).
    Variable_GlobalReset();
    EXPECT_EQ(Text("working_directory"), "/games/second/");
}

// A plain struct running a method has no instance fields: every writable
// instance row, given values of every kind, leaves it without members and
// reads undefined (id reads -1).
TEST_F(Check20Vars_Folders, InstanceRowsFromAPlainStructChangeNothing)
{
    RValue holder;
    ZBObjectBase* plain = RValue_SetNewStruct(&holder);
    CInstance* self = reinterpret_cast<CInstance*>(plain);
    RValue values[5];
    RValue_InitReal(&values[0], std::numeric_limits<double>::quiet_NaN());
    RValue_InitReal(&values[1], -std::numeric_limits<double>::infinity());
    RValue_InitReal(&values[2], 1e300);
    RValue_InitString(&values[3], "text");
    RValue_InitUndefined(&values[4]);
    for (int32_t id = 0; id < BuiltinGlobalsStart; ++id) {
        const char* name = Variable_BuiltIn_GetName(id);
        if (std::strncmp(name, "phy_", 4) == 0) continue;  // the physics rows name their missing body
        for (RValue& v : values) {
            for (int32_t index : {NO_ARRAY_INDEX, -1, 12}) {
                if (g_BuiltinVariables[id].setter) {
                    EXPECT_TRUE(Variable_SetBuiltIn(self, id, index, &v)) << name;
                }
            }
        }
        RValue r = Value(name, self);
        if (std::strcmp(name, "id") == 0) {
            EXPECT_EQ((r.kind & KIND_MASK), VALUE_NUMBER);
            EXPECT_EQ(r.val, -1.0);
        } else if (id < Variable_BuiltIn_Find("async_load") || id >= Variable_BuiltIn_Find("layer")) {
            EXPECT_EQ((r.kind & KIND_MASK), VALUE_UNDEFINED) << name;
        }
        RValue_Release(&r);
    }
    EXPECT_EQ(plain->m_slotIndex.Count(), 0);
    for (RValue& v : values) RValue_Release(&v);
    RValue_Release(&holder);
}
