// Debug output, debug_event, the game speed and the order of the areas' names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/GC.h"
#include "core/VM_Exec.h"
#include "data/Header.h"
#include "debug/Debug_OverlayFlags.h"
#include "runner/Run_Frame.h"
#include "runner/Run_FrameClock.h"
#include "services/Function_Debug.h"

using namespace services_test;

namespace {

// Calls miscellaneous built-ins by name and checks their results, what they print and the global
// state they change. Output is caught by putting a ConsoleSwap in place of the release or error
// console for the length of a scope. Game speed, collector and overlay settings are globals that
// outlive a test, so the tests that change them put them back at the end. The last test calls
// nothing: it reads the tables of built-in names and pins chosen names to their positions.
struct MiscTest : ServicesTest {};

TEST_F(MiscTest, ShowDebugMessageFormatsPlaceholdersAndValues)
{
    struct Case {
        std::vector<V> args;
        const char* printed;
    };
    // A number in the placeholder takes the kind of its value: 5 prints as 5, but 2.5 prints with
    // two decimals as 2.50. Placeholders pick by index among the arguments after the text, so
    // {1}{0} with p and q gives qp.
    const Case cases[] = {
        {{V("a{0}b{1}"), V(5), V("x")}, "a5bx\n"},
        {{V("a{0}b{1}"), V(2.5), V("x")}, "a2.50bx\n"},
        {{V(5), V(6)}, "5\n"},  // not a string: the rest is ignored
        {{V(2.5)}, "2.50\n"},
        {{V(3)}, "3\n"},
        {{V("")}, "\n"},
        {{V("{1}{0}"), V("p"), V("q")}, "qp\n"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so All() holds the output of that case alone.
        ConsoleSwap release(g_pReleaseConsole);
        Call("show_debug_message", c.args);
        EXPECT_EQ(release.console.All(), c.printed);
    }
}

TEST_F(MiscTest, LongMessagesArePrintedInPiecesOf1023)
{
    std::string text(2500, 'x');
    // The alphabet repeats every 26 characters and 1023 is not a multiple of 26, so a piece that
    // started at the wrong place would not match.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    {
        ConsoleSwap release(g_pReleaseConsole);
        Call("show_debug_message", {V(text.c_str())});
        const auto& p = release.console.pieces;
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0], text.substr(0, 1023));
        EXPECT_EQ(p[1], text.substr(1023, 1023));
        // 2500 - 2 * 1023 leaves 454 characters, and the newline, added once at the very end,
        // makes 455.
        EXPECT_EQ(p[2], text.substr(2046) + "\n");
        EXPECT_EQ(p[2].size(), 455u);
    }
    {
        ConsoleSwap release(g_pReleaseConsole);
        // A text of 1024 is not split although it is longer than one piece of 1023: it goes out
        // whole, 1025 with its newline.
        Call("show_debug_message", {V(std::string(1024, 'y').c_str())});
        ASSERT_EQ(release.console.pieces.size(), 1u);
        EXPECT_EQ(release.console.pieces[0].size(), 1025u);
    }
}

TEST_F(MiscTest, ShowDebugMessageExtChecksItsArgumentsAndNoArgumentReports)
{
    V array;
    RValue_InitArray(&array.v);
    V seven(7);
    for (int32_t i = 0; i < 2; ++i) Array_SetValueDirect(&array.v, &seven.v, nullptr, i);
    {
        ConsoleSwap release(g_pReleaseConsole);
        Call("show_debug_message_ext", {V("{0}-{1}"), array});
        EXPECT_EQ(release.console.All(), "7-7\n");
    }
    // Both arguments are wrong here, and the text is checked before the array, so argument 0 is
    // the one reported. The report counts from 0.
    EXPECT_EQ(ReportOf([] { Call("show_debug_message_ext", {V(1), V(2)}); }),
              "string_build_ext :: argument 0 is not a string");
    EXPECT_EQ(ReportOf([] { Call("show_debug_message_ext", {V("x"), V(2)}); }),
              "string_build_ext :: argument 1 is not an array");

    ConsoleSwap error(g_pErrorConsole);
    ConsoleSwap release(g_pReleaseConsole);
    Call("show_debug_message");
    // Even when it reports the lack of arguments, debug_event returns a struct, so a caller can
    // still read members from the result.
    V s = Call("debug_event");
    EXPECT_TRUE(release.console.pieces.empty());
    EXPECT_NE(error.console.All().find("show_debug_message"), std::string::npos);
    EXPECT_NE(error.console.All().find("debug_event"), std::string::npos);
    EXPECT_EQ(s.Kind(), VALUE_STRUCT);
}

