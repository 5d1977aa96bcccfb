// The script table read from "SCPT": lookups, running by id, and refusals.
#include <cstring>

#include "Code_TestGame.h"
#include "data/Wad.h"

using namespace testgame;

// Loads the standard test game and checks what each kind of slot turns into, then which table wins
// when a script and a built-in share a name.
TEST_F(CompiledGameTest, ScriptsLoadFromTheirChunkAndAreFoundFirst)
{
    LoadTestGame();
    // The count includes the empty slot, so valid slots are 0 to 6 and a null from Script_Get does
    // not mean the slot is out of range. 7 is the first one past the end.
    EXPECT_EQ(Script_GetCount(), 7);
    EXPECT_EQ(Script_Get(SLOT_EMPTY), nullptr);
    EXPECT_EQ(Script_Get(-1), nullptr);
    EXPECT_EQ(Script_Get(7), nullptr);
    CScript* add = Script_Get(SLOT_ADD);
    ASSERT_NE(add, nullptr);
    EXPECT_STREQ(add->m_name, "txs_Script_scp_add");
    EXPECT_EQ(add->m_row, &g_rows[ROW_ADD]);
    EXPECT_EQ(add->GetCode(), nullptr);  // compiled: no bytecode entry
    // The top bit is a mark stored along with the row number. m_row is found from the number
    // without it, so code using m_codeIndex as an index must strip the mark first.
    EXPECT_EQ(static_cast<uint32_t>(Script_Get(SLOT_SELF)->m_codeIndex), 0x80000000u | ROW_SELF);
    EXPECT_EQ(Script_Get(SLOT_SELF)->m_row, &g_rows[ROW_SELF]);

    // Function_Find asks the script table before the built-ins.
    Function_Add("txs_Script_scp_mid", F_Filler, 0);
    int32_t id = 0;
    EXPECT_TRUE(Function_Find("txs_Script_scp_mid", &id));
    // The script wins over the built-in of the same name added above. Script ids are the slot plus
    // FUNCTION_ID_SCRIPT_BASE.
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + SLOT_MID);
    EXPECT_TRUE(Function_Find("probe_add", &id));
    // A built-in's id is its bare row number, without the base.
    EXPECT_EQ(id, 1);
}

TEST_F(CompiledGameTest, ScriptLookupsByNameIdFunctionAndCodeIndex)
{
    PackGame game = TestGame();
    // The three additions create a repeated name, a bare name beside its prefixed twin, and rows
    // shared by two scripts, so that the order of each lookup shows.
    game.scripts.push_back(PackScript{"txs_Script_scp_add", ROW_ADD, false});  // slot 7: same name again
    game.scripts.push_back(PackScript{"scp_ease", ROW_MID, false});            // slot 8
    game.scripts.push_back(PackScript{"txs_Script_scp_ease", ROW_DEEP, false}); // slot 9
    Load(game);
    ASSERT_TRUE(prepared) << errors.Text();

    EXPECT_EQ(Script_Find("txs_Script_scp_add"), 7);  // the higher slot
    EXPECT_EQ(Script_Find("nothing"), -1);
    EXPECT_EQ(Script_Find(nullptr), -1);
    // Both "scp_ease" in slot 8 and its prefixed form in slot 9 exist; the prefixed one is
    // preferred. The answer is an id with the base added, whereas Script_Find gives a bare slot.
    EXPECT_EQ(Script_FindWithPrefix("scp_ease"), FUNCTION_ID_SCRIPT_BASE + 9);
    EXPECT_EQ(Script_FindWithPrefix("scp_outer"), FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER);
    // A name that already has the prefix is found as it stands.
    EXPECT_EQ(Script_FindWithPrefix("txs_Script_scp_outer"), FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER);
    EXPECT_EQ(Script_FindWithPrefix("scp_none"), -1);
    // Far longer than the names in the table: it must end as an ordinary miss.
    std::string longName(2000, 'x');
    EXPECT_EQ(Script_FindWithPrefix(longName.c_str()), -1);

    // The prefix is dropped from the stored name "txs_Script_scp_ease". Slot 8 has none to drop,
    // so both slots show the same name.
    EXPECT_STREQ(Script_GetName(FUNCTION_ID_SCRIPT_BASE + 9), "scp_ease");
    EXPECT_STREQ(Script_GetName(8), "scp_ease");
    EXPECT_STREQ(Script_GetName(99), "<undefined>");
    EXPECT_STREQ(Script_GetName(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY), "<undefined>");
    EXPECT_STREQ(Script_GetName(-5), "<undefined>");
    // A bare slot and an id with the base must agree, inside the table and outside it; with ten
    // slots, 10 is the first one past the end.
    for (int32_t i : {0, 1, 5, 10, 99}) EXPECT_EQ(Script_Exists(i), Script_Exists(FUNCTION_ID_SCRIPT_BASE + i)) << i;
    EXPECT_TRUE(Script_Exists(5));
    EXPECT_FALSE(Script_Exists(SLOT_EMPTY));

    // The first script with that function or code index; misses are remembered.
    EXPECT_EQ(Script_FromFunction(AsRow(txs_Script_scp_deep)), Script_Get(SLOT_DEEP));
    // Slot 7 uses the same row, yet the lower slot is returned. Lookup by function takes the first
    // match, while lookup by name takes the last.
    EXPECT_EQ(Script_FromFunction(AsRow(txs_Script_scp_add)), Script_Get(SLOT_ADD));
    EXPECT_EQ(Script_FromFunction(AsRow(txs_Object_obj_a_Create_0)), nullptr);
    // Asked again on purpose: the repeat goes through the remembered miss and must still give
    // null.
    EXPECT_EQ(Script_FromFunction(AsRow(txs_Object_obj_a_Create_0)), nullptr);
    EXPECT_EQ(Script_FromCodeIndex(ROW_OUTER), Script_Get(SLOT_OUTER));
    EXPECT_EQ(Script_FromCodeIndex(ROW_SELF), Script_Get(SLOT_SELF));  // the mark is not part of the index
    EXPECT_EQ(Script_FromCodeIndex(ROW_EVENT), nullptr);
    EXPECT_EQ(Script_FromCodeIndex(ROW_EVENT), nullptr);
}

