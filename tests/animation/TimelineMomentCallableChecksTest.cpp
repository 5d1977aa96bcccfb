// timeline_moment_add_script with an id that names no script and no built-in:
// the moment is added as before, and a line on the error console says that it
// runs nothing. It was added without a word, and every time an instance
// passed it nothing happened.
#include <gtest/gtest.h>

#include <string>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "animation/TimeLine.h"
#include "core/Code_Function.h"

namespace check27tl_moments {

using ds_test::V;

struct Check27TlMoments : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override { TimeLine_FreeAll(); }
};

TEST_F(Check27TlMoments, AnIdThatNamesNothingIsAddedWithALine)
{
    V line = ds_test::Call("timeline_add");
    const int32_t builtin = Function_FindBuiltin("timeline_add");
    ASSERT_GE(builtin, 0);
    struct Case {
        int32_t step, id;
        bool named;  // a built-in row or a script
    } cases[] = {
        {10, -1, false},                            // asset_get_index of a wrong name
        {20, builtin, true},                        // a built-in row
        {30, FUNCTION_ID_SCRIPT_BASE - 1, false},   // past the built-in rows
        {40, FUNCTION_ID_SCRIPT_BASE + 500, false}, // no such script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ConsoleCapture capture;
        ds_test::Call("timeline_moment_add_script", {line, V(c.step), V(c.id)});
        const std::string text = capture.error.Text();
        if (c.named) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find("timeline_moment_add_script :: " + std::to_string(c.id) +
                                " is not a script or a function; the moment at step " + std::to_string(c.step)),
                      std::string::npos)
                << text;
        }
    }
    // Every moment is there, each with its id.
    CTimeLine* t = TimeLine_Get(line.Index());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetMomentCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(t->GetMomentEvent(i), (static_cast<uintptr_t>(static_cast<uint32_t>(cases[i].id)) << 1) | 1u);

    // A step that has its moment already keeps it, without a line.
    ConsoleCapture capture;
    ds_test::Call("timeline_moment_add_script", {line, V(10), V(-1)});
    EXPECT_EQ(std::string(capture.error.Text()), "");
    EXPECT_EQ(t->GetMomentCount(), 4);
}

}  // namespace check27tl_moments
