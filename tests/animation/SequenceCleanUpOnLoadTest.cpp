// A game load ends the running room's sequence instances, whose event_clean_up
// runs game code. It ran in the middle of the load, after the saved game
// values (score, lives) were put back and while the room's saved instances
// were read in: what it set or made came along into the loaded game, and a
// buffer it freed (the one game_load_buffer reads) was read on after. It now
// runs before any of the saved state is put in place, for a save that passes
// its checks.
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Code_Call.h"
#include "core/Variable.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "core/Variable_Names.h"

namespace {

using testval::Num;
using testval::Str;

struct CleanUpOnLoadState {
    int32_t runs = 0;
    double buffer = -1;  // freed by the clean-up when 0 or more
};
CleanUpOnLoadState* s_a28SeqLoad = nullptr;

double A28SeqLoad_Number(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const uint32_t kind = r.kind & KIND_MASK;
    const double d = kind == VALUE_REF                           ? static_cast<double>(static_cast<int32_t>(r.v64))
                     : kind == VALUE_NUMBER || kind == VALUE_BOOL ? r.val
                                                                  : -1;
    RValue_Release(&r);
    return d;
}

// The sequence's event_clean_up: a new instance, the score written, and the
// load's buffer freed.
void A28SeqLoad_CleanUp(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    CleanUpOnLoadState& st = *s_a28SeqLoad;
    ++st.runs;
    RValue object;
    RValue_InitRef(&object, REFTYPE_OBJECT, 0);
    A28SeqLoad_Number("instance_create_depth", {Num(10), Num(10), Num(0), object});
    g_GlobalGame.score = 99;
    if (st.buffer >= 0) A28SeqLoad_Number("buffer_delete", {Num(st.buffer)});
}

struct Check28Seq_CleanUpOnLoad : runnerroom::RunnerRoomGameTest {
    Check28Seq_CleanUpOnLoad()
    {
        projectName = "SeqCleanUpLoad";
        PackObjectType thing;
        thing.name = "thing";
        objects = {thing};
    }
    void TearDown() override
    {
        s_a28SeqLoad = nullptr;
        RunnerRoomGameTest::TearDown();
    }
    // A sequence on a new layer whose event_clean_up is the one above.
    static void PlaceSequence()
    {
        if (Function_FindBuiltin("a28_seq_load_clean_up") < 0)
            Function_Add("a28_seq_load_clean_up", A28SeqLoad_CleanUp, 0);
        RValue seq = CallBuiltin("sequence_create", {});
        ASSERT_EQ(seq.kind & KIND_MASK, VALUE_STRUCT);
        RValue method;
        RValue_InitUndefined(&method);
        ASSERT_TRUE(Method_FromFunctionId(&method, Function_FindBuiltin("a28_seq_load_clean_up")));
        Variable_SetValue(seq.pObj, Code_Variable_Lookup("event_clean_up"), NO_ARRAY_INDEX, &method);
        RValue_Release(&method);
        const double layer = A28SeqLoad_Number("layer_create", {Num(0), Str("Seq")});
        ASSERT_GE(A28SeqLoad_Number("layer_sequence_create", {Num(layer), Num(0), Num(0), seq}), 0);
    }
};

}  // namespace

TEST_F(Check28Seq_CleanUpOnLoad, TheCleanUpRunsBeforeTheSavedStateIsPutBack)
{
    CleanUpOnLoadState st;
    s_a28SeqLoad = &st;
    Step(1);
    PlaceSequence();
    g_GlobalGame.score = 5;
    Step(1);
    const double saved = A28SeqLoad_Number("instance_number", {Num(0)});
    A28SeqLoad_Number("game_save", {Str("clean_up.sav")});
    g_GlobalGame.score = 7;
    Step(1);
    A28SeqLoad_Number("game_load", {Str("clean_up.sav")});
    Step(1);
    EXPECT_EQ(st.runs, 1);
    EXPECT_EQ(g_GlobalGame.score, 5) << "the saved score";
    // Made by the clean-up before the load, the instance went with the replaced game.
    EXPECT_EQ(A28SeqLoad_Number("instance_number", {Num(0)}), saved) << "the saved instances";
}

// A clean-up that frees the buffer game_load_buffer reads: the load is
// given up with its line (it was read on after being freed).
TEST_F(Check28Seq_CleanUpOnLoad, ABufferTheCleanUpFreesIsNotReadOn)
{
    CleanUpOnLoadState st;
    s_a28SeqLoad = &st;
    Step(1);
    PlaceSequence();
    Step(1);
    st.buffer = A28SeqLoad_Number("buffer_create", {Num(1), Num(1), Num(1)});
    ASSERT_GE(st.buffer, 0);
    A28SeqLoad_Number("game_save_buffer", {Num(st.buffer)});
    g_GlobalGame.score = 7;
    Step(1);
    A28SeqLoad_Number("game_load_buffer", {Num(st.buffer)});
    Step(1);
    EXPECT_EQ(st.runs, 1);
    EXPECT_NE(std::string(consoles.error.Text()).find("No buffer available"), std::string::npos)
        << consoles.error.Text();
    Step(2);
}
