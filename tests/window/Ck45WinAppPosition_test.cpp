// Where the application surface is shown with the aspect kept, when the
// window is a pixel taller or wider than the surface's shape: the bars are
// there, each less than a pixel, and the surface's rectangle ends where the
// surface does, not at the window's far edge. application_get_position and
// screen_save both take it.
#include <gtest/gtest.h>
#include <png.h>

#include <iterator>
#include <string>
#include <vector>

#include "../graphics/BuiltinCalls.h"
#include "Builtins.h"
#include "PackedGameFile.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "render/Render_State.h"

namespace Ck45WinAppPosition {

using namespace runnerroom;

struct Ck45WinAppPositionCase {
    const char* what;
    int32_t windowW, windowH;            // the game's window; the room is kRoomW x kRoomH
    std::vector<double> position;         // application_get_position
};

const Ck45WinAppPositionCase kCk45WinAppPositionCases[] = {
    {"a window a pixel taller", kRoomW, kRoomH + 1, {0, 0, kRoomW, kRoomH}},
    {"a window a pixel wider", kRoomW + 1, kRoomH, {0, 0, kRoomW, kRoomH}},
    {"a window ten pixels taller", kRoomW, kRoomH + 10, {0, 5, kRoomW, kRoomH + 5}},
    {"a window ten pixels wider", kRoomW + 10, kRoomH, {5, 0, kRoomW + 5, kRoomH}},
    {"a window of the room's shape", kRoomW, kRoomH, {0, 0, kRoomW, kRoomH}},
};

struct Ck45WinAppPosition : RunnerRoomGameTest, testing::WithParamInterface<size_t> {
    Ck45WinAppPosition() { projectName = "AppPosition"; }
    void AdjustGame(PackGame& g) override
    {
        const Ck45WinAppPositionCase& c = kCk45WinAppPositionCases[GetParam()];
        g.header.windowFlags |= 0x10;  // keep the aspect ratio
        g.header.windowWidth = uint32_t(c.windowW);
        g.header.windowHeight = uint32_t(c.windowH);
    }
    // The width and height of a saved PNG; (0, 0) when there is none.
    static std::pair<uint32_t, uint32_t> SavedSize(const std::string& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::pair<uint32_t, uint32_t> size{0, 0};
        if (png_image_begin_read_from_file(&image, path.c_str())) size = {image.width, image.height};
        png_image_free(&image);
        return size;
    }
};

TEST_P(Ck45WinAppPosition, SurfaceRectangleEndsWhereTheSurfaceDoes)
{
    const Ck45WinAppPositionCase& c = kCk45WinAppPositionCases[GetParam()];
    SCOPED_TRACE(c.what);
    Step(3);  // the surface takes the room's size
    ASSERT_EQ(g_Render.display.backBufferWidth, c.windowW);
    ASSERT_EQ(g_Render.display.backBufferHeight, c.windowH);
    ASSERT_EQ(g_Render.surfaces.app.cachedWidth, kRoomW);
    ASSERT_EQ(g_Render.surfaces.app.cachedHeight, kRoomH);
    EXPECT_EQ(builtincalls::Array("application_get_position"), c.position);

    RValue r = CallBuiltin("screen_save", {testval::Str("shot.png")});
    RValue_Release(&r);
    EXPECT_EQ(SavedSize(folder + "/save/shot.png"),
              std::make_pair(uint32_t(c.position[2] - c.position[0]), uint32_t(c.position[3] - c.position[1])));
}

INSTANTIATE_TEST_SUITE_P(Windows, Ck45WinAppPosition,
                         testing::Range<size_t>(0, std::size(kCk45WinAppPositionCases)));

}  // namespace Ck45WinAppPosition
