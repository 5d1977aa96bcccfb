// The segment built-ins given end points far out: a segment crossing an
// instance meets it however far its ends reach, by the tree search and the
// walk alike, single and _list forms, in both box modes.
#include <set>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "library/DsList.h"

namespace Ck42Collide {

using testval::Num;

constexpr int32_t LINES_ASKER = 0, LINES_TARGET = 1;

struct Ck42CollideLines : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({objtest::ObjectDef{"asker"}, objtest::ObjectDef{"target"}}));
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        g_GameOptions.inclusiveBoundingBoxes = false;
        BoxGameTest::TearDown();
    }
    // The ids collision_line_list puts in the list.
    std::set<int32_t> Listed(const double c[4], double target, double precise, CInstance* self)
    {
        RValue r = CallBuiltin("collision_line_list", {Num(c[0]), Num(c[1]), Num(c[2]), Num(c[3]), Num(target),
                                                       Num(precise), Num(1), Num(list), Num(0)},
                               self);
        RValue_Release(&r);
        std::set<int32_t> ids;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; k < l->Size(); ++k) ids.insert(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        l->Clear();
        return ids;
    }
    int32_t list = -1;
};

// Two 16-pixel boxes centred on (100, 100) and (-100, 100): the line y = x
// runs through the first, y = -x through the second, whatever the length of
// the segment given along it. Far out, the y taken where the segment enters
// a box came from the far end plus the slope times a run that rounds away
// the box's place, and a segment through a box missed it.
TEST_F(Ck42CollideLines, ASegmentFarOutMeetsTheInstancesItCrosses)
{
    CInstance* self = Make(LINES_ASKER, 500, 900);
    CInstance* right = Make(LINES_TARGET, 100, 100);
    CInstance* left = Make(LINES_TARGET, -100, 100);
    const std::set<int32_t> onDiagonal{right->m_id}, onAntidiagonal{left->m_id};
    struct Case {
        const char* what;
        double c[4];
        std::set<int32_t> met;
    };
    const double far = 1e38, farther = 3e38;
    const Case cases[] = {
        {"y = x, near", {-200, -200, 200, 200}, onDiagonal},
        {"y = x, both ends far", {-far, -far, far, far}, onDiagonal},
        {"y = x, given right to left", {far, far, -far, -far}, onDiagonal},
        {"y = x, to the float limit", {-farther, -farther, farther, farther}, onDiagonal},
        {"y = x, from far to inside the box", {-1e30, -1e30, 100, 100}, onDiagonal},
        {"y = x, from inside the box to far", {100, 100, 1e30, 1e30}, onDiagonal},
        {"slope 2 from far to inside the box", {-1e30, -2e30, 100, 100}, onDiagonal},
        {"y = -x, both ends far", {-far, far, far, -far}, onAntidiagonal},
        {"y = -x, given right to left", {far, -far, -far, far}, onAntidiagonal},
    };
    for (const bool whole : {false, true}) {
        g_GameOptions.inclusiveBoundingBoxes = whole;
        right->SetPosition(100, 100);
        left->SetPosition(-100, 100);
        for (const Case& c : cases) {
            for (const double precise : {0.0, 1.0}) {
                SCOPED_TRACE(std::string(c.what) + (whole ? ", whole pixels" : "") + (precise ? ", precise" : ""));
                EXPECT_EQ(Listed(c.c, LINES_TARGET, precise, self), c.met) << "by the tree";
                EXPECT_EQ(Listed(c.c, -3, precise, self), c.met) << "every instance";
                std::set<int32_t> byId;
                for (CInstance* i : {right, left})
                    if (!Listed(c.c, i->m_id, precise, self).empty()) byId.insert(i->m_id);
                EXPECT_EQ(byId, c.met) << "by id";
                const int32_t single = objcheck::Hit("collision_line", {Num(c.c[0]), Num(c.c[1]), Num(c.c[2]),
                                                                        Num(c.c[3]), Num(LINES_TARGET), Num(precise),
                                                                        Num(1)},
                                                     self);
                EXPECT_TRUE(c.met.count(single)) << "single form gave " << single;
            }
        }
    }
}

}  // namespace Ck42Collide
