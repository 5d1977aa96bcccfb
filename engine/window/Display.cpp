// The displays the game window is shown on (see Display.h).
#include "window/Display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Window_State.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"

// Answers where the monitors lie, how fast they refresh and where the pointer is, by asking
// SysWindow afresh on each call; only the width and height come from g_Render.display.
// Display_SetMouse relies on Display_GetDesktopRect for its limits. Display_GetVisibleRects writes
// the eight-number records whose second half Display_ChooseForRect reads, so the two must keep the
// same layout.
int32_t Display_GetWidth()
{
    return g_Render.display.displayWidth;
}

int32_t Display_GetHeight()
{
    return g_Render.display.displayHeight;
}

// Tries the monitor the window is on, then the desktop mode of display 0. When neither can be
// read, the outputs keep what the caller put in them.
void Display_GetMonitorRect(int32_t* width, int32_t* height)
{
    SysRect r;
    if (SysWindow_GetMonitorRect(SysWindow_GetWindowMonitor(), &r)) {
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return;
    }
    SysDisplayMode mode;
    if (SysWindow_GetDesktopDisplayMode(0, &mode)) {
        *width = mode.width;
        *height = mode.height;
    }
}

int32_t Display_GetMouseX()
{
    int32_t x = 0;
    SysWindow_GetDesktopMousePosition(&x, nullptr);
    return x;
}

int32_t Display_GetMouseY()
{
    int32_t y = 0;
    SysWindow_GetDesktopMousePosition(nullptr, &y);
    return y;
}

bool Display_GetDesktopRect(SysRect* out)
{
    bool any = false;
    const int32_t monitors = SysWindow_GetMonitorCount();
    for (int32_t i = 0; i < monitors; ++i) {
        SysRect m;
        if (!SysWindow_GetMonitorRect(i, &m) || m.right <= m.left || m.bottom <= m.top)
            continue;
        // The first monitor with a size seeds the rectangle. Growing it from zeros would wrongly
        // take in the origin when no monitor lies there.
        if (!any) {
            *out = m;
            any = true;
            continue;
        }
        out->left = std::min(out->left, m.left);
        out->top = std::min(out->top, m.top);
        out->right = std::max(out->right, m.right);
        out->bottom = std::max(out->bottom, m.bottom);
    }
    return any;
}

void Display_SetMouse(int32_t x, int32_t y)
{
    if (!g_SharedRunnerBlock.focus)
        return;
    // A place past the desktop is held on its nearest edge, where the pointer
    // would stop anyway: passed on as it is, one past the 16 bits an X server
    // keeps it in wraps round to the other side of the screen.
    SysRect desktop;
    if (Display_GetDesktopRect(&desktop)) {
        // Right and bottom are exclusive: on a desktop from -1280 to 1920, x = 5000 becomes 1919.
        // The rectangle has a size, so the clamp's lower limit never passes its upper one.
        x = std::clamp(x, desktop.left, desktop.right - 1);
        y = std::clamp(y, desktop.top, desktop.bottom - 1);
    }
    SysWindow_SetDesktopMousePosition(x, y);
}

int32_t Display_GetVisibleRects(double left, double top, double right, double bottom, std::vector<double>& out)
{
    out.clear();
    int32_t count = 0;
    const int32_t monitors = SysWindow_GetMonitorCount();
    for (int32_t i = 0; i < monitors; ++i) {
        SysRect m;
        // A monitor that cannot be read adds no record, so a record's index can differ from the
        // system's monitor number.
        if (!SysWindow_GetMonitorRect(i, &m))
            continue;
        const double L = m.left, T = m.top, R = m.right, B = m.bottom;
        const bool overlaps = right > L && left < R && bottom > T && top < B;
        if (overlaps) {
            // For the rectangle 1800, 100, 2100, 400 on a monitor 0, 0, 1920, 1080 the first half
            // is 1800, 100, 1920, 400.
            out.insert(out.end(), {std::max(left, L), std::max(top, T), std::min(right, R), std::min(bottom, B)});
        } else {
            out.insert(out.end(), {0.0, 0.0, 0.0, 0.0});
        }
        out.insert(out.end(), {L, T, R, B});
        ++count;
    }
    return count;
}

int32_t Display_ChooseForRect(double x, double y, double width, double height, int32_t count, const double* records,
                              bool nearestAllowed)
{
    if (!records || count <= 0)
        return -1;
    const double right = x + width, bottom = y + height;
    int32_t best = -1;
    double bestArea = -1;
    for (int32_t i = 0; i < count; ++i) {
        // Skips the overlap half of the record to reach the monitor's own rectangle.
        const double* d = records + size_t(i) * 8 + 4;
        const double L = d[0], T = d[1], R = d[2], B = d[3];
        if (L > right || x > R || T > bottom || y > B)
            continue;
        const double area = (std::min(bottom, B) - std::max(y, T)) * (std::min(right, R) - std::max(x, L));
        // Areas start at -1, so a monitor merely touched at an edge (area 0) still counts as a
        // hit. On equal areas the earlier record stays.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0 || !nearestAllowed)
        return best;
    double bestDistance = -1;
    for (int32_t i = 0; i < count; ++i) {
        const double* d = records + size_t(i) * 8 + 4;
        // The gap is 0 where the spans meet on this axis: a rectangle ending at 100 beside a
        // monitor starting at 150 gives 50.
        const double gapX = std::max({0.0, d[0] - right, x - d[2]});
        const double gapY = std::max({0.0, d[1] - bottom, y - d[3]});
        const double distance = std::sqrt(gapX * gapX + gapY * gapY);
        // Here best is still -1, so the first record is taken whatever its distance.
        if (best < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

double Display_GetFrequency()
{
    SysDisplayMode mode;
    if (!SysWindow_GetCurrentDisplayMode(SysWindow_GetWindowMonitor(), &mode))
        return 0.0;
    return mode.refreshRate > 0 ? double(mode.refreshRate) : 0.0;
}
