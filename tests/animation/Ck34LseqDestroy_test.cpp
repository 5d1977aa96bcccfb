// layer_sequence_destroy takes an element of any kind, as the other element
// destroyers do: given the id of an instance's element, the element goes and
// the instance, which lives on, goes on the layer of its depth, so it is
// still drawn and its depth still moves it.
#include "../graphics/LayerDrawTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Command_Instance.h"
#include "runner/Run_Modules.h"

using namespace drawtest;
using testval::Num;
using testval::Str;

namespace {

constexpr uint32_t kCk34LseqBlack = RGBA(0, 0, 0), kCk34LseqRed = RGBA(255, 0, 0);

double Ck34LseqNum(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    const double d = RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

class Ck34LseqDestroy : public LayerDrawTest {
protected:
    void Begin()
    {
        StartGame({objtest::ObjectDef("ghost")});
        Sprite_InstallHooks();
        SequenceRoom_WireHooks();
        // The instances' variables, for their depth.
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        if (Function_FindBuiltin("layer_sequence_create") < 0) Function_AddArea(BUILTIN_AREA_ZABRO);
        if (Function_FindBuiltin("variable_instance_set") < 0) Function_AddArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Variable_BuiltIn_Free();
        LayerDrawTest::TearDown();
    }
    std::vector<uint32_t> Step(const char* name)
    {
        UpdateActiveLists();
        ClearTo(kCk34LseqBlack);
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
        return Frame(name);
    }
    // The element of the layer that holds the instance (-1 when none does).
    static double ElementHolding(double layer, double instance)
    {
        RValue all = CallBuiltin("layer_get_all_elements", {Num(layer)});
        std::vector<double> ids;
        if ((all.kind & KIND_MASK) == VALUE_ARRAY && all.pRefArray)
            for (int32_t k = 0; k < all.pRefArray->length; ++k) ids.push_back(all.pRefArray->items[k].val);
        RValue_Release(&all);
        for (const double id : ids)
            if (Ck34LseqNum("layer_instance_get_instance", {Num(id)}) == instance) return id;
        return -1;
    }
};

}  // namespace

// One instance on a named layer it shares with a sprite element, one alone
// on a dynamic layer its depth made: both elements taken by
// layer_sequence_destroy, both instances still drawn; the emptied dynamic
// layer goes, and a depth change still moves an instance to a layer.
TEST_F(Ck34LseqDestroy, AnInstanceWhoseElementItTookIsStillDrawnAndMovedByItsDepth)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF});
    CLayer* field = Layer_Create(room, 0, "Field");
    CLayerSpriteElement* mark = Layer_AllocSpriteElement();
    mark->m_sprite = red;
    mark->m_x = mark->m_y = 20;
    Layer_AddNewElement(room, field, mark, true);
    CInstance* named = Command_Create(0, 4, 4, 0, nullptr, nullptr, field->m_id);
    ASSERT_NE(named, nullptr);
    named->SetSpriteIndex(red);
    CInstance* deep = Command_Create(0, 20, 4, 33, nullptr, nullptr, -1);
    ASSERT_NE(deep, nullptr);
    deep->SetSpriteIndex(red);
    const double namedId = named->m_id, deepId = deep->m_id;
    const double deepLayer = deep->m_layerId;
    ASSERT_GE(deepLayer, 0);
    ASSERT_NE(deepLayer, field->m_id);
    auto p = Step("ck34lseq_before");
    ASSERT_EQ(At(p, 5, 5), kCk34LseqRed);
    ASSERT_EQ(At(p, 21, 5), kCk34LseqRed);

    const double namedElement = ElementHolding(field->m_id, namedId);
    const double deepElement = ElementHolding(deepLayer, deepId);
    ASSERT_GE(namedElement, 0);
    ASSERT_GE(deepElement, 0);
    Ck34LseqNum("layer_sequence_destroy", {Num(namedElement)});
    Ck34LseqNum("layer_sequence_destroy", {Num(deepElement)});
    EXPECT_EQ(Ck34LseqNum("layer_get_element_type", {Num(namedElement)}), -1) << "the element went";
    EXPECT_EQ(Ck34LseqNum("layer_get_element_type", {Num(deepElement)}), -1);
    EXPECT_EQ(Ck34LseqNum("layer_exists", {Num(deepLayer)}), 0) << "the depth layer it emptied went";
    p = Step("ck34lseq_after");
    EXPECT_EQ(At(p, 5, 5), kCk34LseqRed) << "still drawn";
    EXPECT_EQ(At(p, 21, 5), kCk34LseqRed);
    EXPECT_EQ(At(p, 21, 21), kCk34LseqRed) << "the sprite element stays";
    EXPECT_EQ(Ck34LseqNum("layer_get_depth", {Num(Instance_FindById(int32_t(namedId))->m_layerId)}), 0);
    EXPECT_EQ(Ck34LseqNum("layer_get_depth", {Num(Instance_FindById(int32_t(deepId))->m_layerId)}), 33);

    // The depth still moves each to a layer of that depth.
    for (const auto& [id, depth] : {std::pair{namedId, 50.0}, std::pair{deepId, 70.0}}) {
        RValue r = CallBuiltin("variable_instance_set", {Num(id), Str("depth"), Num(depth)});
        RValue_Release(&r);
    }
    p = Step("ck34lseq_moved");
    EXPECT_EQ(At(p, 5, 5), kCk34LseqRed);
    EXPECT_EQ(At(p, 21, 5), kCk34LseqRed);
    for (const auto& [id, depth] : {std::pair{namedId, 50.0}, std::pair{deepId, 70.0}}) {
        const CInstance* i = Instance_FindById(static_cast<int32_t>(id));
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(Ck34LseqNum("layer_get_depth", {Num(i->m_layerId)}), depth);
        EXPECT_GE(ElementHolding(i->m_layerId, id), 0) << "an element of its new layer holds it";
    }
}
