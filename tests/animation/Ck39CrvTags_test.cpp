// A curve or sequence that a script destroys takes its tags with it: the tag
// queries no longer name it, and the next curve or sequence made in its slot
// starts without tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqDataCheck.h"
#include "core/Assets.h"

namespace Ck39CrvTags {

using ds_test::V;

struct Ck39CrvTags : seqdatacheck::SeqDataCheckTest {
    void TearDown() override
    {
        for (int32_t kind : {ASSET_ANIMCURVE, ASSET_SEQUENCE})
            for (int32_t i = 0; i < 3; ++i) Call("asset_clear_tags", {V(i), V(kind)});
        SeqDataCheckTest::TearDown();
    }
    static int32_t Length(const V& array)
    {
        return array.Kind() == VALUE_ARRAY ? Array_Length(array.v.pRefArray) : -1;
    }
};

TEST_F(Ck39CrvTags, ADestroyedAssetsTagsGoWithItAndItsSlotsNextAssetHasNone)
{
    const struct {
        const char* make;
        const char* destroy;
        int32_t kind;
    } assets[] = {
        {"animcurve_create", "animcurve_destroy", ASSET_ANIMCURVE},
        {"sequence_create", "sequence_destroy", ASSET_SEQUENCE},
    };
    for (const auto& a : assets) {
        V kept = Call(a.make);    // slot 0
        V tagged = Call(a.make);  // slot 1
        ASSERT_EQ(Call("asset_add_tags", {V(0), V("keep"), V(a.kind)}).Num(), 1) << a.make;
        ASSERT_EQ(Call("asset_add_tags", {V(1), Array({V("fx"), V("boss")}), V(a.kind)}).Num(), 1) << a.make;
        ASSERT_EQ(Length(Call("tag_get_asset_ids", {V("fx"), V(a.kind)})), 1) << a.make;

        Call(a.destroy, {tagged});
        EXPECT_EQ(Call("asset_has_any_tag", {V(1), Array({V("fx"), V("boss")}), V(a.kind)}).Num(), 0) << a.make;
        EXPECT_EQ(Length(Call("asset_get_tags", {V(1), V(a.kind)})), 0) << a.make;
        EXPECT_EQ(Length(Call("tag_get_asset_ids", {V("fx"), V(a.kind)})), 0) << a.make;

        V next = Call(a.make);
        ASSERT_EQ(Call(a.kind == ASSET_ANIMCURVE ? "animcurve_exists" : "sequence_exists", {V(1)}).Num(), 1);
        EXPECT_EQ(Call("asset_has_tags", {V(1), V("fx"), V(a.kind)}).Num(), 0) << a.make;
        EXPECT_EQ(Length(Call("asset_get_tags", {V(1), V(a.kind)})), 0) << a.make;
        // The asset left standing keeps its own.
        EXPECT_EQ(Call("asset_has_tags", {V(0), V("keep"), V(a.kind)}).Num(), 1) << a.make;
    }
}

}  // namespace Ck39CrvTags
