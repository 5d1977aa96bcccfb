// The debug overlay drawn by the runner on the off-screen driver: the frame
// values computed shown or not, the draw lists turned into scissored
// triangles (recorded, or drawn over the game's image), the windows' flag
// bits, the game step's frame-time samples, the texture-group and sync-group
// displays in the debug font, typed characters, the log and the command console.
#include <gtest/gtest.h>

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <vector>

#include "Builtins.h"
#include "OverlayGame.h"
#include "SyncRecorder.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "audio/Audio_State.h"
#include "audio/Audio_SyncGroup.h"
#include "audio/Mixer.h"
#include "core/Code_Link.h"
#include "data/Header.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_Overlay.h"
#include "window/Run_Messages.h"
#include "window/Window_Messages.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_OverlaySync.h"
#include "debug/Debug_OverlayWindows.h"
#include "debug/Debug_Text.h"
#include "input/IO_State.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

using namespace overlaygame;
using testval::Num;

struct RecordingSink final : OverlayRenderSink {
    struct Draw {
        int32_t x, y, w, h;
        std::vector<GR_TexturedVertex> vertices;
    };
    std::vector<Draw> draws;
    void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) override { draws.push_back(Draw{x, y, w, h, {}}); }
    void Triangles(GRTexture*, const GR_TexturedVertex* v, int32_t n) override
    {
        draws.back().vertices.insert(draws.back().vertices.end(), v, v + n);
    }
    size_t VertexCount() const
    {
        size_t n = 0;
        for (const Draw& d : draws) n += d.vertices.size();
        return n;
    }
    float MaxY() const
    {
        float y = 0;
        for (const Draw& d : draws)
            for (const GR_TexturedVertex& v : d.vertices) y = std::max(y, v.y);
        return y;
    }
};

// The pixels of a line of debug text at (10, 100): white (the glyphs), black
// (their outline) and any other colour than the room's.
struct LinePixels {
    int white = 0, black = 0, other = 0;
};

struct OverlayTest : OverlayGameTest {
    RecordingSink sink;
    static LinePixels TitleLine(size_t characters)
    {
        const int32_t x = 8, y = 98, w = static_cast<int32_t>(characters) * 7 + 6, h = 20;
        LinePixels out;
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, w, h, &format);
        EXPECT_NE(p, nullptr);
        if (!p) return out;
        for (int32_t i = 0; i < w * h; ++i) {
            const uint32_t c = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16;
            if (c == 0xFFFFFFu) ++out.white;
            else if (c == 0) ++out.black;
            else if (c != kRoomColour) ++out.other;
        }
        MEM_FREE(p);
        return out;
    }
    void Record()
    {
        sink.draws.clear();
        DebugOverlay_SetRenderSink(&sink);
    }
};

TEST_F(OverlayTest, HiddenOverlayDrawsNothingButFrameValuesAdvance)
{
    Record();
    const int32_t before = DebugOverlay_DrawnFrames();
    Step(3);
    EXPECT_EQ(DebugOverlay_DrawnFrames(), before + 3);
    EXPECT_GT(DebugTiming_RealFrameRate(), 0.0f);
    EXPECT_TRUE(sink.draws.empty());
    EXPECT_TRUE(DebugOverlay_IsInitialised());
}

TEST_F(OverlayTest, ShownOverlayGivesOneScissorPerVisibleCommandInsideTheWindow)
{
    Record();
    ShowOverlay(true);
    Step(1);
    ASSERT_FALSE(sink.draws.empty());
    size_t commands = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    for (int l = 0; l < data->CmdListsCount; ++l) commands += data->CmdLists[l]->CmdBuffer.Size;
    EXPECT_LE(sink.draws.size(), commands);
    for (const RecordingSink::Draw& d : sink.draws) {
        EXPECT_GE(d.x, 0);
        EXPECT_GE(d.y, 0);
        EXPECT_GT(d.w, 0);
        EXPECT_GT(d.h, 0);
        EXPECT_LE(d.x + d.w, kRoomW);
        EXPECT_LE(d.y + d.h, kRoomH);
        EXPECT_EQ(d.vertices.size() % 3, 0u);
        EXPECT_FALSE(d.vertices.empty());
    }
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_OPEN, 0u);
}

