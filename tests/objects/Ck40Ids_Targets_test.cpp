// Collision, distance, placement-change and object-asset built-ins given an
// object, instance or list id that is a number no int32 holds (NaN, an
// infinity, 2^32, -2^32 - 3, an int64 past the range): it names nothing,
// neither object 0 (as NaN and 2^32 did) nor list 0.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "library/DsList.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

namespace Ck40Ids {

using namespace objtest;
using testval::I64;
using testval::Num;

// The id values that name nothing (plain numbers and int64 values: nothing to release).
constexpr size_t kCk40IdsCount = 7;
// Indices 0 to 4 give doubles and 5 and 6 give int64 values, so both number kinds are covered. The
// low word of 2^32 is 0, the first object or list, and that of -4294967299 is -3, which stands for
// every instance. Callers keep k below kCk40IdsCount.
RValue Ck40IdsValue(size_t k)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double numbers[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 4294967296.0, -4294967299.0};
    if (k < 5) return Num(numbers[k]);
    return I64(k == 5 ? int64_t{1} << 32 : -(int64_t{1} << 32) - 3);
}

// 16x16 boxes about their centre.
bool Ck40IdsSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    *out = CollisionSprite{};
    // The edges are inclusive: with the origin at 8, an instance at 50 covers 42 to 57 on each
    // axis.
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    return true;
}
bool Ck40IdsSpriteExists(int32_t s) { return s == 0; }
int32_t Ck40IdsFrames(int32_t s) { return s == 0 ? 1 : 0; }

// Follows the order of the ObjectDef list in SetUp. The rock has to be object 0, since that is the
// object a badly converted id would name.
enum : int32_t { IDS_ROCK = 0, IDS_SHIP = 1, IDS_CRATE = 2 };

struct Ck40IdsCollision : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // These hooks are globals, so TearDown sets them back to null; otherwise a later test
        // would still be answered by this sprite.
        g_pSpriteGetCollision = Ck40IdsSprite;
        g_pSpriteExists = Ck40IdsSpriteExists;
        g_pSpriteFrameCount = Ck40IdsFrames;
        ASSERT_TRUE(LoadGame({ObjectDef{"rock"}, ObjectDef{"ship"}, ObjectDef{"crate"}}));
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        // Expected to get index 0, which the list test asserts before relying on it.
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    // The sprite is what gives the instance its 16 x 16 box; the collision calls need one to hit.
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    // A single result's instance id (-4 noone), else the number.
    static double Answer(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        // The id is the low word of a reference, read as signed: 0xFFFFFFFC becomes -4. Noone thus
        // compares equal whether it comes back as a reference or as a plain number. The value is
        // read before the result is released.
        const double v =
            (r.kind & KIND_MASK) == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // Takes over the element and releases it once it is stored, leaving the caller with just the
    // array.
    static RValue ArrayOf(RValue element)
    {
        RValue a;
        RValue_InitArray(&a);
        Array_SetValue(&a, &element, nullptr, 0);
        RValue_Release(&element);
        return a;
    }
    int32_t list = -1;
};

TEST_F(Ck40IdsCollision, ATargetNamingNothingMeetsNoInstance)
{
    // Self stands far from the rock, so it overlaps it only at the position passed to a call.
    CInstance* self = Make(IDS_SHIP, 500, 500);
    CInstance* rock = Make(IDS_ROCK, 50, 50);
    const double noone = TARGET_NOONE;
    for (size_t k = 0; k < kCk40IdsCount; ++k) {
        SCOPED_TRACE(k);
        // Makes a new value for each call, because the argument list is moved into the built-in.
        auto v = [k] { return Ck40IdsValue(k); };
        EXPECT_EQ(Answer("collision_point", {Num(50), Num(50), v(), Num(0), Num(0)}), noone);
        EXPECT_EQ(Answer("collision_point", {Num(50), Num(50), ArrayOf(v()), Num(0), Num(0)}), noone);
        EXPECT_EQ(Answer("instance_position", {Num(50), Num(50), v()}), noone);
        // At 52 self would cover 44 to 59, well over the rock's 42 to 57, so noone is due to the
        // target alone.
        EXPECT_EQ(Answer("instance_place", {Num(52), Num(52), v()}, self), noone);
        EXPECT_EQ(Answer("place_meeting", {Num(52), Num(52), v()}, self), 0.0);
        EXPECT_EQ(Answer("place_meeting", {Num(52), Num(52), ArrayOf(v())}, self), 0.0);
        EXPECT_EQ(Answer("position_meeting", {Num(50), Num(50), v()}, self), 0.0);
        EXPECT_EQ(Answer("distance_to_object", {v()}, self), 1000000.0);
    }
    // Ids an int32 holds still name what they did.
    EXPECT_EQ(Answer("collision_point", {Num(50), Num(50), Num(IDS_ROCK), Num(0), Num(0)}), double(rock->m_id));
    // A fraction is cut towards zero, so 0.9 still names object 0, the rock.
    EXPECT_EQ(Answer("place_meeting", {Num(52), Num(52), Num(0.9)}, self), 1.0);
    // The boxes are some hundreds of pixels apart, so anything below 1000000 shows that the rock
    // was found.
    EXPECT_LT(Answer("distance_to_object", {I64(IDS_ROCK)}, self), 1000000.0);
}

