// A device's life in the back-end: attaching one builds what the back-end
// draws with (built-in shaders and layouts, white texture, default state),
// detaching releases all of it. Above every module it builds.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

// Takes an existing device: makes the built-in shaders and layouts, the white texture
// and the default state, binds the back buffer and a full viewport. The
// matrices start as the identity, except on a device made for a lost one,
// which keeps them.
bool GR_Device_Attach(GpuDevice* device, GpuContext* context, GpuRenderTargetView* backBuffer,
                      GpuDepthStencilView* backBufferDepth, int32_t width, int32_t height);
// Releases everything the back-end made on the device and forgets it; first
// the hook, which a higher module that made objects of its own on the device
// sets to release them while the device still exists.
void GR_Device_Detach();
extern void (*g_pGR_DeviceDetaching)();
