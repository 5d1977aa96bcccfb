// The overlay's tool windows and their list: the frame-time window "FPS" (a
// timing bar of the frame's samples in its title bar and a chart of their
// recent durations), "Log", "Audio" and the host of the debug views.
#include "debug/Debug_OverlayWindows.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/Audio_Core.h"
#include "audio/Audio_Interface.h"
#include "audio/Mixer.h"
#include "core/VM_Trunc.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_OverlayPlot.h"
#include "debug/Debug_Timing.h"
#include "debug/Debug_Views.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"
#include "window/Graphics_Window.h"

namespace {

constexpr float kBarSpanUs = 66666.664f;  // the timing bar spans one fifteenth of a second

// Durations of one sample over the last frames: a ring of (time, seconds).
struct FrameTimeHistory {
    // At 60 frames a second 2000 points cover about 33 seconds, a little more than the 30 seconds
    // the History slider allows.
    int32_t maxSize = 2000;
    // Index of the oldest point: 0 while the ring is filling, and the next slot to overwrite once
    // it is full.
    int32_t offset = 0;
    std::vector<OverlayPlotPoint> points;
    FrameTimeHistory() { points.reserve(2000); }
    void AddPoint(float x, float y)
    {
        if (static_cast<int32_t>(points.size()) < maxSize) {
            points.push_back({x, y});
        } else {
            // The new point replaces the oldest one, and the next in line becomes the oldest. The
            // 2001st point lands in slot 0 and moves offset to 1, so a reader starting at offset
            // still sees the points in time order.
            points[offset] = {x, y};
            offset = (offset + 1) % maxSize;
        }
    }
};

class TXFPSWindow final : public TXDebugWindowBase {
public:
    TXFPSWindow() : TXDebugWindowBase("FPS", DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_FPS) {}
    void Draw() override;
    // Returns the fields to their initial values. Emptying the histories also makes their count
    // differ from the sample count, so the next full draw allocates them again and takes the
    // colours afresh.
    void Restart()
    {
        m_histories.clear();
        m_colours.clear();
        m_yMax = 0;
        m_time = 0;
        m_historyLength = 10;
        m_stacked = false;
        m_skipFrames = 5;
    }

private:
    // One ring per timing sample, in the order of the samples: index 0 is the whole frame, the
    // others hold running sums.
    std::vector<FrameTimeHistory> m_histories;
    std::vector<uint32_t> m_colours;
    // Upper limit of the chart in seconds. It grows in powers of ten and does not shrink until a
    // restart.
    double m_yMax = 0;
    float m_time = 0;
    float m_historyLength = 10;
    bool m_stacked = false;
    int32_t m_skipFrames = 5;
};

void TXFPSWindow::Draw()
{
    // The first five calls just count down: they begin no window and record no durations, so those
    // frames cannot set the chart's scale.
    if (m_skipFrames > 0) {
        --m_skipFrames;
        return;
    }
    const int32_t n = DebugTiming_SampleCount();
    const DebugTimingSample* samples = DebugTiming_Samples();
    // A changed number of samples drops the recorded history, since the rings are matched to the
    // samples by index.
    if (static_cast<int32_t>(m_histories.size()) != n) {
        m_histories.assign(static_cast<size_t>(n), FrameTimeHistory{});
        m_colours.assign(static_cast<size_t>(n), 0xffffffffu);
        for (int32_t i = 1; i < n - 1; ++i) m_colours[i] = samples[i].colour;
    }
    m_time += ImGui::GetIO().DeltaTime;
    double sum = 0;
    if (n > 0) {
        // Sample times are in microseconds; the chart holds seconds.
        m_histories[0].AddPoint(m_time, static_cast<float>(samples[0].end - samples[0].start) / 1e6f);
        for (int32_t i = 1; i < n; ++i) {
            // Each ring stores the sum up to and including its own sample, so the lines lie above
            // one another: samples of 2 ms and 3 ms are plotted at 0.002 and 0.005.
            sum += static_cast<double>(samples[i].end - samples[i].start) / 1e6;
            m_histories[i].AddPoint(m_time, static_cast<float>(sum));
        }
    }
    // The limit is the sum rounded up to a power of ten: 0.004 s gives 0.01 and 0.02 s gives 0.1.
    // Sums of a thirtieth of a second or more are passed over, so one long frame does not flatten
    // the chart. A sum of 0 gives a candidate of 0, which changes nothing.
    if (sum < 0.03333333333333333) {
        const float candidate = std::pow(10.0f, std::ceil(std::log10(static_cast<float>(sum))));
        if (candidate > m_yMax) m_yMax = candidate;
    }
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(Window_GetClientWidth()) * 0.8f, -1), ImGuiCond_FirstUseEver);
    char title[256] = {};
    const RenderStats& stats = g_Render.stats;
    // The library takes the window's identity from the part after ###, so the numbers in the title
    // can change every frame while it stays the same window.
    snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", stats.textureSwaps, stats.batches,
             VM_TruncHeld32(DebugTiming_RealFrameRate()), name);
    // The result is false while the window is collapsed. The title bar is still there then, so the
    // timing bar is drawn either way, and End has to be called either way.
    const bool expanded = ImGui::Begin(title, &open, 0);

    // The timing bar in the title bar: each sample from its start to its end.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Passing false replaces the current clip rectangle instead of intersecting with it; otherwise
    // the title bar would be clipped away.
    draw->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
    const ImVec2 text = ImGui::CalcTextSize(title, nullptr, true);
    // The width of the visible title, without the ### part, goes up to the next multiple of 50:
    // 123 gives 150, and 100 also gives 150. The bar thus keeps its place while the digits change
    // by a few pixels.
    const int32_t tw = (static_cast<int32_t>(text.x) + 50) / 50 * 50;
    const auto barWidth = static_cast<int32_t>(size.x - 50 - static_cast<float>(tw));
    const auto left = static_cast<float>(static_cast<int32_t>(static_cast<float>(tw) + pos.x));
    const float top = pos.y + ImGui::GetStyle().FramePadding.y;
    const float bottom = top + static_cast<float>(static_cast<int32_t>(text.y));
    const int64_t frameStart = DebugTiming_FrameStart();
    for (int32_t i = 1; i < n; ++i) {
        // Times are taken relative to the frame's start: a sample that begins 16667 microseconds
        // into the frame starts a quarter of the way along the bar.
        const float x0 = left + static_cast<float>(samples[i].start - frameStart) / kBarSpanUs * static_cast<float>(barWidth);
        const float x1 = left + static_cast<float>(samples[i].end - frameStart) / kBarSpanUs * static_cast<float>(barWidth);
        draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom), samples[i].colour);
    }
    // Five marks divide the bar into quarters of about 16.7 ms, the length of one frame at 60
    // frames a second.
    for (int32_t k = 0; k <= 4; ++k) {
        const float x = left + static_cast<float>(k * (barWidth / 4));
        draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), 0xffffffffu, 1.0f);
    }
    draw->PopClipRect();

    if (expanded) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &m_stacked);
        ImGui::SameLine();
        ImGui::TextUnformatted("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &m_historyLength, 1.0f, 30.0f, "%.1f s");
        ImGui::EndGroup();
        const ImU32 background = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, DebugOverlayAlpha));
        // The time axis ends at the present and reaches back by the chosen history, so the chart
        // scrolls. Older points stay in the ring and fall outside the clip rectangle.
        if (OverlayPlot_Begin("##Scrolling", -1, 200, m_time - m_historyLength, m_time, 0, m_yMax, background)) {
            if (m_stacked) {
                for (int32_t i = 1; i < n; ++i) {
                    const FrameTimeHistory& h = m_histories[i];
                    OverlayPlot_Line(samples[i].name, h.points.data(), static_cast<int32_t>(h.points.size()), h.offset,
                                     m_colours[i]);
                }
            }
            // The whole-frame line comes last, so it lies over the stacked lines and its name is
            // at the bottom of the legend.
            if (n > 0) {
                const FrameTimeHistory& h = m_histories[0];
                OverlayPlot_Line("FrameTime", h.points.data(), static_cast<int32_t>(h.points.size()), h.offset,
                                 0xffffffffu);
            }
            OverlayPlot_End();
        }
    }
    UpdateCollapsed();
    ImGui::End();
}

