// The player built-ins called without a player read the calling instance's
// "player_id" without making it: an instance that has none keeps the
// variables it has (the name lists and variable_instance_exists).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Variable.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

struct Ck35PhantomRollback : GameTest {};

// The instance's variable names, sorted, joined by ",", and their count.
std::string Ck35PhantomVariables(CInstance* instance)
{
    RValue names = CallBuiltin("variable_instance_get_names", {testval::Num(instance->m_id)});
    std::vector<std::string> list;
    if (KindOf(&names) == VALUE_ARRAY)
        for (int32_t i = 0; i < names.pRefArray->length; ++i)
            list.push_back(RValue_GetText(&names.pRefArray->items[i]) ? RValue_GetText(&names.pRefArray->items[i])
                                                                      : "?");
    RValue_Release(&names);
    std::sort(list.begin(), list.end());
    std::string out;
    for (const std::string& n : list) out += (out.empty() ? "" : ",") + n;
    RValue count = CallBuiltin("variable_instance_names_count", {testval::Num(instance->m_id)});
    out += " #" + std::to_string(static_cast<int32_t>(RValue_AsReal(&count)));
    RValue_Release(&count);
    return out;
}

TEST_F(Ck35PhantomRollback, APlayerReadWithoutPlayerLeavesTheInstancesVariables)
{
    using namespace testval;
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    Code_Variable_Lookup("player_id");  // a name the game's code uses
    Call("rollback_create_game", {Num(1)});
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    ASSERT_TRUE(g_Rollback.running);
    CInstance* rock = Create(1);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(Call("variable_instance_set", {Num(rock->m_id), Str("hits"), Num(2)}), "");
    const std::string before = Ck35PhantomVariables(rock);
    for (const char* name : {"rollback_get_input", "rollback_get_info"}) {
        EXPECT_EQ(Call(name, {}, rock),
                  std::string("Could not find player_id on this instance, you need to pass it in to ") + name + "().");
        EXPECT_EQ(Ck35PhantomVariables(rock), before) << name;
        RValue has = CallBuiltin("variable_instance_exists", {Num(rock->m_id), Str("player_id")});
        EXPECT_EQ(RValue_AsReal(&has), 0.0) << name;
        RValue_Release(&has);
    }
}

}  // namespace
