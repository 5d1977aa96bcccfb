#include "debug/Debug_Window.h"

#include <imgui.h>

#include "debug/Debug_OverlayFlags.h"

namespace {

constexpr uint32_t kWindowBitMask = 0xbfffffffu;  // a window's bit without the overlay's own

}  // namespace

void TXDebugWindowBase::SyncFromFlags()
{
    if (flagBit != 0) open = (flagBit & DebugOverlayFlags & kWindowBitMask) != 0;
}

void TXDebugWindowBase::PreDraw()
{
    ImGui::SetNextWindowCollapsed((flagBit & DebugOverlayCollapsedFlags & kWindowBitMask) != 0, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(DebugOverlayAlpha);
}

void TXDebugWindowBase::UpdateCollapsed()
{
    if (ImGui::IsWindowCollapsed()) DebugOverlayCollapsedFlags |= flagBit;
    else DebugOverlayCollapsedFlags &= ~(flagBit & kWindowBitMask);
}

void TXDebugWindowBase::SyncToFlags()
{
    if (flagBit == 0) return;
    if (open) DebugOverlayFlags |= flagBit;
    else DebugOverlayFlags &= ~(flagBit & kWindowBitMask);
}
