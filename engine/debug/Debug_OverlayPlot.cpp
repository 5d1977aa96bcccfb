/*
 * Maps axis values to screen pixels and draws them as segments on the current window's draw list.
 * A begin that returns true stores the rectangle, the limits and the next legend row in one shared
 * state, which the line calls read, and pushes a clip rectangle that the end pops. One chart must
 * therefore be ended before another begins.
 */
#include "debug/Debug_OverlayPlot.h"

#include <imgui.h>

namespace {

struct PlotState {
    ImVec2 min, max;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    float legendY = 0;
};
PlotState s_Plot;

ImVec2 Plot_Map(float x, float y)
{
    const PlotState& p = s_Plot;
    // An empty or reversed range maps to 0, the left or bottom edge, and avoids a division by
    // zero.
    const double xs = p.xMax > p.xMin ? (x - p.xMin) / (p.xMax - p.xMin) : 0.0;
    const double ys = p.yMax > p.yMin ? (y - p.yMin) / (p.yMax - p.yMin) : 0.0;
    // Screen y grows downwards, so y is measured up from the bottom edge: 0.05 within limits 0 to
    // 0.1 lies halfway up.
    return ImVec2(p.min.x + static_cast<float>(xs) * (p.max.x - p.min.x),
                  p.max.y - static_cast<float>(ys) * (p.max.y - p.min.y));
}

}  // namespace

bool OverlayPlot_Begin(const char* id, float width, float height, double xMin, double xMax, double yMin, double yMax,
                       uint32_t background)
{
    if (width < 0) width = ImGui::GetContentRegionAvail().x;
    const ImVec2 size(width > 1 ? width : 1, height > 1 ? height : 1);
    // Read before Dummy, which reserves the area and moves the cursor past it.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    ImGui::Dummy(size);
    ImGui::PopID();
    if (!ImGui::IsItemVisible()) return false;
    PlotState& p = s_Plot;
    p.min = min;
    p.max = ImVec2(min.x + size.x, min.y + size.y);
    p.xMin = xMin;
    p.xMax = xMax;
    p.yMin = yMin;
    p.yMax = yMax;
    p.legendY = min.y + 2;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(p.min, p.max, background);
    draw->PushClipRect(p.min, p.max, true);
    return true;
}

void OverlayPlot_Line(const char* label, const OverlayPlotPoint* points, int32_t count, int32_t offset, uint32_t colour)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (count > 1) {
        // With count 4 and offset 1 the points are visited as 1, 2, 3, 0, so no segment joins the
        // newest point back to the oldest.
        ImVec2 previous = Plot_Map(points[offset % count].x, points[offset % count].y);
        for (int32_t i = 1; i < count; ++i) {
            const OverlayPlotPoint& q = points[(offset + i) % count];
            const ImVec2 next = Plot_Map(q.x, q.y);
            draw->AddLine(previous, next, colour, 1.0f);
            previous = next;
        }
    }
    // Legend: names down the right edge in the line's colour.
    PlotState& p = s_Plot;
    const ImVec2 textSize = ImGui::CalcTextSize(label);
    draw->AddText(ImVec2(p.max.x - textSize.x - 4, p.legendY), colour, label);
    p.legendY += textSize.y;
}

void OverlayPlot_End() { ImGui::GetWindowDrawList()->PopClipRect(); }
