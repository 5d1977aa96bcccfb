// Cameras through the camera built-ins and the manager: the matrices built
// from a view rectangle, following a target with border and speed, slots and
// the active camera, the save block.
#include <cmath>
#include <cstring>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_MatrixMath.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;

// Each test drives the camera built-ins by name, as a script would, then looks into the global
// g_CameraManager for what no getter shows, such as dirty or projMat. The manager, the default
// camera, the running room and the error flags are globals shared with other tests, so SetUp puts
// them into a known state and TearDown clears up after itself. Several tests expect particular
// ids, which holds only because each test starts with an empty manager.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names outlive a single test, so they are entered only when a lookup of one of them
        // fails.
        if (Function_FindBuiltin("camera_create") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        // The reports read here go to the consoles, which needs the game's
        // variable names absent (with them a report throws); a test that
        // loaded a game before may have left them.
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        g_CameraManager.Clear();
        // Set apart from Clear so that the search for a free slot starts at 0 again; the tests
        // count on new cameras getting the lowest ids.
        g_CameraManager.searchStart = 0;
        g_DefaultCameraId = -1;
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        g_CameraManager.Clear();
        // Tests point g_RunRoom at a CRoom on their own stack, which is gone by now.
        g_RunRoom = nullptr;
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
    }
    // Reads the result as a number and releases it, so it suits getters and those setters whose
    // answer can be ignored. A built-in that sets no result, or whose result kind matters, is
    // called through CallBuiltin instead.
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static int32_t CreateView(double x, double y, double w, double h)
    {
        return int32_t(Real("camera_create_view", {Num(x), Num(y), Num(w), Num(h)}));
    }
    // Copies the array's entries out before the value is released. A result that is not an array
    // gives an empty vector, so a failed getter shows up as a wrong size or an unequal matrix.
    static std::vector<double> Matrix(const char* name, int32_t camera)
    {
        RValue r = CallBuiltin(name, {Num(camera)});
        std::vector<double> out;
        if (KindOf(&r) == VALUE_ARRAY)
            for (int32_t i = 0; i < Array_Length(r.pRefArray); ++i) out.push_back(r.pRefArray->items[i].val);
        RValue_Release(&r);
        return out;
    }
    ConsoleCapture capture;
};

// Needs no fixture, as it reads only the static table. The count together with the first, a middle
// and the last entry pins the order: a name inserted before index 33 would move
// camera_get_view_target to 34.
TEST(CameraNames, EnteredBeforeTheAreasInTheirOrder)
{
    ASSERT_EQ(g_CameraBuiltinNameCount, 48);
    EXPECT_STREQ(g_CameraBuiltinNames[0], "camera_create");
    EXPECT_STREQ(g_CameraBuiltinNames[33], "camera_get_view_target");
    EXPECT_STREQ(g_CameraBuiltinNames[47], "view_set_surface_id");
}

TEST_F(CameraTest, NewCameraIsIdentityAndCreateViewLooksAtTheCentre)
{
    const int32_t plain = int32_t(Real("camera_create", {}));
    CCamera* c = g_CameraManager.GetCamera(plain);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is2D);
    // Exact comparison works here because 0 and 1 convert between float and double without loss.
    EXPECT_EQ(Matrix("camera_get_view_mat", plain), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    const int32_t id = CreateView(0, 0, 320, 240);
    // Slots are handed out in turn, so the second camera directly follows the first.
    EXPECT_EQ(id, plain + 1);
    // Eye (160, 120, -16000) looking at (160, 120, 0), y down the room.
    EXPECT_EQ(Matrix("camera_get_view_mat", id), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -160, -120, 16000, 1}));
    const std::vector<double> proj = Matrix("camera_get_proj_mat", id);
    ASSERT_EQ(proj.size(), 16u);
    EXPECT_FLOAT_EQ(float(proj[0]), 2.0f / 320);
    EXPECT_FLOAT_EQ(float(proj[5]), -2.0f / 240);  // as the device gets it: flipped
    // The camera itself keeps the unflipped matrix; the sign of entry 5 changes only on the way
    // out through the getter. Storing the flipped one would break code that reads projMat
    // directly.
    EXPECT_FLOAT_EQ(g_CameraManager.GetCamera(id)->projMat[5], 2.0f / 240);
}