TEST_F(OverlayTest, FpsWindowAppearsFromTheSixthFrame)
{
    Record();
    ShowOverlay(true);
    std::vector<int> lists;
    for (int i = 0; i < 7; ++i) {
        Step(1);
        lists.push_back(ImGui::GetDrawData()->CmdListsCount);
    }
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lists[i], lists[0]) << i;
    // The window is laid out from the sixth frame; a window the widget library
    // has not seen before stays hidden for the frame that sizes it.
    EXPECT_GT(lists[6], lists[0]);
    EXPECT_GE(lists[6], lists[5]);
}

TEST_F(OverlayTest, ScaleTwoHalvesTheLayoutAndDoublesWhatIsDrawn)
{
    Record();
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN;  // the menu bar alone
    Step(2);
    const float height1 = sink.MaxY();
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(kRoomW));
    sink.draws.clear();
    DebugOverlayScale = 2.0f;
    Step(2);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(kRoomW) / 2);
    EXPECT_FLOAT_EQ(sink.MaxY(), 2 * height1);
}

// The screen-space displays, drawn in the debug font over the game's image:
// the title line at (10, 100) shows white glyphs outlined in black.
TEST_F(OverlayTest, TextureGroupListIsDrawnWhileItsBitIsSet)
{
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN;
    Step(2);
    EXPECT_EQ(TitleLine(strlen("Texture Group Info")).white, 0);
    RValue r = CallBuiltin("texturegroup_set_mode", {testval::Bool(false), testval::Bool(true)});
    RValue_Release(&r);
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_OPEN | 0x80u);
    Step(2);
    const LinePixels line = TitleLine(strlen("Texture Group Info"));
    EXPECT_GT(line.white, 40);
    EXPECT_GT(line.black, line.white);
    r = CallBuiltin("texturegroup_set_mode", {testval::Bool(false), testval::Bool(false)});
    RValue_Release(&r);
    EXPECT_EQ(DebugOverlayFlags & 0x80u, 0u);
    Step(2);
    EXPECT_EQ(TitleLine(strlen("Texture Group Info")).white, 0);
}

// What the sync-group display draws for a record: texts and boxes recorded.
TEST(SyncGroupDisplay, LaysOutTheGroupAndColoursTracksByState)
{
    constexpr float L = 15;
    AudioSyncDebug info;
    info.groupCount = 2;
    info.index = 1;
    info.sourceState = 1;  // playing
    info.position = 4096;
    info.buffersQueued = 3;
    info.restarts = 1;
    info.fraction = 0.25f;
    info.trackCount = 2;
    const AudioSyncDebugTrack tracks[] = {{0, "snd_drums", 2, 44100, 88200, 4000, true},
                                          {1, "snd_bass", 1, 22050, 0, 3999, false}};
    SyncRecorder rec;
    DebugOverlay_DrawSyncGroup(rec, L, true, info, tracks, 2);
    ASSERT_EQ(rec.items.size(), 1u + 3 + 1 + 1 + 2);
    const auto& head = rec.items[0];
    EXPECT_EQ(head.text, "Audio Sync Count 2 Debug 1, 2 channels, 1 fails");
    EXPECT_EQ(head.x0, 10);
    EXPECT_EQ(head.y0, 100);
    EXPECT_EQ(head.colour, 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i) {  // a white box per queued buffer, 105 apart
        const auto& box = rec.items[1 + i];
        EXPECT_TRUE(box.text.empty());
        EXPECT_EQ(box.x0, 10 + 105 * i);
        EXPECT_EQ(box.x1 - box.x0, 100);
        EXPECT_EQ(box.y0, 100 + 2 * L);
        EXPECT_EQ(box.y1 - box.y0, L);
        EXPECT_EQ(box.colour, 0xFFFFFFFFu);
    }
    const auto& mark = rec.items[4];  // the play position over the first box
    EXPECT_EQ(mark.x0, 10 + 25);
    EXPECT_EQ(mark.x1 - mark.x0, 1);
    EXPECT_EQ(mark.colour, 0xFF0000FFu);
    EXPECT_EQ(rec.items[5].text, "3 buffers queued");
    EXPECT_EQ(rec.items[6].text, "Channel 0 : snd_drums : 88200 bytes 2 channels 44100 hz synclen 4000 (4096)");
    EXPECT_EQ(rec.items[6].y0, 100 + 4 * L);
    EXPECT_EQ(rec.items[6].colour, 0xFF00FF00u);  // playing, flagged: green
    EXPECT_EQ(rec.items[7].text, "Channel 1 : snd_bass : 0 bytes 1 channels 22050 hz synclen 3999 (4096)");
    EXPECT_EQ(rec.items[7].y0, 100 + 5 * L);
    EXPECT_EQ(rec.items[7].colour, 0xFF0000FFu);  // playing, not flagged: red

    const struct {
        int32_t state;
        uint32_t colour;
    } states[] = {{0, 0xFF00FFFFu}, {2, 0xFFFF0000u}, {3, 0xFFFF00FFu}};
    for (const auto& s : states) {
        info.sourceState = s.state;
        info.buffersQueued = 0;
        rec.items.clear();
        DebugOverlay_DrawSyncGroup(rec, L, true, info, tracks, 2);
        ASSERT_EQ(rec.items.size(), 4u) << s.state;  // no boxes and no position mark
        EXPECT_EQ(rec.items[1].text, "0 buffers queued");
        EXPECT_EQ(rec.items[2].colour, s.colour) << s.state;
        EXPECT_EQ(rec.items[3].colour, s.colour) << s.state;
    }

    rec.items.clear();
    DebugOverlay_DrawSyncGroup(rec, L, false, info, nullptr, 0);  // no such group: the count alone
    ASSERT_EQ(rec.items.size(), 1u);
    EXPECT_EQ(rec.items[0].text, "Audio Sync Count 2");
}

