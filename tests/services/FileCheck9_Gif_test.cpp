// An animation whose output buffer the game deletes by its index (a stale
// id held from an earlier buffer of that slot): saving, handing over and the
// reset raise no script error inside the encoder's own frames, and a buffer
// the game made afterwards in the same slot is neither written nor freed.
#include <gtest/gtest.h>

#include "GifServicesTest.h"
#include "ServicesTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

using namespace services_test;

namespace {

struct FileCheck9Gif : GifServicesTest {
    void SetUp() override
    {
        GifServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

}  // namespace

TEST_F(FileCheck9Gif, AnOutputBufferDeletedByTheGameEndsTheAnimationWithoutItsFile)
{
    struct Case {
        const char* finish;  // "gif_save", "gif_save_buffer" or null for the reset
        bool reused;         // the game makes a buffer of its own in the freed slot
    };
    const Case cases[] = {{"gif_save", false}, {"gif_save", true},   {"gif_save_buffer", false},
                          {"gif_save_buffer", true}, {nullptr, false}, {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.finish ? c.finish : "reset") + (c.reused ? " reused" : ""));
        const V gif = Call("gif_open", {V(4), V(4)});
        ASSERT_EQ(gif.Num(), 0);
        ASSERT_NE(Buffer_Get(0), nullptr);  // the animation's output buffer
        Call("buffer_delete", {V(0)});
        V mine;
        if (c.reused) {
            mine = Call("buffer_create", {V(4), V(1), V(1)});  // 4 bytes, fixed
            ASSERT_EQ(mine.Num(), 0);
            Call("buffer_write", {mine, V(1), V(7)});
        }
        std::string report;
        if (c.finish) {
            V result;
            report = ReportOf([&] {
                result = std::string(c.finish) == "gif_save" ? Call(c.finish, {gif, V("lost.gif")}) : Call(c.finish, {gif});
            });
            EXPECT_EQ(result.Num(), -1);
        } else {
            try {
                Gif_Reset();
            } catch (...) {
                report = "thrown";
            }
        }
        EXPECT_EQ(report, "");
        if (c.reused) {
            ASSERT_NE(Buffer_Get(0), nullptr);
            EXPECT_EQ(Call("buffer_get_size", {mine}).Num(), 4);
            EXPECT_EQ(Call("buffer_tell", {mine}).Num(), 1);
            EXPECT_EQ(Buffer_Get(0)->Data()[0], 7);
        }
        Buffer_FreeAll();
        // The slot is free again and a new animation works.
        const V next = Call("gif_open", {V(4), V(4)});
        EXPECT_EQ(next.Num(), 0);
        EXPECT_GE(Call("gif_save_buffer", {next}).Num(), 0);
        Buffer_FreeAll();
    }
}