// Each inverse a camera keeps is the one Matrix_Inverse gives its matrix,
// bit for bit, however often and in whatever order the matrices are set again
// (two cameras sharing values, a value coming back after others, a singular one).
TEST_F(CameraTest, InversesFollowEveryMatrixSetInAnyOrder)
{
    // Scales x and y and puts the offset in the bottom row, the layout the view matrices use:
    // translated(-160, -120, 1) is the view of a 320 by 240 camera at the origin.
    auto translated = [](float x, float y, float scale) {
        std::vector<float> m = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, x, y, 16000, 1};
        return m;
    };
    // The second row is twice the first, so the determinant is 0 and no true inverse exists.
    const std::vector<float> singular = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<std::vector<float>> values = {translated(-160, -120, 1), translated(-10, 5, 2), singular,
                                                    translated(3, 4, 0.5f), translated(-7, 1, 4)};
    // Which value each step sets, into which camera and matrix.
    const struct {
        // Steps 0 and 2 give both cameras the same view, and step 8 brings value 0 back to camera
        // 0 after values 3 and 4. An inverse remembered from an earlier set and wrongly reused
        // would show at such steps.
        int camera;
        bool view;
        int value;
    } steps[] = {{0, true, 0}, {0, false, 1}, {1, true, 0}, {1, false, 2}, {0, true, 3}, {0, true, 4},
                 {0, false, 3}, {1, true, 4}, {0, true, 0}, {1, false, 1}, {0, false, 2}, {1, true, 0}};
    // Made without the manager. Camera 1 is already checked after step 0, before anything was set
    // in it, so a new camera must start with inverses and a product that match its matrices.
    CCamera cameras[2];
    // Matrix_Inverse works in place, hence the copy. memcmp compares bits, so 0 and -0 count as
    // different while identical NaNs count as equal, which == would judge the other way round.
    auto expectInverse = [](const float* m, const float* inverse, const char* what, int step) {
        float want[16];
        memcpy(want, m, sizeof want);
        Matrix_Inverse(want);
        EXPECT_EQ(memcmp(want, inverse, sizeof want), 0) << what << " after step " << step;
    };
    for (int k = 0; k < int(sizeof steps / sizeof steps[0]); ++k) {
        CCamera& c = cameras[steps[k].camera];
        const float* m = values[size_t(steps[k].value)].data();
        if (steps[k].view) c.SetViewMatrix(m);
        else c.SetProjMatrix(m);
        // Both cameras are checked after each step, so a set that disturbs the other camera is
        // caught too.
        for (const CCamera& each : cameras) {
            expectInverse(each.viewMat, each.invViewMat, "view", k);
            expectInverse(each.projMat, each.invProjMat, "projection", k);
            float product[16];
            Matrix_Multiply(product, each.viewMat, each.projMat);
            EXPECT_EQ(memcmp(product, each.viewProjMat, sizeof product), 0) << "view x projection after step " << k;
            expectInverse(each.viewProjMat, each.invViewProjMat, "view x projection", k);
        }
    }
}