// The host of the script-built debug views: it begins no window of its own.
class TXDebugViewControl final : public TXDebugWindowBase {
public:
    TXDebugViewControl() : TXDebugWindowBase("DebugView", DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_VIEWS) {}
    void Draw() override
    {
        DebugView_DrawAll();
    }
};

// The running extremes of the mix chart: the maximum starts at the smallest
// positive normal float, as the chart always did.
constexpr float kMixMinimumStart = FLT_MAX, kMixMaximumStart = FLT_MIN;
// Shared by the charts of all blocks and channels, so they have a common scale. The minimum starts
// at the largest float so that the first sample plotted replaces it.
float s_MixMinimum = kMixMinimumStart;
float s_MixMaximum = kMixMaximumStart;

// The "Audio" window: a chart per block of the mixer's latest round, one line
// per channel, and the table of voices (AL sources) in the colour of their state.
class TXAudioWindow final : public TXDebugWindowBase {
public:
    TXAudioWindow() : TXDebugWindowBase("Audio", DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_AUDIO) {}
    void Draw() override;

private:
    void DrawMixPlots();
    MixerBlockLogRecord m_log;  // copied from the mixer each frame
    // Scratch points, one list per channel, reused from block to block. The outer list grows to
    // the largest channel count met and is not cut back.
    std::vector<std::vector<OverlayPlotPoint>> m_lines;
};

