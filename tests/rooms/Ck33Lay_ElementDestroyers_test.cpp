// The element destroyers (layer_sprite_destroy, layer_background_destroy)
// take any element kind: given the id of an instance's element, the element
// goes and the instance, which lives on, goes on the layer of its depth, so
// it is still drawn and still follows its depth.
#include <gtest/gtest.h>

#include "Check31LayGame.h"

namespace {

using namespace check31lay;
using testval::Num;
using testval::Str;

// The element that holds the instance on the layer (-1 when none does).
double Ck33Lay_ElementOf(RValue layer, double instance)
{
    for (const double e : Check31LayGame::Check31Lay_Array("layer_get_all_elements", {layer}))
        if (Check31LayGame::Check31Lay_Call("layer_instance_get_instance", {Num(e)}) == instance) return e;
    return -1;
}

constexpr int32_t kCk33LayX = 100, kCk33LayY = 150;

}  // namespace

TEST_F(Check31LayGame, Ck33LayAnInstanceWhoseElementAnElementDestroyerTookIsStillDrawn)
{
    Step(2);
    for (const char* destroyer : {"layer_sprite_destroy", "layer_background_destroy"}) {
        SCOPED_TRACE(destroyer);
        // One on a layer of the room, one alone on a layer of its depth.
        const double onField =
            Check31Lay_Call("instance_create_layer", {Num(kCk33LayX), Num(kCk33LayY), Str("Field"), Num(0)});
        const double byDepth =
            Check31Lay_Call("instance_create_depth", {Num(kCk33LayX + 100), Num(kCk33LayY), Num(33), Num(1)});
        Step(1);
        ASSERT_EQ(ScreenPixelAt(kCk33LayX + 4, kCk33LayY + 4), kCheck31LayRed);
        ASSERT_EQ(ScreenPixelAt(kCk33LayX + 104, kCk33LayY + 4), kCheck31LayGreen);
        CInstance* deep = Instance_FindById(static_cast<int32_t>(byDepth));
        ASSERT_NE(deep, nullptr);
        const double deepLayer = deep->m_layerId;
        const double fieldElement = Ck33Lay_ElementOf(Str("Field"), onField);
        const double deepElement = Ck33Lay_ElementOf(Num(deepLayer), byDepth);
        ASSERT_GE(fieldElement, 0);
        ASSERT_GE(deepElement, 0);

        Check31Lay_Call(destroyer, {Num(fieldElement)});
        Check31Lay_Call(destroyer, {Num(deepElement)});
        EXPECT_EQ(Check31Lay_Call("layer_get_element_type", {Num(fieldElement)}), -1) << "the element went";
        EXPECT_EQ(Check31Lay_Call("layer_exists", {Num(deepLayer)}), 0) << "the depth layer it emptied went";
        Step(1);
        EXPECT_EQ(Check31Lay_Call("instance_exists", {Num(onField)}), 1);
        EXPECT_EQ(ScreenPixelAt(kCk33LayX + 4, kCk33LayY + 4), kCheck31LayRed);
        EXPECT_EQ(ScreenPixelAt(kCk33LayX + 104, kCk33LayY + 4), kCheck31LayGreen);
        EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(onField), Str("depth")}), 0);

        // Its depth still moves it: behind the background put over the room below.
        Check31Lay_Call("variable_instance_set", {Num(onField), Str("depth"), Num(200)});
        const double cover = Check31Lay_Call("layer_create", {Num(150), Str("Ck33LayCover")});
        Check31Lay_Call("layer_background_create", {Num(cover), Num(-1)});
        Step(1);
        EXPECT_NE(ScreenPixelAt(kCk33LayX + 4, kCk33LayY + 4), kCheck31LayRed) << "drawn behind the cover";
        Check31Lay_Call("layer_depth", {Num(cover), Num(300)});
        Step(1);
        EXPECT_EQ(ScreenPixelAt(kCk33LayX + 4, kCk33LayY + 4), kCheck31LayRed) << "drawn in front of the cover";

        Check31Lay_Call("layer_destroy", {Num(cover)});
        Check31Lay_Call("instance_destroy", {Num(onField)});
        Check31Lay_Call("instance_destroy", {Num(byDepth)});
        Step(1);
    }
}
