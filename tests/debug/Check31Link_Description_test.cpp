// The game description's code list and event names for code that has not
// run yet: code entries are made the first time they run, and the debugger
// asks for the description when it connects, before most of them have.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Link.h"
#include "core/VM_Data.h"

using namespace link_test;

namespace {

// Checks that the debugger's game description lists and names code whether or not its entry has
// been made. The fixture swaps in its own compiled rows and data-file hooks, which together give
// five indices, and an object with create, step and draw events. The test makes the entry of row 1
// alone, asks for the description and reads its code list and then its object list. The event and
// row functions are empty because none of this code has to run.
void Check31LinkNoEvent(CInstance*, CInstance*) {}
void Check31LinkNoRow() {}

// Rows 0 to 2 of a compiled game, then data-file entries 3 (bytecode) and 4
// (none), of which only row 1 has run.
CompiledFunctionEntry g_check31LinkRows[3] = {{"txs_Object_obj_probe_Create_0", Check31LinkNoRow, nullptr},
                                              {"txs_Object_obj_probe_Step_0", Check31LinkNoRow, nullptr},
                                              {"txs_Object_obj_probe_Draw_0", Check31LinkNoRow, nullptr}};
// Only the presence of bytecode matters here, so the content is left zero and is not run by the
// test.
const uint8_t g_check31LinkBytes[8] = {};

// Answers for index 3 alone. Index 4 lies within the entry count but gets false, with the output
// untouched, which is why it must not appear in the list.
bool Check31LinkEntryCode(int32_t index, VMEntryCode* out)
{
    if (index != 3) return false;
    out->bytes = g_check31LinkBytes;
    out->length = sizeof g_check31LinkBytes;
    out->name = "gml_Script_from_file";
    return true;
}

// The member initialisers save the global tables when the fixture is constructed, before SetUp
// replaces them.
struct Check31LinkDescription : LinkGameTest {
    CompiledFunctionEntry* savedRows = g_CompiledFunctions;
    int32_t savedRowCount = g_CompiledFunctionCount;
    VMDataHooks savedData = g_VMDataHooks;

    std::vector<std::optional<objtest::ObjectDef>> Objects() override
    {
        objtest::ObjectDef o{"obj_probe"};
        o.events = {{0, 0, Check31LinkNoEvent}, {3, 0, Check31LinkNoEvent}, {8, 0, Check31LinkNoEvent}};
        return {o};
    }
    void SetUp() override
    {
        LinkGameTest::SetUp();
        g_CompiledFunctions = g_check31LinkRows;
        g_CompiledFunctionCount = 3;
        // The count spans both sources: rows 0 to 2 and data-file entries 3 and 4.
        g_VMDataHooks.entryCount = [] { return 5; };
        g_VMDataHooks.entryCode = Check31LinkEntryCode;
    }
    void TearDown() override
    {
        // The globals are put back before the base fixture shuts down, so nothing after this test
        // sees its rows or hooks.
        g_CompiledFunctions = savedRows;
        g_CompiledFunctionCount = savedRowCount;
        g_VMDataHooks = savedData;
        LinkGameTest::TearDown();
    }
};

TEST_F(Check31LinkDescription, CodeThatHasNotRunYetIsListedAndNamed)
{
    // Constructing the entry is what makes it, here for index 1, and its name comes from row 1 of
    // the table.
    CCode ran(1, 0);  // the one entry made so far
    ASSERT_STREQ(ran.m_name, "txs_Object_obj_probe_Step_0");

    const std::vector<uint8_t> reply = client->Ask(2);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 2u);
    c.Take(12);  // "VER_", 17, platform
    EXPECT_EQ(c.U32(), 0x434F4445u);
    // A multimap keeps duplicates: if index 1 were listed once as a made entry and again as a row,
    // the comparison would fail, where a plain map would hide it.
    std::multimap<uint32_t, std::string> listed;
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        const uint32_t index = c.U32();
        listed.emplace(index, c.Str());
    }
    EXPECT_EQ(listed, (std::multimap<uint32_t, std::string>{{0, "txs_Object_obj_probe_Create_0"},
                                                            {1, "txs_Object_obj_probe_Step_0"},
                                                            {2, "txs_Object_obj_probe_Draw_0"},
                                                            {3, "gml_Script_from_file"}}))
        << "every entry the game has, once, made or not; index 4 has neither a row nor bytecode";

    EXPECT_EQ(c.U32(), 0x4F424A5Fu);
    std::map<uint32_t, std::string> eventNames;
    for (uint32_t types = c.U32(), t = 0; t < types && c.Left() > 0; ++t) {
        const uint32_t object = c.U32();
        c.Take(20);
        c.Str();
        // All 15 type counts have to be read, including zeros, to stay in step with the reply.
        for (int32_t type = 0; type < 15; ++type)
            for (uint32_t events = c.U32(), e = 0; e < events && c.Left() > 0; ++e) {
                c.U32();
                const uint32_t code = c.U32();
                c.U64();
                const std::string name = c.Str();
                // Keyed by code index, so the three events of obj_probe must refer to codes 0, 1
                // and 2 and carry the same names as the code list.
                if (object == 0) eventNames[code] = name;
            }
    }
    EXPECT_EQ(eventNames, (std::map<uint32_t, std::string>{{0, "txs_Object_obj_probe_Create_0"},
                                                           {1, "txs_Object_obj_probe_Step_0"},
                                                           {2, "txs_Object_obj_probe_Draw_0"}}))
        << "events name their code whether it has run or not";
}

}  // namespace
