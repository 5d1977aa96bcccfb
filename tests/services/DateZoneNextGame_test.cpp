// The time-zone setting is the game's own: the next game a process runs (a
// follow-on game) starts in local time whatever the one before it chose.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "runner/Run_Modules.h"

using namespace services_test;

namespace {

struct Check21Http_ZoneNextGame : ServicesTest {};

TEST_F(Check21Http_ZoneNextGame, ANewPassStartsInLocalTime)
{
    Call("date_set_timezone", {V(1)});
    ASSERT_EQ(Call("date_get_timezone", {}).Num(), 1);
    // Textures an earlier test left: the reset makes a fresh render record and
    // would drop their table unfreed.
    if (g_Render.textures.count > 0) GR_Texture_FreeAll();
    Run_ResetModules();  // as each pass of the runner starts
    EXPECT_EQ(Call("date_get_timezone", {}).Num(), 0);
}

}  // namespace