TEST_F(MiscTest, DebugEventMatchesCommandPrefixes)
{
    {
        V s = Call("debug_event", {V("DumpMe"), V(true)});
        ASSERT_EQ(s.Kind(), VALUE_STRUCT);
        // The amount depends on what is allocated at the moment, so the kind alone is checked.
        EXPECT_EQ(Member(s, "totalUsed").Kind(), VALUE_INT64);
    }
    // Switched on first, so that the false below can only come from the command.
    // MultithreadGCOffline works because its beginning matches a command; the rest of the word is
    // ignored.
    GC_SetThreadFreeRequested(true);
    Call("debug_event", {V("MultithreadGCOffline")});
    EXPECT_FALSE(GC_FreesOnThread());
    Call("debug_event", {V("MultithreadGCOn")});
    Call("debug_event", {V("VMBadRefsIgnore")});
    EXPECT_TRUE(g_DebugIgnoreBadRefs);
    Call("debug_event", {V("VMBadRefsCrash")});
    EXPECT_FALSE(g_DebugIgnoreBadRefs);
    {
        V s = Call("debug_event", {V("CrashNow")});  // recognised, does nothing
        // A struct without members may have no slot map at all, so null counts as 0 members.
        EXPECT_EQ(s.v.pObj->m_slotMap ? s.v.pObj->m_slotMap->Count() : 0, 0);
    }
    {
        V s = Call("debug_event", {V("NoSuchCommand")});
        EXPECT_EQ(s.v.pObj->m_slotMap ? s.v.pObj->m_slotMap->Count() : 0, 0);
    }
}

TEST_F(MiscTest, ResourceCountsQuietFillsTheStructAndPrintsNothing)
{
    Call("ds_list_create");
    Call("ds_list_create");
    ConsoleSwap error(g_pErrorConsole);
    ConsoleSwap release(g_pReleaseConsole);
    V s = Call("debug_event", {V("ResourceCounts"), V(true)});
    EXPECT_EQ(Member(s, "listCount").Num(), 2);
    // Indexes start at 0, so two lists have 1 as their highest.
    EXPECT_EQ(Member(s, "listMaxIndex").Num(), 1);
    EXPECT_EQ(Member(s, "mapCount").Num(), 0);
    EXPECT_EQ(Member(s, "timelineCount").Kind(), VALUE_NUMBER);
    EXPECT_TRUE(error.console.pieces.empty());
    EXPECT_TRUE(release.console.pieces.empty());

    // Without the second argument the same counts are printed, and they go to the error console.
    Call("debug_event", {V("ResourceCounts")});
    EXPECT_NE(error.console.All().find("Resource Counts\nDS Lists: 2\n"), std::string::npos);
}

