// The surface, matrix, vertex, GPU, view and sprite-drawing built-ins read
// their arguments in script order: with two arguments of a wrong kind, the
// report names the first one.
#include <string>
#include <utility>
#include <vector>

#include "../GraphicsTestEnv.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Graphics_VertexFormat.h"

namespace {

using testval::Num;

// Calls script built-ins with two string arguments where numbers or handles belong and matches the
// reported error against the position of the earlier one. SetUp registers the built-in groups the
// table needs and saves the globals it changes; TearDown frees what the test made and puts those
// globals back. The test body first builds a live surface, a room, a vertex format and two vertex
// buffers, so a row can pass good leading arguments and place its first bad one further along.
class GraphicsArgumentOrderTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;  // the gpu_* built-ins
        const struct {
            const char* probe;
            BuiltinAreaId area;
        } areas[] = {{"surface_create", BUILTIN_AREA_GRAPHIC},
                     {"matrix_build", BUILTIN_AREA_3D},
                     {"vertex_begin", BUILTIN_AREA_BUFFERS},
                     {"vertex_format_begin", BUILTIN_AREA_SHADERS}};
        // A negative lookup means the name is not registered yet. Probing one name per area keeps
        // a later SetUp in the same process from entering an area twice.
        for (const auto& a : areas)
            if (Function_FindBuiltin(a.probe) < 0) EnterBuiltinArea(a.area);
        // The view built-ins are attached by their own two calls instead of an area, guarded by
        // the same kind of probe.
        if (Function_FindBuiltin("view_set_visible") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        // Saved before the next line overwrites it, because the test reads the text of reported
        // errors and TearDown has to restore the old setting.
        suppress = g_ErrorSuppress;
        g_ErrorSuppress = false;
        g_RenderStateManager.InitDefaults();
    }
    void TearDown() override
    {
        Vertex_SetReleaseMode(true);
        VertexBuffer_FreeAll();
        // Ends a format left open between begin and end, so the next test can begin its own.
        if (VertexFormat_UnderConstruction()) VertexFormat_End();
        while (Surface_StackDepth() > 0) Surface_ResetTarget();
        // Comes after the loop that empties the target stack, so no surface is freed while it is
        // still a target.
        Surface_FreeAll();
        g_RenderStateManager.InitDefaults();
        // Cleared before the delete, so the global never points at a freed room. If the test
        // stopped before making one, room is still null and the delete does nothing.
        g_RunRoom = nullptr;
        delete room;
        g_ErrorSuppress = suppress;
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = version2;
        RenderTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        // The number is read out before the release, since the result may not be used after it.
        RValue r = CallBuiltin(name, std::move(args));
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    CRoom* room = nullptr;
    bool version2 = false, suppress = false;
};

RValue Bad() { return testval::Str("bad"); }

// n arguments: the first two bad, then zeros.
std::vector<RValue> TwoBadThenZeros(int32_t n)
{
    // The two strings are there from the start, so n counts them: 4 gives bad, bad, 0, 0. An n
    // below 2 still returns both.
    std::vector<RValue> args{Bad(), Bad()};
    while (int32_t(args.size()) < n) args.push_back(Num(0));
    return args;
}

TEST_F(GraphicsArgumentOrderTest, TheFirstBadArgumentIsReported)
{
    const double surface = Real("surface_create", {Num(8), Num(8)});
    // A failed surface stops the test here, before the room and buffers exist; TearDown still
    // runs.
    ASSERT_GE(surface, 0);
    room = new CRoom();
    g_RunRoom = room;  // the tiled draws need a running room
    // A format of one colour; a buffer being filled, and one filled and closed.
    Real("vertex_format_begin", {});
    Real("vertex_format_add_colour", {});
    const double format = Real("vertex_format_end", {});
    // Stays open after its vertex_begin below, so the vertex_colour rows have a buffer that is
    // being filled and their first fault is the colour at index 1.
    const double filling = Real("vertex_create_buffer", {});
    const double filled = Real("vertex_create_buffer", {});
    Real("vertex_begin", {Num(filled), Num(format)});
    // The format holds just a colour, so this one call completes a vertex and the buffer is not
    // empty when it is closed.
    Real("vertex_colour", {Num(filled), Num(0xFFFFFF), Num(1)});
    Real("vertex_end", {Num(filled)});
    Real("vertex_begin", {Num(filling), Num(format)});
    // Remembered because a row below calls view_set_visible; the last line of the test writes it
    // back.
    const double visible = Real("view_get_visible", {Num(0)});

    struct Case {
        const char* name;
        std::vector<RValue> args;
        // Index of the earliest wrong argument, not of the earliest string: surface_save_part
        // takes a proper file name at index 1, so its value is 2.
        int32_t firstBad;          // from 0
        bool releaseMode = false;  // the fast vertex bodies
    };
    // Not const, because the loop moves each row's arguments into the call. A row can therefore be
    // run once only.
    Case cases[] = {
        {"surface_set_target_ext", {Bad(), Bad()}, 0},
        {"draw_surface", {Num(surface), Bad(), Bad()}, 1},
        {"draw_surface_ext", {Num(surface), Bad(), Num(1), Num(1), Num(1), Num(0), Num(0xFFFFFF), Bad()}, 1},
        {"draw_surface_stretched", {Num(surface), Bad(), Num(1), Num(4), Bad()}, 1},
        {"draw_surface_stretched_ext", {Num(surface), Bad(), Num(1), Num(4), Num(4), Num(0xFFFFFF), Bad()}, 1},
        {"draw_surface_part", {Bad(), Num(0), Num(0), Num(4), Num(4), Num(1), Bad()}, 0},
        {"draw_surface_part_ext",
         {Bad(), Num(0), Num(0), Num(4), Num(4), Num(1), Num(1), Num(1), Num(1), Num(0xFFFFFF), Bad()},
         0},
        {"draw_surface_general",
         {Num(surface), Bad(), Num(0), Num(4), Num(4), Num(1), Num(1), Num(1), Num(1), Num(0), Num(0xFFFFFF),
          Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Bad()},
         1},
        {"draw_surface_tiled", {Num(surface), Bad(), Bad()}, 1},
        {"draw_surface_tiled_ext", {Num(surface), Bad(), Num(1), Num(1), Num(1), Num(0xFFFFFF), Bad()}, 1},
        {"surface_save_part", {Num(surface), testval::Str("part.png"), Bad(), Num(0), Num(4), Bad()}, 2},
        {"surface_getpixel", {Num(surface), Bad(), Bad()}, 1},
        {"surface_getpixel_ext", {Num(surface), Bad(), Bad()}, 1},
        {"surface_copy", {Bad(), Num(0), Num(0), Bad()}, 0},
        {"surface_copy_part", {Bad(), Num(0), Num(0), Num(surface), Num(0), Num(0), Num(4), Bad()}, 0},
        {"draw_getpixel", {Bad(), Bad()}, 0},
        {"draw_getpixel_ext", {Bad(), Bad()}, 0},
        {"matrix_build", {Bad(), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Bad()}, 0},
        {"matrix_build_projection_ortho", {Bad(), Num(1), Num(1), Bad()}, 0},
        {"matrix_build_projection_perspective", {Num(1), Num(1), Bad(), Bad()}, 2},
        {"matrix_build_projection_perspective_fov", {Num(60), Num(1), Bad(), Bad()}, 2},
        {"vertex_colour", {Num(filling), Bad(), Bad()}, 1},
        {"vertex_colour", {Num(filling), Bad(), Bad()}, 1, true},
        {"vertex_submit", {Num(filled), Bad(), Bad()}, 1, true},
        {"vertex_format_add_custom", {Bad(), Bad()}, 0},
        {"buffer_create_from_vertex_buffer", {Num(filled), Bad(), Bad()}, 1},
        {"buffer_create_from_vertex_buffer_ext", {Num(filled), Bad(), Num(1), Num(0), Bad()}, 1},
        {"gpu_set_tex_filter_ext", {Bad(), Bad()}, 0},
        {"gpu_set_tex_max_aniso_ext", {Bad(), Bad()}, 0},
        {"view_set_visible", {Bad(), Bad()}, 0},
        // The sprite before its subimage.
        {"draw_sprite", TwoBadThenZeros(4), 0},
        {"draw_sprite_ext", TwoBadThenZeros(9), 0},
        {"draw_sprite_general", TwoBadThenZeros(16), 0},
        {"draw_sprite_part", TwoBadThenZeros(8), 0},
        {"draw_sprite_part_ext", TwoBadThenZeros(12), 0},
        {"draw_sprite_pos", TwoBadThenZeros(11), 0},
        {"draw_sprite_stretched", TwoBadThenZeros(6), 0},
        {"draw_sprite_stretched_ext", TwoBadThenZeros(8), 0},
        {"draw_sprite_tiled", TwoBadThenZeros(4), 0},
        {"draw_sprite_tiled_ext", TwoBadThenZeros(8), 0},
    };
    for (Case& c : cases) {
        Vertex_SetReleaseMode(!c.releaseMode);
        const std::string report = ReportedScriptError([&] { CallBuiltin(c.name, std::move(c.args)); });
        // Reports count from 1, so draw_surface with firstBad 1 expects "draw_surface argument 2
        // incorrect type (string)". The words after the number matter: "argument 1 incorrect"
        // cannot match a report about argument 11.
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.firstBad + 1) + " incorrect type (string)";
        // An EXPECT rather than an ASSERT, so one failing row neither hides the rows after it nor
        // skips the restore of the view below.
        EXPECT_NE(report.find(expected), std::string::npos)
            << c.name << (c.releaseMode ? " (release)" : "") << ": " << report;
    }
    Real("view_set_visible", {Num(0), Num(visible)});
}

}  // namespace