TEST_F(CameraTest, ViewPositionIsStoredUnroundedAndTheGetterRebuilds)
{
    const int32_t id = CreateView(0, 0, 640, 360);
    Real("camera_set_view_pos", {Num(id), Num(12.3), Num(0.4)});
    // The position is kept as a float, so the getter returns 12.3f widened to double, which is not
    // the double 12.3.
    EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), double(12.3f));
    EXPECT_EQ(Real("camera_get_view_y", {Num(id)}), double(0.4f));
    EXPECT_EQ(Real("camera_get_view_width", {Num(id)}), 640);
    // Setting or reading the position leaves the matrices stale. This check must come before the
    // matrix getter below, which rebuilds them and clears the flag.
    EXPECT_TRUE(g_CameraManager.GetCamera(id)->dirty);
    const std::vector<double> view = Matrix("camera_get_view_mat", id);
    // The view is centred on its rectangle: 12.3 plus half of 640 gives an x offset of -332.3.
    EXPECT_FLOAT_EQ(float(view[12]), -(12.3f + 320));
    EXPECT_FLOAT_EQ(float(view[13]), -(0.4f + 180));
    EXPECT_FALSE(g_CameraManager.GetCamera(id)->dirty);
    // Speed and border do not mark the camera dirty.
    Real("camera_set_view_speed", {Num(id), Num(4), Num(5)});
    Real("camera_set_view_border", {Num(id), Num(6), Num(7)});
    EXPECT_FALSE(g_CameraManager.GetCamera(id)->dirty);
    EXPECT_EQ(Real("camera_get_view_border_y", {Num(id)}), 7);
    // Unknown ids answer -1 and do nothing.
    EXPECT_EQ(Real("camera_get_view_x", {Num(99)}), -1);
}

TEST_F(CameraTest, MatrixArraysMustHoldSixteenEntries)
{
    const int32_t id = CreateView(0, 0, 320, 240);
    const std::vector<double> before = Matrix("camera_get_view_mat", id);
    RValue array;
    RValue_InitUndefined(&array);
    RefArray* a = RValue_InitArray(&array);
    // One entry short, and filled with 2s, so that even a partial copy into the view matrix would
    // differ from the matrix read before.
    Array_Resize(a, 15);
    for (int32_t i = 0; i < 15; ++i) RValue_SetReal(Array_ItemPtr(a, i), 2);
    Real("camera_set_view_mat", {Num(id), array});
    EXPECT_NE(capture.release.m_text.find("camera_set_view_mat() - must be 16 entries in array"), std::string::npos);
    g_ErrorAbortRequested = false;
    EXPECT_EQ(Matrix("camera_get_view_mat", id), before);
    Real("camera_set_proj_mat", {Num(id), Num(3)});
    EXPECT_NE(capture.release.m_text.find("camera_set_proj_mat() - array invalid (has it been created properly?)"),
              std::string::npos);

    // A perspective projection keeps the camera perspective when it moves.
    RValue persp;
    RValue_InitUndefined(&persp);
    RefArray* p = RValue_InitArray(&persp);
    Array_Resize(p, 16);
    // Entry 11 is 1 and entry 15 is 0, so a point's w becomes its z: at z = 5 it is divided by 5.
    // An orthographic matrix has 0 and 1 there.
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(Array_ItemPtr(p, i), m[i]);
    Real("camera_set_proj_mat", {Num(id), persp});
    Real("camera_set_view_pos", {Num(id), Num(10), Num(10)});
    // The move made the camera dirty, so this getter rebuilds the projection first. A rebuild that
    // fell back to an orthographic one would leave 0 in entry 11.
    EXPECT_NE(Matrix("camera_get_proj_mat", id)[11], 0);
    EXPECT_FALSE(g_CameraManager.GetCamera(id)->is2D);
}

