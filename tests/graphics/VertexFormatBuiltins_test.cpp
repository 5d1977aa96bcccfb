// The vertex_format_* built-ins through the built-in table: a format made by
// script, and the refusals with their messages.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "TestValues.h"
#include "render/Graphics_VertexFormat.h"

namespace {

using builtincalls::Real;
using testval::Num;

// Runs the vertex_format_* built-ins by name, as a script would, and checks the format they
// register and the console messages they raise. The calls share one format under construction:
// begin opens it, the add calls append to it, and end closes it and gives the id that
// VertexFormat_Find takes. Set-up enters the shader built-ins only when they are absent from the
// table. A format left open would make the next test's begin fail, so tear-down ends it.
class VertexFormatBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Function_FindBuiltin("vertex_format_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        // Leaves no format under construction for the next test.
        if (VertexFormat_UnderConstruction()) VertexFormat_End();
        g_ErrorAbortRequested = false;
    }
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    ConsoleCapture capture;
};

TEST_F(VertexFormatBuiltinsTest, AScriptFormatGetsAnIdAndItsLayout)
{
    // No id exists until the format is ended, so begin gives -1 and the id has to be taken from
    // vertex_format_end.
    EXPECT_EQ(Real("vertex_format_begin"), -1.0);
    CallBuiltin("vertex_format_add_position_3d", {});
    CallBuiltin("vertex_format_add_color", {});
    CallBuiltin("vertex_format_add_texcoord", {});
    CallBuiltin("vertex_format_add_custom", {Num(VET_FLOAT4), Num(VU_BLENDWEIGHT)});
    const double id = Real("vertex_format_end");
    EXPECT_EQ(capture.error.m_text, "");
    const VertexFormat* f = VertexFormat_Find(int32_t(id));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 4);
    // The 3D position takes 12 bytes, the packed colour 4, the texture coordinate 8 and the
    // four-float custom element 16, 40 in all.
    EXPECT_EQ(f->stride, 12u + 4u + 8u + 16u);
    EXPECT_EQ(f->elements[3].usage, uint32_t(VU_TEXCOORD));  // blend weights are stored as texture coordinates
    CallBuiltin("vertex_format_delete", {Num(id)});
    EXPECT_EQ(VertexFormat_Find(int32_t(id)), nullptr);
    CallBuiltin("vertex_format_delete", {Num(id)});  // gone already: nothing reported
    EXPECT_EQ(capture.error.m_text, "");
}

TEST_F(VertexFormatBuiltinsTest, RefusalsAndTheirMessages)
{
    struct Step {
        const char* name;
        std::vector<double> args;
        const char* text;  // null: nothing reported
    };
    // The steps depend on their order. The first four run with no format open, the begin with an
    // argument must open none, and the plain begin after it opens the format that the remaining
    // steps work on.
    std::vector<Step> steps = {
        {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_texcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
        {"vertex_format_begin", {}, nullptr},
        {"vertex_format_begin", {}, "vertex_format_begin(): Can't start a new format, still creating another one."},
        {"vertex_format_add_custom", {7, 1}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 15}, "vertex_format_add_custom(): illegal usage"},
    };
    // The two refused custom adds must not have used up a place, or fewer than 32 of these adds
    // would be accepted.
    for (int i = 0; i < 32; ++i) steps.push_back({"vertex_format_add_position", {}, nullptr});
    steps.push_back({"vertex_format_add_position", {}, "vertex_format_add_position(): Too many elements"});
    steps.push_back({"vertex_format_add_normal", {}, "vertex_format_add_normal(): Too many elements"});
    for (const Step& s : steps) {
        std::vector<RValue> args;
        for (double d : s.args) args.push_back(Num(d));
        CallBuiltin(s.name, std::move(args));
        if (s.text) EXPECT_TRUE(Reported(s.text)) << s.name << ": " << s.text;
        else EXPECT_EQ(capture.error.m_text, "") << s.name;
    }
    const VertexFormat* building = VertexFormat_UnderConstruction();
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->elementCount, 32);
    const double id = Real("vertex_format_end");
    // Each of the 32 two-float positions takes 8 bytes, so the stride is 256.
    EXPECT_EQ(VertexFormat_Find(int32_t(id))->stride, 32u * 8u);
    CallBuiltin("vertex_format_delete", {Num(id)});
}

}  // namespace
