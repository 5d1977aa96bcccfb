// Camera, path and timeline built-ins called through the table with a struct
// argument whose valueOf (script code) destroys the camera, path or timeline
// the built-in found, or cuts the array it reads: the built-in finds its
// object again once the arguments are read, and touches nothing freed.
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "animation/TimeLine.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Array.h"
#include "objects/Path.h"
#include "scene/Graphics_Camera.h"

namespace vsvc7_graphics_test {

using builtincalls::NumArray;
using builtincalls::Real;
using builtincalls::Reported;
using testval::Num;

// The native valueOf is a plain function with no captures, so the struct's behaviour sits in these
// two globals instead of in the struct. The last struct built decides what every such struct does
// when converted: build one, pass it to its call, and only then build the next.
std::function<void()> g_VSvc7GfxAction;  // what the valueOf below runs
double g_VSvc7GfxValue = 1;              // and the number it gives

// The action runs before the number is written, so the object is already gone when the built-in
// receives its converted argument.
void F_VSvc7GfxValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_VSvc7GfxAction) g_VSvc7GfxAction();
    RValue_SetReal(&r, g_VSvc7GfxValue);
}

// A struct converting to value through the valueOf above, running action.
RValue VSvc7GfxStruct(std::function<void()> action, double value = 1)
{
    // Moving in a new action replaces the previous one. The action stays set after it runs, so a
    // second conversion would run it again.
    g_VSvc7GfxAction = std::move(action);
    g_VSvc7GfxValue = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_VSvc7GfxValueOf);
    return v;
}

// count ones, the one at `at` that struct.
std::vector<RValue> VSvc7GfxArgs(int32_t first, int32_t count, int32_t at, std::function<void()> action)
{
    std::vector<RValue> args;
    // A first of 7, count 3 and at 1 give 7, struct, 1. The index at must be below count, since
    // the slot is overwritten and not appended.
    for (int32_t i = 0; i < count; ++i) args.push_back(Num(i == 0 ? first : 1));
    args[size_t(at)] = VSvc7GfxStruct(std::move(action));
    return args;
}

