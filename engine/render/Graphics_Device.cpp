// The failure check. Attaching a device (Graphics_DeviceLife)
// builds what the back-end draws with; the viewport is in Graphics_RenderState.
#include "render/Graphics_Device.h"

#include <cstring>
#include <string>

#include "platform/Console.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/os/OsServices.h"

void GR_CheckHResult(GpuResult hr, const GR_ReportSite& site)
{
    GR_D3D_CheckResult(hr, site.call, site.file, site.line);
}

void GR_D3D_CheckResult(GpuResult hr, const GR_ReportSite& site)
{
    GR_D3D_CheckResult(hr, site.call, site.file, site.line);
}

void GR_D3D_CheckResult(GpuResult hr, const char* call, const char* file, int line)
{
    // Once the lost flag is set further failures are dropped, so one removal is not reported again
    // at every later call; attaching a device clears the flag.
    if (!Gpu_Failed(hr) || g_Render.device.info.deviceLost)
        return;
    // A null file gives an empty name; src/a.cpp and src\a.cpp both give a.cpp.
    const char* name = file ? file : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    char text[1024];
    snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s", unsigned(hr),
             call ? call : "", line, name);
    // Copied out because the buffer is written again for the removal reason.
    std::string message = text;
    if (hr == GPU_E_DEVICE_REMOVED) {
        g_Render.device.info.deviceLost = true;
        GpuResult reason = g_Render.device.gpu ? g_Render.device.gpu->GetDeviceRemovedReason() : GPU_OK;
        snprintf(text, sizeof text, "\nDevice lost - reason: 0x%x\n", unsigned(reason));
        message += text;
        // Only a reason equal to GPU_E_DEVICE_REMOVED stops at the console; with any other, such
        // as GPU_OK when no device is attached, the message box follows.
        if (reason == GPU_E_DEVICE_REMOVED) {
            ErrorConsole_Output("%s\n", message.c_str());
            return;
        }
    }
    Common_ShowMessage(message.c_str());
}
