// Members reached by the hash of their name: every name a game can give has a
// hash the hash built-ins take, and a value no name was given is refused.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check23Var_Hashes : ServicesTest {};

// Names that begin like the table's placeholder for unnamed ids are names all
// the same: their hash was refused as "not a variable hash".
TEST_F(Check23Var_Hashes, NamesLikeThePlaceholderAreReachedByTheirHash)
{
    for (const char* name : {"<unit>", "<u", "<up>", "<unknown>"}) {
        SCOPED_TRACE(name);
        V s = NewStruct();
        const V hash = Call("variable_get_hash", {V(name)});
        EXPECT_EQ(ReportOf([&] { Call("struct_set_from_hash", {s, hash, V(6)}); }), "");
        EXPECT_EQ(Call("struct_get", {s, V(name)}).Num(), 6);
        Call("struct_set", {s, V(name), V(7)});
        EXPECT_EQ(Call("struct_get_from_hash", {s, hash}).Num(), 7);
    }
}

// A hash no name was ever given stays refused, and reads nothing.
TEST_F(Check23Var_Hashes, AHashNoNameWasGivenIsRefused)
{
    V s = NewStruct();
    const V hash = Call("variable_get_hash", {V("check23_known")});
    const int32_t unnamed = static_cast<int32_t>(hash.Num()) + 100000;
    EXPECT_EQ(ReportOf([&] { Call("struct_set_from_hash", {s, V(unnamed), V(1)}); }),
              "struct_set_from_hash :: " + std::to_string(unnamed) + " is not a variable hash");
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 0);
    EXPECT_TRUE(Call("struct_get_from_hash", {s, V(unnamed)}).IsUndefined());
}

}  // namespace