TEST_F(OverlayTest, SyncGroupDisplayIsDrawnWhileItsBitIsSet)
{
    Audio_SetSyncGroupDebugIndex(-1);
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_SYNC_GROUP;
    Step(2);
    const LinePixels line = TitleLine(strlen("Audio Sync Count 0"));
    EXPECT_GT(line.white, 40);
    EXPECT_GT(line.black, line.white);
    EXPECT_EQ(line.other, 0);  // the room, the glyphs and their outline only
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN;
    Step(2);
    EXPECT_EQ(TitleLine(strlen("Audio Sync Count 0")).white, 0);
}

// The debug font's measures: a tab to the next multiple of 64, spaces of 7
// that draw nothing, the outline's two pixels, a maximum of 0.
TEST_F(OverlayTest, DebugTextMeasures)
{
    Step(1);
    const uint32_t white = 0xFFFFFFFFu;
    const struct {
        float x;
        const char* text;
        int32_t max;
        int32_t width;
    } cases[] = {{0, "A\tB", -1, 64 + 7}, {3.7f, "A\tB", -1, 64 + 7 - 3}, {0, " ", -1, 7}, {0, "A B", -1, 21},
                 {0, "ABC", 0, 0},      {0, "ABC", 2, 14},                {0, "", -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(DebugText_Draw(c.x, 0, 1, 1, white, c.text, c.max), c.width) << c.text;
    EXPECT_EQ(DebugText_Draw(0, 0, 2, 1, white, "AB", -1), 28);
    EXPECT_EQ(DebugText_DrawOutlined(0, 0, 0xFF000000u, white, "%s%d", "abc", 4), 30);
    EXPECT_EQ(DebugText_DrawOutlined(0, 0, 0xFF000000u, white, nullptr), 0);
    EXPECT_EQ(DebugText_Width("abc\tz", -1), 28);  // a tab has no glyph of its own
    EXPECT_EQ(DebugText_Width("abcd", 2), 14);
    EXPECT_EQ(DebugFont_LineHeight(), 16);
    GR_Batch_Flush();
}

TEST_F(OverlayTest, AudioWindowOpensWithItsBit)
{
    Record();
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN;
    Step(1);
    const int lists = ImGui::GetDrawData()->CmdListsCount;
    DebugOverlayFlags = DEBUG_OVERLAY_OPEN | 0x10u;
    Step(1);
    EXPECT_GT(ImGui::GetDrawData()->CmdListsCount, lists);
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_OPEN | 0x10u);
}

// The Audio window's chart data: a point per frame of the chosen channel,
// 16-bit samples scaled by 2^-15, zeros for an unknown width; the running
// extremes only widen.
TEST(AudioMixPlot, PointsPerChannelAndRunningLimits)
{
    auto block = std::make_unique<MixerBlock>();
    const int16_t pcm[] = {16384, -8192, -32768, 4096, 0, 32767};  // three stereo frames
    block->samples = 6;
    block->channels = 2;
    block->bytesPerSample = 2;
    memcpy(block->data, pcm, sizeof pcm);
    std::vector<OverlayPlotPoint> points;
    const struct {
        int32_t channel;
        std::vector<float> y;
    } cases[] = {{0, {0.5f, -1.0f, 0.0f}}, {1, {-0.25f, 0.125f, 32767.0f / 32768.0f}}, {2, {}}, {-1, {}}};
    for (const auto& c : cases) {
        DebugOverlay_MixPlotPoints(*block, c.channel, points);
        ASSERT_EQ(points.size(), c.y.size()) << c.channel;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, static_cast<float>(i));
            EXPECT_FLOAT_EQ(points[i].y, c.y[i]) << c.channel << " " << i;
        }
    }
    float lo = 0, hi = 0;
    DebugOverlay_MixPlotLimits(&lo, &hi);
    EXPECT_LE(lo, -1.0f);
    EXPECT_GE(hi, 32767.0f / 32768.0f);

    const float wide[] = {-3.0f, 4.0f};  // floats as they are
    block->samples = 2;
    block->channels = 1;
    block->bytesPerSample = 4;
    memcpy(block->data, wide, sizeof wide);
    DebugOverlay_MixPlotPoints(*block, 0, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].y, 4.0f);
    block->bytesPerSample = 3;
    DebugOverlay_MixPlotPoints(*block, 0, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].y, 0.0f);
    EXPECT_EQ(points[1].y, 0.0f);
    DebugOverlay_MixPlotLimits(&lo, &hi);
    EXPECT_LE(lo, -3.0f);  // the zeros did not narrow them
    EXPECT_GE(hi, 4.0f);
}