void TXAudioWindow::DrawMixPlots()
{
    static const uint32_t kChannelColours[] = {0xffb0794cu, 0xff0e7fffu, 0xff2ca02cu, 0xff2827d6u,
                                               0xffbd6794u, 0xff4b568cu, 0xffc277e3u, 0xff7f7f7fu};
    Mixer_CopyBlockLog(m_log);
    const ImU32 background = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, DebugOverlayAlpha));
    for (int32_t i = 0; i < m_log.count; ++i) {
        const MixerBlock& block = m_log.blocks[i];
        char label[32];
        snprintf(label, sizeof label, "mix%d", i);
        // A folded block is skipped before its points are made, so its samples do not widen the
        // common limits.
        if (!ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen)) continue;
        // The sample count covers all channels together: 1024 samples in 2 channels are 512
        // frames, plotted at x = 0 to 511.
        const int32_t frames = block.channels > 0 ? block.samples / block.channels : 0;
        // The points first: they widen the limits this chart uses.
        if (m_lines.size() < static_cast<size_t>(block.channels)) m_lines.resize(static_cast<size_t>(block.channels));
        for (int32_t c = 0; c < block.channels; ++c) DebugOverlay_MixPlotPoints(block, c, m_lines[static_cast<size_t>(c)]);
        snprintf(label, sizeof label, "##mix%d", i);
        // The x range is at least 1 wide, even for a block of one frame or none. When the chart is
        // clipped away there is no clip rectangle to pop, so the end call is skipped.
        if (!OverlayPlot_Begin(label, -1, 200, 0, frames > 1 ? frames - 1 : 1, s_MixMinimum, s_MixMaximum, background))
            continue;
        for (int32_t c = 0; c < block.channels; ++c) {
            char name[16];
            snprintf(name, sizeof name, "ch%d", c);
            const std::vector<OverlayPlotPoint>& line = m_lines[static_cast<size_t>(c)];
            // The points are already in order from index 0, hence a ring offset of 0.
            OverlayPlot_Line(name, line.data(), static_cast<int32_t>(line.size()), 0, kChannelColours[c % 8]);
        }
        OverlayPlot_End();
    }
}

