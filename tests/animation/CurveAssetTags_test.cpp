// An animation curve made and named by a script is an asset like those of the
// data file: found by name as an "animcurve" reference, tagged by its name,
// listed by the tag queries by name and as a reference the curve built-ins
// take, and no longer listed by name once destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqDataCheck.h"
#include "core/Assets.h"

namespace curve_asset_tags {

using ds_test::V;

constexpr uint32_t kCheck32TagCurveRef = 0x1000000u + ASSET_ANIMCURVE;

struct Check32TagCurveAssets : seqdatacheck::SeqDataCheckTest {
    static std::vector<std::string> Check32Tag_Texts(const V& array)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; array.Kind() == VALUE_ARRAY && i < Array_Length(array.v.pRefArray); ++i)
            out.push_back(RValue_GetText(Array_ItemPtr(array.v.pRefArray, i)));
        return out;
    }
};

TEST_F(Check32TagCurveAssets, ANamedRunTimeCurveIsFoundTaggedAndListedUntilDestroyed)
{
    Curve({{0, 0}, {1, 1}});  // an unnamed curve before it
    V curve = Curve({{0, 2}, {1, 4}});
    Set(curve, "name", V("curve_fade"));

    V ref = Call("asset_get_index", {V("curve_fade")});
    ASSERT_EQ(ref.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(ref.v.v64) >> 32), kCheck32TagCurveRef);
    EXPECT_EQ(ref.Index(), 1);
    EXPECT_EQ(Call("asset_get_type", {V("curve_fade")}).Num(), ASSET_ANIMCURVE);
    // The reference names the curve to the curve built-ins.
    EXPECT_EQ(Call("animcurve_exists", {ref}).Num(), 1);
    V channel = Call("animcurve_get_channel", {ref, V(0)});
    EXPECT_DOUBLE_EQ(Call("animcurve_channel_evaluate", {channel, V(0.5)}).Num(), 3);

    // Tagged by name; the reference alone brings its kind.
    EXPECT_EQ(Call("asset_add_tags", {V("curve_fade"), V("fx")}).Num(), 1);
    EXPECT_EQ(Call("asset_has_tags", {ref, V("fx")}).Num(), 1);
    EXPECT_EQ(Call("asset_has_tags", {V(1), V("fx"), V(ASSET_ANIMCURVE)}).Num(), 1);
    EXPECT_EQ(Call("asset_has_tags", {V(1), V("fx"), V(ASSET_SEQUENCE)}).Num(), 0);
    EXPECT_EQ(Check32Tag_Texts(Call("asset_get_tags", {ref})), std::vector<std::string>{"fx"});
    EXPECT_EQ(Check32Tag_Texts(Call("tag_get_assets", {V("fx")})), std::vector<std::string>{"curve_fade"});
    V ids = Call("tag_get_asset_ids", {V("fx"), V(ASSET_ANIMCURVE)});
    ASSERT_EQ(Array_Length(ids.v.pRefArray), 1);
    V listed;
    RValue_Assign(&listed.v, Array_ItemPtr(ids.v.pRefArray, 0));
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(listed.v.v64) >> 32), kCheck32TagCurveRef);
    EXPECT_EQ(Call("animcurve_get", {listed}).Kind(), VALUE_STRUCT);
    EXPECT_EQ(Array_Length(Call("tag_get_asset_ids", {V("fx"), V(ASSET_SEQUENCE)}).v.pRefArray), 0);

    // Destroyed, the curve has no name to list and is found no more.
    Call("animcurve_destroy", {ref});
    EXPECT_EQ(Call("animcurve_exists", {curve}).Num(), 0);
    EXPECT_TRUE(Check32Tag_Texts(Call("tag_get_assets", {V("fx")})).empty());
    EXPECT_EQ(Call("asset_get_index", {V("curve_fade")}).Num(), -1);
    EXPECT_EQ(Call("asset_get_type", {V("curve_fade")}).Num(), -1);
    // The slot's tags stay with its key: cleared, so that a run again starts alike.
    EXPECT_EQ(Call("asset_clear_tags", {V(1), V(ASSET_ANIMCURVE)}).Num(), 1);
}

}  // namespace curve_asset_tags
