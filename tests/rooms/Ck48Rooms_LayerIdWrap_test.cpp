// A game that has made layers for long enough (or loaded a save whose layers
// stand near the top of the id range) reaches the largest layer id: the next
// layer made at run time takes an id from the start of the run-time range
// again, passing over the ids the room's layers still hold, instead of
// overflowing past the largest int.
#include <climits>
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace Ck48RoomsIds {

struct Ck48RoomsLayerIdWrap : LayerGame {};

TEST_F(Ck48RoomsLayerIdWrap, LayersMadePastTheLargestIdTakeFreeIdsAgain)
{
    g_LastDataLayerId = 3;
    // The ids just after the data's are held by layers that are still there.
    g_LayerIdCounter = g_LastDataLayerId;
    const double kept4 = Real("layer_create", {Num(10), Str("Kept4")});
    const double kept5 = Real("layer_create", {Num(20), Str("Kept5")});
    ASSERT_EQ(kept4, 4);
    ASSERT_EQ(kept5, 5);

    g_LayerIdCounter = INT32_MAX - 1;
    std::set<double> ids{kept4, kept5};
    for (const int32_t l : LayerIds()) ids.insert(l);
    const size_t before = ids.size();
    const char* names[] = {"Top", "Wrapped1", "Wrapped2"};
    std::vector<double> made;
    for (const char* name : names) {
        const double id = Real("layer_create", {Num(0), Str(name)});
        made.push_back(id);
        ids.insert(id);
        EXPECT_GT(id, g_LastDataLayerId) << name;
        EXPECT_EQ(Real("layer_get_id", {Str(name)}), id) << name;
    }
    EXPECT_EQ(made[0], double(INT32_MAX));
    // Round again past the ids the room's layers hold.
    EXPECT_EQ(made[1], 6);
    EXPECT_EQ(made[2], 7);
    EXPECT_EQ(ids.size(), before + 3) << "a new layer took an id another layer holds";
    // Each layer is reached by its own id.
    EXPECT_EQ(Real("layer_get_depth", {Num(kept4)}), 10);
    EXPECT_EQ(Real("layer_get_depth", {Num(kept5)}), 20);
    Real("layer_destroy", {Num(made[1])});
    EXPECT_EQ(Real("layer_exists", {Str("Kept4")}), 1);
    EXPECT_EQ(Real("layer_exists", {Str("Wrapped1")}), 0);
    EXPECT_EQ(Real("layer_exists", {Str("Wrapped2")}), 1);
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck48RoomsIds
