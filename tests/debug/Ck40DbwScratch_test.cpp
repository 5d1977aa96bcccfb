// Watches evaluated while the game is paused outside its code run on one
// scratch instance: polling them adds no object per watch (nothing collects
// while paused), what one watch stores on it is there for the next, and it
// outlives the collections of a restart and is let go when the roots go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Link.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace Ck40Dbw {

struct Value {
    uint32_t kind = 0;
    double number = 0;
    std::string text;
};

struct Ck40DbwScratch : LinkGameTest {
    int32_t kept = -1;
    void SetUp() override
    {
        LinkGameTest::SetUp();
        kept = Code_Variable_Lookup("ck40dbw_kept");
    }
    // Command 10 with one watch of this code; its value.
    Value Watch(VMAsm& code)
    {
        const std::vector<uint8_t> bytes = code.Bytes();
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, 4);  // watch id
        PutString(p, "watch");
        Put32(p, static_cast<uint32_t>(bytes.size()));
        p.insert(p.end(), bytes.begin(), bytes.end());
        for (int i = 0; i < 4; ++i) Put32(p, 0);  // variables, functions, strings, string pushes
        const std::vector<uint8_t> reply = client->Ask(10, p);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 10u);
        EXPECT_EQ(c.U32(), 1u);
        EXPECT_EQ(c.U32(), 4u);
        Value v;
        v.kind = c.U32() & 0xFFFFFFu;
        if (v.kind == VALUE_STRING) v.text = c.Str();
        else if (v.kind == VALUE_NUMBER) v.number = c.F64();
        return v;
    }
    // self.ck40dbw_kept = n; the watch's value is 1.
    Value Store(int16_t n)
    {
        VMAsm a;
        a.PushImm(n).Conv(I, V).PopVar(-1, kept, V).PushImm(1).Conv(I, V).Ret();
        return Watch(a);
    }
    Value Read()
    {
        VMAsm a;
        a.PushVar(-1, kept).Ret();
        return Watch(a);
    }
    Value Abs(int16_t n)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find("abs", &id));
        VMAsm a;
        a.PushImm(n).Conv(I, V).Call(id, 1).Ret();
        return Watch(a);
    }
};

// Each watch made an instance of its own that only a collection freed: a
// debugger polling its watches in a paused game grew the heap without end.
TEST_F(Ck40DbwScratch, WatchesWhilePausedAddNoObjectAfterTheFirst)
{
    ASSERT_TRUE(Debug_IsPaused());
    EXPECT_EQ(Abs(-3).number, 3);
    const int32_t objects = g_GCObjectTable.count;
    for (int i = 0; i < 200; ++i) {
        const Value v = Abs(static_cast<int16_t>(-i));
        ASSERT_EQ(v.kind, static_cast<uint32_t>(VALUE_NUMBER));
        ASSERT_EQ(v.number, i);
    }
    EXPECT_EQ(g_GCObjectTable.count, objects);
}

// One scratch instance: a variable a watch sets on it is read by the next,
// also after the complete collection with which a restart ends the old game.
TEST_F(Ck40DbwScratch, AVariableOneWatchSetsIsReadByTheNext)
{
    EXPECT_EQ(Store(5).number, 1);
    Value v = Read();
    EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(v.number, 5);
    GC_Collect();
    v = Read();
    EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(v.number, 5);
    EXPECT_EQ(Store(8).number, 1);
    EXPECT_EQ(Read().number, 8);
}

// The collector's roots cleared and the objects collected (as a game's end
// does): the instance they freed is not used again; a new one is made and
// starts without the variable.
TEST_F(Ck40DbwScratch, RootsClearedBetweenWatchesMakeANewScratchInstance)
{
    GC_ClearGlobalRoots();
    GC_Collect();
    GC_CreateGlobalRoots(0, false);
    EXPECT_EQ(Store(6).number, 1);
    EXPECT_EQ(Read().number, 6);
    GC_ClearGlobalRoots();
    GC_Collect();
    GC_CreateGlobalRoots(0, false);
    const Value v = Read();
    EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(v.text, "Unable to evaluate");
    EXPECT_EQ(Abs(-2).number, 2);
    GC_ClearGlobalRoots();
    GC_Collect();
    GC_ResetGenerations();
}

}  // namespace Ck40Dbw