TEST_F(Ck40IdsCollision, AListNamingNothingIsNotListZero)
{
    // The test would prove nothing with another index: 2^32 and NaN used to end up as 0, and list
    // 0 must exist to be wrongly filled.
    ASSERT_EQ(list, 0);
    Make(IDS_ROCK, 50, 50);
    for (size_t k = 0; k < kCk40IdsCount; ++k) {
        SCOPED_TRACE(k);
        auto v = [k] { return Ck40IdsValue(k); };
        // The target -3 is every instance and the rock lies at the point, so there is a hit
        // waiting to be stored. Only the list argument can keep it out.
        const std::string error = ReportedScriptError(
            [&] { CallBuiltin("collision_point_list", {Num(50), Num(50), Num(-3), Num(0), Num(0), v(), Num(0)}); });
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(DsList_GetOrError(list)->Size(), 0);
    }
    // The same call with the real index stores the rock, which confirms that the empty list above
    // was no accident of the setup.
    CallBuiltin("collision_point_list", {Num(50), Num(50), Num(-3), Num(0), Num(0), Num(list), Num(0)});
    EXPECT_EQ(DsList_GetOrError(list)->Size(), 1);
}

TEST_F(Ck40IdsCollision, PositionChangeIntoAnObjectNamingNothingChangesNothing)
{
    // A crate is object 2, so a wrong change into object 0 would show in its object index.
    CInstance* crate = Make(IDS_CRATE, 300, 300);
    for (size_t k = 0; k < kCk40IdsCount; ++k) {
        SCOPED_TRACE(k);
        auto v = [k] { return Ck40IdsValue(k); };
        const std::string error =
            ReportedScriptError([&] { CallBuiltin("position_change", {Num(300), Num(300), v(), Num(0)}); });
        // rfind from position 0 gives 0 only if the message starts with this text.
        EXPECT_EQ(error.rfind("Asking to change into non-existing object", 0), 0u) << error;
        EXPECT_EQ(crate->m_objectIndex, IDS_CRATE);
    }
    // The control: a valid object number does change the crate at this point.
    CallBuiltin("position_change", {Num(300), Num(300), Num(IDS_ROCK), Num(0)});
    EXPECT_EQ(crate->m_objectIndex, IDS_ROCK);
}

// The object-asset built-ins need neither sprites nor a list, so this fixture loads just the
// objects and enters the resource area.
struct Ck40IdsObjects : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"rock"}, ObjectDef{"ship"}, ObjectDef{"crate"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

TEST_F(Ck40IdsObjects, AnObjectNamingNothingIsNoObjectType)
{
    for (size_t k = 0; k < kCk40IdsCount; ++k) {
        SCOPED_TRACE(k);
        auto v = [k] { return Ck40IdsValue(k); };
        RValue name = CallBuiltin("object_get_name", {v()});
        // Stops the test on a result without text, before the comparison reads it.
        ASSERT_TRUE(RValue_GetText(&name));
        EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
        RValue_Release(&name);
        RValue exists = CallBuiltin("object_exists", {v()});
        EXPECT_EQ(exists.val, 0.0);
        // As a parent it is reported as no object, and the parent stays none.
        const std::string error =
            ReportedScriptError([&] { CallBuiltin("object_set_parent", {Num(IDS_CRATE), v()}); });
        EXPECT_FALSE(error.empty());
        RValue parent = CallBuiltin("object_get_parent", {Num(IDS_CRATE)});
        EXPECT_EQ(parent.val, -1.0);
    }
    CallBuiltin("object_set_parent", {Num(IDS_CRATE), Num(IDS_ROCK)});
    RValue parent = CallBuiltin("object_get_parent", {Num(IDS_CRATE)});
    EXPECT_EQ(parent.val, double(IDS_ROCK));
    // Unlike the values above, -1 is a valid argument here: it takes the parent away again.
    CallBuiltin("object_set_parent", {Num(IDS_CRATE), Num(-1)});
    parent = CallBuiltin("object_get_parent", {Num(IDS_CRATE)});
    EXPECT_EQ(parent.val, -1.0);
}

}  // namespace Ck40Ids
