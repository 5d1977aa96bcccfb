// A package's start or end function written as a game script runs for a
// scratch instance of the internal object. What the script keeps of its self
// (a method bound to it, stored in a map) outlives the call: the collections
// after it mark through that value.
#include "../core/Code_TestGame.h"
#include "Builtins.h"
#include "Pack_Extensions.h"
#include "TestValues.h"
#include "core/GC.h"
#include "data/Form.h"
#include "objects/Object_Class.h"
#include "services/Extension_Packages.h"

namespace {

double g_extHandlers = -1;
ZBObjectBase* g_extScriptSelf = nullptr;

// function ext_keep_self() { ds_map_add(handlers, "owner", method(self, method)); }
RValue* txs_Script_ext_keep_self(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    g_extScriptSelf = reinterpret_cast<ZBObjectBase*>(self);
    RValue bound = CallBuiltin("method", {testval::Num(-1), testval::Num(Function_FindBuiltin("method"))}, self);
    RValue r = CallBuiltin("ds_map_add", {testval::Num(g_extHandlers), testval::Str("owner"), bound}, self);
    RValue_Release(&r);
    return result;
}

FunctionRef g_extKeepRowRef;
CompiledFunctionEntry g_extKeepRows[] = {
    {"txs_Script_ext_keep_self", testgame::AsRow(txs_Script_ext_keep_self), &g_extKeepRowRef}};

void ExtKeep_FillLink(CompiledCodeLink* link) { testgame::FillOneScriptLink(link, g_extKeepRows); }

bool InCollectorTable(const ZBObjectBase* o)
{
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        if (g_GCObjectTable.objects[s] == o) return true;
    return false;
}

void CollectAll()
{
    GC_Collect();
    GC_DeletePendingFrees();
}

// Which of the package's functions the script is.
struct ScriptPass {
    const char* name;
    bool start;
};

struct ExtensionScriptTest : CompiledGameTest, ::testing::WithParamInterface<ScriptPass> {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
        g_extScriptSelf = nullptr;
        PackGame g;
        g.link.push_back({g_extKeepRows[0].name});
        g.scripts = {PackScript{g_extKeepRows[0].name, 0, false}};
        PackObjectType thing;
        thing.name = "obj_thing";
        g.objects = {thing};
        const std::string start = GetParam().start ? "ext_keep_self" : "", end = GetParam().start ? "" : "ext_keep_self";
        g.extensions = {{"ext", "ScriptPass", "1", "", {{"keep.zazs", start, end, 2, {}}}, {}}};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        ASSERT_TRUE(Code_LinkLoad(ExtKeep_FillLink));
        Script_RegisterChunkLoader();
        Object_RegisterChunkLoader();
        Object_InitTable();
        Form_RegisterFirstPassLoader("EXTN", Extension_LoadChunk);
        const uint32_t size = static_cast<uint32_t>(file.size());
        ASSERT_TRUE(Code_Load(file.data(), size) && LoadGameChunks(file.data(), size)) << errors.Text();
        Code_LinkBindFunctions();
        ASSERT_TRUE(Script_Prepare()) << errors.Text();
        ASSERT_GE(g_InternalObjectIndex, 0);
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        EnterBuiltinArea(BUILTIN_AREA_DS);
        RValue map = CallBuiltin("ds_map_create", {});
        g_extHandlers = map.val;
    }
    void TearDown() override
    {
        Extension_Reset();
        Object_FreeTable();
        CompiledGameTest::TearDown();
    }
};

// The scratch self stays while the map's method refers to it and is
// collected once the map goes.
TEST_P(ExtensionScriptTest, ScratchSelfStaysWhileAMethodBoundToItDoes)
{
    // An end pass ends what a start pass started (here a start of nothing).
    ASSERT_TRUE(GetParam().start ? Extension_Initialize() : Extension_Initialize() && Extension_CallFinalFunctions())
        << errors.Text();
    ASSERT_NE(g_extScriptSelf, nullptr);
    CollectAll();
    EXPECT_TRUE(InCollectorTable(g_extScriptSelf));
    RValue r = CallBuiltin("ds_map_destroy", {testval::Num(g_extHandlers)});
    RValue_Release(&r);
    CollectAll();
    EXPECT_FALSE(InCollectorTable(g_extScriptSelf));
    EXPECT_EQ(std::string(errors.Text()), std::string());
}

INSTANTIATE_TEST_SUITE_P(Passes, ExtensionScriptTest,
                         ::testing::Values(ScriptPass{"start", true}, ScriptPass{"end", false}),
                         [](const ::testing::TestParamInfo<ScriptPass>& info) { return std::string(info.param.name); });

}  // namespace