// Runs one Update per case and checks only the x position it leaves, for a view 320 wide.
TEST_F(CameraTest, FollowingWithBorderSpeedAndTheRoomEdge)
{
    CRoom room;
    g_RunRoom = &room;
    auto* target = new CInstance(0, 0, 100123, -1, false);
    // The camera knows its target only by id, so the instance has to be in the id map for Update
    // to find it.
    Instance_AddToIdMap(target);
    struct Case {
        const char* what;
        int32_t roomW;
        float viewX, border, speed, targetX, expectX;
    };
    // With the view at 100 and a border of 32, the right border lies at 100 + 320 - 32 = 388, so a
    // target at 420 pushes the view by 32 to 132. A target at 10 asks for 10 - 32 = -22, which the
    // room edge raises to 0. In a room 200 wide the right limit is 200 - 320 = -120, and it wins
    // over the left limit of 0. A speed of -1 sets no limit, while 0 allows no movement.
    const Case cases[] = {
        {"border at least half the view: centred", 2000, 0, 160, -1, 1000, 840},
        {"inside the borders: stays", 2000, 100, 32, -1, 200, 100},
        {"past the right border", 2000, 100, 32, -1, 420, 132},
        {"speed 4 limits a jump of 100", 2000, 100, 32, 4, 520, 104},
        {"speed 0 freezes", 2000, 100, 32, 0, 520, 100},
        {"left room edge", 2000, 100, 32, -1, 10, 0},
        {"room narrower than the view", 200, 0, 32, -1, 50, -120},
    };
    for (const Case& c : cases) {
        room.m_width = c.roomW;
        room.m_height = 1000;
        // A new camera for each case, so no position, speed or border carries over from the one
        // before.
        const int32_t id = CreateView(c.viewX, 0, 320, 240);
        Real("camera_set_view_border", {Num(id), Num(c.border), Num(0)});
        Real("camera_set_view_speed", {Num(id), Num(c.speed), Num(-1)});
        Real("camera_set_view_target", {Num(id), Num(target->m_id)});
        // Moved after the camera was given its target: Update reads the position when it runs.
        target->m_x = c.targetX;
        target->m_y = 10.7f;
        g_CameraManager.GetCamera(id)->Update();
        EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), c.expectX) << c.what;
    }
    // A target that is an object index comes back as an instance reference.
    const int32_t id = CreateView(0, 0, 320, 240);
    Real("camera_set_view_target", {Num(id), Num(3)});
    RValue t = CallBuiltin("camera_get_view_target", {Num(id)});
    EXPECT_EQ(KindOf(&t), VALUE_REF);
    // A reference packs its type into the upper 32 bits and the index, here 3, into the lower
    // ones.
    EXPECT_EQ(t.v64, (int64_t(REFTYPE_INSTANCE) << 32) | 3);
    // Out of the map before the delete, or the map would keep a pointer to freed memory.
    Instance_RemoveFromIdMap(target);
    delete target;
}

TEST_F(CameraTest, DestroyingTheActiveAndAViewsCamera)
{
    CRoom room;
    g_RunRoom = &room;
    const int32_t a = CreateView(0, 0, 100, 100);
    const int32_t b = CreateView(0, 0, 100, 100);
    room.m_views[2].cameraId = b;
    // viewCameras holds pointers looked up from the running room's camera ids, so writing an id
    // into a view takes effect there only after this call. The entries are shifted by one: view 2
    // is found at index 3.
    g_CameraManager.RebindViewCameras();
    EXPECT_EQ(g_CameraManager.viewCameras[3], g_CameraManager.GetCamera(b));
    g_CameraManager.SetActiveCamera(a);
    EXPECT_EQ(Real("camera_get_active", {}), a);
    Real("camera_destroy", {Num(a)});
    EXPECT_EQ(Real("camera_get_active", {}), -1);
    Real("camera_destroy", {Num(b)});
    // The pointer has to be cleared with the camera, or the view would go on using a deleted
    // object.
    EXPECT_EQ(g_CameraManager.viewCameras[3], nullptr);
    // The freed slot is the next camera's.
    EXPECT_EQ(Real("camera_create", {}), a);

    // camera_set_default ignores an unknown id.
    for (int32_t id : {a, 77}) {
        RValue none = CallBuiltin("camera_set_default", {Num(id)});  // sets no result
        RValue_Release(&none);
    }
    EXPECT_EQ(Real("camera_get_default", {}), a);
    g_CameraManager.Clear();
    EXPECT_EQ(g_CameraManager.GetCamera(a), nullptr);
    EXPECT_EQ(Real("camera_get_default", {}), -1);
}

