// Room built-ins whose later argument converts through game code that
// replaces the room named first (room_assign puts a new room in its slot):
// the call works on the room now in that slot, never on the one freed.
#include <functional>

#include "LayerGame.h"
#include "VRoom7_Converting.h"
#include "runner/Run_RoomTable.h"

using namespace layertest;
using testval::Num;

namespace {

TEST_F(LayerGame, RoomReplacedWhileALaterArgumentIsReadIsNotWrittenFreed)
{
    Function_AddArea(BUILTIN_AREA_RESOURCE);
    const int32_t target = int32_t(Real("room_add", {}));
    const int32_t source = int32_t(Real("room_add", {}));
    ASSERT_GE(target, 0);
    const struct {
        const char* name;
        std::vector<double> args;  // after the room; the one at `at` converts
        int32_t at;
        double value;  // what the conversion gives
        std::function<bool(const CRoom*)> landed;
    } cases[] = {
        {"room_set_width", {1}, 1, 3, [](const CRoom* r) { return r->m_width == 3; }},
        {"room_set_height", {1}, 1, 3, [](const CRoom* r) { return r->m_height == 3; }},
        {"room_set_caption", {1}, 1, 3,
         [](const CRoom* r) { return r->m_caption && std::string(r->m_caption) == "x"; }},
        {"room_set_background_colour", {1, 1}, 1, 3, [](const CRoom* r) { return r->m_backgroundColour == 3; }},
        {"room_set_viewport", {0, 1, 1, 1, 1, 1}, 3, 3, [](const CRoom* r) { return r->m_views[0].portX == 3; }},
        {"room_set_camera", {0, 1}, 2, 3, [](const CRoom* r) { return r->m_views[0].cameraId == 3; }},
        {"room_get_viewport", {0}, 1, 0, [](const CRoom*) { return true; }},
        {"room_get_camera", {0}, 1, 0, [](const CRoom*) { return true; }},
        {"room_instance_add", {0, 0, 0}, 1, 3, [](const CRoom* r) { return r->m_definition.size() == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool replaced = false;
        auto action = [&] {
            Call("room_assign", {Num(target), Num(source)});
            replaced = true;
        };
        std::vector<RValue> args;
        args.push_back(Num(target));
        for (double a : c.args) args.push_back(Num(a));
        RValue_Release(&args[size_t(c.at)]);
        args[size_t(c.at)] = vroom7::Converting(action, c.value);
        const CRoom* before = Room_Get(target);
        RValue r = Call(c.name, args);
        RValue_Release(&r);
        ASSERT_TRUE(replaced) << "the conversion ran";
        ASSERT_NE(Room_Get(target), before);
        EXPECT_TRUE(c.landed(Room_Get(target)));
        EXPECT_EQ(Errors(), "");
    }

    // The layer calls aimed at that room definition find the room replaced:
    // its layer went with it and is reported missing.
    CRoom* (*savedRoomByIndex)(int32_t) = g_pLayerRoomByIndex;
    g_pLayerRoomByIndex = Room_Get;
    Call("layer_set_target_room", {Num(target)});
    const int32_t doomed = int32_t(Real("layer_create", {Num(5)}));
    ASSERT_NE(Room_FindLayer(Room_Get(target), doomed), nullptr);
    capture.error.Clear();
    Call("layer_depth", {Num(doomed), vroom7::Converting([&] { Call("room_assign", {Num(target), Num(source)}); })});
    EXPECT_NE(Errors().find("layer_depth() - can't find specified layer"), std::string::npos) << Errors();
    Call("layer_reset_target_room", {});
    g_pLayerRoomByIndex = savedRoomByIndex;
}

}  // namespace
