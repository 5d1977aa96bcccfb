// Names made while the game runs (variable_get_hash, struct_set, a parsed
// object's keys): each new name takes the first free id, the holes the
// compiled code's link left first, and every id names its own text again.
#include <cstdio>
#include <string>
#include <vector>

#include "ValueTest.h"
#include "core/Code_Variable.h"
#include "core/Variable_Names.h"

namespace {

struct VmCheck15Names : ValueTest {
    void TearDown() override { Code_Variable_Init(0, 0); }
};

// The link numbers a name past the list's end (ids 0..2 left empty): the
// next names made take 0, 1 and 2, then the ids after the linked one. Many
// names later (the list grown many times over) each id still gives its name.
TEST_F(VmCheck15Names, NewNamesFillTheLinksHolesThenFollowItsLastId)
{
    Code_Variable_Init(0, 0);
    ASSERT_EQ(Code_Variable_LinkComplete("vm_check15_linked", VARIABLE_ID_BASE + 3), VARIABLE_ID_BASE + 3);
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
        {"vm_check15_a", VARIABLE_ID_BASE + 0}, {"vm_check15_b", VARIABLE_ID_BASE + 1},
        {"vm_check15_a", VARIABLE_ID_BASE + 0},  // known: its own id, nothing new
        {"vm_check15_c", VARIABLE_ID_BASE + 2}, {"vm_check15_d", VARIABLE_ID_BASE + 4},
        {"vm_check15_linked", VARIABLE_ID_BASE + 3},
    };
    for (const auto& c : cases) EXPECT_EQ(Code_Variable_Lookup(c.name), c.id) << c.name;

    constexpr int32_t kMany = 5000;
    std::vector<int32_t> ids;
    char name[48];
    for (int32_t i = 0; i < kMany; ++i) {
        snprintf(name, sizeof name, "vm_check15_n%d", i);
        ids.push_back(Code_Variable_Lookup(name));
    }
    for (int32_t i = 0; i < kMany; ++i) {
        snprintf(name, sizeof name, "vm_check15_n%d", i);
        ASSERT_EQ(ids[static_cast<size_t>(i)], VARIABLE_ID_BASE + 5 + i) << name;
        ASSERT_EQ(Code_Variable_Find(name), ids[static_cast<size_t>(i)]) << name;
        ASSERT_STREQ(Code_Variable_GetName(0, ids[static_cast<size_t>(i)]), name);
    }
    for (const auto& c : cases) EXPECT_STREQ(Code_Variable_GetName(0, c.id), c.name);

    // A new table starts from id 0 again.
    Code_Variable_Init(0, 0);
    EXPECT_EQ(Code_Variable_Lookup("vm_check15_again"), VARIABLE_ID_BASE);
}

}  // namespace
