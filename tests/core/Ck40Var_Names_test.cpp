// Names the compiled code's link completes after a variable chunk that held
// more instance names than its count: each new name takes an id of its own,
// not that of a name the chunk numbered past the count.
#include "ValueTest.h"
#include "core/Code_Variable.h"
#include "core/Variable_Names.h"

namespace Ck40Var {

struct Ck40VarNames : ValueTest {
    void TearDown() override { Code_Variable_Init(0, 0); }
};

TEST_F(Ck40VarNames, ALinkOnlyNameTakesNoIdOfTheChunksNames)
{
    Code_Variable_Init(0, 2);
    const char* chunk[] = {"ck40_a", "ck40_b", "ck40_c"};  // one past the count of 2
    int32_t ids[3];
    for (int32_t k = 0; k < 3; ++k) {
        ids[k] = Code_Variable_LookupAtLoad(chunk[k]);
        EXPECT_EQ(ids[k], VARIABLE_ID_BASE + k) << chunk[k];
    }
    Code_Variable_CreateNameArray(2);
    const int32_t linked = Code_Variable_LinkComplete("ck40_linked", 5);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_NE(linked, ids[k]) << chunk[k];
        EXPECT_STREQ(Code_Variable_GetName(0, ids[k]), chunk[k]);
        EXPECT_EQ(Code_Variable_Lookup(chunk[k]), ids[k]) << chunk[k];
    }
    EXPECT_STREQ(Code_Variable_GetName(0, linked), "ck40_linked");
    EXPECT_EQ(Code_Variable_Lookup("ck40_linked"), linked);
    // Known by then: the same id again.
    EXPECT_EQ(Code_Variable_LinkComplete("ck40_linked", 7), linked);
    // Names made at run time follow.
    const int32_t fresh = Code_Variable_Lookup("ck40_fresh");
    for (int32_t id : {ids[0], ids[1], ids[2], linked}) EXPECT_NE(fresh, id);
    EXPECT_STREQ(Code_Variable_GetName(0, fresh), "ck40_fresh");
}

}  // namespace Ck40Var
