// Rows bound by table: the names made from an object's name, one event
// function per row that runs the family's body with its own row under the
// row's name, the rows a family leaves out, and the rows several tables share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FunctionTypes.h"
#include "helpers/Game_Rows.h"

namespace {

// Checks that a constexpr table of rows becomes a list of GameFunction entries, each with a name
// built from its row and a function that runs a shared body with that row. The bodies leave what
// they saw in two static variables, which RowsTest_Run clears before it calls an entry, so a test
// reads them right after the call. Some names and the joined table's size are already checked at
// compile time.
struct RowsTestKind {
    const char* object;
    int32_t value;
    bool spins;
};

// The tests rely on this order and on `spins`: they index the rows directly and expect the last
// two to pass RowsTest_Spins.
constexpr RowsTestKind kRowsTestKinds[] = {
    {"obj_enemy_1", 10, false},
    {"obj_enemy_10b", 20, true},
    {"obj_bomb_4", 30, true},
};

struct RowsTestHit {
    const char* target;
    int32_t value;
};

constexpr RowsTestHit kRowsTestShared[] = {{"obj_enemy_1", 1}, {"obj_boss_7_canon", 2}};
constexpr RowsTestHit kRowsTestOwn[] = {{"obj_cannon_1", 3}};
// The shared rows come first, so index 2 is the row for obj_cannon_1.
constexpr auto kRowsTestHits = GameRows_Join(kRowsTestShared, kRowsTestOwn);

// What the last body saw: its row's value and the name on top of the stack trace.
int32_t s_rowsTestValue = 0;
// A string copy, so the name can still be compared after the frame that held it is gone.
std::string s_rowsTestFrame;

void RowsTest_Kind(GameCtx&, const RowsTestKind& k)
{
    s_rowsTestValue = k.value;
    s_rowsTestFrame = g_StackTraceHead ? g_StackTraceHead->name : "";
}
void RowsTest_Hit(GameCtx&, const RowsTestHit& h)
{
    s_rowsTestValue = h.value;
    s_rowsTestFrame = g_StackTraceHead ? g_StackTraceHead->name : "";
}
// The filter given to GameRows_Add: a row for which it is false gets no function.
constexpr bool RowsTest_Spins(const RowsTestKind& k) { return k.spins; }

// Clearing first keeps a function that never reaches its body from passing on the values of the
// call before. Both arguments may be null because the bodies do not use their GameCtx.
void RowsTest_Run(const GameFunction& f)
{
    s_rowsTestValue = 0;
    s_rowsTestFrame.clear();
    reinterpret_cast<TCompiledEvent>(f.fn)(nullptr, nullptr);
}

static_assert(GameRow_SameName(GameRow_Name("obj_enemy_1", "Step_2"), GameRow_Text({"txs_Object_obj_enemy_1_Step_2"})));
static_assert(!GameRow_SameName(GameRow_Name("obj_enemy_1", "Step_2"), GameRow_Name("obj_enemy_1", "Step_0")));
static_assert(kRowsTestHits.size() == 3);

TEST(GameRows, NamesAreMadeFromTheObjectAndTheEvent)
{
    EXPECT_STREQ(GameRow_Name("obj_enemy_10b", "Collision_obj_player_shield").text,
                 "txs_Object_obj_enemy_10b_Collision_obj_player_shield");
    // The target is appended directly, so the event part has to bring its own trailing underscore.
    EXPECT_STREQ(GameRow_Name("obj_bullet_5", "Collision_", "obj_boss_7_canon").text,
                 "txs_Object_obj_bullet_5_Collision_obj_boss_7_canon");
    EXPECT_STREQ(GameRowsByObject<"Draw_0">::Name(kRowsTestKinds[2]).text, "txs_Object_obj_bomb_4_Draw_0");
    EXPECT_STREQ(GameRowsByTarget<"obj_bullet_6">::Name(kRowsTestHits[2]).text,
                 "txs_Object_obj_bullet_6_Collision_obj_cannon_1");
}

TEST(GameRows, EachRowRunsTheBodyWithItsOwnRowUnderItsName)
{
    std::vector<GameFunction> out;
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kRowsTestKinds, RowsTest_Kind>(out);
    // ASSERT stops the test here, before the loop indexes names[] by out.size().
    ASSERT_EQ(out.size(), 3u);
    const char* const names[] = {"txs_Object_obj_enemy_1_Collision_obj_player",
                                 "txs_Object_obj_enemy_10b_Collision_obj_player",
                                 "txs_Object_obj_bomb_4_Collision_obj_player"};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_STREQ(out[i].name, names[i]);
        ASSERT_NE(out[i].fn, nullptr);
        RowsTest_Run(out[i]);
        EXPECT_EQ(s_rowsTestValue, kRowsTestKinds[i].value) << names[i];
        EXPECT_EQ(s_rowsTestFrame, names[i]);
    }
    // Each row needs its own function: the call passes only two pointers, neither of which tells
    // the row.
    EXPECT_NE(out[0].fn, out[1].fn);
    // The frame is gone once the function returns.
    EXPECT_TRUE(g_StackTraceHead == nullptr || g_StackTraceHead->name != s_rowsTestFrame);
}

TEST(GameRows, RowsWithoutTheEventAreLeftOut)
{
    std::vector<GameFunction> out;
    GameRows_Add<GameRowsByObject<"Alarm_0">, kRowsTestKinds, RowsTest_Kind, RowsTest_Spins>(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[0].name, "txs_Object_obj_enemy_10b_Alarm_0");
    EXPECT_STREQ(out[1].name, "txs_Object_obj_bomb_4_Alarm_0");
    // Positions in `out` are not table positions once a row is left out: out[1] is table row 2,
    // with value 30.
    RowsTest_Run(out[1]);
    EXPECT_EQ(s_rowsTestValue, 30);
}

TEST(GameRows, AJoinedTableBindsTheSharedRowsThenItsOwn)
{
    std::vector<GameFunction> out;
    GameRows_Add<GameRowsByTarget<"obj_bullet_5">, kRowsTestHits, RowsTest_Hit>(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].name, "txs_Object_obj_bullet_5_Collision_obj_enemy_1");
    EXPECT_STREQ(out[1].name, "txs_Object_obj_bullet_5_Collision_obj_boss_7_canon");
    EXPECT_STREQ(out[2].name, "txs_Object_obj_bullet_5_Collision_obj_cannon_1");
    // The last entry comes from the test's own table, so value 3 shows that the join kept the
    // row's data along with its name.
    RowsTest_Run(out[2]);
    EXPECT_EQ(s_rowsTestValue, 3);
    EXPECT_EQ(s_rowsTestFrame, "txs_Object_obj_bullet_5_Collision_obj_cannon_1");
}

}  // namespace