TEST_F(CompiledGameTest, ScriptRunOfNoScriptLeavesTheResult)
{
    LoadTestGame();
    RValue result;
    // A recognisable value set beforehand: if a refused run wrote to the result, the 3 would be
    // lost.
    RValue_InitReal(&result, 3);
    for (int32_t id : {int32_t(SLOT_EMPTY), FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY, 7, -1, FUNCTION_ID_SCRIPT_BASE + 50})
        EXPECT_FALSE(Script_Run(id, nullptr, nullptr, 0, &result, nullptr)) << id;
    EXPECT_DOUBLE_EQ(result.val, 3.0);
    // A bare index runs the script too.
    RValue args[2];
    RValue_InitReal(&args[0], 1);
    RValue_InitReal(&args[1], 1);
    EXPECT_TRUE(Script_Run(SLOT_ADD, nullptr, nullptr, 2, &result, args));
    EXPECT_DOUBLE_EQ(result.val, 2.0);
}

TEST_F(CompiledGameTest, ScriptWithCodeIndexPastTheRowsRefusesTheChunk)
{
    PackGame game = TestGame();
    // Seven scripts precede this one, so it is slot 7. ROW_COUNT is 9, which makes the index 12
    // while valid rows are 0 to 8.
    game.scripts.push_back(PackScript{"txs_Script_scp_lost", ROW_COUNT + 3, false});
    Load(game);
    EXPECT_FALSE(loaded);
    EXPECT_NE(strstr(errors.Text(), "Bad SCPT chunk: script 7 (txs_Script_scp_lost): code index 12 is past the 9 rows"),
              nullptr)
        << errors.Text();
    EXPECT_EQ(Script_GetCount(), 0);  // nothing half-loaded
    int32_t id = 0;
    // The refused script must not be reachable by name either.
    EXPECT_FALSE(Function_Find("txs_Script_scp_lost", &id));
}

// A chunk written by hand: broken counts and records are refused with a line.
TEST_F(CompiledGameTest, TruncatedScriptChunksAreRefused)
{
    // The cases below call Script_Load directly, so the compiled rows are linked here rather than
    // by loading a game.
    ASSERT_TRUE(Code_LinkLoad(FillTestLink));
    struct Case {
        const char* what;
        // Words of the chunk body: the slot count, then record offsets counted from the start of
        // the file. The body starts at 16, so in the last case the record at 24 is the pair {28,
        // 0}, and 28 is the offset of the zero word that ends the file. In the first case, three
        // slots need three offsets but one word follows.
        std::vector<uint32_t> body;
        const char* message;
    };
    // File layout for each case: "FORM", length, "SCPT", length, body.
    const Case cases[] = {
        {"count past the body", {3, 0}, "Bad SCPT chunk: 3 script slots do not fit"},
        {"record outside the file", {1, 4000}, "Bad SCPT chunk: script 0: the record at offset 4000"},
        {"name that is no string", {1, 24, 28, 0}, "Bad SCPT chunk: script 0: the record at offset 24"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(16 + 4 * c.body.size());
        memcpy(data.data(), "FORM", 4);
        // The FORM length leaves out its own tag and length field, 8 bytes: a two-word body makes
        // a 24-byte file with a FORM length of 16.
        uint32_t formLength = static_cast<uint32_t>(data.size() - 8), bodyLength = static_cast<uint32_t>(4 * c.body.size());
        memcpy(data.data() + 4, &formLength, 4);
        memcpy(data.data() + 8, "SCPT", 4);
        memcpy(data.data() + 12, &bodyLength, 4);
        memcpy(data.data() + 16, c.body.data(), bodyLength);
        // The global points into data, which lives for one pass of the loop. The next pass points
        // it at new bytes, and the reset after the loop keeps it from dangling.
        g_WadFile = {data.data(), static_cast<uint32_t>(data.size())};
        WadChunk chunk{Wad_Tag("SCPT"), 16, bodyLength, data.data() + 16};
        // Drops the previous case's lines so that the search below can't match an old message.
        errors.Clear();
        EXPECT_FALSE(Script_Load(chunk)) << c.what;
        EXPECT_NE(strstr(errors.Text(), c.message), nullptr) << c.what << ": " << errors.Text();
        EXPECT_EQ(Script_GetCount(), 0) << c.what;
    }
    g_WadFile = WadFile();
}

TEST_F(CompiledGameTest, ScriptInitAndFreeEmptyTheTable)
{
    LoadTestGame();
    // Shows that the table is filled beforehand; otherwise the zero count after Script_Init would
    // prove nothing.
    CScript* add = Script_Get(SLOT_ADD);
    ASSERT_NE(add, nullptr);
    Script_Init();
    EXPECT_EQ(Script_GetCount(), 0);
    EXPECT_EQ(Script_Find("txs_Script_scp_add"), -1);
    EXPECT_EQ(Script_FromFunction(AsRow(txs_Script_scp_add)), nullptr);  // the caches went with the table
    Script_Free();
    Script_Free();  // twice is harmless
    EXPECT_EQ(Script_GetCount(), 0);
}