class VSvc7GraphicsLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built-in table outlasts a single test, so names are added only when a lookup fails.
        if (Function_FindBuiltin("camera_create") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        if (Function_FindBuiltin("path_add_point") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        // Reports go to the consoles (with the game's names they would throw).
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        // The camera manager is shared by the whole process; cameras left by an earlier test must
        // not mix with the ids made here.
        g_CameraManager.Clear();
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        // The stored action may hold an array pointer or an id from the finished test, so it is
        // dropped here.
        g_VSvc7GfxAction = nullptr;
        g_CameraManager.Clear();
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole test.
    ConsoleCapture capture;
};

TEST_F(VSvc7GraphicsLookups, CameraDestroyedByAnArgumentIsLeftAlone)
{
    const struct {
        const char* name;
        int32_t count;
        int32_t at;
    } cases[] = {{"camera_set_view_pos", 3, 1},   {"camera_set_view_size", 3, 2}, {"camera_set_view_speed", 3, 1},
                 {"camera_set_view_border", 3, 2}, {"camera_set_view_angle", 2, 1}, {"camera_set_view_target", 2, 1},
                 {"camera_copy_transforms", 2, 1}};
    for (const auto& c : cases) {
        const int32_t camera = int32_t(Real("camera_create"));
        const int32_t other = int32_t(Real("camera_create"));
        std::vector<RValue> args = VSvc7GfxArgs(camera, c.count, c.at, [camera] { g_CameraManager.DestroyCamera(camera); });
        // Here argument 1 is the source camera, so it has to convert to the id of a live one and
        // not to 1. With the source still alive, the expected report can only concern the
        // destroyed destination.
        if (std::string(c.name) == "camera_copy_transforms") {
            RValue_Release(&args[1]);
            args[1] = VSvc7GfxStruct([camera] { g_CameraManager.DestroyCamera(camera); }, other);
        }
        CallBuiltin(c.name, args);
        // This shows that the conversion ran and that the call did not bring the camera back.
        EXPECT_EQ(g_CameraManager.GetCamera(camera), nullptr) << c.name;
        if (std::string(c.name) == "camera_copy_transforms") {
            EXPECT_TRUE(Reported(capture, "camera to copy to doesn't exist"));
        }
        g_CameraManager.Clear();
    }
    // The matrix setters: an element destroys the camera, or cuts the array.
    for (const char* name : {"camera_set_view_mat", "camera_set_proj_mat"}) {
        const int32_t camera = int32_t(Real("camera_create"));
        RValue m = NumArray(std::vector<double>(16, 1.0));
        RValue element = VSvc7GfxStruct([camera] { g_CameraManager.DestroyCamera(camera); });
        // Element 0 becomes the struct while the other fifteen stay 1.0, so the camera goes while
        // the matrix is being read.
        Array_SetValueDirect(&m, &element, nullptr, 0);
        CallBuiltin(name, {Num(camera), m});
        EXPECT_EQ(g_CameraManager.GetCamera(camera), nullptr) << name;
        const int32_t kept = int32_t(Real("camera_create"));
        RValue cut = NumArray(std::vector<double>(16, 1.0));
        // The lambda takes the raw storage pointer, which is usable because cut still holds the
        // array during the call.
        RefArray* storage = cut.pRefArray;
        element = VSvc7GfxStruct([storage] { Array_SetLength(storage, 1); });
        Array_SetValueDirect(&cut, &element, nullptr, 0);
        CallBuiltin(name, {Num(kept), cut});
        EXPECT_NE(g_CameraManager.GetCamera(kept), nullptr) << name;
    }
    // A camera made with views whose conversion destroys every camera.
    const int32_t made = int32_t(Real("camera_create_view", VSvc7GfxArgs(5, 4, 3, [] { g_CameraManager.Clear(); })));
    ASSERT_NE(g_CameraManager.GetCamera(made), nullptr);
    // The arguments are 5, 1, 1 and the struct, so the 5 read before the cameras were cleared must
    // still reach the resulting camera.
    EXPECT_EQ(g_CameraManager.GetCamera(made)->viewX, 5.0f);
}

TEST_F(VSvc7GraphicsLookups, PathOrTimelineDeletedByAnArgumentIsLeftAlone)
{
    const struct {
        const char* name;
        int32_t count;
        int32_t at;
        double none;  // the result without the path
    } paths[] = {{"path_get_point_x", 2, 1, -1},     {"path_get_point_y", 2, 1, -1}, {"path_get_point_speed", 2, 1, -1},
                 {"path_get_x", 2, 1, -1},           {"path_get_y", 2, 1, -1},       {"path_get_speed", 2, 1, -1},
                 {"path_set_kind", 2, 1, 0},         {"path_set_precision", 2, 1, 0}, {"path_add_point", 4, 3, 0},
                 {"path_insert_point", 5, 4, 0},     {"path_change_point", 5, 1, 0},  {"path_delete_point", 2, 1, 0},
                 {"path_rotate", 2, 1, 0},           {"path_rescale", 3, 2, 0},       {"path_shift", 3, 1, 0}};
    // The struct converts to 1, and each path gets two points, so index 1 exists until the
    // deletion.
    for (const auto& c : paths) {
        const int32_t path = Path_Add();
        Path_Data(path)->AddPoint(0, 0, 100);
        Path_Data(path)->AddPoint(10, 0, 100);
        RValue r = CallBuiltin(c.name, VSvc7GfxArgs(path, c.count, c.at, [path] { Path_Delete(path); }));
        EXPECT_EQ(Path_Data(path), nullptr) << c.name;
        // Results of another kind are not compared; for numbers, the getters must give -1 and the
        // rest 0.
        if (KindOf(&r) == VALUE_NUMBER) {
            EXPECT_EQ(r.val, c.none) << c.name;
        }
        RValue_Release(&r);
    }
    const int32_t to = Path_Add(), from = Path_Add();
    // The source path stays alive and is what the struct converts to, so the report is about the
    // deleted destination. That is also why only the source is deleted by hand afterwards.
    CallBuiltin("path_append", {Num(to), VSvc7GfxStruct([to] { Path_Delete(to); }, from)});
    EXPECT_TRUE(Reported(capture, "Appending to non-existing path."));
    Path_Delete(from);

    // The number in each pair is the argument count; the struct is at index 1 in both calls.
    for (const auto& c : {std::pair<const char*, int32_t>{"timeline_moment_clear", 2},
                          std::pair<const char*, int32_t>{"timeline_moment_add_script", 3}}) {
        const int32_t line = TimeLine_Add();
        // The 1 matches the value the struct converts to, so the timeline has a matching entry
        // until it is deleted.
        TimeLine_Get(line)->AddMoment(1, 0);
        CallBuiltin(c.first, VSvc7GfxArgs(line, c.second, 1, [line] { TimeLine_Delete(line); }));
        EXPECT_EQ(TimeLine_Get(line), nullptr) << c.first;
    }
}

}  // namespace vsvc7_graphics_test
