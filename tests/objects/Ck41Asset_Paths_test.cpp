// Point indices and event kinds that no int32 holds (NaN, the infinities,
// numbers past the range) name no point and no event. Read as other numbers
// are, NaN (and 2^32 where the value wrapped) named index 0:
// path_delete_point(p, NaN) took the first point away, and
// object_event_clear(o, NaN, 0) cleared the create event.
#include <cmath>
#include <limits>
#include <vector>

#include "PathFollowTest.h"
#include "objects/Event_Kinds.h"
#include "objects/Object_Class.h"

using testval::Num;

namespace Ck41Asset {

void Ck41AssetNoEvent(CInstance*, CInstance*) {}

struct Ck41AssetPaths : pathfollow::PathFollowTest {
    objtest::ObjectDef Walker() const override
    {
        return objtest::ObjectDef{"walker", -1, {{EVENT_CREATE, 0, Ck41AssetNoEvent}, {EVENT_STEP, 0, Ck41AssetNoEvent}}};
    }
    static double R(const char* name, std::initializer_list<RValue> args) { return objcheck::Real(name, args); }
    static std::vector<double> Points(double path)
    {
        std::vector<double> s = {R("path_get_number", {Num(path)}), R("path_get_length", {Num(path)})};
        for (int32_t k = 0; k < R("path_get_number", {Num(path)}); ++k)
            for (const char* get : {"path_get_point_x", "path_get_point_y", "path_get_point_speed"})
                s.push_back(R(get, {Num(path), Num(k)}));
        return s;
    }
};

const double kNones[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 4294967296.0, 4294967297.0};

TEST_F(Ck41AssetPaths, PointIndicesNoInt32HoldsNameNoPoint)
{
    const double path = R("path_add", {});
    R("path_set_closed", {Num(path), Num(0)});
    R("path_add_point", {Num(path), Num(10), Num(20), Num(50)});
    R("path_add_point", {Num(path), Num(60), Num(20), Num(75)});
    const std::vector<double> before = Points(path);
    for (const double none : kNones) {
        SCOPED_TRACE(none);
        R("path_insert_point", {Num(path), Num(none), Num(1), Num(2), Num(3)});
        R("path_change_point", {Num(path), Num(none), Num(1), Num(2), Num(3)});
        R("path_delete_point", {Num(path), Num(none)});
        EXPECT_EQ(R("path_get_point_x", {Num(path), Num(none)}), 0);
        EXPECT_EQ(R("path_get_point_y", {Num(path), Num(none)}), 0);
        EXPECT_EQ(R("path_get_point_speed", {Num(path), Num(none)}), 1);
    }
    EXPECT_EQ(Points(path), before);
}

TEST_F(Ck41AssetPaths, EventKindsNoInt32HoldsClearNoEvent)
{
    const CObjectType* walker = Object_FindByIndex(0);
    ASSERT_NE(walker, nullptr);
    for (const double none : kNones) {
        SCOPED_TRACE(none);
        R("object_event_clear", {Num(0), Num(none), Num(0)});
        R("object_event_clear", {Num(0), Num(EVENT_CREATE), Num(none)});
        R("object_event_clear", {Num(0), Num(EVENT_STEP), Num(none)});
        EXPECT_NE(walker->FindEvent(EVENT_CREATE, 0), nullptr);
        EXPECT_NE(walker->FindEvent(EVENT_STEP, 0), nullptr);
    }
    // 2^32 + the step event's type is not the step event.
    R("object_event_clear", {Num(0), Num(4294967296.0 + static_cast<double>(EVENT_STEP)), Num(0)});
    EXPECT_NE(walker->FindEvent(EVENT_STEP, 0), nullptr);
    // In range the event is cleared.
    R("object_event_clear", {Num(0), Num(EVENT_STEP), Num(0)});
    EXPECT_EQ(walker->FindEvent(EVENT_STEP, 0), nullptr);
    EXPECT_NE(walker->FindEvent(EVENT_CREATE, 0), nullptr);
}

}  // namespace Ck41Asset
