// Layers at depths a float does not hold exactly (past 2^24): the instances
// on such a layer are at its depth as nearly as their float depth can be, so
// a move of the layer, or anything that has their layer looked at again,
// leaves them on it instead of moving them to a new layer of their own.
#include "LayerGame.h"
#include "objects/Command_Instance.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace Ck46EffectsLayerDepthFloat {

struct Ck46EffectsLayerDepthFloat : LayerGame {};

TEST_F(Ck46EffectsLayerDepthFloat, InstancesStayOnALayerMovedPastTheFloatRange)
{
    // Depths a float holds exactly, and ones it rounds (2^24 + 1, 2e9 + 1,
    // and one that rounds past the int32 range).
    const int32_t depths[] = {30, 16777216, 16777217, -16777217, 2000000001, 2147483600, -2147483600};
    for (const int32_t depth : depths) {
        const int32_t a = static_cast<int32_t>(Real("layer_create", {Num(10), Str("A")}));
        CInstance* i = Command_Create(0, 0, 0, 0, nullptr, nullptr, a);
        ASSERT_NE(i, nullptr);
        UpdateActiveLists();
        const size_t layers = LayerIds().size();

        Real("layer_depth", {Num(a), Num(depth)});
        UpdateActiveLists();
        EXPECT_EQ(i->m_layerId, a) << depth << ": the instance stays with its layer";
        EXPECT_EQ(Real("layer_get_depth", {Num(a)}), depth) << depth;
        EXPECT_EQ(LayerIds().size(), layers) << depth << ": no layer is made for the instance";
        const std::vector<double> elements = Array("layer_get_all_elements", {Num(a)});
        EXPECT_EQ(elements.size(), 1u) << depth;

        // Its depth set again to what it reads (as `depth = depth` does) moves nothing either.
        i->m_depth = i->m_depth;
        g_DepthChangeList.AddUnique(i);
        UpdateActiveLists();
        EXPECT_EQ(i->m_layerId, a) << depth;
        EXPECT_EQ(LayerIds().size(), layers) << depth;

        Real("layer_destroy", {Num(a)});
        UpdateActiveLists();
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck46EffectsLayerDepthFloat
