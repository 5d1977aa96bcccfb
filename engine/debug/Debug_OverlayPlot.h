// A small line chart drawn on the widget library's draw lists: a framed area
// with fixed axis limits, lines through rings of points, a legend of names.
#pragma once

#include <cstdint>

struct OverlayPlotPoint {
    float x, y;
};

// Begins a chart of the given size (-1: the full width) and limits; false
// when it is clipped away (draw nothing, call no End).
bool OverlayPlot_Begin(const char* id, float width, float height, double xMin, double xMax, double yMin, double yMax,
                       uint32_t background);
// A line through count points of a ring whose oldest point is at offset.
void OverlayPlot_Line(const char* label, const OverlayPlotPoint* points, int32_t count, int32_t offset, uint32_t colour);
void OverlayPlot_End();