TEST_F(MiscTest, GameSpeedTable)
{
    GameSpeed saved = g_RunState.gameSpeed;
    Call("game_set_speed", {V(60), V(0)});
    EXPECT_EQ(Call("game_get_speed", {V(0)}).Num(), 60);
    // Kind 0 is frames per second and kind 1 is microseconds per frame, so each is 1000000 divided
    // by the other: 60 gives 16666.67, and 20000 below gives 50.
    EXPECT_NEAR(Call("game_get_speed", {V(1)}).Num(), 16666.666666, 1e-3);
    Call("game_set_speed", {V(20000), V(1)});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {V(0)}).Num(), 50);
    Call("game_set_speed", {V(30), V(2)});  // unknown kind: nothing
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {V(0)}).Num(), 50);
    EXPECT_EQ(ReportOf([] { Call("game_set_speed", {V(-1), V(0)}); }),
              "game_set_speed() - game time can't run backwards");
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {V(0)}).Num(), 50);
    // Zero is accepted even with an unknown kind, while 30 with kind 2 was ignored above.
    Call("game_set_speed", {V(0), V(7)});
    EXPECT_EQ(Call("game_get_speed", {V(0)}).Num(), 0);
    // A speed so slow that a frame outlasts the clock: the frames' stamps and
    // the elapsed time stop at the clock's end instead of wrapping.
    Call("game_set_speed", {V(1e-300), V(0)});
    // More than one tick is needed: the later ones start from a stamp already at INT64_MAX, where
    // adding another frame would overflow.
    for (int32_t k = 0; k < 3; ++k) GameSpeed_Tick(&g_RunState.gameSpeed);
    EXPECT_EQ(g_RunState.gameSpeed.lastStamp, INT64_MAX);
    EXPECT_GT(g_RunState.gameSpeed.elapsed, 0);
    EXPECT_GE(g_RunState.gameSpeed.lastDelta, 0);
    // One past the integers' range: the frame rate is the largest integer.
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    // 4294967296 is 2^32, whose low 32 bits are all zero, so a conversion that kept just those
    // bits would give 0 instead of the largest integer.
    for (double fps : {1e300, HUGE_VAL, 4294967296.0}) {
        Call("game_set_speed", {V(fps), V(0)});
        EXPECT_EQ(Run_CurrentRate(), INT32_MAX) << fps;
    }
    // The rate is cut down to a whole number, not rounded to 60.
    Call("game_set_speed", {V(59.9), V(0)});
    EXPECT_EQ(Run_CurrentRate(), 59);
    g_GameHeader.version2 = version2;
    g_RunState.gameSpeed = saved;
}

TEST_F(MiscTest, CollectorSettings)
{
    const int64_t saved = GC_GetTargetFrameTime();
    Call("gc_target_frame_time", {V(-5)});
    V t = CallRow("gc_get_target_frame_time", {});
    EXPECT_EQ(t.Kind(), VALUE_INT64);
    // A negative time is raised to 0 rather than refused.
    EXPECT_EQ(t.v.v64, 0);
    GC_SetTargetFrameTime(saved);
    EXPECT_EQ(CallRow("alarm_get", {V(12)}).Num(), -1);

    V stats = Call("gc_get_stats");
    EXPECT_EQ(Member(stats, "num_generations").Num(), 5);
    V gens = Member(stats, "num_objects_in_generation");
    ASSERT_EQ(gens.Kind(), VALUE_ARRAY);
    // One entry for each generation, so the length has to agree with num_generations.
    EXPECT_EQ(gens.v.pRefArray->length, 5);
}

// Through the table as game code calls it: gc_get_target_frame_time is entered
// with one argument but reads none, so a call without one is not refused.
TEST_F(MiscTest, TheTargetFrameTimeReadsBackThroughTheTableWithoutAnArgument)
{
    const int64_t saved = GC_GetTargetFrameTime();
    Call("gc_target_frame_time", {V(-5)});
    EXPECT_EQ(ReportOf([] {
                  V t = Call("gc_get_target_frame_time");
                  EXPECT_EQ(t.Kind(), VALUE_INT64);
                  EXPECT_EQ(t.v.v64, 0);
              }),
              "");
    // A second value, read back unchanged, shows that the 0 above came from the limit and is not a
    // fixed answer.
    Call("gc_target_frame_time", {V(250)});
    EXPECT_EQ(Call("gc_get_target_frame_time").v.v64, 250);
    GC_SetTargetFrameTime(saved);
}

