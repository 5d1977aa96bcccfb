// skeleton_find_slot on a turned instance finds the slots where they are
// drawn: the point is taken into the skeleton's unturned frame, as the
// draw turns the skeleton about its position by the image angle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "library/DsList.h"
#include "objects/Instance.h"

using namespace objtest;

namespace {

// Checks skeleton_find_slot against skeleton_get_bounds on a skeleton drawn at an angle. For each
// of four image angles the test makes an instance, asks for the slots at a far point, which also
// poses the skeleton, then averages the bounding box polygon to a centre and expects the slot
// "box" to be found there. As one built-in supplies the point for the other, no turned coordinates
// have to be written down.
TPageEntry g_Check21SkelTurnPage{};

struct Check21SkelTurnedSlots : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}));
    }
    // The centre of the bounding box polygon as skeleton_get_bounds gives it.
    void BoxCentre(CInstance* i, float* x, float* y)
    {
        RValue r = CallBuiltin("skeleton_get_bounds", {testval::Num(0)}, i, i);
        ASSERT_EQ(KindOf(&r), VALUE_ARRAY);
        RefArray* a = r.pRefArray;
        // Item 0 is the number of points and the x, y pairs start at item 2, so with n = 4 the
        // loop reads items 2 to 9. The check on n keeps the averages below from dividing by zero.
        const int32_t n = int32_t(RValue_ToReal(Array_ItemPtr(a, 0)));
        ASSERT_GT(n, 0);
        double sx = 0, sy = 0;
        for (int32_t k = 0; k < n; ++k) {
            sx += RValue_ToReal(Array_ItemPtr(a, 2 + k * 2));
            sy += RValue_ToReal(Array_ItemPtr(a, 3 + k * 2));
        }
        *x = float(sx / n);
        *y = float(sy / n);
        RValue_Release(&r);
    }
    std::vector<std::string> SlotsAt(CInstance* i, float x, float y)
    {
        const int32_t list = DsList_CreateIndex();
        RValue r = CallBuiltin("skeleton_find_slot", {testval::Num(x), testval::Num(y), testval::Num(list)}, i, i);
        RValue_Release(&r);
        std::vector<std::string> names;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; l && k < l->Size(); ++k) {
            const RValue* v = l->GetItem(k);
            // The names are copied into strings because the list is destroyed before they are
            // used. An item that is not text becomes "?", which cannot pass for "box".
            names.push_back(v && KindOf(v) == VALUE_STRING ? RValue_GetText(v) : "?");
        }
        DsList_DestroyIndex(list);
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const char* name)
    {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    }
};

}  // namespace

TEST_F(Check21SkelTurnedSlots, TheBoxIsFoundWhereTheTurnedPoseHasIt)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelTurnPage);
    for (const float angle : {0.0f, 90.0f, 180.0f, -45.0f}) {
        SCOPED_TRACE(angle);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        i->m_imageAngle = angle;
        // The far point must give an empty list, so a find that returned every slot would fail
        // here.
        ASSERT_FALSE(SlotsAt(i, -1000, -1000).size());  // poses it at its angle
        float x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(BoxCentre(i, &x, &y));
        EXPECT_TRUE(Has(SlotsAt(i, x, y), "box")) << "at " << x << ", " << y;
    }
}
