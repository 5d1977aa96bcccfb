// The failure check after every GPU call. The device it checks for lives in
// g_Render.device (Render_State.h): the display module makes the device and
// swap chain and hands them over with GR_Device_Attach (Graphics_DeviceLife);
// until then every draw, target and viewport call does nothing.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

// What one failure check reports: the call text, module name and line of its
// message. A check whose report has fixed texts names its site as a constexpr record
// in its file; those texts need not be the call the code makes nor the line it stands
// on. A check without fixed texts gives its call and __LINE__.
struct GR_ReportSite {
    const char* call;
    const char* file;
    int line;
};

// The one failure check after every GPU call: nothing for success or while the
// device is lost; otherwise "Win32 function failed: HRESULT: 0x%x ..." in a message
// box (the console without a display) and the program continues. A removed device
// sets the lost flag and goes to the console only. The file is cut to its last path part.
void GR_D3D_CheckResult(GpuResult hr, const char* call, const char* file, int line);
void GR_D3D_CheckResult(GpuResult hr, const GR_ReportSite& site);
void GR_CheckHResult(GpuResult hr, const GR_ReportSite& site);
