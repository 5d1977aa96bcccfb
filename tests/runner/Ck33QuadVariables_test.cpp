// The ids an old-layout variable chunk and the compiled-code link give names
// through the name array, found by name rather than by a search along it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Code_Variable.h"
#include "core/Variable_Names.h"

// Each name has the id of the first position holding it; a position the link
// gives another name no longer answers for its old one, which is found where
// it stands next or added after the others. Thousands of names keep the ids
// of their order (the chunk of 40,000 names took 6 s to number).
TEST(Ck33QuadVariables, NamesKeepTheIdOfTheirFirstPosition)
{
    Code_Variable_Init(0, 0);
    Code_Variable_CreateNameArray(4);
    EXPECT_EQ(Code_Variable_LinkComplete("hp", 100001), 100001);
    EXPECT_EQ(Code_Variable_LinkComplete("hp", 100003), 100003);
    EXPECT_EQ(Code_Variable_FindOrAdd("hp"), 100001);
    EXPECT_EQ(Code_Variable_FindOrAdd("ammo"), 100004);
    EXPECT_EQ(Code_Variable_FindOrAdd("ammo"), 100004);
    // Position 1 renamed: "hp" now stands first at 3.
    EXPECT_EQ(Code_Variable_LinkComplete("shield", 100001), 100001);
    EXPECT_EQ(Code_Variable_FindOrAdd("hp"), 100003);
    EXPECT_EQ(Code_Variable_FindOrAdd("shield"), 100001);
    // Position 0 takes "hp": the first position again.
    EXPECT_EQ(Code_Variable_LinkComplete("hp", 100000), 100000);
    EXPECT_EQ(Code_Variable_FindOrAdd("hp"), 100000);
    // The position it stood at before takes another name: "hp" stays at 0.
    EXPECT_EQ(Code_Variable_LinkComplete("mana", 100003), 100003);
    EXPECT_EQ(Code_Variable_FindOrAdd("hp"), 100000);
    EXPECT_EQ(Code_Variable_FindOrAdd("mana"), 100003);
    // Renamed where it stood alone: added anew after the others.
    EXPECT_EQ(Code_Variable_LinkComplete("armour", 100004), 100004);
    EXPECT_EQ(Code_Variable_FindOrAdd("ammo"), 100005);
    EXPECT_STREQ(Code_Variable_GetName(0, 100004), "armour");

    std::vector<std::string> names;
    for (int32_t i = 0; i < 20000; ++i) names.push_back("v" + std::to_string(i));
    for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(Code_Variable_FindOrAdd(names[i].c_str()), 100006 + i) << i;
    for (const int32_t i : {0, 1234, 19999}) {
        EXPECT_EQ(Code_Variable_FindOrAdd(names[i].c_str()), 100006 + i) << i;
        EXPECT_EQ(Code_Variable_Find(names[i].c_str()), 100006 + i) << i;
    }
    Code_Variable_Free();
}
