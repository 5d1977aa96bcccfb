// The base of the overlay's tool windows: each is tied to one bit of the
// overlay's flag words (open, collapsed), which the built-ins and the user's
// clicks both change.
#pragma once

#include <cstdint>

class TXDebugWindowBase {
public:
    TXDebugWindowBase(const char* name, uint32_t flagBit) : name(name), flagBit(flagBit) {}
    TXDebugWindowBase(const TXDebugWindowBase&) = delete;
    TXDebugWindowBase& operator=(const TXDebugWindowBase&) = delete;

    virtual void SyncFromFlags();
    virtual void PreDraw();
    virtual void Draw() = 0;
    virtual void PostDraw() {}
    // Stores the current widget window's collapse state in the collapsed flags.
    virtual void UpdateCollapsed();
    // Stores the window's open state in its bit. A window neither opened nor
    // closed since SyncFromFlags (by its close button or the "Debug" menu)
    // leaves a bit that game code cleared meanwhile (a console command) clear.
    virtual void SyncToFlags();

    TXDebugWindowBase* next = nullptr;
    const char* name;
    bool open = false;
    uint32_t flagBit;

protected:
    ~TXDebugWindowBase() = default;

private:
    bool m_syncedOpen = false;  // open as SyncFromFlags left it
};