void TXAudioWindow::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Audio", &open, 0)) {
        ImGui::BeginChild("##Audio", ImVec2(0, 0), false);
        DrawMixPlots();
        if (ImGui::BeginTable("##AudioTable", 8, 0, ImVec2(0, 0))) {
            const char* const narrow[] = {"source", "buffer", "numProcessed", "numQueued", "gain"};
            for (const char* column : narrow) ImGui::TableSetupColumn(column, ImGuiTableColumnFlags_WidthFixed, 50);
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("pos", ImGuiTableColumnFlags_WidthFixed, 100);
            ImGui::TableHeadersRow();
            int32_t count = 0;
            // The array belongs to this function, which frees it after the rows; a null result
            // gives a table with just its header.
            AudioDebugVoice* voices = Audio_GetVoiceDebugList(&count);
            for (int32_t i = 0; voices && i < count; ++i) {
                const AudioDebugVoice& v = voices[i];
                // State 1 is shown in white, 2 in yellow and 3 in red. Another state gives 0,
                // which serves as the mark for leaving the voice out, and the skip comes before
                // the colour is pushed so that push and pop stay paired.
                const uint32_t colour = v.state == 1 ? 0xffffffffu : v.state == 2 ? 0xff00ffffu : v.state == 3 ? 0xff0000ffu : 0;
                if (colour == 0) continue;
                ImGui::TableNextRow();
                ImGui::PushStyleColor(ImGuiCol_Text, colour);
                ImGui::TableNextColumn();
                ImGui::Text("%d", static_cast<int32_t>(v.source));
                ImGui::TableNextColumn();
                ImGui::Text("%d", v.buffer);
                ImGui::TableNextColumn();
                ImGui::Text("%d", v.processed);
                ImGui::TableNextColumn();
                ImGui::Text("%d", v.queued);
                ImGui::TableNextColumn();
                ImGui::Text("%d", v.gain);
                ImGui::TableNextColumn();
                ImGui::Text("%-10s", v.bufferName ? v.bufferName : "");
                ImGui::TableNextColumn();
                ImGui::Text("%08x", static_cast<uint32_t>(v.position));
                ImGui::TableNextColumn();
                ImGui::PopStyleColor();
            }
            delete[] voices;
            ImGui::EndTable();
        }
        // The child and the window are ended whatever their begin calls returned, as the library
        // requires; the table is ended just when its begin succeeded.
        ImGui::EndChild();
    }
    UpdateCollapsed();
    ImGui::End();
}

TXFPSWindow s_FpsWindow;
TXLogWindow s_LogWindow;
TXAudioWindow s_AudioWindow;
TXDebugViewControl s_DebugViewWindow;

// Chains the four static windows through their next pointers, in menu order, and returns the head.
// A new window has to be linked in here to be reached from the list.
TXDebugWindowBase* Windows_Link()
{
    s_FpsWindow.next = &s_LogWindow;
    s_LogWindow.next = &s_AudioWindow;
    s_AudioWindow.next = &s_DebugViewWindow;
    s_DebugViewWindow.next = nullptr;
    return &s_FpsWindow;
}

}  // namespace

void DebugOverlay_MixPlotPoints(const MixerBlock& block, int32_t channel, std::vector<OverlayPlotPoint>& out)
{
    out.clear();
    // A channel the block does not have leaves the list empty, and the extremes stay as they were.
    if (block.channels <= 0 || channel < 0 || channel >= block.channels) return;
    const int32_t frames = block.samples / block.channels;
    const int64_t width = block.bytesPerSample;
    const int64_t end = width * block.samples;
    for (int32_t i = 0; i < frames; ++i) {
        // Samples are interleaved by channel: frame 3 of channel 1 in a 16-bit stereo block starts
        // at byte (3 * 2 + 1) * 2 = 14. The sum is done in 64 bits so that it cannot overflow.
        const int64_t offset = (static_cast<int64_t>(i) * block.channels + channel) * width;
        float value = 0;
        if (offset < end && width == 2) {
            int16_t v;
            // Copied by bytes because the data need not be aligned for the sample type. A value of
            // 16384 becomes 0.5 and -32768 becomes -1.
            memcpy(&v, block.data + offset, 2);
            value = static_cast<float>(v) * (1.0f / 32768.0f);
        } else if (offset < end && width == 4) {
            memcpy(&value, block.data + offset, 4);
        }
        s_MixMinimum = std::min(s_MixMinimum, value);
        s_MixMaximum = std::max(s_MixMaximum, value);
        out.push_back({static_cast<float>(i), value});
    }
}

void DebugOverlay_MixPlotLimits(float* minimum, float* maximum)
{
    *minimum = s_MixMinimum;
    *maximum = s_MixMaximum;
}

void DebugOverlay_RestartFpsWindow() { s_FpsWindow.Restart(); }
void DebugOverlay_RestartLogWindow() { s_LogWindow.Restart(); }

// Resets the shared limits alone; the copied log and the point lists are filled again when the
// window next draws.
void DebugOverlay_RestartAudioWindow()
{
    s_MixMinimum = kMixMinimumStart;
    s_MixMaximum = kMixMaximumStart;
}

TXDebugWindowBase* DebugOverlay_Windows()
{
    // The static initialiser links the windows on the first call; later calls return the same
    // head.
    static TXDebugWindowBase* const s_first = Windows_Link();
    return s_first;
}