// The block is saved with an empty slot in front of a camera, so loading has to restore the gap as
// well as the camera's id.
TEST_F(CameraTest, SaveAndLoadReplaceEveryCamera)
{
    const int32_t a = CreateView(10, 20, 320, 240);
    const int32_t b = CreateView(0, 0, 64, 32);
    Real("camera_destroy", {Num(a)});
    Real("camera_set_update_script", {Num(b), Num(5)});
    // Both values are exact as floats, so they can be compared with == after the load. The set
    // also leaves the camera dirty, and that state is expected back.
    Real("camera_set_view_pos", {Num(b), Num(1.5), Num(2.25)});
    IBuffer out;
    g_CameraManager.Serialise(&out);
    const std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());

    // Takes the freed slot, which was empty when the block was saved; together with the move below
    // it gives the load something to remove and something to overwrite.
    const int32_t later = CreateView(0, 0, 8, 8);
    EXPECT_EQ(later, a);
    Real("camera_set_view_pos", {Num(b), Num(99), Num(99)});
    // The buffer is given a writable pointer, so it gets a copy and the saved bytes stay as they
    // were for the shortened block below.
    std::vector<uint8_t> copy = bytes;
    IBuffer in(copy.data(), int32_t(copy.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(g_CameraManager.Deserialise(&in));
    EXPECT_EQ(g_CameraManager.GetCamera(a), nullptr);  // made after the save: gone
    // Looked up only after the load, since loading replaces the cameras and an earlier pointer
    // could be stale.
    CCamera* c = g_CameraManager.GetCamera(b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, b);
    EXPECT_EQ(c->viewX, 1.5f);
    EXPECT_TRUE(c->dirty);
    EXPECT_EQ(Real("camera_get_update_script", {Num(b)}), 5);

    // A block cut short is refused, not read past its end.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    IBuffer shortIn(cut.data(), int32_t(cut.size()), buffer_fixed, 1, false);
    EXPECT_FALSE(g_CameraManager.Deserialise(&shortIn));
}

// Follows one camera through a room's life: made while rooms load, copied when the room starts,
// and the copy destroyed when it ends.
TEST_F(CameraTest, RoomStartCopiesTheDefinitionsCamerasAndRoomEndReleasesThem)
{
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    Camera_BeginRoomLoading();
    // Room loading makes the default camera first, so in an empty manager it gets id 0 and the
    // view's camera comes after it.
    EXPECT_EQ(g_DefaultCameraId, 0);
    CRoom definition;
    CCamera* viewCamera = g_CameraManager.CreateFromView(16, 8, 640, 360, 4, -1, 32, 0, -1);
    definition.m_views[0].cameraId = viewCamera->id;
    Camera_EndRoomLoading();
    CRoom room;
    room.InitFromDefinition(&definition, false, nullptr);
    g_RunRoom = &room;
    // Gives the room its own copy, so moving the camera during play leaves the definition's as it
    // was. The copy's id replaces the one in the room's view, and viewCameras is bound to it.
    Camera_RoomStart(&room, &definition);
    const int32_t copy = room.m_views[0].cameraId;
    ASSERT_GT(copy, viewCamera->id);
    // A view without a camera in the definition gets none in the room.
    EXPECT_EQ(room.m_views[1].cameraId, -1);
    EXPECT_EQ(g_CameraManager.GetCamera(copy)->viewX, 16);
    EXPECT_EQ(g_CameraManager.GetCamera(copy)->speedX, 4);
    EXPECT_EQ(g_CameraManager.viewCameras[1], g_CameraManager.GetCamera(copy));
    Camera_RoomEnd(&room);
    EXPECT_EQ(g_CameraManager.GetCamera(copy), nullptr);
    // Only the copy goes; the definition's camera must survive for the next start of the room.
    EXPECT_NE(g_CameraManager.GetCamera(viewCamera->id), nullptr);
    g_GameHeader.version2 = version2;
}

}  // namespace