// The open Audio window reads the mixer's log (under its lock) and charts
// each logged block, after the buffer the block came from is gone.
TEST_F(OverlayTest, AudioWindowChartsTheLoggedMixBlocks)
{
    ShowOverlay(true);
    DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO;
    Record();
    {
        // Blocks an earlier game's mixing left in the log would be charted in the plain frames too.
        std::lock_guard<std::mutex> lock(MixerMutex);
        Mixer_BlockLog.count = 0;
    }
    for (int32_t i = 0; i < 3; ++i) {
        sink.draws.clear();
        Step(1);
    }
    const size_t plain = sink.VertexCount();
    {
        std::vector<float> out(256);
        for (size_t i = 0; i < out.size(); ++i) out[i] = i % 2 ? -6.0f : 5.0f + static_cast<float>(i % 7);
        std::lock_guard<std::mutex> lock(MixerMutex);
        Mixer_BlockLog.restart = true;
        Mixer_LogBlock(out.data(), 128, 2, 4);
    }
    sink.draws.clear();
    Step(1);
    float lo = 0, hi = 0;
    DebugOverlay_MixPlotLimits(&lo, &hi);
    EXPECT_EQ(lo, -6.0f);
    EXPECT_EQ(hi, 11.0f);
    EXPECT_GT(sink.VertexCount(), plain + 2 * 127 * 4);  // two lines of 127 segments each
    std::lock_guard<std::mutex> lock(MixerMutex);
    Mixer_BlockLog.count = 0;
}

TEST_F(OverlayTest, ClosingAWindowClearsItsBitAndKeepsTheOverlayOpen)
{
    ShowOverlay(true);
    Record();
    Step(1);
    TXDebugWindowBase* fps = DebugOverlay_Windows();
    ASSERT_STREQ(fps->name, "FPS");
    fps->SyncFromFlags();
    EXPECT_TRUE(fps->open);
    fps->open = false;  // as its close button does
    fps->SyncToFlags();
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_FPS, 0u);
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_OPEN, 0u);
    RValue open = CallBuiltin("is_debug_overlay_open", {});
    EXPECT_TRUE(ZBGetBool(&open, 0));
    const char* names[] = {"FPS", "Log", "Audio", "DebugView"};
    int i = 0;
    for (TXDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next, ++i) EXPECT_STREQ(w->name, names[i]);
    EXPECT_EQ(i, 4);
}

// The menu bar's version line names the game's version, in the order major,
// minor, revision, build, and its name; without game data there is no game part.
TEST_F(OverlayTest, MenuBarVersionLineNamesTheGame)
{
    GameOptions& o = g_GameOptions;
    const GameOptions saved = o;
    o.versionMajor = 1;
    o.versionMinor = 2;
    o.versionRevision = 3;
    o.versionBuild = 4;
    EXPECT_EQ(DebugOverlay_GameVersionText(), " - v1.2.3.4 Overlay");
    g_GameHeader.present = false;
    EXPECT_EQ(DebugOverlay_GameVersionText(), "");
    g_GameHeader.present = true;
    o = saved;
}

