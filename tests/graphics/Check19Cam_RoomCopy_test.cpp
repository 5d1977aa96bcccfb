// A room's cameras are copied from the room definition's at room start; a
// definition camera moved by game code before (room_get_camera on the next
// room, then camera_set_view_*) must give a copy seen where it says it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;

class Check19CamRoomCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Function_FindBuiltin("camera_create") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
        g_DefaultCameraId = -1;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        g_CameraManager.Clear();
        g_GameHeader.version2 = m_version2;
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
    }
    static std::vector<double> Check19CamViewMat(int32_t id)
    {
        RValue r = CallBuiltin("camera_get_view_mat", {Num(id)});
        std::vector<double> m;
        if (KindOf(&r) == VALUE_ARRAY)
            for (int32_t i = 0; i < Array_Length(r.pRefArray); ++i) m.push_back(RValue_AsReal(Array_ItemPtr(r.pRefArray, i)));
        RValue_Release(&r);
        return m;
    }
    bool m_version2 = false;
};

struct Check19CamChange {
    const char* builtin;
    double a, b;  // b unused by the angle
};

TEST_F(Check19CamRoomCopyTest, ADefinitionCameraChangedBeforeTheRoomStartsIsSeenChangedInTheCopy)
{
    const Check19CamChange changes[] = {
        {"camera_set_view_pos", 300, 200},
        {"camera_set_view_size", 50, 40},
        {"camera_set_view_angle", 30, 0},
    };
    for (const Check19CamChange& change : changes) {
        SCOPED_TRACE(change.builtin);
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
        Camera_BeginRoomLoading();
        CRoom definition;
        CCamera* source = g_CameraManager.CreateFromView(0, 0, 100, 80, -1, -1, 0, 0, -1);
        definition.m_views[0].cameraId = source->id;
        Camera_EndRoomLoading();
        const int32_t sourceId = source->id;
        if (std::string(change.builtin) == "camera_set_view_angle")
            CallBuiltin(change.builtin, {Num(sourceId), Num(change.a)});
        else
            CallBuiltin(change.builtin, {Num(sourceId), Num(change.a), Num(change.b)});

        CRoom room;
        room.InitFromDefinition(&definition, false, nullptr);
        g_RunRoom = &room;
        Camera_RoomStart(&room, &definition);
        const int32_t copy = room.m_views[0].cameraId;
        ASSERT_NE(copy, -1);
        ASSERT_NE(copy, sourceId);
        g_CameraManager.GetCamera(copy)->Update();  // the step's view update
        const std::vector<double> seen = Check19CamViewMat(copy);
        const std::vector<double> wanted = Check19CamViewMat(sourceId);
        ASSERT_EQ(seen.size(), 16u);
        ASSERT_EQ(wanted.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[size_t(i)], wanted[size_t(i)], 1e-4) << "element " << i;
        Camera_RoomEnd(&room);
        g_RunRoom = nullptr;
    }
}

}  // namespace

namespace {

RValue Check19CamMatrixArg(const std::vector<double>& m)
{
    RValue v;
    RefArray* a = RValue_InitArray(&v);
    Array_Resize(a, int32_t(m.size()));
    for (size_t i = 0; i < m.size(); ++i) RValue_SetReal(Array_ItemPtr(a, int32_t(i)), m[i]);
    return v;
}

int32_t Check19CamCreate()
{
    RValue r = CallBuiltin("camera_create_view", {Num(0), Num(0), Num(100), Num(80)});
    const int32_t id = int32_t(RValue_AsReal(&r));
    RValue_Release(&r);
    return id;
}

// camera_copy_transforms hands the destination the source as it is seen: a
// source moved since its last build, or a destination with a change pending,
// must not leave the destination drawing elsewhere than its matrices say.
TEST_F(Check19CamRoomCopyTest, CopyTransformsGivesTheSourceAsSeen)
{
    // The source moved, not yet built.
    {
        const int32_t src = Check19CamCreate();
        const int32_t dst = Check19CamCreate();
        CallBuiltin("camera_set_view_pos", {Num(src), Num(300), Num(200)});
        CallBuiltin("camera_copy_transforms", {Num(dst), Num(src)});
        g_CameraManager.GetCamera(dst)->Update();
        const std::vector<double> seen = Check19CamViewMat(dst), wanted = Check19CamViewMat(src);
        ASSERT_EQ(seen.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[size_t(i)], wanted[size_t(i)], 1e-4) << "element " << i;
    }
    // The source given its own matrix; the destination's pending move must not
    // rebuild over what was copied.
    {
        const int32_t src = Check19CamCreate();
        const int32_t dst = Check19CamCreate();
        std::vector<double> own = Check19CamViewMat(src);
        ASSERT_EQ(own.size(), 16u);
        own[12] += 7, own[13] -= 5;
        CallBuiltin("camera_set_view_mat", {Num(src), Check19CamMatrixArg(own)});
        CallBuiltin("camera_set_view_pos", {Num(dst), Num(40), Num(30)});
        CallBuiltin("camera_copy_transforms", {Num(dst), Num(src)});
        g_CameraManager.GetCamera(dst)->Update();
        const std::vector<double> seen = Check19CamViewMat(dst);
        ASSERT_EQ(seen.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[size_t(i)], own[size_t(i)], 1e-4) << "element " << i;
    }
}

}  // namespace
