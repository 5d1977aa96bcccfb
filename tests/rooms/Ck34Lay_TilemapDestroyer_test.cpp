// layer_tilemap_destroy takes an element of any kind, as the other element
// destroyers do: given the id of an instance's element, the element goes and
// the instance, which lives on, goes on the layer of its depth, so it is
// still drawn and its depth still moves it.
#include <gtest/gtest.h>

#include "Check31LayGame.h"

namespace {

using namespace check31lay;
using testval::Num;
using testval::Str;

// The element that holds the instance on the layer (-1 when none does).
double Ck34Lay_ElementHolding(RValue layer, double instance)
{
    for (const double e : Check31LayGame::Check31Lay_Array("layer_get_all_elements", {layer}))
        if (Check31LayGame::Check31Lay_Call("layer_instance_get_instance", {Num(e)}) == instance) return e;
    return -1;
}

}  // namespace

TEST_F(Check31LayGame, Ck34LayAnInstanceWhoseElementTheTilemapDestroyerTookIsStillDrawn)
{
    Step(2);
    // The green square alone at (40, 40) on "Field"; one more alone on a
    // layer of its depth.
    Check31Lay_Call("instance_destroy", {Num(kCheck31LayRedId)});
    const double byDepth = Check31Lay_Call("instance_create_depth", {Num(140), Num(40), Num(33), Num(1)});
    Step(1);
    ASSERT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
    ASSERT_EQ(ScreenPixelAt(144, 44), kCheck31LayGreen);
    CInstance* deep = Instance_FindById(static_cast<int32_t>(byDepth));
    ASSERT_NE(deep, nullptr);
    const double deepLayer = deep->m_layerId;
    const double fieldElement = Ck34Lay_ElementHolding(Str("Field"), kCheck31LayGreenId);
    const double deepElement = Ck34Lay_ElementHolding(Num(deepLayer), byDepth);
    ASSERT_GE(fieldElement, 0);
    ASSERT_GE(deepElement, 0);

    Check31Lay_Call("layer_tilemap_destroy", {Num(fieldElement)});
    Check31Lay_Call("layer_tilemap_destroy", {Num(deepElement)});
    EXPECT_EQ(Check31Lay_Call("layer_get_element_type", {Num(fieldElement)}), -1) << "the element went";
    EXPECT_EQ(Check31Lay_Call("layer_exists", {Num(deepLayer)}), 0) << "the depth layer it emptied went";
    Step(1);
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen) << "still drawn";
    EXPECT_EQ(ScreenPixelAt(144, 44), kCheck31LayGreen);
    EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(kCheck31LayGreenId), Str("depth")}), 0);

    // Its depth still moves it to a layer of that depth.
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayGreenId), Str("depth"), Num(50)});
    Step(1);
    const CInstance* green = Instance_FindById(kCheck31LayGreenId);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Num(green->m_layerId)}), 50);
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
}