TEST_F(OverlayTest, MenuBarIsDrawnOverTheGameImage)
{
    ShowOverlay(true);
    Step(3);
    auto pixel = [](int32_t x, int32_t y) {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        EXPECT_NE(p, nullptr);
        if (!p) return 0u;
        const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        MEM_FREE(p);
        return c;
    };
    // Below the menu bar and the windows the room shows; the bar covers the top.
    EXPECT_EQ(pixel(kRoomW - 2, kRoomH - 2), kRoomColour);
    EXPECT_NE(pixel(kRoomW - 20, 4), kRoomColour);
    ShowOverlay(false);
    DebugOverlayFlags = 0;
    Step(2);
    EXPECT_EQ(pixel(kRoomW - 20, 4), kRoomColour);
}

// A list of more vertices than 16-bit indices reach, and an empty clip.
TEST_F(OverlayTest, LargeListsDrawRightAndEmptyClipsDrawNothing)
{
    Step(1);  // the widget library starts with the first frame
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.Flags = ImDrawListFlags_AllowVtxOffset;
    list.PushClipRect(ImVec2(0, 0), ImVec2(kRoomW, kRoomH));
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    constexpr int kRects = 20000;  // 80,000 vertices
    for (int i = 0; i < kRects; ++i) {
        const float x = static_cast<float>(i % 300), y = static_cast<float>(i / 300);
        list.AddRectFilled(ImVec2(x, y), ImVec2(x + 1, y + 1), 0xff000000u | static_cast<uint32_t>(i));
    }
    list.PushClipRect(ImVec2(10, 10), ImVec2(10, 50));  // empty
    list.AddRectFilled(ImVec2(0, 0), ImVec2(5, 5), 0xffffffffu);
    list.PopClipRect();
    ASSERT_GT(list.VtxBuffer.Size, 65536);
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(kRoomW, kRoomH);
    data.FramebufferScale = ImVec2(1, 1);
    RecordingSink rec;
    DebugOverlay_RenderDrawData(&data, &rec);
    ASSERT_GE(rec.draws.size(), 2u);  // the list was split where 16-bit indices end
    std::vector<GR_TexturedVertex> all;
    for (const RecordingSink::Draw& d : rec.draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kRects) * 6);  // the empty clip drew nothing
    for (int i = 0; i < kRects; i += 997) {
        const float x = static_cast<float>(i % 300), y = static_cast<float>(i / 300);
        for (int k = 0; k < 6; ++k) {
            const GR_TexturedVertex& v = all[static_cast<size_t>(i) * 6 + k];
            EXPECT_EQ(v.colour, 0xff000000u | static_cast<uint32_t>(i)) << i;
            EXPECT_TRUE(v.x == x || v.x == x + 1) << i;
            EXPECT_TRUE(v.y == y || v.y == y + 1) << i;
        }
    }
}

TEST_F(OverlayTest, VirtualKeysMapToWidgetKeys)
{
    const struct {
        int32_t vk;
        int32_t key;
    } cases[] = {{0x09, ImGuiKey_Tab}, {0x0D, ImGuiKey_Enter}, {0x26, ImGuiKey_UpArrow}, {0x41, ImGuiKey_A},
                 {0x08, ImGuiKey_Backspace}, {0x1B, ImGuiKey_Escape}, {0x42, -1}, {0x00, -1}};
    Step(1);
    for (const auto& c : cases) EXPECT_EQ(DebugOverlay_KeyFromVirtualKey(c.vk), c.key) << c.vk;
    EXPECT_EQ(ImGui::GetIO().KeyMap[ImGuiKey_Enter], 0x0D);
}

TEST_F(OverlayTest, TypedCharactersReachTheOverlayAndTheKeyboardString)
{
    Step(1);
    const int before = ImGui::GetIO().InputQueueCharacters.Size;
    for (uint32_t c : {uint32_t('h'), uint32_t('i'), 0x263Au}) IO_OnChar(c);  // as the window's character messages
    ASSERT_EQ(ImGui::GetIO().InputQueueCharacters.Size, before + 3);
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters[before], 'h');
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters[before + 2], 0x263A);
    Step(1);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi\xE2\x98\xBA");
}

