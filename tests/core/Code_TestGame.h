// A small compiled game for the code, call and script tests: a link record of
// native functions shaped as the compiler emits them (a stack-trace node per
// frame, built-ins called through FunctionRefs), and a data file for it built
// with the packer's writers, loaded in start-up order.
#pragma once

#include <string>
#include <vector>

#include "Pack_Game.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/Script.h"
#include "core/Script_Arguments.h"
#include "core/StackTrace.h"
#include "data/Code_Chunks.h"
#include "platform/Console.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"

namespace testgame {

// What the game's functions saw.
struct Trace {
    int eventRuns = 0;
    int initRuns = 0;
    // Starts as the non-null value 1, so an initialiser that ran with a null self can be told from
    // one that never ran.
    CInstance* initSelf = reinterpret_cast<CInstance*>(1);
    CInstance* lastSelf = nullptr;
    int builtinCalls = 0;
    // Starts at -1 because 0 is a valid argument count; the same holds for argumentCount below.
    int32_t builtinArgc = -1;
    int32_t argumentCount = -1;  // argument_count as probe_add saw it
};
// An inline variable, so the source files that include this header share one record.
// CompiledGameTest::SetUp replaces it before each test.
inline Trace g_trace;

// ---- Built-ins -------------------------------------------------------------------

inline void F_ProbeAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_trace.builtinCalls;
    g_trace.builtinArgc = argc;
    // Read while the call is still in progress, so it shows the global as a built-in sees it, next
    // to the argc it was handed.
    g_trace.argumentCount = g_ScriptArgumentCount;
    RValue_SetReal(&result, ZBGetReal(args, 0) + ZBGetReal(args, 1));
}
inline void F_RealTwice(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ++g_trace.builtinCalls;
    RValue_SetReal(&result, ZBGetReal(args, 0) * 2);
}
// Writes nothing to the result, so what the caller put there before the call is what stays.
inline void F_FailHere(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("fail_here went wrong"); }
inline void F_Filler(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

inline void RegisterBuiltins()
{
    Function_Add("filler_a", F_Filler, 0);
    Function_Add("probe_add", F_ProbeAdd, 2);
    Function_Add("real_twice", F_RealTwice, 1);
    Function_Add("fail_here", F_FailHere, 0);
}

// ---- The link ----------------------------------------------------------------------

inline FunctionRef fr_probe_add{"probe_add", -1};
inline FunctionRef fr_real_twice{"real_twice", -1};
inline FunctionRef fr_fail_here{"fail_here", -1};
// RegisterBuiltins adds no function of this name, so the binding step also meets a reference
// without a built-in behind it.
inline FunctionRef fr_not_registered{"not_registered", -1};
// The null at the end is the terminator: FillTestLink walks the list until it reaches it, so a new
// reference goes before it.
inline FunctionRef* g_functionRefs[] = {&fr_probe_add, &fr_real_twice, &fr_fail_here, &fr_not_registered, nullptr};

inline VariableRef vr_score{"score", -1};
inline VariableRef vr_lives{"lives", -1};
inline VariableRef vr_extra{"extra", -1};
inline VariableRef* g_variableRefs[] = {&vr_score, &vr_lives, &vr_extra, nullptr};

RValue* txs_Script_scp_add(CInstance*, CInstance*, RValue*, int32_t, RValue**);

// An event function takes just self and other and returns nothing, unlike the script functions, so
// it fits the shared row type only through the cast in AsRow.
inline void txs_Object_obj_a_Create_0(CInstance* self, CInstance*)
{
    StackTraceScope frame("txs_Object_obj_a_Create_0");
    ++g_trace.eventRuns;
    g_trace.lastSelf = self;
}

// scp_add(a, b): probe_add(a, b)
inline RValue* txs_Script_scp_add(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    StackTraceScope frame("txs_Script_scp_add");
    // Set before the call, so that a stack trace taken inside the callee shows the line this frame
    // had reached.
    frame.node.line = 1;
    // The id is read at the time of the call. FillTestLink leaves it at -1, so the call needs
    // Code_LinkBindFunctions to have run first.
    Builtin_Call(self, other, *result, argc, fr_probe_add.id, args);
    return result;
}

// scp_outer(a, b): real_twice(scp_add(a, b))
inline RValue* txs_Script_scp_outer(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    StackTraceScope frame("txs_Script_scp_outer");
    frame.node.line = 1;
    RValue sum;
    // The callee writes to this temporary through its result pointer, so it has to hold a valid
    // value beforehand.
    RValue_InitUndefined(&sum);
    txs_Script_scp_add(self, other, &sum, argc, args);
    frame.node.line = 2;
    RValue* one[1] = {&sum};
    Builtin_Call(self, other, *result, 1, fr_real_twice.id, one);
    // The argument list only points at sum, so it is released after the built-in has read it.
    RValue_Release(&sum);
    return result;
}

inline RValue* txs_GlobalScript_init(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_GlobalScript_init");
    ++g_trace.initRuns;
    g_trace.initSelf = self;
    return result;
}

inline RValue* txs_Script_scp_fail(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_Script_scp_fail");
    frame.node.line = 7;
    Builtin_Call(self, other, *result, 0, fr_fail_here.id, nullptr);
    return result;
}

inline RValue* txs_Script_scp_mid(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_Script_scp_mid");
    frame.node.line = 4;
    // The call finishes before this function's frame object is destroyed, so the caller's frame is
    // still in place when the failure is reported.
    return txs_Script_scp_fail(self, other, result, 0, nullptr);
}

inline RValue* txs_Script_scp_deep(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_Script_scp_deep");
    frame.node.line = 2;
    return txs_Script_scp_mid(self, other, result, 0, nullptr);
}

// Ends the game: the global initialisers after it must not run.
inline RValue* txs_GlobalScript_end(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_GlobalScript_end");
    // TestGame does not list this function as a global initialiser; a test that wants it to run
    // adds ROW_END to globalInitialisers.
    g_RoomSwitchCode = ROOM_SWITCH_GAME_END;
    return result;
}

// scp_self(): the self it runs with, as a pointer value.
inline RValue* txs_Script_scp_self(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    StackTraceScope frame("txs_Script_scp_self");
    g_trace.lastSelf = self;
    // The old content is released first, because the Init call after it sets the value up as new.
    RValue_Release(result);
    RValue_InitPtr(result, self);
    return result;
}

// Gives functions of both signatures, event and script, one pointer type for the table. The cast
// only stores the address: the pointer must be turned back into the function's real type before it
// is called.
template <typename F>
TCompiledFunction AsRow(F f)
{
    return reinterpret_cast<TCompiledFunction>(f);
}

// A link of one script row (its ref set to the row's script id), with no
// function or variable references.
inline void FillOneScriptLink(CompiledCodeLink* link, CompiledFunctionEntry* row)
{
    // Static, because the link keeps these pointers after the function returns. Each list holds
    // nothing but its terminator.
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    *row->ref = FunctionRef{row->name, FUNCTION_ID_SCRIPT_BASE};
    link->functionCount = 1;
    link->variableRefs = variableRefs;
    link->functionRefs = functionRefs;
    link->functions = row;
    link->stackTraceHead = &g_StackTraceHead;
}

// The values index g_rows and g_rowRefs and also serve as the row numbers in TestGame, so their
// order must match g_rows exactly and ROW_COUNT must stay last.
enum Row { ROW_EVENT, ROW_ADD, ROW_OUTER, ROW_INIT, ROW_FAIL, ROW_MID, ROW_DEEP, ROW_END, ROW_SELF, ROW_COUNT };

inline FunctionRef g_rowRefs[ROW_COUNT];
inline CompiledFunctionEntry g_rows[ROW_COUNT] = {
    {"txs_Object_obj_a_Create_0", AsRow(txs_Object_obj_a_Create_0), &g_rowRefs[ROW_EVENT]},
    {"txs_Script_scp_add", AsRow(txs_Script_scp_add), &g_rowRefs[ROW_ADD]},
    {"txs_Script_scp_outer", AsRow(txs_Script_scp_outer), &g_rowRefs[ROW_OUTER]},
    {"txs_GlobalScript_init", AsRow(txs_GlobalScript_init), &g_rowRefs[ROW_INIT]},
    {"txs_Script_scp_fail", AsRow(txs_Script_scp_fail), &g_rowRefs[ROW_FAIL]},
    {"txs_Script_scp_mid", AsRow(txs_Script_scp_mid), &g_rowRefs[ROW_MID]},
    {"txs_Script_scp_deep", AsRow(txs_Script_scp_deep), &g_rowRefs[ROW_DEEP]},
    {"txs_GlobalScript_end", AsRow(txs_GlobalScript_end), &g_rowRefs[ROW_END]},
    {"txs_Script_scp_self", AsRow(txs_Script_scp_self), &g_rowRefs[ROW_SELF]},
};
// A variable and not the constant itself, so a test can make the link claim another number of
// rows. SetUp puts it back to ROW_COUNT.
inline int32_t g_linkRowCount = ROW_COUNT;

// The compiled game's Code_FillCompiledLink: every id as the executable holds it.
inline void FillTestLink(CompiledCodeLink* link)
{
    // The references are globals that an earlier load may have bound, so each fill puts their ids
    // back to -1.
    for (FunctionRef** p = g_functionRefs; *p; ++p) (*p)->id = -1;
    for (VariableRef** p = g_variableRefs; *p; ++p) (*p)->id = -1;
    // Script ids follow the row order, not the slot order: scp_fail is row 4 and gets
    // FUNCTION_ID_SCRIPT_BASE + 4, though its script slot is 3. The loop covers ROW_COUNT rows
    // even when g_linkRowCount is set lower.
    for (int32_t i = 0; i < ROW_COUNT; ++i) g_rowRefs[i] = FunctionRef{g_rows[i].name, FUNCTION_ID_SCRIPT_BASE + i};
    link->variableNameCount = 2;
    link->instanceVariableCount = 4;
    link->functionCount = g_linkRowCount;
    link->variableRefs = g_variableRefs;
    link->functionRefs = g_functionRefs;
    link->functions = g_rows;
    link->stackTraceHead = &g_StackTraceHead;
}

// Script slots: 0 scp_add, 1 empty, 2 scp_outer, 3 scp_fail, 4 scp_mid, 5 scp_deep, 6 scp_self (marked).
inline PackGame TestGame()
{
    PackGame g;
    // The names go in by g_rows order, so the ROW_ numbers given to the scripts below are
    // positions in this list.
    for (const CompiledFunctionEntry& row : g_rows) g.link.push_back({row.name});
    g.scripts = {PackScript{"txs_Script_scp_add", ROW_ADD, false},
                 std::nullopt,
                 PackScript{"txs_Script_scp_outer", ROW_OUTER, false},
                 PackScript{"txs_Script_scp_fail", ROW_FAIL, false},
                 PackScript{"txs_Script_scp_mid", ROW_MID, false},
                 PackScript{"txs_Script_scp_deep", ROW_DEEP, false},
                 PackScript{"txs_Script_scp_self", ROW_SELF, true}};
    g.globalInitialisers = {ROW_INIT};
    return g;
}

// Positions in the scripts list of TestGame; the two must change together. The empty slot and the
// rows that are not scripts make these differ from the ROW_ values.
enum Slot { SLOT_ADD = 0, SLOT_EMPTY = 1, SLOT_OUTER = 2, SLOT_FAIL = 3, SLOT_MID = 4, SLOT_DEEP = 5, SLOT_SELF = 6 };

}  // namespace testgame