TEST_F(MiscTest, OverlayFlags)
{
    DebugOverlayFlags = DebugOverlayCollapsedFlags = 0;
    // The scale of 10 is held to its upper limit, 4.
    CallRow("show_debug_overlay", {V(true), V(), V(10)});
    EXPECT_EQ(DebugOverlayFlags, 0x40000002u);
    EXPECT_EQ(DebugOverlayCollapsedFlags, 0x40000002u);
    EXPECT_EQ(DebugOverlayScale, 4.0f);
    EXPECT_TRUE(Call("is_debug_overlay_open").v.val != 0);
    Call("show_debug_log", {V(false)});
    EXPECT_FALSE(Call("is_debug_overlay_open").v.val != 0);
    // NaN as the scale ends at the lower limit, 0.5, and an alpha of -3 at 0. Closing clears bit 1
    // of the collapsed flags but leaves bit 30 set.
    CallRow("show_debug_overlay", {V(false), V(false), V(NAN), V(-3)});
    EXPECT_EQ(DebugOverlayCollapsedFlags, 0x40000000u);
    EXPECT_EQ(DebugOverlayScale, 0.5f);
    EXPECT_EQ(DebugOverlayAlpha, 0.0f);
    DebugOverlayScale = DebugOverlayAlpha = 1.0f;
    DebugOverlayFlags = DebugOverlayCollapsedFlags = 0;
}

// The areas' lists start and end where compiled code expects them.
TEST(BuiltinAreaOrder, MiscAndZabroLists)
{
    const BuiltinArea& misc = g_BuiltinAreas[BUILTIN_AREA_MISC];
    // Names are found by position, so adding or removing one in the middle moves every later name.
    ASSERT_EQ(misc.count, 112);
    EXPECT_STREQ(misc.names[0], "event_inherited");
    EXPECT_STREQ(misc.names[10], "show_debug_message");
    EXPECT_STREQ(misc.names[23], "variable_global_exists");
    EXPECT_STREQ(misc.names[misc.count - 1], "extension_get_option_value");

    const BuiltinArea& zabro = g_BuiltinAreas[BUILTIN_AREA_ZABRO];
    EXPECT_STREQ(zabro.names[0], "Zabro_AddVirtualKey");
    EXPECT_STREQ(zabro.names[14], "url_open");
    EXPECT_STREQ(zabro.names[98], "video_get_volume");
    EXPECT_STREQ(g_OtherPlatformZeroNames[0], "push_local_notification");
    EXPECT_STREQ(g_OtherPlatformMinusOneNames[0], "ps4_share_screenshot_enable");
    EXPECT_STREQ(g_OtherPlatformMinusOneNames[g_OtherPlatformMinusOneCount - 1], "switch_mask_profanity");
    // The first 99 names, 0 to 98, are followed by the two lists for other platforms, zero results
    // first, then minus one. This name stands directly after both.
    EXPECT_STREQ(zabro.names[99 + g_OtherPlatformZeroCount + g_OtherPlatformMinusOneCount], "@@NewTXSObject@@");
    // The internal rows and the tablet platforms' rows come before the 184
    // layer names that close the area.
    EXPECT_STREQ(zabro.names[zabro.count - 184 - g_Win8Count - g_UwpCount - 1], "@@CopyStatic@@");
    EXPECT_STREQ(zabro.names[zabro.count - 184 - 1], "uwp_device_touchscreen_available");
    EXPECT_STREQ(zabro.names[zabro.count - 184], "layer_get_id");
    int32_t twice = 0;
    for (int32_t i = 0; i < zabro.count; ++i) twice += strcmp(zabro.names[i], "psn_account_id_for_pad") == 0;
    // The name is listed twice on purpose of position: dropping one copy would shift all the names
    // behind it.
    EXPECT_EQ(twice, 2);
}

}  // namespace
