// The runner's one-room game for the overlay's tests: one object type without
// events, the overlay hidden and unscaled at the start.
#pragma once

#include <string>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/RValue.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace overlaygame {

// The virtual key codes the tests type with.
constexpr int32_t kKeyTab = 0x09, kKeyEnter = 0x0D, kKeyCtrl = 0x11, kKeyEscape = 0x1B, kKeyUp = 0x26, kKeyA = 0x41,
                  kKeyC = 0x43, kKeyV = 0x56;

using runnerroom::kRoomColour;
using runnerroom::kRoomH;
using runnerroom::kRoomW;

struct OverlayGameTest : runnerroom::RunnerRoomGameTest {
    OverlayGameTest()
    {
        projectName = "Overlay";
        roomName = "room_overlay";
        PackObjectType probe;
        probe.name = "obj_probe";
        objects = {probe};
    }
    void SetUp() override
    {
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        DebugOverlayFlags = 0;
        DebugOverlayCollapsedFlags = 0;
        DebugOverlayScale = 1.0f;
    }
    void TearDown() override
    {
        DebugOverlay_SetRenderSink(nullptr);
        DebugOverlayFlags = 0;
        RunnerRoomGameTest::TearDown();
    }
    static void ShowOverlay(bool on, double scale = 1.0)
    {
        RValue r = CallBuiltin("show_debug_overlay", {testval::Bool(on), testval::Bool(false), testval::Num(scale)});
        RValue_Release(&r);
    }
    // A click at a point of the window: press in one frame, release in the next.
    static void Click(int32_t x, int32_t y)
    {
        IO_OnMouseMove(x, y);
        Step(1);
        IO_OnMouseDown(1, x, y);
        Step(1);
        IO_OnMouseUp(1, x, y);
        Step(1);
    }
    // Characters typed into the focused field, then a frame.
    static void Type(const char* text)
    {
        for (const char* p = text; *p; ++p) IO_OnChar(static_cast<unsigned char>(*p));
        Step(1);
    }
    // A key pressed in one frame and released in the next.
    static void Press(int32_t vk)
    {
        IO_OnKeyDown(vk, 0, false);
        Step(1);
        IO_OnKeyUp(vk, 0);
        Step(1);
    }
    // A copy of a value to hand to a call that takes it.
    static RValue Dup(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    // The global scope as a struct value (ref_create's first argument).
    static RValue GlobalScope()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Discard(RValue r) { RValue_Release(&r); }
    // What string() makes of a value.
    static std::string Text(RValue v)
    {
        RValue t = CallBuiltin("string", {v});
        std::string out = KindOf(&t) == VALUE_STRING ? RValue_GetText(&t) : "<no text>";
        RValue_Release(&t);
        return out;
    }
    std::string RunConsole(const char* line)
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
        std::string copy = line;
        DebugConsole_Execute(DebugConsole_Tokenize(copy.data()), false);
        return std::string(consoles.release.Text()) + consoles.error.Text();
    }
};

}  // namespace overlaygame