// The main loop's frame-time samples: "Total" first, the step's phases in
// order inside it, each closed within the frame.
TEST_F(OverlayTest, GameStepRecordsItsTimingSamples)
{
    Step(2);
    const int32_t n = DebugTiming_SampleCount();
    const DebugTimingSample* s = DebugTiming_Samples();
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(s[i].name);
    const std::vector<std::string> expected = {"Total", "Garbage Collector", "IO&Zabro", "Update", "Draw", "Scroll",
                                               "Garbage Collector"};
    ASSERT_EQ(names, expected);
    const uint32_t colours[] = {0xff000080u, 0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff00ffffu, 0xff008080u, 0xffff0000u};
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(s[i].colour, colours[i]) << names[i];
        EXPECT_GE(s[i].end, s[i].start) << names[i];
        if (i == 0) continue;
        EXPECT_GE(s[i].start, s[0].start) << names[i];
        EXPECT_LE(s[i].end, s[0].end) << names[i];
        if (i > 1) {
            EXPECT_GE(s[i].start, s[i - 1].end) << names[i] << " after " << names[i - 1];
        }
    }
}

TEST_F(OverlayTest, ConsoleRunsBuiltinsAndReadsVariables)
{
    std::string out = RunConsole("show_debug_message hello");
    EXPECT_NE(out.find("hello"), std::string::npos) << out;
    out = RunConsole("fps_real");
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(RunConsole("no_such_thing 1 2"), "ERROR : unknown command \"no_such_thing\"\n");

    // A call that throws something other than a script exception is reported and the console goes on.
    const int32_t row = Function_FindBuiltin("string_length");
    ASSERT_GE(row, 0);
    TBuiltinFunction body = nullptr;
    Function_GetInfo(row, nullptr, &body, nullptr);
    Function_Replace("string_length", [](RValue&, CInstance*, CInstance*, int32_t, RValue*) { throw std::bad_alloc(); });
    EXPECT_EQ(RunConsole("string_length abc"), "ERROR : unhandled exception\n");
    Function_Replace("string_length", body);
    EXPECT_EQ(RunConsole("string_length abc"), "3\n");
}

TEST_F(OverlayTest, ConsoleArgumentWords)
{
    // typeof names each argument's kind; string length shows the quoted pair arrives whole.
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"typeof true", "bool\n"},
        {"typeof false", "bool\n"},
        {"typeof global", "struct\n"},
        {"typeof 12", "number\n"},
        {"real 0b101", "5\n"},
        {"string_length \"two words\"", "9\n"},
        {"typeof room_overlay", "ref\n"},
        {"typeof hello", "string\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunConsole(c.line), c.printed) << c.line;
}

TEST_F(OverlayTest, ConsoleCompletionsPutPrefixesAndShortNamesFirst)
{
    const std::vector<const char*> names = DebugConsole_FindCompletions("dra");
    ASSERT_GT(names.size(), 3u);
    bool prefix = true;
    size_t previous = 0;
    for (const char* n : names) {
        EXPECT_NE(std::string(n).find("dra"), std::string::npos) << n;
        const bool p = std::string(n).rfind("dra", 0) == 0;
        EXPECT_FALSE(p && !prefix) << n << ": a name beginning with the word after one that does not";
        if (p != prefix) previous = 0;
        prefix = p;
        EXPECT_GE(std::string(n).size(), previous) << n;
        previous = std::string(n).size();
    }
    EXPECT_EQ(std::string(names.front()).rfind("dra", 0), 0u);
    EXPECT_STREQ(names.front(), "draw_line");  // nine characters, as draw_self, and before it by bytes
}

}  // namespace

// While the debugger holds the game its link pumps the window's messages: a
// quit it takes there ends the wait and then the frame loop, as a quit taken
// by the loop itself does.
TEST_F(OverlayGameTest, AQuitTakenWhileTheDebuggerHoldsTheGameEndsTheLoop)
{
    ASSERT_NE(g_DebugLinkHooks.pumpMessages, nullptr);
    ASSERT_NE(g_DebugLinkHooks.quitPending, nullptr);
    EXPECT_TRUE(Run_Step());
    EXPECT_FALSE(g_DebugLinkHooks.quitPending());
    Run_PostQuit();
    g_DebugLinkHooks.pumpMessages();
    EXPECT_TRUE(g_DebugLinkHooks.quitPending());
    EXPECT_FALSE(Run_Step()) << "the loop stops on the quit the link took";
}
