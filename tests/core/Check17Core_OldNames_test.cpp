// Member names in a game of the old variable-chunk layout (names numbered
// through the name array at load): the names game code asks for at run time
// by text (struct and instance built-ins, json) meet the ids the code uses,
// and names made at run time keep their own ids and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Builtins.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "runner/Run_DataFile.h"

namespace {

struct Check17CoreOldNames : LoaderFixture {
    void SetUp() override
    {
        LoaderFixture::SetUp();
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Function_Free();
        Variable_BuiltIn_Free();
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
        Code_Variable_SetBytecodeVersion(15);
        LoaderFixture::TearDown();
    }

    // Loads a data file of bytecode version 14 whose variable chunk names these.
    std::vector<int32_t> NumberOld(const std::vector<std::string>& names)
    {
        PackGame g;
        g.header.bytecodeVersion = 14;
        g.link = {{"txs_Script_a"}};
        for (const std::string& n : names) g.variables.variables.push_back({n, 0, 0, 0, std::nullopt});
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, m_file, &error)) << error;
        EXPECT_TRUE(Code_Load(m_file.data(), static_cast<uint32_t>(m_file.size()))) << errors.Text();
        std::vector<int32_t> ids;
        Code_Variable_NumberChunk(g_Variables, false, ids);
        Code_Variable_SetBytecodeVersion(14);  // as the start-up does from the header
        if (Function_FindBuiltin("struct_get") < 0) Function_AddArea(BUILTIN_AREA_MISC);
        return ids;
    }
    std::vector<uint8_t> m_file;
};

RValue Check17OldText(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

TEST_F(Check17CoreOldNames, NamesAskedForByTextMeetTheIdsTheCodeUses)
{
    // (Three names: a shorter chunk body reads as no declared variables.)
    const std::vector<int32_t> ids = NumberOld({"hp", "mp", "hp"});
    ASSERT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100000}));

    // variable_get_hash and the struct built-ins name the code's variables.
    RValue hash = CallBuiltin("variable_get_hash", {Check17OldText("mp")});
    EXPECT_EQ(hash.val, 100001.0);
    EXPECT_EQ(Code_Variable_Find("hp"), 100000);

    // A struct the code filled (hp = 7 in compiled code writes id 100000).
    RValue s;
    JS_NewObject(&s);
    RValue seven;
    RValue_InitReal(&seven, 7);
    Variable_SetValue(s.pObj, 100000, NO_ARRAY_INDEX, &seven);
    RValue sCopy;
    RValue_CopyConstruct(&sCopy, &s);
    RValue got = CallBuiltin("struct_get", {sCopy, Check17OldText("hp")});
    ASSERT_EQ(KindOf(&got), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(got.val, 7.0);
    // A name first made at run time is a variable of its own, listed by its text.
    RValue_CopyConstruct(&sCopy, &s);
    RValue one;
    RValue_InitReal(&one, 1);
    RValue r = CallBuiltin("struct_set", {sCopy, Check17OldText("made_later"), one});
    RValue_Release(&r);
    const int32_t later = Code_Variable_Find("made_later");
    EXPECT_NE(later, 100000);
    EXPECT_NE(later, 100001);
    EXPECT_STREQ(Code_Variable_GetName(0, later), "made_later");
    EXPECT_STREQ(Code_Variable_GetName(0, 100001), "mp");
    RValue_CopyConstruct(&sCopy, &s);
    RValue names = CallBuiltin("struct_get_names", {sCopy});
    ASSERT_EQ(KindOf(&names), static_cast<uint32_t>(VALUE_ARRAY));
    std::vector<std::string> listed;
    for (int32_t i = 0; i < Array_Length(names.pRefArray); ++i) listed.push_back(TextOf(names.pRefArray->items[i]));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"hp", "made_later"}));
    RValue_Release(&names);
    RValue_Release(&got);
    RValue_Release(&s);
}

}  // namespace
