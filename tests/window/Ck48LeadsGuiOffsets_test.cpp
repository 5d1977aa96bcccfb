// The GUI layer maximised with offsets or scales that are no finite number:
// the pointer still maps to GUI positions, the same as with no offsets given
// or one to one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "WindowPointer.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace Ck48LeadsGuiOffsets {

using testval::Num;

struct Ck48LeadsGuiOffsets : runnerroom::RunnerRoomGameTest {
    Ck48LeadsGuiOffsets() { projectName = "GuiOffsets"; }
    static double Ck48Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -12345.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // The pointer's GUI position under display_set_gui_maximise(args).
    static std::vector<double> Ck48GuiPointer(std::vector<double> args)
    {
        std::vector<RValue> values;
        for (double v : args) values.push_back(Num(v));
        RValue r = CallBuiltin("display_set_gui_maximise", std::move(values));
        RValue_Release(&r);
        Step(1);
        return {Ck48Call("device_mouse_x_to_gui", {Num(0)}), Ck48Call("device_mouse_y_to_gui", {Num(0)})};
    }
};

TEST_F(Ck48LeadsGuiOffsets, OffsetsOfNoFiniteNumberMapAsNoOffsets)
{
    Step(2);
    WindowPointer_Move(100, 60);
    Step(1);
    const std::vector<double> plain = Ck48GuiPointer({2, 2});
    ASSERT_TRUE(std::isfinite(plain[0]) && std::isfinite(plain[1]));
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const std::vector<double> offsets[] = {{nan, nan}, {nan, 0}, {0, nan}, {inf, -inf}, {-inf, 0}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << o[0] << " " << o[1]);
        const std::vector<double> got = Ck48GuiPointer({2, 2, o[0], o[1]});
        EXPECT_TRUE(std::isfinite(got[0])) << got[0];
        EXPECT_TRUE(std::isfinite(got[1])) << got[1];
        // The finite offsets here are 0, which is what no offset gives too.
        EXPECT_EQ(got[0], plain[0]);
        EXPECT_EQ(got[1], plain[1]);
    }
    // Scales that are no finite number map one to one, as those of no
    // positive number do.
    const std::vector<double> oneToOne = Ck48GuiPointer({1, 1});
    const std::vector<double> scales[] = {{inf, inf}, {inf, 1}, {1, nan}};
    for (const auto& k : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << k[0] << " " << k[1]);
        const std::vector<double> got = Ck48GuiPointer({k[0], k[1]});
        EXPECT_EQ(got[0], oneToOne[0]);
        EXPECT_EQ(got[1], oneToOne[1]);
    }
    // A finite offset still moves the mapping.
    const std::vector<double> moved = Ck48GuiPointer({2, 2, 40, 0});
    EXPECT_NE(moved[0], plain[0]);
    EXPECT_EQ(moved[1], plain[1]);
}

}  // namespace Ck48LeadsGuiOffsets
