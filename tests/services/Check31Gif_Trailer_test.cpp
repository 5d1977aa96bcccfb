// A GIF whose output buffer takes every byte but the trailer's: giflib writes
// the trailer without asking whether it went in, so the file would be cut by
// its last byte and still be reported as written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GifServicesTest.h"
#include "../graphics/Device_Support.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "TestValues.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Surface.h"
#include "services/Function_Gif.h"

using testval::Num;
using testval::Str;

namespace {

constexpr int32_t kCheck31GifSide = 8;
constexpr int32_t kCheck31GifSlots = 64;
constexpr uint8_t kCheck31GifTrailer = 0x3B;

double Check31GifCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double value = r.kind == VALUE_NUMBER ? r.val : -100;
    RValue_Release(&r);
    return value;
}

struct Check31GifTrailer : DisplayTest {
    svc_test::TempDir save;
    double surface = -1;
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        services_test::GifServices_EnterBuiltins();
        LoadSave_SetSaveFolder(save.path.c_str());
        Gif_Reset();
        Buffer_FreeAll();
        // A small surface of a few colours, the same for every animation.
        const int32_t side = kCheck31GifSide;
        surface = Check31GifCall("surface_create", {Num(side), Num(side)});
        const double b = Check31GifCall("buffer_create", {Num(side * side * 4), Num(buffer_fixed), Num(1)});
        IBuffer* pixels = Buffer_Get(int32_t(b));
        for (int32_t i = 0; i < side * side; ++i) {
            const uint32_t p = 0xFF000000u | uint32_t(i * 0x030507);
            memcpy(pixels->Data() + i * 4, &p, 4);
        }
        Check31GifCall("buffer_set_surface", {Num(b), Num(surface), Num(0)});
        Check31GifCall("buffer_delete", {Num(b)});
    }
    void TearDown() override
    {
        Gif_Reset();
        Buffer_FreeAll();
        Surface_FreeAll();
        LoadSave_SetSaveFolder(nullptr);
        DisplayTest::TearDown();
    }
    std::vector<bool> Taken() const
    {
        std::vector<bool> taken(kCheck31GifSlots);
        for (int32_t i = 0; i < kCheck31GifSlots; ++i) taken[size_t(i)] = Buffer_Get(i) != nullptr;
        return taken;
    }
    // An animation of one frame from the surface; *output its encoder's buffer.
    double OpenWithFrame(int32_t* output)
    {
        const std::vector<bool> before = Taken();
        const double gif = Check31GifCall("gif_open", {Num(kCheck31GifSide), Num(kCheck31GifSide)});
        *output = -1;
        for (int32_t i = 0; i < kCheck31GifSlots && *output < 0; ++i)
            if (!before[size_t(i)] && Buffer_Get(i)) *output = i;
        EXPECT_EQ(Check31GifCall("gif_add_surface", {Num(gif), Num(surface), Num(4), Num(0), Num(0), Num(0)}), 0);
        return gif;
    }
};

}  // namespace

TEST_F(Check31GifTrailer, AnOutputFullBeforeTheTrailerIsAFailedSave)
{
    // The whole file's length, from the same frame encoded with room to spare.
    int32_t output = -1;
    const double whole = Check31GifCall("gif_save_buffer", {Num(OpenWithFrame(&output))});
    ASSERT_GE(whole, 0);
    const IBuffer* reference = Buffer_Get(int32_t(whole));
    const int32_t length = int32_t(reference->UsedSize());
    ASSERT_GT(length, 1);
    ASSERT_EQ(reference->Data()[length - 1], kCheck31GifTrailer);
    Check31GifCall("buffer_delete", {Num(whole)});

    for (const char* finish : {"gif_save", "gif_save_buffer"}) {
        SCOPED_TRACE(finish);
        const std::vector<bool> before = Taken();
        const double gif = OpenWithFrame(&output);
        ASSERT_GE(output, 0);
        // Room for all but the last byte, and no more (as when no memory is
        // left to grow it, or it would pass what a buffer holds).
        Check31GifCall("buffer_resize", {Num(output), Num(length - 1)});
        Buffer_Get(output)->m_type = buffer_fixed;
        svc_test::CaptureErrors errors;
        const double result = std::string(finish) == "gif_save" ? Check31GifCall(finish, {Num(gif), Str("cut.gif")})
                                                                : Check31GifCall(finish, {Num(gif)});
        EXPECT_EQ(result, -1);
        EXPECT_NE(errors.Text().find(std::string(finish) + ": couldn't"), std::string::npos) << errors.Text();
        EXPECT_FALSE(std::filesystem::exists(save.path + "/cut.gif"));
        EXPECT_EQ(Taken(), before);  // the encoder's buffer went with it
        // The slot is free again: the next animation saves whole.
        EXPECT_EQ(Check31GifCall("gif_open", {Num(kCheck31GifSide), Num(kCheck31GifSide)}), gif);
        EXPECT_EQ(Check31GifCall("gif_add_surface", {Num(gif), Num(surface), Num(4), Num(0), Num(0), Num(0)}), 0);
        EXPECT_EQ(Check31GifCall("gif_save", {Num(gif), Str("whole.gif")}), 0);
        ASSERT_TRUE(std::filesystem::exists(save.path + "/whole.gif"));
        EXPECT_EQ(std::filesystem::file_size(save.path + "/whole.gif"), uintmax_t(length));
    }
}
