#include "debug/Debug_Window.h"

#include <imgui.h>

#include "debug/Debug_OverlayFlags.h"

namespace {

constexpr uint32_t kWindowBitMask = 0xbfffffffu;  // a window's bit without the overlay's own

}  // namespace

void TXDebugWindowBase::SyncFromFlags()
{
    if (flagBit != 0) open = (flagBit & DebugOverlayFlags & kWindowBitMask) != 0;
    m_syncedOpen = open;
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
    if (open == m_syncedOpen) {
        // Neither opened nor closed here: the bit stays as game code run
        // meanwhile left it; an open window whose bit is still set keeps the
        // overlay open, as ever.
        if (open && (DebugOverlayFlags & flagBit & kWindowBitMask)) DebugOverlayFlags |= flagBit;
        return;
    }
    if (open) DebugOverlayFlags |= flagBit;
    else DebugOverlayFlags &= ~(flagBit & kWindowBitMask);
}
