// Layers changed from within their own begin scripts while the room draws:
// a script that destroys its layer and the layer drawn after it leaves the
// rest of the room to be drawn in the same pass.
#include "LayerDrawTest.h"
#include "core/Struct.h"

using namespace drawtest;
using testval::Str;

namespace {

int32_t g_check15NearRuns = 0;

void Check15CountNear(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_check15NearRuns;
    RValue_SetReal(&r, 0);
}

// Destroys its own layer and the one next to be drawn.
void Check15DestroyTwo(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    for (const char* name : {"b", "c"}) {
        RValue none = CallBuiltin("layer_destroy", {Str(name)});
        RValue_Release(&none);
    }
    RValue_SetReal(&r, 0);
}

RValue Check15Method(TBuiltinFunction fn)
{
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(fn, 0, false);
    return method;
}

class LayerCheck15LayerScripts : public LayerDrawTest {
protected:
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
    }
    void TearDown() override
    {
        Layer_DropScriptInstance();
        GR_SetDepth(0.0f);
        LayerDrawTest::TearDown();
    }
};

}  // namespace

TEST_F(LayerCheck15LayerScripts, ABeginScriptDestroyingItsLayerAndTheNextLeavesTheRestDrawn)
{
    for (const auto& [depth, name] : {std::pair{300, "a"}, {200, "b"}, {100, "c"}, {0, "d"}})
        ASSERT_NE(Layer_Create(room, depth, name), nullptr);
    RValue none = CallBuiltin("layer_script_begin", {Str("b"), Check15Method(Check15DestroyTwo)});
    RValue_Release(&none);
    none = CallBuiltin("layer_script_begin", {Str("d"), Check15Method(Check15CountNear)});
    RValue_Release(&none);
    g_check15NearRuns = 0;
    Room_DrawLayers(View(0, 0));
    EXPECT_EQ(Room_FindLayerByName(room, "b"), nullptr);
    EXPECT_EQ(Room_FindLayerByName(room, "c"), nullptr);
    EXPECT_EQ(g_check15NearRuns, 1) << "the nearest layer is drawn in the same pass";
}