// Loads a packed game in start-up order, with the error console collected:
// the link's first pass, both chunk passes, the code-entry check, the function
// binding, then Script_Prepare.
struct CompiledGameTest : ValueTest {
    // A member, so the bytes outlive Load, which hands a pointer to them to the chunk loaders.
    std::vector<uint8_t> file;
    TErrStreamConsole errors;
    tagIConsole* savedError = nullptr;
    uint32_t savedInstanceCount = 0;
    // How far Load got. A step that is not reached leaves its flag false.
    bool loaded = false, entriesMatch = false, prepared = false;

    void SetUp() override
    {
        ValueTest::SetUp();
        // The globals are saved before anything below changes them, so TearDown can put them back.
        savedError = g_pErrorConsole;
        g_pErrorConsole = &errors;
        savedInstanceCount = g_InstanceVariableCount;
        LaunchSettings_Reset();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Function_Free();
        testgame::g_trace = testgame::Trace();
        testgame::g_linkRowCount = testgame::ROW_COUNT;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        g_StackTraceHead = nullptr;
        // Must come after Function_Free, which clears the function table.
        testgame::RegisterBuiltins();
    }
    void TearDown() override
    {
        Script_Free();
        Code_FreeEntries();
        Code_LinkFree();
        Function_SetScriptLookup(nullptr);
        Function_Free();
        Scratch_Free();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        LaunchSettings_Reset();
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        g_InstanceVariableCount = savedInstanceCount;
        // The console in use is a member of this fixture, so the global has to stop pointing at it
        // before the fixture is destroyed.
        g_pErrorConsole = savedError;
        Code_Variable_Init(0, 0);
    }

    // Calls a built-in by name without a self; the values passed are released.
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        std::vector<RValue*> pointers;
        // Taking addresses is fine here because args does not grow afterwards, so its elements
        // stay where they are.
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(args.size()), Function_FindBuiltin(name),
                     pointers.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    // An array of the numbers 1..n (the caller releases it).
    static RValue Numbers(int32_t n)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, n);
        for (int32_t i = 0; i < n; ++i) RValue_SetReal(Array_ItemPtr(a, i), i + 1);
        return v;
    }

    void Load(const PackGame& game)
    {
        std::string error;
        // A failed ASSERT leaves only Load and not the test; the flags are still false then, so
        // the checks in LoadTestGame fail as well.
        ASSERT_TRUE(Pack_WriteDataFile(game, file, &error)) << error;
        ASSERT_TRUE(Code_LinkLoad(testgame::FillTestLink));
        Script_RegisterChunkLoader();
        const uint32_t size = static_cast<uint32_t>(file.size());
        bool first = Code_Load(file.data(), size);
        // Checked between the two passes, as soon as the first has filled g_CodeEntries.
        entriesMatch = first && Code_LinkCheckCodeEntries(g_CodeEntries);
        // Does not depend on entriesMatch, so a game whose entries differ from the link can still
        // end with loaded true and prepared false.
        loaded = first && LoadGameChunks(file.data(), size);
        if (!loaded || !entriesMatch) return;
        Code_LinkBindFunctions();
        prepared = Script_Prepare();
    }
    void LoadTestGame()
    {
        Load(testgame::TestGame());
        ASSERT_TRUE(loaded) << errors.Text();
        ASSERT_TRUE(entriesMatch) << errors.Text();
        ASSERT_TRUE(prepared) << errors.Text();
    }
};
